// A mounted HFS Plus volume: its special files come from the private file
// system, never from the raw device, and unmounting puts the trees back on
// views of the raw partition.
#include <gtest/gtest.h>
#include <unistd.h>

#include "devices/VolumeID.h"
#include "devices/ZBasicPartition.h"
#include "formats/HFSFormat.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/files/FileVolume.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/VolumeList.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZMultiRangeIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZBSDDirectoryFile.h"
#include "volumes/hfs/tests/VolumeTestSupport.h"

namespace {

// The File Manager's face of a volume the platform mounted (the File
// Manager does not serve the files of such volumes yet): its root is the
// mount point.
class MountedStandIn : public FileVolume {
 public:
  MountedStandIn(const std::string& mountPath, const HFSFormatResult& geometry)
      : fMountPath(mountPath), fGeometry(geometry) {}
  std::u16string Name() override { return u"Mounted"; }
  std::string MountPath() override { return fMountPath; }
  // Ignores the bitmap and fills the same fields whatever is asked; fields not set below stay zero
  // from the cleared record. The block counts come from the formatter's result, so they agree with
  // the image on disk.
  OSErr GetVolumeInfo(FSVolumeInfoBitmap, FSVolumeInfo* info) override {
    *info = FSVolumeInfo{};
    info->signature = kHFSPlusSigWord;
    info->createDate.lowSeconds = 0xE0000000;
    info->blockSize = fGeometry.blockSize;
    info->totalBlocks = fGeometry.totalBlocks;
    info->freeBlocks = fGeometry.freeBlocks;
    return noErr;
  }
  bool IsReadOnly() override { return true; }
  bool IsNetworkVolume() override { return false; }
  bool HasPersistentIDs() override { return true; }
  OSErr Flush() override { return noErr; }
  OSErr Lookup(HFSCatalogNodeID, std::u16string_view, HFSCatalogNodeID*) override { return fnfErr; }
  // Resolves the empty path, meaning the volume's root, and refuses other paths with fnfErr, since
  // no files are served.
  OSErr LookupPath(const std::string& relative, HFSCatalogNodeID* node) override {
    if (!relative.empty()) return fnfErr;
    *node = fsRtDirID;
    return noErr;
  }
  // Each out pointer may be null and is then skipped. The root reports parent 1, the number HFS
  // reserves for the root's parent.
  OSErr GetCatalogInfo(HFSCatalogNodeID node, FSCatalogInfoBitmap, FSCatalogInfo* info, std::u16string* name,
                       HFSCatalogNodeID* parent) override {
    if (node != fsRtDirID) return fnfErr;
    if (info) *info = FSCatalogInfo{};
    if (name) *name = Name();
    if (parent) *parent = 1;
    return noErr;
  }
  OSErr SetCatalogInfo(HFSCatalogNodeID, FSCatalogInfoBitmap, const FSCatalogInfo&) override { return wPrErr; }
  OSErr ListFolder(HFSCatalogNodeID, std::vector<HFSCatalogNodeID>* items) override {
    items->clear();
    return noErr;
  }
  OSErr Create(HFSCatalogNodeID, std::u16string_view, bool, HFSCatalogNodeID*) override { return wPrErr; }
  OSErr Delete(HFSCatalogNodeID) override { return wPrErr; }
  OSErr Rename(HFSCatalogNodeID, std::u16string_view) override { return wPrErr; }
  OSErr Move(HFSCatalogNodeID, HFSCatalogNodeID) override { return wPrErr; }
  OSErr PathOf(HFSCatalogNodeID node, std::string* path) override {
    if (node != fsRtDirID) return fnfErr;
    *path = fMountPath;
    return noErr;
  }
  OSErr OpenFork(HFSCatalogNodeID, ForkKind, bool, std::unique_ptr<ForkAccess>*) override { return fnfErr; }

 private:
  std::string fMountPath;
  HFSFormatResult fGeometry;
};

// Keeps the stand-in in the File Manager exactly while the platform has the
// partition mounted; run from the mount and unmount waits.
struct StandInKeeper {
  std::string bsd;
  HFSFormatResult geometry;
  SInt16 vRefNum = 0;
  void Sync() {
    std::string point = DiskArbMountPoint(bsd);
    if (point.empty() && vRefNum != 0) {
      VolumeList::Instance().Remove(vRefNum);
      vRefNum = 0;
    } else if (!point.empty() && vRefNum == 0) {
      vRefNum = VolumeList::Instance().Add(std::make_shared<MountedStandIn>(point, geometry));
    }
  }
};
// SyncStandIn is handed to Mount and Unmount as a plain function without arguments, so it reaches
// the keeper through this pointer; while it is null, SyncStandIn does nothing.
StandInKeeper* gKeeper = nullptr;
void SyncStandIn() {
  if (gKeeper) gKeeper->Sync();
}

class MountedVolume : public testsupport::ImageDiskTest {};

TEST_F(MountedVolume, SpecialFilesThroughThePrivateFileSystem) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root or the helper tool";
  const UInt32 kStart = 64, kBlocks = 16384;  // 8 MB from sector 64
  // The disk spans 64 + 16384 + 64 = 16512 blocks, so 64 blocks follow the partition.
  testsupport::ApplePartitionMapBuilder builder(512, kStart + kBlocks + 64);
  int index = builder.AddPartition("Mounted", "Apple_HFS", kStart, kBlocks);
  std::vector<uint8_t> image = builder.Build();
  StandInKeeper keeper;
  {
    // Formats in memory, at byte 64 * 512 = 32768, and copies the bytes back into image before the
    // file is written, so the attached disk carries both the map and the volume.
    ZIORef store;
    store.Adopt(voltest::MemoryStore(image));
    HFSFormatOptions options;
    options.name = "Mounted";
    HFSFormatter formatter(options);
    ASSERT_EQ(formatter.Format(store, UInt64(kStart) * 512, UInt64(kBlocks) * 512), noErr);
    keeper.geometry = formatter.GetResult();
    image = voltest::StoreBytes(store);
  }
  std::string img = dir / "mounted.img";
  testsupport::WriteFile(img, image);
  int n = Attach(img);
  keeper.bsd = DiskNamespace::BSDName(n, index);
  gKeeper = &keeper;
  ZBasicDevice* device = ImageDevice(n);
  ASSERT_NE(device, nullptr);
  ZSharedObjectRef deviceHolder(device, false);

  ZHFSPlusVolume* opened = nullptr;
  ASSERT_EQ(ZHFSPlusVolume::CreateOnDiskDriver(&opened, MakeVolumeIDWord(kVolumeIDPartition, UInt8(index), 0),
                                               device->GetIOObject()),
            noErr);
  ZHFSPlusVolumeRef volume(opened);
  EXPECT_FALSE(volume->IsMounted());
  ZIOBTree* catalog = nullptr;
  ZIOBTree* extents = nullptr;
  ASSERT_EQ(volume->GetCatalogTree(&catalog, nullptr), noErr);
  ASSERT_EQ(volume->GetExtentsTree(&extents, nullptr), noErr);
  EXPECT_NE(dynamic_cast<ZMultiRangeIO*>(catalog->GetFile()), nullptr);
  Handle bitmap = nullptr;
  ASSERT_EQ(volume->GetAllocationBitmap(&bitmap, true), noErr);

  // Mounted: the trees read the private file system's special files.
  ASSERT_EQ(volume->Mount(false, false, SyncStandIn), noErr);
  ASSERT_NE(keeper.vRefNum, 0);
  EXPECT_TRUE(volume->IsMounted());
  EXPECT_EQ(volume->GetVRefNum(), keeper.vRefNum);
  EXPECT_EQ(volume->Mount(false, false, SyncStandIn), noErr);  // already, as HFS Plus
  // These are the tree pointers fetched before the mount: the file beneath each tree is exchanged
  // while the tree object stays, so pointers held by callers remain good across Mount.
  EXPECT_NE(dynamic_cast<ZBSDDirectoryFile*>(catalog->GetFile()), nullptr);
  EXPECT_NE(dynamic_cast<ZBSDDirectoryFile*>(extents->GetFile()), nullptr);
  HFSUniStr255 name;
  ASSERT_EQ(volume->GetCatalogRootName(&name), noErr);
  EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(name.unicode), name.length), u"Mounted");
  ZBSDDirectoryFile* file = nullptr;
  // Node 4 is the catalog file in HFS Plus. Its length through the private file system has to
  // equal the logical size the volume keeps for its catalog fork.
  ASSERT_EQ(ZBSDDirectoryFile::Create(&file, keeper.vRefNum, 4), noErr);
  ZIORef catalogFile(file, false);
  EXPECT_FALSE(file->IsWritable());
  EXPECT_EQ(file->GetLength(), volume->GetSpecialFork(ZHFSPlusVolume::kCatalogFork).logicalSize);
  ASSERT_EQ(volume->LoadAllocationBitmap(), noErr);
  // Block 0 holds the start of the volume, which HFS Plus reserves, so it is in use on a formatted
  // volume.
  EXPECT_TRUE(volume->IsBlockUsed(0));

  // A partition record of the device layer finds the mounted volume and
  // opens a volume object of the right format on it.
  ZMacFsVolume::InstallPartitionVolumeFactory();
  {
    HParamBlockRec pb{};
    pb.volumeParam.ioVRefNum = keeper.vRefNum;
    ASSERT_EQ(PBHGetVInfoSync(&pb), noErr);
    // This iterator, named like the volume object outside, points at byte 32768 of the image. The
    // header is a copy, so the date put into it leaves the image alone.
    const auto volume = image.begin() + kStart * 512;
    std::vector<UInt8> header(volume + kHFSHeaderOffset, volume + kHFSHeaderOffset + kHFSHeaderSize);
    // The date where a partition record reads it: the master directory block's place.
    PutBE32(header.data() + kMDBCrDate, pb.volumeParam.ioVCrDate);
    ZBasicPartition record(nullptr, SInt16(index), header.data(), false, kStart, kBlocks, true);
    EXPECT_EQ(record.GetVRefNum(), keeper.vRefNum);
    auto* found = dynamic_cast<ZHFSPlusVolume*>(record.GetVolume());
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->IsMounted());
  }
  // The factory is static state of the partition class, so it is taken out again once the record
  // is gone.
  ZBasicPartition::SetVolumeFactory(nullptr);
  // Total minus free is the number of blocks in use; with 100 in use this asks about block 110,
  // expected to lie past what the formatter allocated at the front.
  EXPECT_FALSE(volume->IsBlockUsed(keeper.geometry.totalBlocks - keeper.geometry.freeBlocks + 10));
  // Unmounted, the trees read the raw partition through range views again.
  ASSERT_EQ(volume->Unmount(false, false, SyncStandIn, false), noErr);
  EXPECT_FALSE(volume->IsMounted());
  EXPECT_EQ(keeper.vRefNum, 0);
  EXPECT_NE(dynamic_cast<ZMultiRangeIO*>(catalog->GetFile()), nullptr);
  EXPECT_NE(dynamic_cast<ZMultiRangeIO*>(extents->GetFile()), nullptr);
  ASSERT_EQ(volume->GetCatalogRootName(&name), noErr);
  EXPECT_EQ(name.length, 7);
  ASSERT_EQ(volume->LoadAllocationBitmap(), noErr);
  EXPECT_FALSE(volume->IsBlockUsed(keeper.geometry.totalBlocks - keeper.geometry.freeBlocks + 10));
  gKeeper = nullptr;
  if (keeper.vRefNum) VolumeList::Instance().Remove(keeper.vRefNum);
}

}  // namespace
