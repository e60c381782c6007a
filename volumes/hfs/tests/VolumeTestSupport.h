// Helpers of the volume model tests: image files as stores (attached as
// disks through the shared ImageDiskTest), what sleuthkit and hfsutils
// report about a volume, the same facts read through our volume objects, and
// small stores and devices that stand for disks the tests cannot have
// (sparse multi-terabyte stores, devices in memory).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "devices/ZBasicDevice.h"
#include "devices/ZBlockedDevice.h"
#include "formats/BTreeFormat.h"
#include "storage/io/ZHandleIO.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"

namespace voltest {

// ---- stores and devices ------------------------------------------------------

// A store over an image file (the caller releases it).
ZIO* FileStore(const std::string& path, bool writable);

// Copies a file; false when it cannot.
bool CopyFile(const std::string& from, const std::string& to);

// A store of any length (terabytes) whose bytes are zero except in windows
// backed by memory stores; writes outside the windows fail.
class SparseIO : public ZIO {
 public:
  explicit SparseIO(UInt64 length) : fLength(length) { fWritable = true; }
  ~SparseIO() override;
  // The store's bytes appear at `at` (retained).
  void AddWindow(UInt64 at, ZIO* store);
  UInt64 GetLength() override { return fLength; }
  OSErr SetLength(UInt64) override { return kIOErrFixedLength; }
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;

 protected:
  ZIO* NewCopy() override;

 private:
  struct Window {
    UInt64 at;
    ZIO* store;
  };
  UInt64 fLength;
  std::vector<Window> fWindows;
};

// A block device over bytes in memory, with no registry entry.
class MemoryDevice : public ZBlockedDevice {
 public:
  explicit MemoryDevice(std::vector<UInt8> bytes, SInt32 blockSize = 512);
  OSErr Clone(ZBlockedDevice** outDevice) override;
  OSErr ReadSector512(void* buffer, UInt64 sector) override;
  OSErr ReadBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) override;
  OSErr WriteBlocks(const void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) override;
  std::vector<UInt8>& Bytes() { return fBytes; }

 private:
  std::vector<UInt8> fBytes;
};

// A memory store holding the bytes (the caller releases it).
ZHandleIO* MemoryStore(const std::vector<UInt8>& bytes);
std::vector<UInt8> StoreBytes(ZIO* store);

// ---- what the independent readers say -----------------------------------------

struct VolumeFacts {
  std::string name;
  std::string created, modified;  // "YYYY-MM-DD HH:MM:SS"
  UInt32 files = 0, folders = 0;
  UInt32 blockSize = 0, totalBlocks = 0, freeBlocks = 0;
};

struct ForkFacts {
  UInt64 dataSize = 0, rsrcSize = 0;
  std::vector<UInt32> dataBlocks, rsrcBlocks;  // allocation blocks in fork order
  std::string data;                            // the data fork's bytes
};

struct ListedFile {
  UInt32 inode = 0;
  std::string path;
};

// sleuthkit on the HFS Plus volume at `sectorOffset` (512-byte sectors) of
// the image.
VolumeFacts Fsstat(const std::string& image, UInt64 sectorOffset = 0);
// Files and links (r/r, l/l) of user catalog node IDs.
std::vector<ListedFile> Fls(const std::string& image, UInt64 sectorOffset = 0);
// The forks of the files `inodes`, their data forks' bytes read where
// sleuthkit's blocks put them.
::testing::AssertionResult SleuthkitForks(const std::string& image, const std::vector<UInt32>& inodes,
                                          UInt64 sectorOffset, UInt64 blockSize, std::map<UInt32, ForkFacts>* facts);

// The same read through our volume.
VolumeFacts VolumeFactsOf(ZHFSPlusVolume* volume);
// Every file record of the catalog by its file ID.
std::map<UInt32, TreePosition> CatalogFiles(ZMacFsVolume* volume);
::testing::AssertionResult ReadForks(ZHFSPlusVolume* volume, TreePosition position, ForkFacts* facts);
// HFS: the data fork of a file record.
::testing::AssertionResult ReadHFSDataFork(ZHFSVolume* volume, TreePosition position, std::string* data);

// Seconds since 1904 as the readers print them (taken as UTC).
std::string DateText(UInt32 seconds1904);

// hfsutils with a private HOME.
class Hfsutils {
 public:
  Hfsutils();
  testsupport::RunResult Run(const std::vector<std::string>& argv) const;
  const std::string& Home() const { return fHome.path(); }

 private:
  testsupport::TempDir fHome;
};

}  // namespace voltest
