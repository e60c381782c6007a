/*
 * Serves the disk nodes by path and hands out descriptors of their backing. Open and Adopt both
 * resolve the node, build a MappedDescriptor with its window and access rights, attach the plug-in
 * instance where the disk needs one, and enter the result in fTable last. Stat fills its answer
 * from the same kind of record without opening the backing.
 */
#include "platform/disks/DiskNodeRoute.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/disks/PlugInImageDisk.h"

// Tests the form of the name alone; a well-formed node of no attached disk is still served here
// and fails later in Resolve.
bool DiskNodeRoute::Serves(const char* path) const {
  int disk, partition;
  bool raw;
  return DiskNamespace::ParseNodePath(path, &disk, &partition, &raw);
}

MappedDescriptor DiskNodeRoute::DescriptorFor(const DiskNode& node, int accessMode) {
  MappedDescriptor d;
  d.kind = MappedDescriptor::Kind::kWindow;
  d.raw = node.raw;
  // Access modes are values, not bits (O_RDONLY is 0), so they are compared: O_WRONLY gives
  // readable false and writable true.
  d.readable = accessMode != O_WRONLY;
  d.writable = accessMode != O_RDONLY;
  d.blockSize = node.disk.blockSize;
  d.windowOffset = node.offset;
  d.windowLength = node.length;
  d.mode = (node.raw ? S_IFCHR : S_IFBLK) | 0640;
  d.deviceNumber = node.deviceNumber;
  return d;
}

// For an image or block disk this succeeds and leaves the record's plugIn as it was.
int DiskNodeRoute::AttachPlugIn(const DiskRecord& disk, MappedDescriptor* d) {
  if (disk.kind != DiskRecord::Kind::kPlugIn) return 0;
  int e = 0;
  d->plugIn = PlugInDiskOf(disk, &e);
  return e;
}

int DiskNodeRoute::Open(const char* path, int flags, mode_t) {
  // Nodes cannot be created, so an exclusive create fails before any lookup, even when the disk
  // does not exist.
  if ((flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
    errno = EEXIST;
    return -1;
  }
  DiskNode node;
  if (int e = DiskNamespace::Resolve(path, &node)) {
    errno = e;
    return -1;
  }
  int accessMode = flags & O_ACCMODE;
  int fd;
  // OpenBacking takes O_RDONLY or O_RDWR, so O_WRONLY opens the backing for both; the record still
  // keeps the node write-only.
  if (int e = DiskNamespace::OpenBacking(node.disk, accessMode == O_RDONLY ? O_RDONLY : O_RDWR, &fd)) {
    errno = e;
    return -1;
  }
  MappedDescriptor d = DescriptorFor(node, accessMode);
  if (int e = AttachPlugIn(node.disk, &d)) {
    ::close(fd);
    errno = e;
    return -1;
  }
  fTable.Add(fd, d);
  return fd;
}

int DiskNodeRoute::Stat(const char* path, struct stat* st) {
  DiskNode node;
  if (int e = DiskNamespace::Resolve(path, &node)) {
    errno = e;
    return -1;
  }
  MappedDescriptorTable::FillStat(DescriptorFor(node, O_RDONLY), 0, st);
  return 0;
}

// F_OK needs just a node that resolves; other modes are judged by the backing file's own
// permissions, for the real user as access() does.
int DiskNodeRoute::Access(const char* path, int mode) {
  struct stat st;
  if (Stat(path, &st) != 0) return -1;
  if (mode == F_OK) return 0;
  DiskNode node;
  if (int e = DiskNamespace::Resolve(path, &node)) {
    errno = e;
    return -1;
  }
  return ::access(node.disk.backing.c_str(), mode);
}

// On failure the descriptor stays open and remains the caller's, unlike in Open, which closes the
// one it opened itself.
int DiskNodeRoute::Adopt(const char* path, int fd, int flags) {
  int disk, partition;
  bool raw;
  if (!DiskNamespace::ParseNodePath(path, &disk, &partition, &raw)) {
    errno = ENOENT;
    return -1;
  }
  DiskNode node;
  if (int e = DiskNamespace::ResolveThrough(DiskNamespace::BSDName(disk, partition), raw, fd, &node)) {
    errno = e;
    return -1;
  }
  MappedDescriptor d = DescriptorFor(node, flags & O_ACCMODE);
  if (int e = AttachPlugIn(node.disk, &d)) {
    errno = e;
    return -1;
  }
  fTable.Add(fd, d);
  return 0;
}
