/*
 * Pins a file system item in Open and then changes it through the handle Open chose. For a host
 * path that is the descriptor in fFd with its /proc name in fSelf; for a routed path it is fPath
 * with fRouted set. Open has to succeed first, since each change checks these fields and fails
 * without them. The flag calls open the item a second time, for reading, and close that descriptor
 * again.
 */
#include "foundation/UnfollowedItem.h"

#include <errno.h>

#include "platform/posix/DarwinFiles.h"
#include "platform/posix/PosixRoute.h"
#include "platform/posix/PosixSeam.h"

namespace {

int FailItemCall(int darwinErrno) {
  errno = darwinErrno;
  return -1;
}

// Permission bits are left out of the comparison because ChangeMode may alter them after fStatus
// was taken; the file type must agree.
bool SameItem(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

}  // namespace

UnfollowedItem::~UnfollowedItem() { Close(); }

void UnfollowedItem::Close() {
  if (fFd >= 0) seam::close(fFd);
  fFd = -1;
  fRouted = false;
  fSelf.clear();
}

int UnfollowedItem::Open(const char* path) {
  Close();
  if (path == nullptr || *path == 0) return FailItemCall(darwin::kENOENT);
  fPath = path;
  struct stat named {};
  if (seam::lstat(path, &named) != 0) return -1;
  if (S_ISLNK(named.st_mode)) return FailItemCall(darwin::kELOOP);
  if (seam::RouteForPath(path) != nullptr) {
    fRouted = true;
    fStatus = named;
    return 0;
  }
  // O_PATH opens without needing any permission on the item and without
  // the side effects opening a device or a pipe has.
  int fd = seam::open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {};
  if (seam::fstat(fd, &opened) != 0) {
    // Closing may overwrite errno, so the fstat error is carried across it.
    int e = errno;
    seam::close(fd);
    return FailItemCall(e);
  }
  // With O_PATH, O_NOFOLLOW opens a link itself instead of failing, so a link that appeared after
  // the lstat is noticed only here.
  if (S_ISLNK(opened.st_mode)) {
    seam::close(fd);
    return FailItemCall(darwin::kELOOP);
  }
  if (!SameItem(named, opened)) {
    seam::close(fd);
    return FailItemCall(darwin::kEAGAIN);
  }
  fFd = fd;
  fStatus = opened;
  fSelf = "/proc/self/fd/" + std::to_string(fd);
  return 0;
}

int UnfollowedItem::ChangeOwner(uid_t owner, gid_t group) {
  if (fRouted) return seam::chown(fPath.c_str(), owner, group);
  if (fFd < 0) return FailItemCall(darwin::kEBADF);
  // The descriptor's /proc entry leads to exactly the open item.
  return seam::chown(fSelf.c_str(), owner, group);
}

int UnfollowedItem::ChangeMode(mode_t mode) {
  if (fRouted) return seam::chmod(fPath.c_str(), mode);
  if (fFd < 0) return FailItemCall(darwin::kEBADF);
  // The /proc name is used because fchmod refuses an O_PATH descriptor.
  return seam::chmod(fSelf.c_str(), mode);
}

int UnfollowedItem::OpenReadable() {
  if (fFd < 0 || fRouted) return FailItemCall(darwin::kENOTSUP);
  if (!S_ISREG(fStatus.st_mode) && !S_ISDIR(fStatus.st_mode)) return FailItemCall(darwin::kENOTSUP);
  int fd = seam::open(fSelf.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  // The reopened item is compared with the status from Open; a failed fstat is reported as EAGAIN
  // too.
  if (seam::fstat(fd, &st) != 0 || !SameItem(st, fStatus)) {
    seam::close(fd);
    return FailItemCall(darwin::kEAGAIN);
  }
  return fd;
}

int UnfollowedItem::GetFlags(UInt32* flags) {
  int fd = OpenReadable();
  if (fd < 0) return -1;
  uint32_t value = 0;
  int result = GetDarwinFileFlags(fd, &value);
  int e = errno;
  seam::close(fd);
  if (result != 0) return FailItemCall(e);
  *flags = value;
  return 0;
}

int UnfollowedItem::SetFlags(UInt32 flags) {
  int fd = OpenReadable();
  if (fd < 0) return -1;
  int result = SetDarwinFileFlags(fd, flags);
  int e = errno;
  seam::close(fd);
  return result == 0 ? 0 : FailItemCall(e);
}

int UnfollowedItem::SetModificationTime(SInt64 seconds) {
  // Works on the O_PATH descriptor directly, so the item's type is not checked as it is for flags.
  if (fFd < 0 || fRouted) return FailItemCall(darwin::kENOTSUP);
  return SetDescriptorModificationTime(fFd, seconds, 0);
}
