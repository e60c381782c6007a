// The log-in compatibility check: warns, after a user logs in, when the
// running system release is newer than the suite supports, until an
// administrator accepts that release.
//
// A release number has one hexadecimal digit for every decimal digit of the
// kernel release ("6.6.2" is 0x662). The accepted release lives in a two-byte
// file (big-endian) that administrators may write.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/text/CFArray.h"
#include "platform/text/CFDictionary.h"
#include "platform/text/CFString.h"

constexpr UInt16 kSupportedReleaseLimit = 0x662;
constexpr UInt16 kFallbackRelease = 0x510;
// Under the platform root.
constexpr const char* kAcceptedVersionPath = "/Library/Preferences/com.calverin.QELCompat";
constexpr const char* kCompatibilityLogIdentity = "QELCompatibilityCheck";

// The release number of a kernel release string of `length` bytes (any
// bytes; the walk stops at a NUL).
UInt16 ReleaseNumberFromString(const char* text, size_t length);
UInt16 GetDarwinVersion();
// 0 when the file is missing, unreadable or short.
UInt16 ReadAcceptedVersion();
// Creates the file (mode 0664, the admin group) or overwrites its first two
// bytes; a file that cannot be opened is left alone, silently.
void WriteAcceptedVersion(UInt16 release);

// One showing of the alert; owns its Core Foundation objects.
struct CompatibilityAlert {
  UInt16 release = 0;
  bool admin = false;
  CFArrayRef message = nullptr;
  CFStringRef checkBoxTitle = nullptr;
  CFDictionaryRef dictionary = nullptr;

  ~CompatibilityAlert() { Release(); }
  void Release();
};

// Null when its first text cannot be made.
CFArrayRef BuildCompatibilityMessage(bool admin);
CFDictionaryRef BuildCompatibilityAlertDictionary(const CompatibilityAlert& alert);
// True when an administrator ticked "Don't show this alert again".
bool ShowCompatibilityAlert(CompatibilityAlert& alert);

// The program: the check, then either the alert in the terminal it runs on
// (a log-in shell's hook) or, detached, the wait for console log-ins.
// Answers 0 in all cases.
int RunCompatibilityCheck(bool onTerminal);
