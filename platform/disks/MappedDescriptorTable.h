// The side table of descriptors the disk routes hand out: each real
// descriptor of a backing (image file, block device, or a plug-in disk's
// handle) is shown through a window of it (a node, a volume's whole file) or through the runs of a
// special file of the volume in that window, recomputed on every access.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/disks/HFSSpecialForks.h"

class PlugInDisk;

struct MappedDescriptor {
  enum class Kind { kWindow, kFork, kPassThrough };

  Kind kind = Kind::kWindow;
  SpecialFork fork = SpecialFork::kCatalog;
  bool raw = false;          // whole aligned blocks only
  bool readable = true;
  bool writable = false;
  uint32_t blockSize = 512;
  uint64_t windowOffset = 0;
  uint64_t windowLength = 0;
  mode_t mode = S_IFBLK | 0640;
  uint32_t deviceNumber = 0; // st_rdev shown by fstat
  // Shared by duplicates, as a file offset is.
  std::shared_ptr<uint64_t> position = std::make_shared<uint64_t>(0);
  // A plug-in disk's instance: the descriptor is a handle of its
  // description, and its bytes are read through the instance.
  std::shared_ptr<PlugInDisk> plugIn;
};

class MappedDescriptorTable {
 public:
  void Add(int fd, const MappedDescriptor& d);
  bool Has(int fd);
  int Close(int fd);
  int Dup(int fd);
  ssize_t Read(int fd, void* buf, size_t count);
  ssize_t Write(int fd, const void* buf, size_t count);
  ssize_t Pread(int fd, void* buf, size_t count, off_t offset);
  ssize_t Pwrite(int fd, const void* buf, size_t count, off_t offset);
  off_t Lseek(int fd, off_t offset, int whence);
  int Fstat(int fd, struct stat* st);
  int Fsync(int fd);
  // The window's range of the backing (a special file's: nothing).
  int Writeback(int fd, off_t offset, off_t length, bool wait);

  // A stat record for a mapped file that is not open.
  static void FillStat(const MappedDescriptor& d, uint64_t size, struct stat* st);

 private:
  bool Find(int fd, MappedDescriptor* d);
  ssize_t Transfer(int fd, const MappedDescriptor& d, void* buf, size_t count, uint64_t position, bool write);

  std::mutex fMutex;
  std::map<int, MappedDescriptor> fDescriptors;
};
