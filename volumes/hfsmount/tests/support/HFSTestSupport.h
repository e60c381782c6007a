// Helpers of the HFS back-end tests: volumes made by our formatter in image
// files, attached and mounted under a private platform root so that the
// File Manager serves them, and what the independent readers (sleuthkit
// for HFS Plus, hfsutils for HFS) say about an image.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/disks/ApplePartitionMap.h"
#include "platform/files/Files.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/HFSFormatter.h"

class ZBasicDevice;

namespace hfstest {

// Formats an image file of `bytes` bytes (a whole-disk volume). False on failure.
bool MakeImage(const std::string& path, HFSVolumeKind kind, UInt64 bytes, const std::string& name,
               UInt32 blockSize = 0);

// An Apple-partitioned image with one volume per kind (each `bytes` long,
// named "Volume 1", "Volume 2", ...); their map indexes go to *indexes.
bool MakePartitionedImage(const std::string& path, const std::vector<HFSVolumeKind>& kinds, UInt64 bytes,
                          std::vector<int>* indexes);

// An image attached as a disk and its volume mounted: the File Manager's
// volume, found through its mount point. Unmounts and detaches when it goes.
class MountedImage {
 public:
  // `partition` 0 mounts the volume of a disk that is one volume (its
  // partition 1).
  explicit MountedImage(const std::string& image, bool readOnlyDisk = false, int partition = 0);
  ~MountedImage();
  MountedImage(const MountedImage&) = delete;
  MountedImage& operator=(const MountedImage&) = delete;

  bool ok() const { return fOK; }
  // Unmounts (and detaches, when asked) now.
  void Unmount(bool detach = true);

  std::string image;
  int disk = 0;
  std::string bsd;         // "diskNsM", the node mounted
  std::string mountPoint;  // under the platform root's /Volumes
  FSVolumeRefNum vRefNum = 0;
  FSRef root{};

 private:
  bool fOK = false;
  bool fMounted = false;
};

// A volume kind a parameterised test runs on: `label` names the test.
struct VolumeCase {
  const char* label;
  HFSVolumeKind kind;
  UInt64 bytes;
};
std::string VolumeCaseName(const ::testing::TestParamInfo<VolumeCase>& info);

// Each test gets a fresh volume of its case, formatted under `volumeName`
// and mounted under a private platform root.
class FreshVolumeTest : public ::testing::TestWithParam<VolumeCase> {
 protected:
  explicit FreshVolumeTest(const char* volumeName) : fVolumeName(volumeName) {}
  void SetUp() override;

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-volume"};
  std::string image;
  std::unique_ptr<MountedImage> volume;
  bool plus = true;

 private:
  const char* fVolumeName;
};

// The disk-image device of disk N, retained (tests/fixtures).
using testsupport::RetainedImageDevice;

// The volume reference number of the volume mounted at a path, 0 when none.
FSVolumeRefNum VolumeAt(const std::string& mountPoint);

// The disk layer's view of an image file's partitions: its map, or the one
// partition of a disk that is one volume.
PartitionMapInfo MapOfImage(const std::string& image);

std::u16string U(const std::string& ascii);
std::string Narrow(const std::u16string& name);

// File Manager shortcuts; each adds a test failure when the call fails.
FSRef MakeFolder(const FSRef& parent, const std::u16string& name);
FSRef MakeFile(const FSRef& parent, const std::u16string& name, const std::string& data = "",
               const std::string& rsrc = "");
void WriteFork(const FSRef& file, bool resource, const std::string& bytes, UInt64 at = 0);
std::string ReadFork(const FSRef& file, bool resource);

// Breaks the mounted volume's free space into runs of at most `longest`
// blocks: an empty file in `folder` ("Blocker N") reserves every
// (longest + 1)th allocation block through the seam. False when a
// reservation failed.
bool FragmentFreeSpace(const MountedImage& volume, const FSRef& folder, UInt32 longest);

// ---- independent readers ----------------------------------------------------

bool HaveSleuthkit();
bool HaveHfsutils();

// `fls -r -p` of an HFS Plus image: path -> inode, with folders ending in
// '/'. The volume's own private items are left out.
std::map<std::string, UInt32> FlsPaths(const std::string& image);
std::string Icat(const std::string& image, UInt32 inode, bool resource = false);
// Every file's data fork as tsk_recover extracts it (path -> bytes); files
// it leaves out read as absent.
std::map<std::string, std::string> RecoverAll(const std::string& image, const std::string& scratch);
// Free blocks as blkls lists them, and fsstat's free-block line.
std::set<UInt32> BlklsFree(const std::string& image);

// An item of a tree as a reader sees it.
struct SeenItem {
  bool folder = false;
  std::string data;
  std::string rsrc;
  bool operator==(const SeenItem& o) const { return folder == o.folder && data == o.data && rsrc == o.rsrc; }
};
// Everything below a folder of a volume image (given by its path from the
// volume's root, '/' between names, "" for the root), by relative path
// ('/' between names, UTF-8 for HFS Plus, Mac OS Roman for HFS), as
// sleuthkit (HFS Plus) or hfsutils (HFS) reads it...
std::map<std::string, SeenItem> ReadersView(const std::string& image, bool hfsPlus, const std::string& folder);
// ... and as the File Manager reads it.
std::map<std::string, SeenItem> FileManagerView(const FSRef& folder, bool hfsPlus);
// Adds a failure naming each difference.
void ExpectSameView(const std::map<std::string, SeenItem>& a, const std::map<std::string, SeenItem>& b,
                    const std::string& what);

// hfsutils on one mounted HFS image, with a HOME of its own.
class Hfsutils {
 public:
  explicit Hfsutils(const std::string& image);
  ~Hfsutils();
  testsupport::RunResult Run(const std::vector<std::string>& argv) const;
  // `hls -R`: ":Folder:" paths -> item, folders ending in ':'.
  std::set<std::string> Paths() const;
  // The data fork (hcopy -r), or both forks (through MacBinary, hcopy -m).
  std::string Copy(const std::string& hfsPath) const;
  bool CopyForks(const std::string& hfsPath, std::string* data, std::string* rsrc) const;
  // Many files in few calls: path -> data fork, or -> data and resource
  // fork through MacBinary ("<hcopy failed>" for a file it did not copy).
  std::map<std::string, std::string> CopyAll(const std::vector<std::string>& hfsPaths) const;
  std::map<std::string, std::pair<std::string, std::string>> CopyAllForks(const std::vector<std::string>& hfsPaths) const;
  UInt64 FreeBytes() const;
  bool ok() const { return fOK; }

 private:
  testsupport::TempDir fHome;
  bool fOK = false;
};

}  // namespace hfstest
