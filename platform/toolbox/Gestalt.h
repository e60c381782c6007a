// Gestalt answers. The table starts with what Linux tells (RAM, the supported
// system release) and can be changed by the platform layer and by tests.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// Response is pointer-sized: the RAM figure of a modern machine does not fit 32 bits.
OSErr Gestalt(OSType selector, long* response);
void SetGestaltValue(OSType selector, long value);
void RemoveGestaltValue(OSType selector);
// Drops every value set by SetGestaltValue and rebuilds the defaults (the
// system release setting is read again).
void ResetGestaltTable();

// Attribute bit numbers the suite tests.
enum : int {
  gestaltContextualMenuTrapAvailable = 1,   // 'cmnu'
  gestaltIconUtilitiesHasIconServices = 4,  // 'icon'
  gestaltFSSupports2TBVols = 5,             // 'fs  '
};

// 'cmnu' is absent until the menu layer offers contextual menus and says so
// here; the setting outlives ResetGestaltTable.
void SetContextualMenusPresent(bool present);

// 'sysv' answers the system release named in this file under the platform
// root: "10.3.9" (major.minor.fix, each of minor and fix one digit) or a
// hexadecimal value "0x1039". Without a readable setting it is the default.
constexpr const char* kSystemVersionSettingPath = "/etc/halvik/sysv";
constexpr long kDefaultSystemVersion = 0x1039;
