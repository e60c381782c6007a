#include "platform/disks/PrivateFsRoute.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "platform/disks/DiskNodeRoute.h"
#include "platform/disks/PrivateFsFolder.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

bool StripPrefix(const std::string& path, const std::string& prefix, std::string* rest) {
  if (prefix.empty() || path.compare(0, prefix.size(), prefix) != 0) return false;
  if (path.size() == prefix.size()) {
    rest->clear();
    return true;
  }
  if (path[prefix.size()] != '/') return false;
  *rest = path.substr(prefix.size() + 1);
  return true;
}

bool IsSpecialName(const std::string& name, MappedDescriptor* d) {
  if (name == "whole") {
    d->kind = MappedDescriptor::Kind::kWindow;
  } else if (name == "catalog") {
    d->kind = MappedDescriptor::Kind::kFork;
    d->fork = SpecialFork::kCatalog;
  } else if (name == "extents") {
    d->kind = MappedDescriptor::Kind::kFork;
    d->fork = SpecialFork::kExtents;
  } else if (name == "alloc") {
    d->kind = MappedDescriptor::Kind::kFork;
    d->fork = SpecialFork::kAllocation;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool PrivateFsRoute::Split(const std::string& path, std::string* leaf, std::string* name, bool* isInUseFile) {
  std::string rest;
  if (!StripPrefix(path, PrivateFsFolder::kFolder, &rest) &&
      !StripPrefix(path, PrivateFsFolder::RealFolder(), &rest))
    return false;
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  leaf->clear();
  name->clear();
  *isInUseFile = rest == PrivateFsFolder::kInUseName;
  if (rest.empty() || *isInUseFile) return true;
  size_t slash = rest.find('/');
  *leaf = rest.substr(0, slash);
  if (slash != std::string::npos) *name = rest.substr(slash + 1);
  return true;
}

bool PrivateFsRoute::Serves(const char* path) const {
  std::string leaf, name;
  bool inUse;
  return Split(path, &leaf, &name, &inUse);
}

std::string PrivateFsRoute::RealPath(const std::string& path) const {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  std::string real = PrivateFsFolder::RealFolder();
  if (inUse) real += std::string("/") + PrivateFsFolder::kInUseName;
  return real;
}

int PrivateFsRoute::NodeOfLeaf(const std::string& leaf, std::string* nodePath) {
  DiskTableData table;
  if (int e = DiskTable::Read(&table)) return e;
  std::string folder = PrivateFsFolder::RealFolder();
  bool mounted = false;
  int matches = 0;
  for (const MountRecord& m : table.mounts) {
    if (m.fstype == PrivateFsFolder::kFileSystemType) {
      mounted = mounted || m.on == folder;
      continue;
    }
    if (m.from.compare(0, 5, "/dev/") != 0) continue;
    if (PrivateFsFolder::LeafOfMountPoint(m.on) != leaf) continue;
    ++matches;
    *nodePath = m.from;
  }
  // An ambiguous leaf names no volume.
  return mounted && matches == 1 ? 0 : ENOENT;
}

int PrivateFsRoute::OpenLeafFile(const std::string& leaf, const std::string& name, int flags, int adoptFd,
                                 int* fdOut) {
  MappedDescriptor d;
  if (!IsSpecialName(name, &d)) return ENOENT;
  if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC)) != 0) return EROFS;
  std::string nodePath;
  if (int e = NodeOfLeaf(leaf, &nodePath)) return e;
  int disk, partition;
  bool raw;
  if (!DiskNamespace::ParseNodePath(nodePath, &disk, &partition, &raw)) return ENOENT;
  DiskNode node;
  std::string bsd = DiskNamespace::BSDName(disk, partition);
  int e = adoptFd >= 0 ? DiskNamespace::ResolveThrough(bsd, false, adoptFd, &node)
                       : DiskNamespace::ResolveName(bsd, false, &node);
  if (e) return e;
  int fd = adoptFd;
  if (fd < 0) {
    if (int oe = DiskNamespace::OpenBacking(node.disk, O_RDONLY, &fd)) return oe;
  }
  MappedDescriptor base = DiskNodeRoute::DescriptorFor(node, O_RDONLY);
  d.raw = false;
  d.readable = true;
  d.writable = false;
  d.blockSize = base.blockSize;
  d.windowOffset = base.windowOffset;
  d.windowLength = base.windowLength;
  d.mode = S_IFREG | 0444;
  d.deviceNumber = base.deviceNumber;
  if (int pe = DiskNodeRoute::AttachPlugIn(node.disk, &d)) {
    if (adoptFd < 0) ::close(fd);
    return pe;
  }
  fTable.Add(fd, d);
  *fdOut = fd;
  return 0;
}

int PrivateFsRoute::Open(const char* path, int flags, mode_t mode) {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  if (leaf.empty()) {
    if (!inUse) {
      int fd = ::open(RealPath(path).c_str(), flags | O_CLOEXEC, mode);
      if (fd >= 0) {
        MappedDescriptor d;
        d.kind = MappedDescriptor::Kind::kPassThrough;
        fTable.Add(fd, d);
      }
      return fd;
    }
    // The in-use file: read-only, and held under a shared lock while open.
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & O_TRUNC)) {
      errno = EROFS;
      return -1;
    }
    int fd = ::open(RealPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_SH) != 0) {
      int e = errno;
      ::close(fd);
      errno = e;
      return -1;
    }
    MappedDescriptor d;
    d.kind = MappedDescriptor::Kind::kPassThrough;
    fTable.Add(fd, d);
    return fd;
  }
  if (name.empty()) {
    errno = (flags & O_ACCMODE) != O_RDONLY ? EISDIR : EACCES;
    return -1;
  }
  int fd = -1;
  if (int e = OpenLeafFile(leaf, name, flags, -1, &fd)) {
    errno = e;
    return -1;
  }
  return fd;
}

int PrivateFsRoute::Adopt(const char* path, int fd, int flags) {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  if (leaf.empty() || name.empty()) {
    errno = EINVAL;
    return -1;
  }
  int adopted = -1;
  if (int e = OpenLeafFile(leaf, name, flags, fd, &adopted)) {
    errno = e;
    return -1;
  }
  return 0;
}

int PrivateFsRoute::Stat(const char* path, struct stat* st) {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  if (leaf.empty()) return ::stat(RealPath(path).c_str(), st);
  std::string nodePath;
  if (int e = NodeOfLeaf(leaf, &nodePath)) {
    errno = e;
    return -1;
  }
  MappedDescriptor d;
  if (name.empty()) {
    std::memset(st, 0, sizeof *st);
    st->st_mode = S_IFDIR | 0555;
    st->st_nlink = 2;
    return 0;
  }
  if (!IsSpecialName(name, &d)) {
    errno = ENOENT;
    return -1;
  }
  // Opened to learn the size; a process that may not read the partition
  // cannot stat its files either.
  int fd = Open(path, O_RDONLY, 0);
  if (fd < 0) return -1;
  int r = fTable.Fstat(fd, st);
  fTable.Close(fd);
  return r;
}

int PrivateFsRoute::Lstat(const char* path, struct stat* st) {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  if (leaf.empty()) return ::lstat(RealPath(path).c_str(), st);
  return Stat(path, st);
}

int PrivateFsRoute::Access(const char* path, int mode) {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  if (leaf.empty()) return ::access(RealPath(path).c_str(), mode);
  if (mode & W_OK) {
    errno = EROFS;
    return -1;
  }
  struct stat st;
  return Stat(path, &st);
}

int PrivateFsRoute::Chown(const char* path, uid_t owner, gid_t group) {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  if (!leaf.empty()) {
    errno = EROFS;
    return -1;
  }
  return ::lchown(RealPath(path).c_str(), owner, group);
}

int PrivateFsRoute::Chmod(const char* path, mode_t mode) {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  if (!leaf.empty()) {
    errno = EROFS;
    return -1;
  }
  return ::chmod(RealPath(path).c_str(), mode);
}

int PrivateFsRoute::Mkdir(const char* path, mode_t mode) {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  if (!leaf.empty() || inUse) {
    errno = EROFS;
    return -1;
  }
  return ::mkdir(RealPath(path).c_str(), mode);
}

int PrivateFsRoute::Rmdir(const char* path) {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  if (!leaf.empty() || inUse) {
    errno = EROFS;
    return -1;
  }
  return ::rmdir(RealPath(path).c_str());
}

DIR* PrivateFsRoute::Opendir(const char* path) {
  std::string leaf, name;
  bool inUse;
  Split(path, &leaf, &name, &inUse);
  if (!leaf.empty() || inUse) {
    errno = ENOTSUP;
    return nullptr;
  }
  return ::opendir(RealPath(path).c_str());
}
