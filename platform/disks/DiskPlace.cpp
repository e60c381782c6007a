/*
 * Turns disks, nodes and descriptors into places that can be compared, whatever name they were
 * reached by. Descriptors of disk nodes are led back to their name and resolved like a path, while
 * plain files and block devices give their place from fstat directly. MountPointAtPlace uses both
 * levels of comparison: first the backing, then the exact offset.
 */
#include "platform/disks/DiskPlace.h"

#include <sys/stat.h>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MountTable.h"
#include "platform/posix/PosixSeam.h"

DiskPlace PlaceOfDisk(const DiskRecord& disk) {
  DiskPlace place;
  place.blockDevice = disk.kind == DiskRecord::Kind::kBlock;
  place.device = place.blockDevice ? disk.rdev : disk.dev;
  // Block devices have inode 0 here and in PlaceOfDescriptor; the two must agree or the same
  // device would compare unequal.
  place.inode = place.blockDevice ? 0 : disk.ino;
  return place;
}

bool PlaceOfDiskNode(const std::string& node, DiskPlace* place) {
  int disk = 0, partition = 0;
  bool raw = false;
  if (!DiskNamespace::ParseNodePath(node, &disk, &partition, &raw) &&
      !DiskNamespace::ParseBSDName(node, &disk, &partition))
    return false;
  DiskNode resolved;
  // Raw and block nodes start at the same byte, so the raw flag is dropped.
  if (DiskNamespace::ResolveName(DiskNamespace::BSDName(disk, partition), false, &resolved) != 0) return false;
  *place = PlaceOfDisk(resolved.disk);
  place->offset = resolved.offset;
  return true;
}

bool PlaceOfDescriptor(int fd, DiskPlace* place) {
  struct stat st;
  if (seam::fstat(fd, &st) != 0) return false;
  // The disk layer's descriptors show their node's number and no inode.
  int disk = 0, partition = 0;
  // The number is kMajor << 24 | minor, so a node is recognised by major 14; this test must
  // precede the S_ISBLK one, which would take the node's number for a Linux device.
  if (st.st_ino == 0 && DiskNamespace::ParseDeviceNumber(uint64_t(st.st_rdev), &disk, &partition))
    return PlaceOfDiskNode(DiskNamespace::BSDName(disk, partition), place);
  if (S_ISREG(st.st_mode)) {
    *place = DiskPlace{false, uint64_t(st.st_dev), uint64_t(st.st_ino), 0};
    return true;
  }
  if (S_ISBLK(st.st_mode)) {
    *place = DiskPlace{true, uint64_t(st.st_rdev), 0, 0};
    return true;
  }
  return false;
}

// A failed table read also gives "".
std::string MountPointAtPlace(const DiskPlace& place) {
  DiskTableData table;
  if (DiskTable::Read(&table) != 0) return std::string();
  for (const MountedFileSystem& mount : ListMountedFileSystems()) {
    int disk = 0, partition = 0;
    bool raw = false;
    if (!DiskNamespace::ParseNodePath(mount.f_mntfromname, &disk, &partition, &raw)) continue;
    // Only a node of the same backing is worth reading its map for.
    const DiskRecord* record = table.FindDisk(disk);
    // With disk2s3 mounted from byte 32768 of an image, a place at offset 0 of that image passes
    // this test but fails the full comparison below.
    if (record == nullptr || !PlaceOfDisk(*record).SameBacking(place)) continue;
    DiskPlace at;
    if (PlaceOfDiskNode(mount.f_mntfromname, &at) && at == place) return mount.f_mntonname;
  }
  return std::string();
}
