// Where bytes lie on the disks of the namespace: the backing of a disk (an
// image file by its device and inode numbers, a block device by its device
// number) and a byte offset in it. Disk numbers and mount points change
// with every attach; a place stays with the bytes, and a copy of an image
// is another place even where every byte of it is the same.
#pragma once

#include <cstdint>
#include <string>

#include "platform/disks/DiskTable.h"

struct DiskPlace {
  bool blockDevice = false;
  uint64_t device = 0;  // st_dev of an image file, st_rdev of a block device
  uint64_t inode = 0;   // of an image file; 0 for a block device
  uint64_t offset = 0;  // bytes into the backing

  bool operator==(const DiskPlace&) const = default;
  bool SameBacking(const DiskPlace& other) const {
    return blockDevice == other.blockDevice && device == other.device && inode == other.inode;
  }
};

// The first byte of a disk's backing.
DiskPlace PlaceOfDisk(const DiskRecord& disk);
// The first byte of a node ("/dev/disk2s3", "/dev/rdisk2" or "disk2s3");
// false when no attached disk has it.
bool PlaceOfDiskNode(const std::string& node, DiskPlace* place);
// Byte 0 of what a descriptor opened through the seam reads: an image
// file, a block device, a node of the namespace or a volume's whole file of
// the private file system. False for anything else.
bool PlaceOfDescriptor(int fd, DiskPlace* place);
// The mount point of the volume mounted from the node that starts at the
// place; "" when none is.
std::string MountPointAtPlace(const DiskPlace& place);
