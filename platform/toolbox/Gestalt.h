// Gestalt answers. The table starts with what Linux tells (RAM, the supported
// system release) and can be changed by the platform layer and by tests.
#pragma once

#include "ToolboxTypes.h"

// Response is pointer-sized: the RAM figure of a modern machine does not fit 32 bits.
OSErr Gestalt(OSType selector, long* response);
void SetGestaltValue(OSType selector, long value);
void RemoveGestaltValue(OSType selector);
// Drops every value set by SetGestaltValue and rebuilds the defaults.
void ResetGestaltTable();
