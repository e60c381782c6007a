/*
 * Changes the owner, group and permission bits of one item, whichever way the caller names it. An
 * FSSpec becomes an FSRef, an FSRef a path and a path an opened item, so the ownership test and
 * the changes are made in a single place. The path and item levels report through errno, which the
 * FSRef level turns into an OSErr before another call can overwrite it.
 */
#include "foundation/PathOwnership.h"

#include <errno.h>
#include <unistd.h>

#include "foundation/ErrnoToOSErr.h"
#include "foundation/UnfollowedItem.h"
#include "platform/posix/DarwinErrno.h"

namespace {

constexpr UInt32 kMaxOwnedPath = 512;

uid_t ResolveOwner(SInt32 owner, uid_t current) {
  switch (owner) {
    case kOwnerKeep:
      return current;
    case kOwnerReal:
      return ::getuid();
    case kOwnerEffective:
      return ::geteuid();
    default:
      // An ordinary id is used as it is; kOwnerPassed (-2) is cast the same way, giving 4294967294
      // with a 32-bit uid_t.
      return uid_t(owner);  // kOwnerPassed too
  }
}

gid_t ResolveNewGroup(SInt32 group, gid_t current) {
  switch (group) {
    case kOwnerKeep:
      return current;
    case kOwnerReal:
      return ::getgid();
    case kOwnerEffective:
      return ::getegid();
    default:
      return gid_t(group);
  }
}

}  // namespace

int SetItemOwnerAndMode(UnfollowedItem& item, SInt32 owner, SInt32 group, UInt16 bitsToAdd, UInt16 keepMask) {
  const struct stat& st = item.Status();
  const uid_t euid = ::geteuid();
  if (st.st_uid != ::getuid() && st.st_uid != euid && euid != 0) {
    errno = darwin::kEACCES;
    return -1;
  }
  const uid_t newOwner = ResolveOwner(owner, st.st_uid);
  const gid_t newGroup = ResolveNewGroup(group, st.st_gid);
  if (newOwner != st.st_uid || newGroup != st.st_gid) {
    // The owner goes before the mode. A failure here returns with the mode untouched, while a
    // failing mode change further down leaves the new owner in place.
    if (item.ChangeOwner(newOwner, newGroup) != 0) return -1;
  }
  const mode_t add = bitsToAdd & 07777;
  const mode_t keep = (keepMask ? keepMask : bitsToAdd) & 07777;
  const mode_t mode = st.st_mode & 07777;
  // Skips the call when no bit is missing and none is in excess. With mode 0755, bitsToAdd 0644
  // and keepMask 0, nothing is missing but 0111 lies outside the mask, so the mode becomes 0644.
  // With both arguments 0 the mask is 0 and all 12 bits are cleared.
  if ((mode & add) != add || (mode & ~keep) != 0) return item.ChangeMode(keep & (mode | add));
  return 0;
}

int SetPathOwnerAndMode(const char* path, SInt32 owner, SInt32 group, UInt16 bitsToAdd, UInt16 keepMask) {
  UnfollowedItem item;
  if (item.Open(path) != 0) return -1;
  return SetItemOwnerAndMode(item, owner, group, bitsToAdd, keepMask);
}

OSErr SetFSRefOwnerAndMode(const FSRef* ref, SInt32 owner, SInt32 group, UInt16 bitsToAdd, UInt16 keepMask) {
  UInt8 path[kMaxOwnedPath];
  if (OSStatus err = FSRefMakePath(ref, path, sizeof path)) return OSErr(err);
  if (SetPathOwnerAndMode(reinterpret_cast<const char*>(path), owner, group, bitsToAdd, keepMask) != 0)
    return ErrnoToOSErr(errno);
  return noErr;
}

OSErr SetFSSpecOwnerAndMode(const FSSpec* spec, SInt32 owner, SInt32 group, UInt16 bitsToAdd, UInt16 keepMask) {
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(spec, &ref)) return err;
  return SetFSRefOwnerAndMode(&ref, owner, group, bitsToAdd, keepMask);
}
