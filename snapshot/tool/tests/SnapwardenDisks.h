// Disks for the tool's end-to-end tests: Apple-partitioned images with
// formatted HFS and HFS Plus partitions (and driver partitions when
// asked), attached and mounted with hdiutil under the test's platform
// root; and what the image holds afterwards, read without the File
// Manager: volumes opened on a partition's bytes, a file's extents and
// Finder information from the catalog, and snapshot volume files read back
// through the extent table in their header.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files/FilesTypes.h"
#include "snapshot/KwVolumeSaverFile.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace disktest {

const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";

struct PartitionSpec {
  std::string name;
  HFSVolumeKind kind = HFSVolumeKind::kHFSPlus;
  UInt32 sectors = 0;          // the partition's size
  std::vector<UInt8> contents;  // when given, copied in instead of formatting
  UInt32 blockSize = 0;         // the formatter's choice when 0
};

struct PartitionPlace {
  std::string name;
  UInt64 startSector = 0;
  UInt64 sectors = 0;
  int mapIndex = 0;
};

// An image with a driver descriptor, a 64-sector driver partition of known
// bytes ("Apple_Driver43", type 0x0701, when `driver`) and the partitions;
// their places in the image.
std::vector<PartitionPlace> MakeDisk(const std::string& path, const std::vector<PartitionSpec>& partitions,
                                     bool driver);
// The driver partition's bytes as MakeDisk writes them.
std::vector<UInt8> DriverBytes();

// Attached with hdiutil (volumes mounted) for the life of the object.
class AttachedDisk {
 public:
  explicit AttachedDisk(const std::string& image, const std::vector<std::string>& options = {});
  ~AttachedDisk();
  void Detach();
  bool ok() const { return fDisk > 0; }
  int disk() const { return fDisk; }

 private:
  int fDisk = 0;
};

// The mounted volume of that name, 0 when none.
FSVolumeRefNum VolumeNamed(const std::string& name);
FSSpec SpecOnVolume(FSVolumeRefNum vRefNum, const unsigned char* name);

// The bytes of a partition of the image.
std::vector<UInt8> PartitionBytes(const std::string& image, const PartitionPlace& place);

// A volume opened on a copy of a partition's bytes.
class ImageVolume {
 public:
  explicit ImageVolume(const std::vector<UInt8>& bytes);
  ~ImageVolume();
  ZMacFsVolume* operator->() const { return fVolume; }
  ZMacFsVolume* get() const { return fVolume; }
  ZIO* store() const { return fStore; }

  // The checker on the catalog and extents trees: 0 when both are sound.
  OSErr CheckTrees();
  // Keys (parent ID and name) of every leaf record of the catalog.
  std::vector<std::vector<UInt8>> CatalogKeys();

  struct FileFacts {
    bool found = false;
    OSType type = 0, creator = 0;
    UInt16 finderFlags = 0;
    UInt64 logicalSize = 0;
    std::vector<KwExtent> extents;
  };
  // A file of the root folder (data fork).
  FileFacts RootFile(const unsigned char* name);

 private:
  ZIO* fStore = nullptr;
  ZMacFsVolume* fVolume = nullptr;
};

// Catalog keys of a tree file's bytes.
std::vector<std::vector<UInt8>> TreeKeys(const std::vector<UInt8>& tree, bool catalog, bool small);

// A snapshot volume file read the way the recovery program reads one found
// on disk: through its header's extent table on the partition's bytes.
class SavedVolumeFile {
 public:
  SavedVolumeFile(const std::vector<UInt8>& partition, const ImageVolume::FileFacts& file);
  bool ok() const { return fOpen == noErr; }
  KwVolumeSaverFile* reader() const { return fReader.get(); }

 private:
  ZIORef fPartition;
  ZIORef fRanges;
  std::unique_ptr<KwVolumeSaverFile> fReader;
  OSErr fOpen = -1;
};

}  // namespace disktest
