// The system queries that reach the user interface: the start-up check
// that refuses the Classic environment and system releases outside the
// range the application supports (it shows a stop alert), and whether a
// key is down.
#pragma once

#include "foundation/SystemQueries.h"

// Whether the key with this virtual key code (0...127) is down; false for
// other codes.
Boolean IsKeyDown(UInt16 keyCode);

// Start-up check.

// Stop alerts of the check; their texts are the application's, with the
// application's version as ^0 and, for the release alert, the release as ^1.
enum : SInt16 {
  kOSVersionAlertID = 28934,
  kClassicAlertID = 28935,
};

// Whether the program may run: not in the Classic environment, and a system
// release within 'vers' 255 <= release < 'vers' 256 of the application's
// resource file. Shows the matching alert when it may not.
Boolean CheckStartupEnvironment();
void ShowClassicAlert();
// The release text is "%d.%d.%d" of the BCD release (0x1040 shows 10.4.0).
void ShowOSVersionAlert(UInt32 systemVersion);
