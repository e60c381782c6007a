/*
 * Sets the arrow on construction and, on destruction, moves the shared spin start to the current
 * tick, from which the delay then counts.
 */
#include "foundation/ui/ZSuspendBusyCursor.h"

#include "platform/toolbox/Clock.h"

ZSuspendBusyCursor::ZSuspendBusyCursor() { InitCursor(); }

ZSuspendBusyCursor::~ZSuspendBusyCursor() { sSpinStartTick = TickCount(); }
