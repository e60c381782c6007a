#include "platform/disks/DiskTableWatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/disks/DiskTable.h"

DiskTableWatch::~DiskTableWatch() {
  if (fHeld >= 0) ::close(fHeld);
}

bool DiskTableWatch::Changed() {
  const bool first = !fLooked;
  fLooked = true;
  const int fd = ::open((DiskTable::StateDir() + "/disks").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat now, held;
  if (fd >= 0 && fHeld >= 0 && ::fstat(fd, &now) == 0 && ::fstat(fHeld, &held) == 0 &&
      now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
    ::close(fd);  // the table we hold: unchanged
    return first;
  }
  // A table we cannot open counts as none; the next look tries again.
  const bool had = fHeld >= 0;
  if (fHeld >= 0) ::close(fHeld);
  fHeld = fd;
  return first || had || fd >= 0;
}
