// The scan driver end to end on damaged volumes of the sample disk's
// partitions (its HFS Plus catalog has one leaf: a record damaged there)
// and of a filled HFS Plus partition of ours, attached as a disk: a volume whose damage still lets it
// mount is unmounted, previewed and mounted again for reading only; one
// the disk layer refuses is scanned unmounted and its preview compared with
// nothing. Nothing reaches the disk before dialog 2005 is answered OK;
// after it the rebuilt volume mounts and holds what the scan found. A
// wrapped volume and one the system made come undamaged, each alone in a
// map's partition. As root the preview is also read whole through its
// disk's node and checked as the rebuild's previews are.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "formats/HFSFormat.h"
#include "foundation/BitMaps.h"
#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/MountTable.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/PlatformRoot.h"
#include "recovery/engine/JMCompare.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

using namespace scanfix;

struct Row {
  VolumeSource source;
  Damage damage;
  bool mounts;  // the damaged volume still mounts
};

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  std::string name = std::string(SourceName(info.param.source)) + "_" + DamageName(info.param.damage);
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class Entry : public RecoveryDiskEntry {
 public:
  Entry(ZMacFsVolume* volume, ZBasicDevice* device) : fVolume(volume), fDevice(device) {}
  JMFauxVolume* GetFauxVolume() override { return dynamic_cast<JMFauxVolume*>(fVolume); }
  ZBasicDevice* GetDevice() override { return fDevice; }

 private:
  ZMacFsVolume* fVolume;
  ZBasicDevice* fDevice;
};

// The controller as the program has it for the preview: the image over the
// current store, mounted through our disk-image tool; the volume of the
// disk that appears is reported as the preview (never the scanned one);
// the compare runs over both volumes' roots (the scanned one's missing when
// it did not mount); discarding ejects and stops
// the server before the store goes.
class PreviewController : public TestRecoveryHost {
 public:
  OSErr CreatePreviewImage(const char* rawDeviceName, UInt32 blockSize) override {
    TestRecoveryHost::CreatePreviewImage(rawDeviceName, blockSize);
    image = std::make_unique<JMDiskImage>();
    return image->Create(rawDeviceName, blockSize);
  }
  OSErr MountPreview() override {
    calls.push_back("MountPreview");
    if (!image) return noErr;
    UInt64 first = 0, count = 0;
    for (UInt32 i = 0; virtualRebuild && virtualRebuild->GetMapEntry(i, &first, &count) == noErr; ++i)
      if (OSErr err = image->AddExtent(first, count)) return err;
    return image->Mount();
  }
  OSErr DiscardPreview() override {
    calls.push_back("DiscardPreview");
    if (!image) return noErr;
    if (OSErr err = image->Unmount()) return err;
    image->StopServer();
    image.reset();
    virtualRebuild = nullptr;
    ownedVirtualRebuild.reset();
    return noErr;
  }
  void CompareVolumes(SInt16 scanned, SInt16 preview) override {
    TestRecoveryHost::CompareVolumes(scanned, preview);
    // A scanned volume that did not mount lists nothing.
    FSRef roots[2]{};
    if ((scanned != 0 && FSGetVolumeInfo(scanned, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &roots[0]) != noErr) ||
        FSGetVolumeInfo(preview, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &roots[1]) != noErr)
      return;
    JMCompare compare;
    compare.SetFirstRoot(roots[0]);
    compare.SetSecondRoot(roots[1]);
    compareResult = compare.Run();
    for (UInt32 i = 0; i < compare.CountResults(); ++i) {
      CompareDifference d{};
      compare.GetResult(i, &d);
      differences.push_back(d);
    }
  }
  void EventStep() override {
    TestRecoveryHost::EventStep();
    if (!waitingForPreviewMount || previewVRefNum != 0) return;
    DiskTableData table;
    if (DiskTable::Read(&table) != 0) return;
    for (const MountRecord& m : table.mounts) {
      if (m.from == scannedFrom) continue;
      for (ItemCount index = 1;; ++index) {
        FSVolumeRefNum vRefNum = 0;
        FSRef root;
        if (FSGetVolumeInfo(0, index, &vRefNum, kFSVolInfoNone, nullptr, nullptr, &root) != noErr) break;
        UInt8 path[1024];
        if (FSRefMakePath(&root, path, sizeof path) == noErr && m.on == reinterpret_cast<char*>(path))
          previewVRefNum = vRefNum;
      }
    }
  }

  std::string scannedFrom;
  std::unique_ptr<JMDiskImage> image;
  OSErr compareResult = 1;
  std::vector<CompareDifference> differences;
};

// A volume's items through the File Manager: path (names joined by '/')
// to whether it is a folder.
void ListTree(const FSRef& folder, const std::u16string& prefix, std::map<std::u16string, bool>* out) {
  FSIterator iterator = nullptr;
  if (FSOpenIterator(&folder, kFSIterateFlat, &iterator) != noErr) return;
  std::vector<std::pair<FSRef, std::u16string>> folders;
  for (;;) {
    ItemCount got = 0;
    FSCatalogInfo info;
    FSRef ref;
    HFSUniStr255 name;
    if (FSGetCatalogInfoBulk(iterator, 1, &got, nullptr, kFSCatInfoNodeFlags, &info, &ref, nullptr, &name) != noErr ||
        got != 1)
      break;
    const std::u16string path = prefix + std::u16string(reinterpret_cast<const char16_t*>(name.unicode), name.length);
    const bool isFolder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
    (*out)[path] = isFolder;
    if (isFolder) folders.push_back({ref, path + u"/"});
  }
  FSCloseIterator(iterator);
  for (const auto& [ref, path] : folders) ListTree(ref, path, out);
}

std::u16string PathBelow(const FSSpec& spec, const FSRef& root) {
  FSRef at;
  if (FSpMakeFSRef(&spec, &at) != noErr) return u"?";
  std::u16string path;
  for (int depth = 0; depth < 64 && FSCompareFSRefs(&at, &root) != noErr; ++depth) {
    HFSUniStr255 name;
    FSRef parent;
    if (FSGetCatalogInfo(&at, kFSCatInfoNone, nullptr, &name, nullptr, &parent) != noErr) return u"?";
    const std::u16string part(reinterpret_cast<const char16_t*>(name.unicode), name.length);
    path = path.empty() ? part : part + u"/" + path;
    at = parent;
  }
  return path;
}

std::u16string ParentOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? u"" : path.substr(0, slash);
}

// Rows marked kNewfsHFSPlus use a disk of ours: an HFS Plus partition after
// a driver partition, filled through the File Manager until its catalog
// has many leaves.
// Rows of a whole-disk volume (a wrapped one, the system's volume) put its
// bytes unchanged into the one HFS partition of a map: the disk layer
// mounts and unmounts volumes through a partition driver, which a disk with
// no map does not have.
bool MakeFixture(VolumeSource source, const std::string& folder, FixtureVolume* out, std::string* problem) {
  if (source == VolumeSource::kWrapper || source == VolumeSource::kMacOSX) {
    if (!MakeFixtureVolume(source, folder, out, problem)) return false;
    if (out->partitionOffset != 0 || out->partitionBytes % 512 != 0) {
      *problem = "not a whole-disk volume";
      return false;
    }
    constexpr UInt32 kStart = 64;
    const UInt32 blocks = UInt32(out->partitionBytes / 512);
    testsupport::ApplePartitionMapBuilder map(512, kStart + blocks + 16, 63);
    const int index = map.AddPartition("Volume", "Apple_HFS", kStart, blocks);
    std::vector<UInt8> disk = map.Build();
    const std::vector<UInt8> volume = testsupport::ReadFile(out->image);
    std::copy(volume.begin(), volume.end(), disk.begin() + UInt64(kStart) * 512);
    out->image = folder + "/partitioned.img";
    testsupport::WriteFile(out->image, disk);
    out->partitionOffset = UInt64(kStart) * 512;
    out->mapIndex = index;
    out->mapBlockSize = 512;
    return true;
  }
  if (source != VolumeSource::kNewfsHFSPlus) return MakeFixtureVolume(source, folder, out, problem);
  const enginetest::TestDisk disk = enginetest::MakeTestDisk(HFSVolumeKind::kHFSPlus, 16ull << 20, "Filled");
  const std::string image = folder + "/filled.img";
  testsupport::WriteFile(image, disk.bytes);
  int number = 0;
  if (DiskNamespace::AttachImage(image, false, 512, getuid(), &number) != 0) return false;
  ZBasicDevice* device = testsupport::RetainedImageDevice(number);
  bool filled = false;
  if (device) {
    DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(disk.volumeIndex), 0), device->GetIOObject()};
    ZPartitionDriver* driver = new ZPartitionDriver(address, SInt16(disk.volumeIndex));
    ZMacFsVolume* volume = JmCreateFauxVolume(driver, true);
    FSRef root;
    if (volume && driver->Mount(nullptr) == noErr &&
        FSGetVolumeInfo(volume->GetVRefNum(), 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root) == noErr) {
      filled = true;
      for (int f = 0; f < 4; ++f) {
        const FSRef sub = hfstest::MakeFolder(root, hfstest::U("Folder with a long name number " + std::to_string(f)));
        for (int i = 0; i < 60; ++i)
          hfstest::MakeFile(sub, hfstest::U("A file whose name takes room in the leaf " + std::to_string(i)), "x");
      }
      driver->Unmount(nullptr, false);
    }
    if (volume) volume->Release();
    driver->Release();
    device->Release();
  }
  DiskNamespace::Detach(number);
  if (!filled) return false;
  if (!DescribeVolume(image, disk.volumeOffset, disk.volumeBytes, out, problem)) return false;
  out->source = source;
  out->mapIndex = disk.volumeIndex;
  out->mapBlockSize = 512;
  return true;
}

// The preview disk as any program reads it: every sector through the
// attached disk's raw node, answered on demand by this process's plug-in
// instance, into a flat file.
bool ReadPreviewFlat(const JMDiskImage& image, const std::string& flat, std::string* problem) {
  DiskNode node;
  const std::string path = "/dev/rdisk" + std::to_string(image.GetDiskNumber());
  if (int err = DiskNamespace::Resolve(path, &node)) {
    *problem = path + " does not resolve (" + std::to_string(err) + ")";
    return false;
  }
  int fd = seam::open(path.c_str(), O_RDONLY);
  if (fd < 0) {
    *problem = "cannot open " + path;
    return false;
  }
  std::vector<UInt8> bytes(node.length);
  constexpr size_t kRun = 1 << 20;
  for (size_t at = 0; at < bytes.size(); at += kRun) {
    const size_t count = std::min(kRun, bytes.size() - at);
    if (seam::pread(fd, bytes.data() + at, count, off_t(at)) != ssize_t(count)) {
      *problem = "read at " + std::to_string(at) + " failed";
      seam::close(fd);
      return false;
    }
  }
  seam::close(fd);
  testsupport::WriteFile(flat, bytes);
  return true;
}

// The rebuild's checks on a flat copy of the preview: the damaged
// partition with the store's sectors laid over it, byte for byte; both
// trees sound; the independent reader lists as many files as the scan
// found, and every item the damage left findable of a fixture with a
// reference listing, with its kind and contents; the free count the
// bitmap's clear bits.
void CheckFlatPreview(const FixtureVolume& made, const FixtureVolume& damaged, const DamageReport& report,
                      JMVirtualRebuild& store, const std::string& flat, UInt64 fileCount) {
  const std::vector<UInt8> all = testsupport::ReadFile(damaged.image);
  std::vector<UInt8> laid(all.begin() + damaged.partitionOffset,
                          all.begin() + damaged.partitionOffset + damaged.partitionBytes);
  UInt64 first = 0, count = 0;
  for (UInt32 i = 0; store.GetMapEntry(i, &first, &count) == noErr; i++)
    for (UInt64 s = first; s < first + count; s++) {
      ASSERT_LE((s + 1) * 512, laid.size());
      ASSERT_EQ(store.ReadSector(s, laid.data() + s * 512), noErr);
    }
  const std::vector<UInt8> bytes = testsupport::ReadFile(flat);
  ASSERT_EQ(bytes.size(), laid.size());
  EXPECT_TRUE(bytes == laid) << "the plug-in read other bytes than the preview holds";

  FixtureVolume preview = damaged;
  preview.image = flat;
  preview.partitionOffset = 0;
  preview.partitionBytes = bytes.size();
  {
    OpenedVolume opened(preview);
    ASSERT_TRUE(opened.ok()) << opened.error();
    ZIO* io = nullptr;
    ZBTreeRecord* catalogKeys = damaged.hfsPlus ? static_cast<ZBTreeRecord*>(ZLargeCatalogRecord::GetShared())
                                                : static_cast<ZBTreeRecord*>(ZCatalogRecord::GetShared());
    ZBTreeRecord* extentsKeys = damaged.hfsPlus ? static_cast<ZBTreeRecord*>(ZLargeExtentsRecord::GetShared())
                                                : static_cast<ZBTreeRecord*>(ZExtentsRecord::GetShared());
    ASSERT_EQ(opened.get()->OpenCatalogFile(&io, false), noErr);
    EXPECT_TRUE(btreetest::CheckerFindsNothing(io, catalogKeys));
    io->Release();
    ASSERT_EQ(opened.get()->OpenExtentsFile(&io, false), noErr);
    EXPECT_TRUE(btreetest::CheckerFindsNothing(io, extentsKeys));
    io->Release();
    catalogKeys->Release();
    extentsKeys->Release();
  }

  std::vector<ListedItem> listed;
  std::string problem;
  if (damaged.hfsPlus) {
    if (!hfstest::HaveSleuthkit()) return;
    ASSERT_TRUE(ListWithSleuthkit(flat, damaged.embeddedOffset / 512, &listed, &problem)) << problem;
  } else {
    ASSERT_TRUE(ListWithHfsutils(flat, 0, bytes.size(), &listed, &problem)) << problem;
  }
  std::map<UInt32, const ListedItem*> byID;
  UInt64 files = 0;
  for (const ListedItem& item : listed) {
    byID[item.id] = &item;
    files += item.kind == kListedFile;
  }
  EXPECT_EQ(files, fileCount);
  const std::map<UInt32, ExpectedEntry> expected = ExpectedAfterDamage(damaged, report);
  for (const ListedItem& item : made.items) {
    auto wanted = expected.find(item.id);
    if (item.id == kHFSRootFolderID || wanted == expected.end() || wanted->second.kind == 7597) continue;
    SCOPED_TRACE(std::to_string(item.id) + " " + Printable(item.name));
    auto found = byID.find(item.id);
    ASSERT_NE(found, byID.end()) << "not in the preview";
    EXPECT_EQ(found->second->kind, item.kind);
    EXPECT_EQ(found->second->data.contentHash, item.data.contentHash);
    EXPECT_EQ(found->second->rsrc.contentHash, item.rsrc.contentHash);
  }

  // The free count against the bitmap.
  const UInt8* volume = bytes.data() + damaged.embeddedOffset;
  if (damaged.hfsPlus) {
    HFSPlusVolumeHeader h;
    DecodeVolumeHeader(volume + 1024, &h);
    std::vector<UInt8> bitmap;
    for (const HFSPlusExtentDescriptor& e : h.allocationFile.extents) {
      const UInt64 from = UInt64(e.startBlock) * h.blockSize, to = UInt64(e.startBlock + e.blockCount) * h.blockSize;
      ASSERT_LE(damaged.embeddedOffset + to, bytes.size());
      bitmap.insert(bitmap.end(), volume + from, volume + to);
    }
    ASSERT_GE(bitmap.size() * 8, h.totalBlocks);
    EXPECT_EQ(h.freeBlocks, h.totalBlocks - CountSetBits(bitmap.data(), 0, h.totalBlocks));
  } else {
    HFSMasterDirectoryBlock mdb;
    DecodeMasterDirectoryBlock(volume + 1024, &mdb);
    ASSERT_LE(UInt64(mdb.drVBMSt) * 512 + (mdb.drNmAlBlks + 7) / 8, bytes.size());
    EXPECT_EQ(mdb.drFreeBks, mdb.drNmAlBlks - CountSetBits(volume + UInt64(mdb.drVBMSt) * 512, 0, mdb.drNmAlBlks));
  }
}

class ScanDriverMatrix : public testsupport::ImageDiskTest, public ::testing::WithParamInterface<Row> {
 protected:
  void TearDown() override {
    if (driver && driver->IsMounted()) driver->Unmount(nullptr, false);
    if (volume) volume->Release();
    if (driver) driver->Release();
    if (device) device->Release();
    ImageDiskTest::TearDown();
  }
  int Mounted() {
    for (const MountedFileSystem& m : ListMountedFileSystems())
      if (m.f_mntfromname == std::string("/dev/") + driver->GetBSDName()) return (m.f_flags & 1) ? 1 : 2;
    return 0;
  }

  ZBasicDevice* device = nullptr;
  ZPartitionDriver* driver = nullptr;
  ZMacFsVolume* volume = nullptr;
};

TEST_P(ScanDriverMatrix, PreviewFirstAndTheDiskOnlyAfterDialog2005) {
  const Row row = GetParam();
  std::string missing;
  if (!CanMake(row.source, &missing)) GTEST_SKIP() << "needs " << missing;
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeFixture(row.source, dir.path(), &made, &problem)) << problem;
  ASSERT_GT(made.mapIndex, 0);
  ASSERT_TRUE(CopyFixture(made, dir / "damaged.img", &damaged, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, row.damage, &report, &problem)) << problem;

  const SInt16 resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(resources, 0);
  struct Closer {
    SInt16 file;
    ~Closer() { CloseResFile(file); }
  } closer{resources};

  const int number = Attach(damaged.image, damaged.mapBlockSize);
  ASSERT_GT(number, 0);
  device = ImageDevice(number);
  ASSERT_NE(device, nullptr);
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(damaged.mapIndex), 0), device->GetIOObject()};
  driver = new ZPartitionDriver(address, SInt16(damaged.mapIndex));
  volume = JmCreateFauxVolume(driver, true);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(driver->Mount(nullptr) == noErr, row.mounts);
  ASSERT_EQ(Mounted(), row.mounts ? 2 : 0);
  const std::string hash = testsupport::Sha256(damaged.image);

  TestRecoveryHost host;
  host.makesVirtualRebuild = true;
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  Entry entry(volume, device);
  JmScavenge scan(&host.progress, &host.mainWindow);
  ASSERT_EQ(scan.Scan(&entry, false), 0);
  for (SInt16 prompt : host.prompts) EXPECT_EQ(prompt, kPromptWholeVolumeNeeded);
  EXPECT_FALSE(host.Called("Window.EndScan 0"));
  EXPECT_TRUE(host.Called("MountPreview"));
  EXPECT_TRUE(host.Called("ShowRebuildOptions 0") || host.Called("ShowRebuildOptions 1"));
  EXPECT_GT(scan.GetFileCount(), 0u);
  // Back for reading only where it mounted before; still refused otherwise.
  EXPECT_EQ(Mounted(), row.mounts ? 1 : 0);
  EXPECT_EQ(testsupport::Sha256(damaged.image), hash) << "the preview wrote to the disk";

  if (Mounted()) { ASSERT_EQ(scan.UnmountVolume(), noErr); }
  host.AnswerPrompt(kDialogRebuildOnDisk, kPromptCancel);
  scan.RebuildOnDisk();
  EXPECT_EQ(testsupport::Sha256(damaged.image), hash) << "Cancel wrote to the disk";

  host.AnswerPrompt(kDialogRebuildOnDisk, kPromptOK);
  scan.RebuildOnDisk();
  EXPECT_TRUE(host.Called("Window.EndScan 1"));
  EXPECT_NE(testsupport::Sha256(damaged.image), hash);
  // The rebuilt volume passes the disk layer's checks and holds every file
  // the scan found.
  ASSERT_EQ(Mounted(), 2);
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = volume->GetVRefNum();
  ASSERT_EQ(PBHGetVInfoSync(&pb), noErr);
  EXPECT_EQ(UInt64(pb.volumeParam.ioVFilCnt), scan.GetFileCount());
}

TEST_P(ScanDriverMatrix, ThePreviewMountsForTheCompareAndGoesWhenDiscarded) {
  const Row row = GetParam();
  if (geteuid() != 0) GTEST_SKIP() << "needs root (an ordinary user goes through the helper)";
  std::string missing;
  if (!CanMake(row.source, &missing)) GTEST_SKIP() << "needs " << missing;
  ASSERT_TRUE(InstallPreviewDiskTools(root.path()));
  FixtureVolume made, damaged;
  std::string problem;
  ASSERT_TRUE(MakeFixture(row.source, dir.path(), &made, &problem)) << problem;
  ASSERT_TRUE(CopyFixture(made, dir / "damaged.img", &damaged, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, row.damage, &report, &problem)) << problem;
  const SInt16 resources = OpenResFileAtPath(HALVIK_RECOVERY_RESOURCES, kResFileDataFork, fsRdPerm);
  ASSERT_GT(resources, 0);
  struct Closer {
    SInt16 file;
    ~Closer() { CloseResFile(file); }
  } closer{resources};

  const int number = Attach(damaged.image, damaged.mapBlockSize);
  ASSERT_GT(number, 0);
  device = ImageDevice(number);
  ASSERT_NE(device, nullptr);
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(damaged.mapIndex), 0), device->GetIOObject()};
  driver = new ZPartitionDriver(address, SInt16(damaged.mapIndex));
  volume = JmCreateFauxVolume(driver, true);
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(driver->Mount(nullptr) == noErr, row.mounts);
  const std::string hash = testsupport::Sha256(damaged.image);

  PreviewController host;
  host.makesVirtualRebuild = true;
  host.scannedFrom = std::string("/dev/") + driver->GetBSDName();
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  Entry entry(volume, device);
  {
    JmScavenge scan(&host.progress, &host.mainWindow);
    ASSERT_EQ(scan.Scan(&entry, false), 0);
    ASSERT_NE(host.image, nullptr);
    ASSERT_TRUE(host.image->IsMounted());
    const int previewDisk = host.image->GetDiskNumber();
    ASSERT_NE(previewDisk, 0);
    EXPECT_NE(host.image->GetVRefNum(), 0);
    // The preview is read-only, on the disk the attach made.
    DiskTableData table;
    ASSERT_EQ(DiskTable::Read(&table), 0);
    bool previewMounted = false;
    for (const MountRecord& m : table.mounts) {
      if (m.from.rfind("/dev/disk" + std::to_string(previewDisk), 0) != 0) continue;
      previewMounted = true;
      EXPECT_EQ(m.flags & 1u, 1u) << m.from;
    }
    EXPECT_TRUE(previewMounted);

    {
      // Compared with the scanned volume, mounted again for reading only
      // where it mounted before: every item on one side only (or of the
      // other kind) under a folder both sides hold is listed; anything else
      // listed is an item the name order put out of step, then listed on
      // both sides. A volume that does not mount, or a damaged root that
      // cannot be listed, lists nothing: every item of the preview's root
      // is on its side only.
      EXPECT_EQ(Mounted(), row.mounts ? 1 : 0);
      const SInt16 scanned = row.mounts ? volume->GetVRefNum() : 0;
      ASSERT_TRUE(host.Called("CompareVolumes " + std::to_string(scanned) + " " +
                              std::to_string(host.image->GetVRefNum())));
      std::map<std::u16string, bool> sides[2];
      FSRef roots[2]{};
      if (row.mounts) {
        ASSERT_EQ(FSGetVolumeInfo(volume->GetVRefNum(), 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &roots[0]), noErr);
      }
      ASSERT_EQ(FSGetVolumeInfo(host.image->GetVRefNum(), 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &roots[1]),
                noErr);
      FSIterator probe = nullptr;
      const OSErr rootListing = FSOpenIterator(&roots[0], kFSIterateFlat, &probe);
      if (probe) FSCloseIterator(probe);
      EXPECT_EQ(host.compareResult, noErr);
      if (rootListing == noErr) ListTree(roots[0], u"", &sides[0]);
      ListTree(roots[1], u"", &sides[1]);
      auto folderOnBoth = [&](const std::u16string& path) {
        return path.empty() || (sides[0].count(path) && sides[0][path] && sides[1].count(path) && sides[1][path]);
      };
      std::set<std::tuple<int, int, std::u16string>> expected, listed;
      for (int side : {0, 1}) {
        for (const auto& [path, isFolder] : sides[side]) {
          if (!folderOnBoth(ParentOf(path))) continue;
          auto other = sides[1 - side].find(path);
          if (other == sides[1 - side].end()) {
            expected.insert({isFolder ? 0 : 1, side + 1, path});
          } else if (side == 0 && other->second != isFolder) {
            expected.insert({isFolder ? 2 : 3, 1, path});
          }
        }
      }
      for (const CompareDifference& d : host.differences) {
        const int side = d.item.vRefNum == volume->GetVRefNum() ? 1 : 2;
        listed.insert({d.kind, side, PathBelow(d.item, roots[side - 1])});
      }
      for (const auto& e : expected) EXPECT_TRUE(listed.count(e)) << "missing: side " << std::get<1>(e);
      for (const auto& l : listed) {
        if (expected.count(l)) continue;
        EXPECT_LE(std::get<0>(l), 1);
        EXPECT_TRUE(listed.count({std::get<0>(l), 3 - std::get<1>(l), std::get<2>(l)}));
      }
      // A damaged volume lost something the preview shows; an undamaged
      // one may differ in nothing.
      if (row.damage != Damage::kNone) { EXPECT_FALSE(host.differences.empty()); }
    }

    // A flat copy read through the plug-in passes the rebuild's checks.
    {
      SCOPED_TRACE("flat copy of the preview");
      const std::string flat = dir / "preview-flat.img";
      std::string problem;
      ASSERT_TRUE(ReadPreviewFlat(*host.image, flat, &problem)) << problem;
      ASSERT_NE(host.virtualRebuild, nullptr);
      CheckFlatPreview(made, damaged, report, *host.virtualRebuild, flat, scan.GetFileCount());
    }

    // Discarding ejects the preview's disk and stops the server.
    EXPECT_EQ(host.DiscardPreview(), noErr);
    EXPECT_EQ(host.image, nullptr);
    ASSERT_EQ(DiskTable::Read(&table), 0);
    EXPECT_EQ(table.FindDisk(previewDisk), nullptr);
    for (const MountRecord& m : table.mounts) EXPECT_NE(m.from.rfind("/dev/disk" + std::to_string(previewDisk), 0), 0u);
    EXPECT_NE(table.FindDisk(number), nullptr);
  }
  EXPECT_EQ(testsupport::Sha256(damaged.image), hash) << "scan, preview, compare or discard wrote to the disk";
}

INSTANTIATE_TEST_SUITE_P(Rows, ScanDriverMatrix,
                         ::testing::Values(Row{VolumeSource::kNewfsHFSPlus, Damage::kLeafNodesZeroed, true},
                                           Row{VolumeSource::kSampleDiskHFSPlus, Damage::kFolderReservedID, true},
                                           Row{VolumeSource::kSampleDiskHFS, Damage::kLeafNodesZeroed, true},
                                           Row{VolumeSource::kSampleDiskHFSPlus, Damage::kCatalogHeaderZeroed, false},
                                           Row{VolumeSource::kSampleDiskHFS, Damage::kCatalogHeaderZeroed, false},
                                           Row{VolumeSource::kWrapper, Damage::kNone, true},
                                           Row{VolumeSource::kMacOSX, Damage::kNone, true}),
                         RowName);

}  // namespace
