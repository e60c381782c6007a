// The disk namespace's side of plug-in image disks (see DiskNamespace).
//
// Nothing copies such a disk: each process opens a plug-in instance on the
// description once, keeps it while the disk stays attached and answers
// every read through the instance's read call for the sectors that hold
// the range asked. Descriptors of the disk are handles of the description
// (O_PATH), so a read that bypasses the instance fails instead of showing
// the description's bytes.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/disks/ApplePartitionMap.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"

// A plug-in disk as this process reads it: one instance shared by every
// descriptor of the disk, called by one thread at a time.
class PlugInDisk {
 public:
  explicit PlugInDisk(std::unique_ptr<PlugInDiskReader> reader);
  PlugInDisk(const PlugInDisk&) = delete;
  PlugInDisk& operator=(const PlugInDisk&) = delete;

  uint64_t Size() const { return fSize; }
  // `count` bytes at `offset`, through the whole sectors that hold them:
  // `count`, or -1 with errno EIO when the range passes the disk's end or
  // the instance cannot give one of its sectors (a device or server gone).
  // Nothing is kept between reads, so no answer is an earlier one.
  int64_t ReadAt(uint64_t offset, void* buffer, size_t count);

 private:
  std::mutex fLock;
  std::unique_ptr<PlugInDiskReader> fReader;
  uint64_t fSize;
  std::vector<unsigned char> fEdge;  // one sector, for a range's partial edges
};

// Why a preview description (an open descriptor) must not be opened, or ""
// when it may: not a regular file of a whole header, a header that fails
// the format's checks, a block size that is not a power of two from 512 to
// 64 KiB, a device path that is not a raw node of the disk namespace (never
// a plain file), or one of a plug-in disk (plug-ins would open plug-ins
// without end).
std::string PreviewDescriptionProblemOf(int fd);

// Opens a handle of a plug-in disk (writes are EROFS): the description must
// still be the file that was attached, unchanged since. The first open in a
// process opens its instance. 0 or errno.
int OpenPlugInBacking(const DiskRecord& disk, int accessMode, int* fd);
// This process's instance of a plug-in disk, opened when there is none
// (null with *error set when it cannot be).
std::shared_ptr<PlugInDisk> PlugInDiskOf(const DiskRecord& disk, int* error);
// DiskNamespace::ReadBacking of a plug-in disk.
int64_t ReadPlugInBacking(const DiskRecord& disk, int fd, uint64_t offset, void* buf, size_t count);
// The partition map of a plug-in disk: through this process's instance, else
// through one opened for it alone.
int ReadPlugInMap(const DiskRecord& disk, PartitionMapInfo* map);
// Lets go of the instances of plug-in disks no longer attached (descriptors
// still open keep theirs).
void ForgetDetachedPlugInDisks();
// Whether a descriptor is a handle of that plug-in disk's description.
bool IsPlugInBacking(const DiskRecord& disk, int fd);
