// The disk namespace: "diskN" for whole disks, "diskNsM" for the M-th entry
// of a disk's Apple partition map, reached as "/dev/diskN..." (block nodes:
// any transfer size) and "/dev/rdiskN..." (raw nodes: whole device blocks
// at aligned offsets only). A disk without a map has "diskNs1" over the
// whole disk, the partition a whole-disk volume presents. A disk is a Linux block device or an image file
// attached as a disk-image device; the shared disk table lists them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/disks/ApplePartitionMap.h"
#include "platform/disks/DiskTable.h"

// A plug-in instance opened on a description: the disk's 512-byte sectors,
// read on demand. Called by one thread at a time.
class PlugInDiskReader {
 public:
  virtual ~PlugInDiskReader() = default;
  virtual uint64_t SectorCount() const = 0;
  // `count` sectors from `first` into the buffer: 0 when every one of them
  // was read, else an errno value.
  virtual int ReadSectors(uint64_t first, uint64_t count, void* buffer) = 0;
};

// A resolved node: the backing and the window of it the node shows.
struct DiskNode {
  DiskRecord disk;
  int partition = 0;      // M, 0 for the whole disk
  bool raw = false;
  uint64_t offset = 0;    // window start in the backing, bytes
  uint64_t length = 0;    // window length, bytes
  std::string contentHint;// partition type, or the whole disk's content
  bool pastDiskEnd = false;  // the map entry runs past the disk's end (the window is cut there)
  uint32_t deviceNumber = 0;  // Darwin dev_t: major << 24 | minor
};

class DiskNamespace {
 public:
  // The virtual major number of every namespace node.
  static constexpr uint32_t kMajor = 14;
  // Partitions 1...63 have nodes; higher map entries have none.
  static constexpr int kMaxPartition = 63;

  static std::string BSDName(int disk, int partition);
  // "disk2" / "disk2s3". False for anything else.
  static bool ParseBSDName(const std::string& name, int* disk, int* partition);
  // "/dev/disk2s3" / "/dev/rdisk2s3".
  static bool ParseNodePath(const std::string& path, int* disk, int* partition, bool* raw);
  static uint32_t DeviceNumber(int disk, int partition);
  // The disk and partition of a node's device number; false for a number
  // of another major.
  static bool ParseDeviceNumber(uint64_t number, int* disk, int* partition);

  // Resolves a node path; 0 or an errno value (ENOENT when there is no such
  // node). The partition map is read from the backing when this process may
  // read it, else taken from the table's copy made at attach time.
  static int Resolve(const std::string& path, DiskNode* node);
  static int ResolveName(const std::string& bsdName, bool raw, DiskNode* node);
  // The same through a descriptor of the disk's backing that was opened
  // elsewhere (passed by the helper); the descriptor must be the attached
  // backing.
  static int ResolveThrough(const std::string& bsdName, bool raw, int fd, DiskNode* node);

  // Opens the backing of a disk (O_CLOEXEC, never following a link) after
  // checking that it is still the file or device that was attached.
  // `accessMode` is O_RDONLY or O_RDWR. 0 or an errno value. A plug-in
  // disk's descriptor is a handle of its description (O_PATH) that no read
  // goes through: its bytes come through ReadBacking, or a node of the disk.
  static int OpenBacking(const DiskRecord& disk, int accessMode, int* fd);
  // Size of the backing in bytes (image size, or the block device's size).
  static int BackingSize(int fd, uint64_t* size);
  // Bytes of a disk through a descriptor of its backing (OpenBacking's, or
  // one the helper passed for it): the count read, fewer only at the
  // backing's end, or -1 with errno. A plug-in disk is read through this
  // process's plug-in instance of it; a range past its end, or a sector the
  // instance cannot give, is EIO.
  static int64_t ReadBacking(const DiskRecord& disk, int fd, uint64_t offset, void* buf, size_t count);

  // The partition map of a disk, read through its backing.
  static int ReadMap(const DiskRecord& disk, PartitionMapInfo* map);

  // Attaches an image file; the new disk's number is returned. 0 or errno.
  static int AttachImage(const std::string& path, bool readOnly, uint32_t blockSize, uid_t owner,
                         int* number);
  // The same for an image already opened (the identity is the descriptor's).
  static int AttachImageDescriptor(const std::string& path, int fd, bool readOnly, uint32_t blockSize,
                                   uid_t owner, int* number);
  // Plug-in image disks. A process that links the disk-image loader
  // installs the opener: it opens a description through a plug-in instance
  // of this process. Without one such disks cannot be read (ENODEV).
  using PlugInOpener = int (*)(const std::string& descriptionPath, std::unique_ptr<PlugInDiskReader>* reader);
  static void SetPlugInOpener(PlugInOpener opener);
  // Attaches a description file (a regular file, opened here without
  // links) as a read-only disk of 512-byte sectors. 0 or errno.
  static int AttachPlugInImage(const std::string& path, uid_t owner, int* number);
  // The same for a description already opened (and checked) by the caller.
  // A size measured beforehand (MeasurePlugInImage, with other rights) is
  // taken as it is; 0 measures it here.
  static int AttachPlugInImageDescriptor(const std::string& path, int fd, uid_t owner, int* number,
                                         uint64_t measuredSize = 0);
  // Opens a description through this process's plug-in for its size.
  static int MeasurePlugInImage(const std::string& path, uint64_t* size);

  // Attaches a Linux block device node (a disk or a loop device); an already
  // attached device (same rdev) keeps its number.
  static int AttachBlockDevice(const std::string& node, bool readOnly, bool ejectable, uint32_t blockSize,
                               int unit, int* number);
  // Enters a block device known from its device number (as /sys/block
  // tells it); the node need not be openable by this process.
  static int RegisterBlockDevice(const std::string& node, uint64_t rdev, uint64_t size, bool readOnly,
                                 bool ejectable, uint32_t blockSize, int unit, int* number);
  // Removes a disk and every mount of its nodes. 0 or ENOENT. A block
  // device is noted as ejected (DiskTableData::ejected) until it is
  // attached or registered again.
  static int Detach(int number);

  // The table's disks, in number order.
  static std::vector<DiskRecord> Disks();
};
