#include "devices/privileged/PrivateFsClient.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "devices/privileged/HelperClient.h"
#include "foundation/ErrnoToOSErr.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/MountTable.h"
#include "platform/disks/PrivateFsFolder.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

int gInUse = -1;
std::string gInUseRoot;  // the platform root the hold above was taken under
unsigned gLoadWaitMs = 20000;

// A hold taken under another platform root (an earlier root of the same
// process) says nothing of this root's folder: it is let go of.
void DropHoldOfAnotherRoot() {
  if (gInUse < 0 || gInUseRoot == PlatformRoot()) return;
  seam::close(gInUse);
  gInUse = -1;
}

// The load of a root process: under an exclusive lock on a file in the
// root-owned state folder, so that concurrent loaders wait for each other
// and a crashed loader leaves nothing behind. Darwin errno, or 1 when
// another loader held the lock for the whole wait.
int LockedLoad() {
  std::string lockPath = DiskTable::StateDir() + "/vekfs.loadlock";
  DiskTable::Update([](DiskTableData&) { return 0; });  // makes the state folder
  int fd = seam::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int result = 0;
  bool locked = false;
  for (unsigned waited = 0;; waited += 50) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      locked = true;
      break;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      result = DarwinErrnoFromLinux(errno);
      break;
    }
    if (waited >= gLoadWaitMs) {
      result = 1;
      break;
    }
    ::usleep(50000);
  }
  if (locked) {
    // Another loader may have finished while we waited.
    if (!PrivateFsFolder::IsMounted()) {
      int e = PrivateFsFolder::LoadAndMount();
      result = e ? DarwinErrnoFromLinux(e) : 0;
    }
    ::flock(fd, LOCK_UN);
  }
  seam::close(fd);
  return result;
}

}  // namespace

Boolean PrivateFsIsMounted() {
  DropHoldOfAnotherRoot();
  if (gInUse >= 0) return true;
  std::string folder = PrivateFsFolder::RealFolder();
  for (const MountedFileSystem& m : ListMountedFileSystems())
    if (m.f_mntonname == folder) return true;
  return false;
}

OSErr PrivateFsEnsureLoaded() {
  int result = 0;
  if (!PrivateFsIsMounted()) {
    if (geteuid() != 0) {
      HelperRequest load = {1, 0, 0, 0, 0, nullptr};
      result = HelperSendRequest(&load);
    } else {
      result = LockedLoad();
    }
  }
  if (result == 0 && gInUse < 0) {
    std::string inUse = std::string(kPrivateFsFolder) + "/" + PrivateFsFolder::kInUseName;
    gInUse = seam::open(inUse.c_str(), O_RDONLY | O_CLOEXEC);
    if (gInUse < 0) result = errno;
    gInUseRoot = PlatformRoot();
  }
  return ErrnoToOSErr(result);
}

OSErr PrivateFsUnload() {
  int result = 0;
  if (PrivateFsIsMounted()) {
    if (gInUse >= 0) {
      seam::close(gInUse);
      gInUse = -1;
    }
    if (geteuid() != 0) {
      HelperRequest unload = {2, 0, 0, 0, 0, nullptr};
      result = HelperSendRequest(&unload);
    } else {
      // A folder still in use by another program stays loaded: not an error.
      int e = PrivateFsFolder::UnmountAndUnload();
      result = e ? DarwinErrnoFromLinux(e) : 0;
    }
  }
  return ErrnoToOSErr(result);
}

OSErr PrivateFsUnloadAtHelperExit() {
  if (geteuid() == 0) return noErr;
  HelperRequest unload = {2, 0, 0, 0, 0, nullptr};
  return ErrnoToOSErr(HelperSendDeferredRequest(&unload));
}

int TouchMountMarker(const char* bsdName) {
  int disk, partition;
  if (bsdName == nullptr || !DiskNamespace::ParseBSDName(bsdName, &disk, &partition)) return darwin::kEINVAL;
  std::string folder = PlatformPath(kMountMarkerFolder);
  DiskTable::Update([](DiskTableData&) { return 0; });  // makes the state folder
  struct stat st;
  if (seam::lstat(folder.c_str(), &st) != 0) {
    if (errno != darwin::kENOENT) return errno;
    if (seam::mkdir(folder.c_str(), 0700) != 0) return errno;
  } else if (!S_ISDIR(st.st_mode)) {
    return darwin::kENOTDIR;
  }
  std::string marker = folder + "/" + bsdName;
  int fd = seam::open(marker.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int result = ::futimens(fd, nullptr) == 0 ? 0 : DarwinErrnoFromLinux(errno);
  seam::close(fd);
  return result;
}

int PrivateFsControl(const int*, unsigned, void*, size_t*, const void*, size_t) {
  errno = darwin::kENOENT;
  return -1;
}

namespace {
int NoIoctl() {
  errno = darwin::kENOTTY;
  return -1;
}
}  // namespace

int PrivateFsIoctlSetRange(int, void*) { return NoIoctl(); }
int PrivateFsIoctlGetRange(int, void*) { return NoIoctl(); }
int PrivateFsIoctlSetExtents(int, void*) { return NoIoctl(); }
int PrivateFsIoctlGetExtents(int, void*) { return NoIoctl(); }
int PrivateFsIoctlGetStatus(int, void*) { return NoIoctl(); }

OSErr PrivateVolumePathOfMountPoint(const char* mountPoint, const char* fileName, char path[256]) {
  if (mountPoint == nullptr || fileName == nullptr || path == nullptr) return paramErr;
  std::string leaf = PrivateFsFolder::LeafOfMountPoint(mountPoint);
  std::string full = std::string(kPrivateFsFolder) + "/" + leaf + "/" + fileName;
  if (full.size() >= 256) return paramErr;
  std::memcpy(path, full.c_str(), full.size() + 1);
  return noErr;
}

int PrivateFsInUseDescriptor() { return gInUse; }
void PrivateFsSetLoadWait(unsigned milliseconds) { gLoadWaitMs = milliseconds; }
