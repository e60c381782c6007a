/*
 * Records an item's owner, mode, date and flags, makes it writable, and later puts the recorded
 * values back. Each change goes straight to the opened item as root, or by path through the shared
 * helper calls otherwise, and its reversal is registered with the helper where possible. Unlock
 * and Restore work as a pair around fPath: while it is set there is something to put back, and
 * Restore ends by clearing it.
 */
#include "foundation/ZFileUnlocker.h"

#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "foundation/PathOwnership.h"
#include "foundation/UnfollowedItem.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/DarwinFiles.h"

namespace {

// Either of these makes Unlock give up with EPERM, even as root; only the user flags below are
// cleared.
constexpr UInt32 kSystemFlags = darwin::kSF_IMMUTABLE | darwin::kSF_APPEND;
constexpr UInt32 kUserFlags = darwin::kUF_IMMUTABLE | darwin::kUF_APPEND;
// 66 years with 17 leap days are 24107 days of 86400 seconds.
constexpr UInt32 k1904To1970 = 2082844800u;
constexpr size_t kMaxPath = 2048;

const FileUnlockerHelperCalls* gHelper = nullptr;
int gActingAsRoot = -1;

bool AsRoot() { return gActingAsRoot >= 0 ? gActingAsRoot == 1 : ::geteuid() == 0; }

// Zero stays zero instead of becoming the start of 1970.
UInt32 To1904(UInt32 unixSeconds) { return unixSeconds == 0 ? 0 : unixSeconds + k1904To1970; }

// The argument must be the system call itself, so that errno is read before anything else can
// overwrite it.
SInt32 ErrnoOf(int result) { return result == 0 ? 0 : SInt32(errno); }

// A deferred request's registration; nothing to register without a helper.
template <class Call, class... Args>
SInt32 Defer(Call call, SInt32* token, Args... args) {
  *token = 0;
  if (call == nullptr) return 0;
  return call(args..., token);
}

// False means the caller must restore by itself: nothing was registered, there is no helper, or
// the helper's run failed.
bool RunDeferred(SInt32 token) {
  return token != 0 && gHelper != nullptr && gHelper->runDeferred != nullptr && gHelper->runDeferred(token) == 0;
}

SInt32 HelperSetFlags(const char* path, UInt32 flags) {
  if (gHelper == nullptr || gHelper->setFileFlags == nullptr) return darwin::kEPERM;
  return gHelper->setFileFlags(path, flags);
}

SInt32 HelperSetOwnerAndMode(const char* path, SInt32 owner, SInt32 group, UInt16 mode, UInt16 mask) {
  if (gHelper == nullptr || gHelper->setOwnerAndMode == nullptr) return darwin::kEPERM;
  return gHelper->setOwnerAndMode(path, owner, group, mode, mask);
}

SInt32 HelperSetDate(const char* path, UInt32 date) {
  if (gHelper == nullptr || gHelper->setModificationDate == nullptr) return darwin::kEPERM;
  return gHelper->setModificationDate(path, date);
}

}  // namespace

void SetFileUnlockerHelperCalls(const FileUnlockerHelperCalls* calls) { gHelper = calls; }

void ZFileUnlocker::SetActingAsRootForTesting(int asRoot) { gActingAsRoot = asRoot; }

ZFileUnlocker::ZFileUnlocker(const FSSpec* spec, bool restoreDate) : fRestoreDate(restoreDate) {
  FSRef ref;
  UInt8 path[kMaxPath];
  if (spec == nullptr || FSpMakeFSRef(spec, &ref) != noErr || FSRefMakePath(&ref, path, sizeof path) != noErr) {
    fStatus = darwin::kENOENT;
    return;
  }
  Unlock(reinterpret_cast<const char*>(path));
}

ZFileUnlocker::ZFileUnlocker(const FSRef* ref, bool restoreDate) : fRestoreDate(restoreDate) {
  UInt8 path[kMaxPath];
  if (ref == nullptr || FSRefMakePath(ref, path, sizeof path) != noErr) {
    fStatus = darwin::kENOENT;
    return;
  }
  Unlock(reinterpret_cast<const char*>(path));
}

ZFileUnlocker::ZFileUnlocker(const char* path, bool restoreDate) : fRestoreDate(restoreDate) { Unlock(path); }

ZFileUnlocker::~ZFileUnlocker() {
  if (fPath != nullptr) Restore();
}

// fRestoreDate is not reset, so its current value also governs a later Unlock.
void ZFileUnlocker::Clear() {
  std::free(fPath);
  fPath = nullptr;
  fOwnerModeToken = fDateToken = fFlagsToken = 0;
  fOwnerModeChanged = fFlagsChanged = false;
}

void ZFileUnlocker::Unlock(const char* path) {
  // An item still unlocked is put back first, since its saved values are about to be overwritten.
  if (fPath != nullptr) Restore();
  fStatus = 0;
  UnfollowedItem item;
  if (item.Open(path) != 0) {
    fStatus = errno;
    return;
  }
  const struct stat& st = item.Status();
  UInt32 flags = 0;
  if (item.GetFlags(&flags) != 0) flags = 0;  // a file system without flags
  if (flags & kSystemFlags) {
    fStatus = darwin::kEPERM;
    return;
  }
  fSavedOwner = UInt32(st.st_uid);
  fSavedModTime = UInt32(st.st_mtime);
  fSavedFlags = flags;
  fSavedMode = UInt16(st.st_mode & 07777);
  const uid_t euid = ::geteuid();
  // The user's own file with mode 0600 or 0700 is left as it is; one with 0644 is changed, because
  // 0644 & 0077 is 044.
  const bool ownerAndMode = st.st_uid != euid || (fSavedMode & 0600) != 0600 || (fSavedMode & 0077) != 0;
  const bool userFlags = (flags & kUserFlags) != 0;
  // A private copy, because Restore may run long after the caller's string is gone.
  fPath = strdup(path);
  if (fPath == nullptr) {
    fStatus = darwin::kENOMEM;
    return;
  }
  const bool root = AsRoot();
  // Flags go first: an immutable file refuses changes of owner and mode.
  if (userFlags) {
    const UInt32 cleared = flags & ~kUserFlags;
    fStatus = root ? ErrnoOf(item.SetFlags(cleared)) : HelperSetFlags(fPath, cleared);
    if (fStatus == 0) {
      // Marked before the reversal is registered, so that a failed registration still gets the
      // flags put back below.
      fFlagsChanged = true;
      fStatus = Defer(gHelper ? gHelper->deferSetFileFlags : nullptr, &fFlagsToken, (const char*)fPath, fSavedFlags);
    }
  }
  if (ownerAndMode && fStatus == 0) {
    fStatus = root ? ErrnoOf(SetItemOwnerAndMode(item, SInt32(euid), kOwnerKeep, 0600, 07700))
                   : HelperSetOwnerAndMode(fPath, SInt32(euid), kOwnerKeep, 0600, 07700);
    if (fStatus == 0) {
      fOwnerModeChanged = true;
      fStatus = Defer(gHelper ? gHelper->deferSetOwnerAndMode : nullptr, &fOwnerModeToken, (const char*)fPath,
                      SInt32(fSavedOwner), SInt32(kOwnerKeep), fSavedMode, UInt16(0));
    }
  }
  // Registered now, while the saved time is still the one from before the program writes to the
  // file.
  if (fRestoreDate && fStatus == 0) {
    fStatus = Defer(gHelper ? gHelper->deferSetModificationDate : nullptr, &fDateToken, (const char*)fPath,
                    To1904(fSavedModTime));
  }
  if (fStatus != 0) {
    SInt32 failed = fStatus;
    // Undoes only the steps marked as changed; the date is left out because the program has not
    // written yet.
    fRestoreDate = false;
    Restore();
    fStatus = failed;
  }
}

// Each step tries its registered request first and falls back to a direct change. Results are not
// reported, and fStatus keeps what Unlock left there. A second call finds no path and returns.
void ZFileUnlocker::Restore() {
  if (fPath == nullptr) return;
  const bool root = AsRoot();
  UnfollowedItem item;
  // Opened once for all three steps; without root the helper works from the path instead.
  const bool opened = root && item.Open(fPath) == 0;
  if (fOwnerModeChanged && !RunDeferred(fOwnerModeToken)) {
    if (root) {
      if (opened) SetItemOwnerAndMode(item, SInt32(fSavedOwner), kOwnerKeep, fSavedMode, fSavedMode);
    } else {
      HelperSetOwnerAndMode(fPath, SInt32(fSavedOwner), kOwnerKeep, fSavedMode, fSavedMode);
    }
  }
  if (fRestoreDate && !RunDeferred(fDateToken)) {
    if (root) {
      if (opened) item.SetModificationTime(fSavedModTime);
    } else {
      HelperSetDate(fPath, To1904(fSavedModTime));
    }
  }
  // Last, because an immutable flag put back earlier would block the owner, mode and date steps.
  if (fFlagsChanged && !RunDeferred(fFlagsToken)) {
    if (root) {
      if (opened) item.SetFlags(fSavedFlags);
    } else {
      HelperSetFlags(fPath, fSavedFlags);
    }
  }
  Clear();
}
