// Makes a file writable for the program for as long as the unlocker lives,
// and puts it back afterwards: clears the user immutable and append-only
// flags, gives the file to the effective user with owner read and write and
// no group or other access, and optionally restores its modification date.
//
// As root the changes are made directly, otherwise through the privileged
// helper. Through the helper the way back is also registered as deferred
// requests, so that the helper restores the file should the program end
// without doing so. The item is never reached through a symbolic link at
// the end of its path.
#pragma once

#include "platform/files/Files.h"

// The privileged helper's requests the unlocker uses (HelperClient.h has
// them under these signatures). Statuses are 0 or an errno value; deferred
// calls hand back a token that RunDeferred runs.
struct FileUnlockerHelperCalls {
  SInt32 (*setFileFlags)(const char* path, UInt32 flags);
  SInt32 (*deferSetFileFlags)(const char* path, UInt32 flags, SInt32* token);
  SInt32 (*setOwnerAndMode)(const char* path, SInt32 owner, SInt32 group, UInt16 mode, UInt16 mask);
  SInt32 (*deferSetOwnerAndMode)(const char* path, SInt32 owner, SInt32 group, UInt16 mode, UInt16 mask,
                                 SInt32* token);
  // Seconds since 1904.
  SInt32 (*setModificationDate)(const char* path, UInt32 date);
  SInt32 (*deferSetModificationDate)(const char* path, UInt32 date, SInt32* token);
  SInt32 (*runDeferred)(SInt32 token);
};

// The calls to use (the program's start-up code installs the helper
// client's); null: none. Without them a program that is not root cannot
// unlock (EPERM), and root registers nothing to be run after a crash.
void SetFileUnlockerHelperCalls(const FileUnlockerHelperCalls* calls);

class ZFileUnlocker {
 public:
  // The FSSpec and FSRef forms take the item's POSIX path (ENOENT when
  // there is none) and unlock it.
  ZFileUnlocker(const FSSpec* spec, bool restoreDate);
  ZFileUnlocker(const FSRef* ref, bool restoreDate);
  ZFileUnlocker(const char* path, bool restoreDate);
  ~ZFileUnlocker();
  ZFileUnlocker(const ZFileUnlocker&) = delete;
  ZFileUnlocker& operator=(const ZFileUnlocker&) = delete;

  // Undoes a step that failed, and then stays inactive.
  void Unlock(const char* path);
  // Puts back what was changed, in the order owner and mode, date, flags.
  void Restore();

  // 0, or the errno value (Darwin's numbering) of the step that failed.
  SInt32 GetStatus() const { return fStatus; }
  bool IsActive() const { return fPath != nullptr; }

  // Tests: act as root (1), as another user (0), or as the process is (-1).
  static void SetActingAsRootForTesting(int asRoot);

 private:
  void Clear();

  char* fPath = nullptr;
  SInt32 fStatus = 0;
  SInt32 fOwnerModeToken = 0;
  SInt32 fDateToken = 0;
  SInt32 fFlagsToken = 0;
  UInt32 fSavedOwner = 0;
  UInt32 fSavedModTime = 0;  // seconds since 1970
  UInt32 fSavedFlags = 0;
  UInt16 fSavedMode = 0;
  bool fOwnerModeChanged = false;
  bool fRestoreDate = false;
  bool fFlagsChanged = false;
};
