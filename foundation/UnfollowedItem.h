// A file or folder opened by path for changing its owner, mode, flags or
// modification date, without ever following a symbolic link at the end of
// the path: a program running as root on behalf of a user must not be
// steered to another file by a link the user planted. The item is opened
// without following links and checked to be the one the path named; every
// change then goes through the open descriptor.
//
// Paths served by a route of the POSIX seam (the suite's own file systems,
// which have no host links) are changed through the route by path.
//
// Results: 0, or -1 with errno (Darwin's numbering): ELOOP for a link,
// EAGAIN when the path named another item by the time it was opened.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class UnfollowedItem {
 public:
  UnfollowedItem() = default;
  ~UnfollowedItem();
  UnfollowedItem(const UnfollowedItem&) = delete;
  UnfollowedItem& operator=(const UnfollowedItem&) = delete;

  int Open(const char* path);
  // The item's status as it was opened.
  const struct stat& Status() const { return fStatus; }

  int ChangeOwner(uid_t owner, gid_t group);
  int ChangeMode(mode_t mode);
  // chflags' flags (DarwinFiles.h); files and folders only.
  int GetFlags(UInt32* flags);
  int SetFlags(UInt32 flags);
  // Seconds since 1970; the access time stays.
  int SetModificationTime(SInt64 seconds);

 private:
  void Close();
  // Opens the item again for reading, for the calls that need a readable
  // descriptor (flags).
  int OpenReadable();

  int fFd = -1;
  bool fRouted = false;
  std::string fPath;
  std::string fSelf;  // the descriptor's own /proc entry
  struct stat fStatus {};
};
