// The system beep: counted and logged (DrawLogKind::kBeep); the terminal
// front end rings the bell for it.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

void SysBeep(SInt16 duration);
UInt32 SysBeepCount();
// Called for each beep after it is counted (the front end's bell); null: none.
typedef void (*BeepHook)(SInt16 duration);
void SetBeepHook(BeepHook hook);
