#include "platform/disks/PrivateFsFolder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/disks/DiskTable.h"
#include "platform/files/AppleDouble.h"
#include "platform/files/FilesTypes.h"
#include "platform/system/SystemActions.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

int MakeParents(const std::string& path) {
  for (size_t pos = 1; (pos = path.find('/', pos)) != std::string::npos; ++pos) {
    std::string dir = path.substr(0, pos);
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

// A new folder is hidden from the Finder and left for it to place: the
// invisible flag set, has-been-initialised cleared. Failures change nothing
// else, as when the system's own calls fail.
void HideNewFolder(const std::string& folder) {
  appledouble::Info info;
  if (appledouble::Read(folder, &info) != 0) return;
  uint8_t finderInfo[appledouble::kFinderInfoSize];
  std::memcpy(finderInfo, info.finderInfo, sizeof finderInfo);
  constexpr size_t kFlagsOffset = 8;  // the folder's frFlags
  UInt16 flags = GetBE16(finderInfo + kFlagsOffset);
  flags = UInt16((flags & ~UInt16(kHasBeenInited)) | kIsInvisible);
  PutBE16(finderInfo + kFlagsOffset, flags);
  (void)appledouble::WriteFinderInfo(folder, finderInfo);
}

}  // namespace

std::string PrivateFsFolder::RealFolder() { return PlatformPath(kFolder); }

std::string PrivateFsFolder::LeafOfMountPoint(const std::string& mountPoint) {
  std::string p = mountPoint;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return p;
  if (slash == 0 && p.size() == 1) return "#root#";
  std::string root = PlatformRoot();
  if (!root.empty() && p == root) return "#root#";
  return p.substr(slash + 1);
}

bool PrivateFsFolder::IsMounted() {
  DiskTableData table;
  if (DiskTable::Read(&table) != 0) return false;
  std::string folder = RealFolder();
  return std::any_of(table.mounts.begin(), table.mounts.end(), [&](const MountRecord& m) {
    return m.fstype == kFileSystemType && m.on == folder;
  });
}

int PrivateFsFolder::LoadAndMount() {
  KextLoad(PlatformPath(kExtensionPath));  // its outcome does not decide

  std::string folder = RealFolder();
  if (int e = MakeParents(folder)) return e;
  struct stat st;
  bool created = false;
  if (::lstat(folder.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return ELOOP;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  } else if (errno == ENOENT) {
    if (::mkdir(folder.c_str(), 0755) == 0)
      created = true;
    else if (errno != EEXIST)
      return errno;
  } else {
    return errno;
  }
  // Work on the folder itself from here on, never through a name that could
  // be swapped for a link.
  int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dirFd < 0) return errno;
  if (::fstat(dirFd, &st) != 0) {
    int e = errno;
    ::close(dirFd);
    return e;
  }
  int result = 0;
  if (geteuid() == 0 && st.st_uid != 0 && ::fchown(dirFd, 0, gid_t(-1)) != 0) result = errno;
  // The in-use file is made while the folder is still writable.
  if (result == 0 && (st.st_mode & 0200) == 0 && ::fchmod(dirFd, 0755) != 0) result = errno;
  if (result == 0) {
    int f = ::openat(dirFd, kInUseName, O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0444);
    if (f < 0)
      result = errno;
    else
      ::close(f);
  }
  if (result == 0 && ::fchmod(dirFd, 0555) != 0) result = errno;
  ::close(dirFd);
  if (result != 0) return result;
  if (created) HideNewFolder(folder);

  return DiskTable::Update([&](DiskTableData& table) {
    for (const MountRecord& m : table.mounts)
      if (m.fstype == kFileSystemType && m.on == folder) return 0;
    MountRecord m;
    m.from = kFileSystemType;
    m.on = folder;
    m.fstype = kFileSystemType;
    m.fsid = (uint64_t(0x7E) << 56) | table.nextFsid++;
    m.flags = 0x1;  // read-only
    table.mounts.push_back(m);
    return 0;
  });
}

int PrivateFsFolder::Unmount() {
  std::string folder = RealFolder();
  std::string inUse = folder + "/" + kInUseName;
  int lockFd = ::open(inUse.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lockFd >= 0 && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
    int e = errno;
    ::close(lockFd);
    return e == EWOULDBLOCK ? EBUSY : e;
  }
  int result = DiskTable::Update([&](DiskTableData& table) {
    auto end = std::remove_if(table.mounts.begin(), table.mounts.end(), [&](const MountRecord& m) {
      return m.fstype == kFileSystemType && m.on == folder;
    });
    if (end == table.mounts.end()) return EINVAL;  // not mounted
    table.mounts.erase(end, table.mounts.end());
    return 0;
  });
  if (result == 0 && lockFd >= 0) {
    // The folder is empty once nothing is mounted on it.
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd >= 0) {
      struct stat st;
      bool restore = ::fstat(dirFd, &st) == 0 && (st.st_mode & 0200) == 0 && ::fchmod(dirFd, st.st_mode | 0200) == 0;
      ::unlinkat(dirFd, kInUseName, 0);
      if (restore) ::fchmod(dirFd, st.st_mode & 07777);
      ::close(dirFd);
    }
  }
  if (lockFd >= 0) ::close(lockFd);
  return result;
}

int PrivateFsFolder::UnmountAndUnload() {
  int e = Unmount();
  if (e == EBUSY) return 0;  // another client still uses it: stay loaded
  if (e != 0 && e != EINVAL) return e;
  KextUnload(kExtensionIdentifier);
  std::string folder = RealFolder();
  struct stat st;
  if (::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (::chmod(folder.c_str(), 0700) == 0 && ::rmdir(folder.c_str()) == 0)
      (void)appledouble::RemoveCompanion(folder);  // its Finder information
  }
  return 0;
}
