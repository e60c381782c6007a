// What the wipes need of the program that runs them: its preferences (the
// secure default and the patterns of the secure passes), the note of the
// object being wiped and the alert for a volume or device in use. The
// engine never includes the program: the program installs its host (the
// secure wipe program's application state does while it lives, a test its
// own); without one the wipes run on the defaults and show nothing.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// An object of the program's that a wipe runs for. The engine only passes
// it on (to the progress window's maker, the stop report and the host); it
// never looks inside.
class WipeSubject {
 protected:
  WipeSubject() = default;
  ~WipeSubject() = default;
};

class WipeHost {
 public:
  virtual ~WipeHost();

  // Whether the program's preferences are open (without them the slack
  // wipe's first pass writes its own byte).
  virtual bool HasPreferences() = 0;
  // Whether wipes are secure by default.
  virtual bool SecureDefault() = 0;
  // The user pattern into `buffer` (kMaxUserPatternLength bytes) and its
  // length into `*outLength` (1 or more); both untouched without
  // preferences.
  virtual void GetUserPattern(UInt8* buffer, UInt32* outLength) = 0;
  // The first-pass pattern, at most `limit` bytes: its length, 0 when
  // there is none.
  virtual UInt32 ReadFirstPassPattern(UInt8* buffer, UInt32 limit) = 0;
  // Closes the preferences file, so that it is not held open on a volume
  // about to be unmounted (later reads reopen it).
  virtual void ClosePreferences() = 0;
  // The object whose device wipe runs, null when it ends.
  virtual void SetObjectBeingWiped(WipeSubject* object) = 0;
  // Shows the alert for a volume or device in use (21007) at once, so that
  // whoever reports the wipe's result does not show it again.
  virtual void ShowInUseAlert() = 0;
};

// The installed host, null when none.
WipeHost* GetWipeHost();
// Installs `host` (null: none); answers the one it replaces.
WipeHost* SetWipeHost(WipeHost* host);

// The alert for 21007 (the volume or device is in use), shown through the
// host at once by the wipe that found it (nothing without a host); answers
// 21007.
OSErr ShowInUseAlert();
