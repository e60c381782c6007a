// Small answers about the running machine and the application's version
// text. The start-up check, which shows alerts, and the keyboard's state
// are in foundation/ui/StartupCheck.h.
//
// Most answers are asked once and kept for the life of the process; a
// failed query counts as "no".
#pragma once

#include "platform/system/ProcessManager.h"
#include "platform/toolbox/ToolboxTypes.h"

// Queries.

// The system release in BCD: 0x1039 is 10.3.9. Kept once it is not 0.
UInt32 GetSystemVersion();
Boolean IsRunningInClassic();
Boolean HasAliasManager();
Boolean HasFindFolder();
Boolean IsVirtualMemoryOn();
Boolean HasPowerManager();
Boolean HasAppleTalk();
// 0x0100 when only the Appearance Manager's presence is known; 0 without it.
UInt32 GetAppearanceVersion();
Boolean HasAltiVec();
Boolean IsOnBatteryPower();
// The first running process, in the Process Manager's order, with this
// signature and file type; its serial number in *psn when psn is not null.
Boolean FindProcessBySignature(OSType creator, OSType type, ProcessSerialNumber* psn);
Boolean IsHhggExtensionRunning();

// Version texts.

// A packed version number as 'vers' resources hold it: major version (two
// BCD digits), minor and fix level (one BCD digit each), release stage
// (0x20 development, 0x40 alpha, 0x60 beta, 0x80 final), revision (BCD).
// 0x01006002 gives "1.0b2", 0x10300000 "10.3".
void FormatNumVersion(UInt32 version, StringPtr target, UInt8 separator);
// Major, minor and, when not 0, fix level: 0x0102 gives "1.0.2".
void FormatVersionDigits(UInt16 digits, StringPtr target, UInt8 separator);
// "d", "a" or "b" and the revision for the three pre-release stages, else
// empty: 0x6012 gives "b12".
void FormatVersionStage(UInt16 stage, StringPtr target);
// From 'vers' 1 of the current resource file: its short version string, or
// else its formatted number; empty without the resource.
void GetAppVersionString(StringPtr target);

// Tests: forget every kept answer.
void ResetSystemQueryCaches();
