// Images for the wipe tests: HFS volumes written by hfsutils, HFS Plus
// volumes by our formatter or the Mac OS X fixture's copy, attached and
// mounted under a private platform root with a volume object of the
// program's model on each; and what independent readers find in them.
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "devices/DeviceInfo.h"
#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "platform/disks/IOKitLib.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/LargeCatalogs.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"
#include "wipe/engine/tests/WipeRecorders.h"
#include "wipe/model/YBObject.h"

namespace wipetest {

inline size_t Occurrences(const std::string& haystack, const std::string& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) count++;
  return count;
}
inline std::string ImageText(const std::string& image) {
  const std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}
inline size_t CountIn(const std::string& image, const std::string& marker) {
  return Occurrences(ImageText(image), marker);
}
// A marker of `length` bytes: the text repeated.
inline std::string Marker(const std::string& text, size_t length) {
  std::string m;
  while (m.size() < length) m += text;
  m.resize(length);
  return m;
}

// An HFS volume of `megabytes` written by hfsutils' hformat.
inline bool MakeHfsutilsImage(const std::string& path, const std::string& name, int megabytes) {
  testsupport::WriteFile(path, std::vector<uint8_t>(size_t(megabytes) << 20, 0));
  testsupport::TempDir home("hformat-home");
  return testsupport::Run({"hformat", "-l", name, path}, "", {{"HOME", home.path()}}).exitCode == 0;
}

// A MacBinary II file holding both forks, as hcopy -m takes it.
inline std::string MacBinary(const std::string& name, const std::string& type, const std::string& creator,
                             const std::string& data, const std::string& rsrc) {
  std::string h(128, '\0');
  h[1] = char(name.size());
  h.replace(2, name.size(), name);
  h.replace(65, 4, type);
  h.replace(69, 4, creator);
  UInt8* b = reinterpret_cast<UInt8*>(&h[0]);
  PutBE32(b + 83, UInt32(data.size()));
  PutBE32(b + 87, UInt32(rsrc.size()));
  b[122] = 129;
  b[123] = 129;
  UInt16 crc = 0;
  for (int i = 0; i < 124; i++) {
    crc ^= UInt16(b[i]) << 8;
    for (int bit = 0; bit < 8; bit++) crc = (crc & 0x8000) ? UInt16((crc << 1) ^ 0x1021) : UInt16(crc << 1);
  }
  PutBE16(b + 124, crc);
  auto padded = [](std::string s) {
    s.resize((s.size() + 127) / 128 * 128, '\0');
    return s;
  };
  return h + padded(data) + padded(rsrc);
}

// A disk image with an Apple partition map whose one partition holds the
// bytes of a volume image; the partition's map index. The volume starts at
// kVolumeOffset; 64 blocks of zeros follow it.
constexpr UInt64 kVolumeOffset = 64 * 512;
// The disk around a volume of `volumeBytes`, the partition zeros; its map
// index in `outIndex`.
inline std::vector<uint8_t> DiskAround(size_t volumeBytes, int* outIndex = nullptr) {
  const uint32_t blocks = uint32_t(volumeBytes / 512);
  testsupport::ApplePartitionMapBuilder builder(512, 64 + UInt64(blocks) + 64);
  const int index = builder.AddPartition("Wiped", "Apple_HFS", 64, blocks);
  if (outIndex) *outIndex = index;
  std::vector<uint8_t> disk = builder.Build();
  disk.resize(size_t(64 + UInt64(blocks) + 64) * 512);
  return disk;
}
inline int EmbedVolume(const std::string& volumeImage, const std::string& diskImage) {
  std::vector<uint8_t> volume = testsupport::ReadFile(volumeImage);
  int index = 0;
  std::vector<uint8_t> disk = DiskAround(volume.size(), &index);
  std::copy(volume.begin(), volume.end(), disk.begin() + kVolumeOffset);
  testsupport::WriteFile(diskImage, disk);
  return index;
}
// The partition's bytes back into a volume image of its own (a dd copy),
// after checking that nothing outside the partition changed.
inline void ExtractVolume(const std::string& diskImage, const std::string& volumeImage) {
  std::vector<uint8_t> disk = testsupport::ReadFile(diskImage);
  const size_t length = testsupport::ReadFile(volumeImage).size();
  ASSERT_EQ(disk.size(), kVolumeOffset + length + 64 * 512);
  std::vector<uint8_t> around = DiskAround(length);
  std::copy(disk.begin() + kVolumeOffset, disk.begin() + kVolumeOffset + length, around.begin() + kVolumeOffset);
  EXPECT_TRUE(around == disk) << "bytes outside the partition were written";
  testsupport::WriteFile(volumeImage, std::vector<uint8_t>(disk.begin() + kVolumeOffset,
                                                           disk.begin() + kVolumeOffset + length));
}

// Writes a volume image's bytes over the partition of a disk image in
// place (the disk stays the same file), as damage behind a mounted volume.
inline void WriteVolumeBack(const std::string& volumeImage, const std::string& diskImage) {
  const std::vector<uint8_t> volume = testsupport::ReadFile(volumeImage);
  const int fd = ::open(diskImage.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, volume.data(), volume.size(), off_t(kVolumeOffset)), ssize_t(volume.size()));
  ::close(fd);
}

// An image attached and mounted, and the program's volume object on it. On
// a partition (map index above 0) the object is opened on a partition
// driver of the disk bound to the mounted volume, as the program's volume
// list binds it, so that the wipe can unmount and mount it; on a whole-disk
// image it is the File Manager's volume only (enough for file wipes).
struct MountedDisk {
  explicit MountedDisk(const std::string& image, int partition = 0, bool readOnly = false)
      : mounted(new hfstest::MountedImage(image, readOnly, partition)) {
    if (!mounted->ok()) return;
    ZMacFsVolume* volume = nullptr;
    if (partition == 0) {
      volume = ZMacFsVolume::CreateForVRefNum(mounted->vRefNum);
    } else {
      IORegistryRefresh();
      ZBasicDevice* device = testsupport::RetainedImageDevice(mounted->disk);
      DeviceInfoForget();
      EXPECT_NE(device, nullptr) << "no disk holds the volume";
      if (device == nullptr) return;
      const DeviceAddress address{MakeVolumeIDWord(kVolumeIDMounted, UInt8(partition), mounted->vRefNum),
                                  device->GetIOObject()};
      ZPartitionDriver* driver = new ZPartitionDriver(address, SInt16(partition));
      device->Release();
      volume = ZMacFsVolume::CreateForDevice(driver, true);
      driver->Release();
    }
    EXPECT_NE(volume, nullptr);
    if (volume == nullptr) return;
    Str255 name;
    volume->GetName(name);
    disk.reset(new YBDisk(nullptr, name, volume));
    volume->Release();
  }
  ~MountedDisk() { Close(); }
  bool ok() const { return disk != nullptr; }
  // Unmounts and detaches; the image can then be read by other programs.
  void Close() {
    disk.reset();
    mounted.reset();
  }

  std::unique_ptr<hfstest::MountedImage> mounted;
  std::unique_ptr<YBDisk> disk;
};

inline std::vector<UInt8> P(const std::string& s) {
  std::vector<UInt8> p(1, UInt8(s.size()));
  p.insert(p.end(), s.begin(), s.end());
  return p;
}

// A volume holding a chain of `depth` folders d:d:...: the wipe of d (with
// a window or without) takes it whole, and the volume checks clean.
inline void ExpectFolderChainWipedWhole(const std::string& image, UInt32 depth, bool withWindow) {
  SCOPED_TRACE(std::to_string(depth) + " folders deep");
  std::string problem;
  ASSERT_TRUE(hfstest::MakeFolderChainImage(image, depth, 64 << 20, &problem)) << problem;
  {
    MountedDisk m(image);
    ASSERT_TRUE(m.ok());
    YBFolder folder(m.disk.get(), P("d").data(), kRootFolderID);
    RecordingWindow window(&folder);
    EXPECT_EQ(folder.Wipe(withWindow ? &window : nullptr, false, ""), noErr);
    if (withWindow) {
      // The folders below d, and one.
      EXPECT_EQ(window.GetMaximum(), depth);
      EXPECT_EQ(window.GetCount(), window.GetMaximum());
    }
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpec(m.mounted->vRefNum, kRootFolderID, P("d").data(), &spec), fnfErr);
  }
  const hfstest::VolumeCheckReport check = hfstest::CheckVolumeFile(image, 0);
  EXPECT_TRUE(check.ok()) << check.Text();
  EXPECT_EQ(check.folders, 1u) << "the root alone";
}

}  // namespace wipetest

#include "platform/toolbox/PlatformRoot.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "storage/btree/tests/TreeFiles.h"
#include "wipe/engine/WipeFreeSpace.h"

namespace wipetest {

// A recording stand-in for the snapshot tool at its installed path under
// the platform root: each run appends its argument count and first
// argument to a log.
class SnapshotToolStandIn {
 public:
  explicit SnapshotToolStandIn(const std::string& logFolder) : fLog(logFolder + "/snapwarden.log") {
    const std::string tool = PlatformPath(kSnapwardenInstalledPath);
    testsupport::MakeDirs(tool.substr(0, tool.rfind('/')));
    testsupport::WriteFile(tool, "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + fLog + "'\n");
    ::chmod(tool.c_str(), 0755);
  }
  // One line a run: "count|first argument".
  std::vector<std::string> Runs() const {
    std::vector<std::string> runs;
    std::vector<uint8_t> bytes = testsupport::ReadFile(fLog);
    std::string text(bytes.begin(), bytes.end()), line;
    for (char c : text) {
      if (c != '\n') {
        line += c;
        continue;
      }
      runs.push_back(line);
      line.clear();
    }
    return runs;
  }

 private:
  std::string fLog;
};

// Puts the marker into one free node of the tree file and into the gap of
// its first leaf; false when the tree has no free node or no gap.
inline bool MarkTreeFreeSpace(ZIO* file, const std::string& marker) {
  btreetest::TreeBytes tree(std::vector<UInt8>(size_t(file->GetLength())));
  UInt32 moved = 0;
  if (file->ReadAt(tree.bytes.data(), 0, UInt32(tree.bytes.size()), &moved) != noErr) return false;
  tree = btreetest::TreeBytes(tree.bytes);
  const UInt32 freeNode = tree.FreeNode();
  const std::vector<UInt32> leaves = tree.Level(1);
  if (freeNode == 0 || leaves.empty()) return false;
  const std::string whole = Marker(marker, tree.nodeSize);
  std::memcpy(tree.Node(freeNode), whole.data(), tree.nodeSize);
  UInt8* leaf = tree.Node(leaves[0]);
  const UInt16 count = NodeRecordCount(leaf);
  const UInt32 gapStart = NodeOffset(leaf, tree.nodeSize, count);
  const UInt32 gapEnd = tree.nodeSize - 2 * (count + 1u);
  if (gapEnd < gapStart + marker.size()) return false;
  std::memcpy(leaf + gapStart, marker.data(), marker.size());
  return file->WriteAt(tree.bytes.data(), 0, UInt32(tree.bytes.size()), &moved) == noErr && file->Flush() == noErr;
}

// Marks a live file's slack: the bytes after `content` (found once in the
// image) up to the end of its allocation block.
inline void MarkFileSlack(const std::string& image, const std::string& content, UInt32 blockSize,
                          const std::string& marker) {
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find(content);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(text.find(content, at + 1), std::string::npos);
  const size_t end = (at + content.size() + blockSize - 1) / blockSize * blockSize;
  ASSERT_GT(end, at + content.size());
  const std::string slack = Marker(marker, end - at - content.size());
  std::memcpy(bytes.data() + at + content.size(), slack.data(), slack.size());
  testsupport::WriteFile(image, bytes);
}

// Puts the marker into a free node of the image's catalog and the gap of
// its first leaf.
inline void MarkCatalogFreeSpace(const std::string& image, const std::string& marker) {
  ZIORef store(btreetest::OpenFileStore(image, true), false);
  ZMacFsVolume* raw = ZMacFsVolume::CreateForIO(store.Get(), true);
  ASSERT_NE(raw, nullptr);
  TSharedRef<ZMacFsVolume> volume(raw, false);
  ZIO* file = nullptr;
  ASSERT_EQ(volume->OpenCatalogFile(&file, true), noErr);
  ZIORef catalog(file, false);
  ASSERT_TRUE(MarkTreeFreeSpace(file, marker));
}

// The catalog and extents trees of an image (HFS or HFS Plus) pass the
// library's checker.
inline void ExpectSoundTrees(const std::string& image) {
  ZIORef store(btreetest::OpenFileStore(image, false), false);
  ZMacFsVolume* raw = ZMacFsVolume::CreateForIO(store.Get(), true);
  ASSERT_NE(raw, nullptr);
  TSharedRef<ZMacFsVolume> volume(raw, false);
  for (bool catalog : {false, true}) {
    ZIO* file = nullptr;
    ASSERT_EQ(catalog ? volume->OpenCatalogFile(&file, false) : volume->OpenExtentsFile(&file, false), noErr);
    ZIORef held(file, false);
    ZIOBTree* tree = nullptr;
    ASSERT_EQ(catalog ? volume->GetCatalogTree(&tree, file) : volume->GetExtentsTree(&tree, file), noErr);
    EXPECT_TRUE(btreetest::CheckerFindsNothing(file, tree->GetRecordDescriptor())) << (catalog ? "catalog" : "extents");
  }
}

}  // namespace wipetest
