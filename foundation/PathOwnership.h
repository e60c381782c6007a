// Setting the owner, group and permission bits of a file or folder, with
// symbolic owners (the real or the effective user). The item is never
// reached through a symbolic link at the end of its path (UnfollowedItem.h).
#pragma once

#include "platform/files/Files.h"

class UnfollowedItem;

// Owner and group arguments: an id, or one of these.
enum : SInt32 {
  kOwnerKeep = -1,       // the item's current owner or group
  kOwnerPassed = -2,     // handed on as it is
  kOwnerReal = -3,       // the real user or group
  kOwnerEffective = -4,  // the effective user or group
};

// Changes the owner and group when they differ from the item's, then the
// mode to (mode | bitsToAdd) & keepMask over the low 12 bits when that
// differs (keepMask 0: the same as bitsToAdd). Only an item owned by the real
// or the effective user may be changed, unless the effective user is root
// (EACCES). 0, or -1 with errno (Darwin's numbering).
int SetPathOwnerAndMode(const char* path, SInt32 owner, SInt32 group, UInt16 bitsToAdd, UInt16 keepMask);
// The same for an item already opened.
int SetItemOwnerAndMode(UnfollowedItem& item, SInt32 owner, SInt32 group, UInt16 bitsToAdd, UInt16 keepMask);
// Mac OS errors: the path's (at most 512 bytes), else ErrnoToOSErr of the above.
OSErr SetFSRefOwnerAndMode(const FSRef* ref, SInt32 owner, SInt32 group, UInt16 bitsToAdd, UInt16 keepMask);
OSErr SetFSSpecOwnerAndMode(const FSSpec* spec, SInt32 owner, SInt32 group, UInt16 bitsToAdd, UInt16 keepMask);
