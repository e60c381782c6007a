#include "ZSuspendBusyCursor.h"

#include "Clock.h"

ZSuspendBusyCursor::ZSuspendBusyCursor() { InitCursor(); }

ZSuspendBusyCursor::~ZSuspendBusyCursor() { sSpinStartTick = TickCount(); }
