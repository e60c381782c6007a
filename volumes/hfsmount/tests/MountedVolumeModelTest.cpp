// The volume models on volumes this suite mounts and the File Manager
// serves: what a model says of a mounted volume against the File Manager,
// the mount table and the independent readers; models that have nothing but
// the volume's bytes; a bitmap written back around a mount; and a wrapper
// that must not be mounted over the HFS Plus volume inside it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "devices/DeviceInfo.h"
#include "devices/VolumeID.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "devices/privileged/PrivateFsClient.h"
#include "foundation/ZSharedObject.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/files/FilesParamBlocks.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

using namespace hfstest;

namespace {

// One row of the table the tests loop over; the label goes into the failure trace to tell which
// format was at fault.
struct Kind {
  const char* label;
  HFSVolumeKind kind;
};
// Tests treat every kind but kHFS as HFS Plus, so the wrapped row is expected to answer like the
// volume inside it. A new row would run in every test that loops here.
const Kind kKinds[] = {{"HFS Plus", HFSVolumeKind::kHFSPlus},
                       {"HFS", HFSVolumeKind::kHFS},
                       {"wrapped HFS Plus", HFSVolumeKind::kHFSPlusWrapped}};

// The length field, not a terminator, ends an HFSUniStr255, so the string is built from pointer
// and count.
std::string NameOf(const HFSUniStr255& name) {
  return Narrow(std::u16string(reinterpret_cast<const char16_t*>(name.unicode), name.length));
}

// A line "Label: value" of fsstat's report ("" when absent).
std::string FsstatField(const std::string& report, const std::string& label) {
  size_t at = report.find(label + ": ");
  if (at == std::string::npos) return "";
  // Steps over the label, colon and space: for "Volume Name: Answers" at 0 that is 11 + 2 = 13. If
  // the last line has no newline, find gives npos and substr stops at the end of the report. Only
  // the first match counts.
  at += label.size() + 2;
  return report.substr(at, report.find('\n', at) - at);
}

// Free blocks as blkls lists them, for the volume at `sector` of an image.
std::set<UInt32> BlklsFreeAt(const std::string& image, UInt64 sector) {
  // If blkls can't run or fails, the set is simply empty, so a caller must check for that before
  // taking a missing block as used.
  std::set<UInt32> free;
  std::istringstream in(
      testsupport::Run({"blkls", "-f", "hfs", "-o", std::to_string(sector), "-e", "-l", image}).out);
  // Each block is listed as number, bar and state: "57|f" adds 57, "58|a" is passed over. The
  // digit test drops heading lines, and stoul stops reading at the bar.
  for (std::string line; std::getline(in, line);)
    if (line.size() > 2 && line.compare(line.size() - 2, 2, "|f") == 0 && std::isdigit(UInt8(line[0])))
      free.insert(UInt32(std::stoul(line)));
  return free;
}

// Mount and Unmount take a callback; the tests have nothing to do in it.
void Tick() {}

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registry source is process-wide and outlives the fixture object, so TearDown has to
    // switch sysfs back on for tests that run later. The refresh and the forgetting come after the
    // switch so that nothing read under the old setting stays in use.
    IORegistryUseSysfs(false);
    IORegistrySetFixture("");
    IORegistryRefresh();
    DeviceInfoForget();
  }
  // Runs even when an ASSERT ended the test body early, and before the members are destroyed, so
  // the platform root is still there while these caches are dropped.
  void TearDown() override {
    DeviceInfoForget();
    PrivateFsUnload();
    IORegistryRefresh();
    IORegistryUseSysfs(true);
  }
  // The disk-image device of disk N (retained), or null.
  ZBasicDevice* ImageDevice(int diskNumber) {
    // Tests attach their disks after SetUp's refresh, so the registry is read again before the
    // lookup.
    IORegistryRefresh();
    return RetainedImageDevice(diskNumber);
  }

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-models"};
};

TEST_F(ModelTest, MountedVolumesAnswerAsTheFileManagerAndTheReadersDo) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.label);
    // The wrapped and the bare HFS Plus image both get "plus" in their name; the number of the
    // kind keeps them apart in the shared directory.
    std::string image = dir / (std::string("answers-") + (k.kind == HFSVolumeKind::kHFS ? "hfs" : "plus") +
                               std::to_string(int(k.kind)) + ".img");
    ASSERT_TRUE(MakeImage(image, k.kind, 8 << 20, "Answers"));
    const bool plus = k.kind != HFSVolumeKind::kHFS;
    // Declared outside the mount's scope because the outside readers are compared with these
    // values after the unmount.
    UInt32 freeBlocks = 0, blockSize = 0, files = 0, folders = 0;
    {
      MountedImage volume(image);
      ASSERT_TRUE(volume.ok());
      FSRef folder = MakeFolder(volume.root, u"Folder");
      MakeFile(folder, u"Inside", std::string(5000, 'i'));
      MakeFile(volume.root, u"Top", "top", "rsrc");

      // Declared after the mount, so the reference is dropped before the MountedImage is
      // destroyed.
      ZVolumeRef model(ZMacFsVolume::CreateForVRefNum(volume.vRefNum));
      ASSERT_TRUE(model);
      EXPECT_EQ(model->IsHFSPlus(), plus);
      EXPECT_TRUE(model->IsMounted());
      EXPECT_EQ(model->GetVRefNum(), volume.vRefNum);

      char path[256];
      ASSERT_EQ(model->GetMountPath(path), noErr);
      EXPECT_EQ(std::string(path), volume.mountPoint);
      EXPECT_EQ(std::string(path), DiskArbMountPoint(volume.bsd));

      HParamBlockRec pb{};
      pb.volumeParam.ioVRefNum = volume.vRefNum;
      ASSERT_EQ(PBHGetVInfoSync(&pb), noErr);
      // For the wrapped image too the File Manager reports the HFS Plus signature, since it serves
      // the inner volume.
      EXPECT_EQ(pb.volumeParam.ioVSigWord, plus ? kHFSPlusSigWord : kHFSSigWord);
      // Starts with all bits set: a call that returned noErr without storing anything would fail
      // the hardware lock check below.
      UInt16 attributes = 0xFFFF;
      ASSERT_EQ(model->GetVolumeAttributes(&attributes), noErr);
      EXPECT_EQ(attributes, UInt16(pb.volumeParam.ioVAtrb));
      EXPECT_EQ(attributes & kFSVolFlagHardwareLockedMask, 0) << "a writable disk";

      FSVolumeInfo info{};
      HFSUniStr255 fmName{};
      // With a volume index of 0 the call goes by the reference number.
      ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, &fmName, nullptr));
      HFSUniStr255 name{};
      ASSERT_EQ(model->GetUnicodeName(&name), noErr);
      EXPECT_EQ(NameOf(name), NameOf(fmName));
      EXPECT_EQ(NameOf(name), "Answers");
      ASSERT_EQ(model->GetFileCount(&files), noErr);
      ASSERT_EQ(model->GetFolderCount(&folders), noErr);
      EXPECT_EQ(files, info.fileCount);
      EXPECT_EQ(folders, info.folderCount);
      // "Inside" and "Top" make two files. The root folder isn't counted, so "Folder" is the only
      // one.
      EXPECT_EQ(files, 2u);
      EXPECT_EQ(folders, 1u);
      UInt64 first = 0;
      UInt32 total = 0;
      // Block size and free count go to the outer variables for use after the unmount; first and
      // total matter only here.
      ASSERT_EQ(model->GetGeometry(&blockSize, &first, &total, &freeBlocks), noErr);
      EXPECT_EQ(blockSize, info.blockSize);
      EXPECT_EQ(total, info.totalBlocks);
      EXPECT_EQ(freeBlocks, info.freeBlocks);
    }
    // What the model said while mounted is what the independent readers
    // find once the volume is unmounted (neither reads a wrapper).
    if (k.kind == HFSVolumeKind::kHFSPlus && HaveSleuthkit()) {
      std::string report = testsupport::Run({"fsstat", "-f", "hfs", image}).out;
      EXPECT_EQ(FsstatField(report, "Volume Name"), "Answers") << report;
      EXPECT_EQ(FsstatField(report, "Number of Free Blocks"), std::to_string(freeBlocks)) << report;
      EXPECT_EQ(FsstatField(report, "Number of files"), std::to_string(files)) << report;
      EXPECT_EQ(FsstatField(report, "Number of folders"), std::to_string(folders)) << report;
    }
    if (k.kind == HFSVolumeKind::kHFS && HaveHfsutils()) {
      Hfsutils hfs(image);
      ASSERT_TRUE(hfs.ok());
      // hfsutils reports bytes, the model blocks: 15,000 free blocks of 512 bytes, say, must read
      // as 7,680,000. The cast makes the product 64 bits wide.
      EXPECT_EQ(hfs.FreeBytes(), UInt64(freeBlocks) * blockSize);
      std::string out = hfs.Run({"hvol"}).out;
      // The quotes are part of the search, so a longer name that merely contains "Answers" doesn't
      // match.
      EXPECT_NE(out.find("\"Answers\""), std::string::npos) << out;
    }
  }
}

TEST_F(ModelTest, AModelOpenedByReferenceNumberIsUnmountedOnceItsVolumeGoes) {
  for (const Kind& k : kKinds) {
    if (k.kind == HFSVolumeKind::kHFSPlusWrapped) continue;
    SCOPED_TRACE(k.label);
    std::string image = dir / (std::string("gone-") + std::to_string(int(k.kind)) + ".img");
    ASSERT_TRUE(MakeImage(image, k.kind, 4 << 20, "Gone"));
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    ZVolumeRef model(ZMacFsVolume::CreateForVRefNum(volume.vRefNum));
    ASSERT_TRUE(model);
    // Checked first so that the false further down shows the same object changing its answer,
    // which means it must ask again instead of keeping what it found when opened.
    EXPECT_TRUE(model->IsMounted());
    // Unmounted by another party: the model's driver has no disk to ask,
    // and still holds its old reference number.
    volume.Unmount(false);
    EXPECT_FALSE(model->IsMounted());
    // Any error will do. The checks after it make sure that the failed attempt left neither the
    // model nor the mount table claiming a mount.
    EXPECT_NE(model->Mount(false, false, Tick), noErr) << "nothing was mounted";
    EXPECT_FALSE(model->IsMounted());
    EXPECT_EQ(DiskArbMountPoint(volume.bsd), "");
  }
}

TEST_F(ModelTest, WrapperRefusesToMountOverItsMountedHFSPlusVolume) {
  std::string image = dir / "wrapped.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlusWrapped, 8 << 20, "Wrapped"));
  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());
  // The File Manager serves the HFS Plus volume, not its wrapper.
  ZVolumeRef served(ZMacFsVolume::CreateForVRefNum(volume.vRefNum));
  ASSERT_TRUE(served);
  EXPECT_TRUE(served->IsHFSPlus());
  EXPECT_TRUE(served->IsMounted());

  ZHFSVolume* opened = nullptr;
  // The reference number belongs to the inner HFS Plus volume, yet asking ZHFSVolume for it opens
  // the plain HFS volume around it. The embedded signature below confirms which of the two was
  // opened.
  ASSERT_EQ(ZHFSVolume::CreateForVRefNum(&opened, volume.vRefNum), noErr);
  ZHFSVolumeRef wrapper(opened);
  EXPECT_EQ(wrapper->GetEmbeddedSignature(), kHFSPlusSigWord);
  EXPECT_FALSE(wrapper->IsMounted());
  // Both volumes share one disk, so mounting the wrapper would put a second file system over
  // blocks already being served. The refusal must come as this error and leave the inner mount
  // untouched.
  EXPECT_EQ(wrapper->Mount(false, false, Tick), wrgVolTypErr);
  // The volume inside stays mounted and served.
  EXPECT_EQ(DiskArbMountPoint(volume.bsd), volume.mountPoint);
  EXPECT_TRUE(served->IsMounted());
  FSVolumeInfo info{};
  // Asks for no fields: only the result matters, showing that the reference number still names a
  // served volume.
  EXPECT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoNone, &info, nullptr, nullptr));
}

TEST_F(ModelTest, ModelsOpenedOnTheBytesAlone) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.label);
    std::string image = dir / (std::string("bytes-") + std::to_string(int(k.kind)) + ".img");
    ASSERT_TRUE(MakeImage(image, k.kind, 8 << 20, "Bytes"));
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    // Written before the File Manager's figures are taken and before the image is opened. The
    // model reads the file while the volume is still mounted, so the counts agree only if the
    // header in the image is already up to date.
    MakeFile(volume.root, u"Written", "through the File Manager");
    FSVolumeInfo info{};
    ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr));

    // A second, read-only view of the image beside the mount; close-on-exec keeps the descriptor
    // out of programs started meanwhile.
    int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ZIORef store(new ZBSDFileIO(fd, true), false);
    ZVolumeRef model(ZMacFsVolume::CreateForIO(store, true));
    ASSERT_TRUE(model);
    // True for the wrapped image as well: opening by bytes must look through the wrapper and
    // return the volume inside.
    EXPECT_EQ(model->IsHFSPlus(), k.kind != HFSVolumeKind::kHFS);
    // No device: never mounted as far as the model knows, and it cannot mount.
    EXPECT_FALSE(model->IsMounted());
    // The bytes give the model no driver to mount through, and the error says so, although the
    // same volume is mounted at this moment.
    EXPECT_EQ(model->Mount(false, false, Tick), nsDrvErr);
    // The mounted volume is found by its creation date, and the header
    // answers what the device layer cannot.
    EXPECT_EQ(model->GetVRefNum(), volume.vRefNum);
    char path[256];
    ASSERT_EQ(model->GetMountPath(path), noErr);
    EXPECT_EQ(std::string(path), volume.mountPoint);
    HFSUniStr255 name{};
    ASSERT_EQ(model->GetUnicodeName(&name), noErr);
    EXPECT_EQ(NameOf(name), "Bytes");
    UInt32 files = 0, blockSize = 0, total = 0, free = 0;
    UInt64 first = 0;
    ASSERT_EQ(model->GetFileCount(&files), noErr);
    EXPECT_EQ(files, info.fileCount);
    ASSERT_EQ(model->GetGeometry(&blockSize, &first, &total, &free), noErr);
    EXPECT_EQ(blockSize, info.blockSize);
    EXPECT_EQ(total, info.totalBlocks);
    EXPECT_EQ(free, info.freeBlocks);
  }
}

TEST_F(ModelTest, ReadOnlyDisksCarryTheHardwareLockBit) {
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.label);
    std::string image = dir / (std::string("locked-") + std::to_string(int(k.kind)) + ".img");
    ASSERT_TRUE(MakeImage(image, k.kind, 4 << 20, "Locked"));
    MountedImage volume(image, true);
    ASSERT_TRUE(volume.ok());
    ZVolumeRef model(ZMacFsVolume::CreateForVRefNum(volume.vRefNum));
    ASSERT_TRUE(model);
    // Starts at 0, the reverse of the writable test, so the lock bit can only come from the call.
    UInt16 attributes = 0;
    ASSERT_EQ(model->GetVolumeAttributes(&attributes), noErr);
    EXPECT_NE(attributes & kFSVolFlagHardwareLockedMask, 0);
    // The two locks are separate bits: a disk that can't be written sets the hardware one and must
    // not look like a volume locked by software.
    EXPECT_EQ(attributes & kFSVolFlagSoftwareLockedMask, 0);
    FSRef made{};
    // wPrErr is the File Manager's error for a hardware lock, matching the bit above; a software
    // lock would give vLckdErr.
    EXPECT_EQ(wPrErr, FSCreateFileUnicode(&volume.root, 1, reinterpret_cast<const UniChar*>(u"x"), kFSCatInfoNone,
                                          nullptr, &made, nullptr));
  }
}

TEST_F(ModelTest, BitmapWrittenBackAroundAMountAsBlklsReadsIt) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting through a partition driver needs the helper tool";
  if (!HaveSleuthkit()) GTEST_SKIP() << "sleuthkit missing";
  // Counted in 512-byte sectors, as blkls expects for its offset: 64 * 512 puts the volume at byte
  // 32,768.
  const UInt64 kStart = 64;  // where MakePartitionedImage puts the first volume
  std::string image = dir / "bitmap.img";
  std::vector<int> indexes;
  ASSERT_TRUE(MakePartitionedImage(image, {HFSVolumeKind::kHFSPlus}, 8 << 20, &indexes));
  int disk = 0;
  ASSERT_EQ(0, DiskNamespace::AttachImage(image, false, 512, getuid(), &disk));
  ZBasicDevice* device = ImageDevice(disk);
  ASSERT_NE(device, nullptr);
  // ImageDevice returns the device already retained; false makes the holder take over that
  // reference without adding one.
  ZSharedObjectRef deviceHolder(device, false);
  UInt32 free = 0, taken = 0;
  {
    ZHFSPlusVolume* opened = nullptr;
    // The volume is named by its partition's index on the disk, and reached through the device's
    // I/O object, since nothing is mounted yet that a reference number could name.
    ASSERT_EQ(noErr, ZHFSPlusVolume::CreateOnDiskDriver(
                         &opened, MakeVolumeIDWord(kVolumeIDPartition, UInt8(indexes[0]), 0), device->GetIOObject()));
    ZHFSPlusVolumeRef model(opened);
    ASSERT_EQ(model->Mount(false, false, Tick), noErr);
    ASSERT_TRUE(model->IsMounted());
    SInt16 vRefNum = model->GetVRefNum();
    ASSERT_NE(vRefNum, 0);

    // Read while mounted, through the private file system.
    ASSERT_EQ(model->LoadAllocationBitmap(), noErr);
    UInt32 blockSize = 0, total = 0;
    UInt64 first = 0;
    // The free count is taken before any block is marked, so the last check can expect exactly
    // three fewer.
    ASSERT_EQ(model->GetGeometry(&blockSize, &first, &total, &free), noErr);
    // With 2,000 blocks in total this marks 1960, 1961 and 1962, clear of the very end of the
    // volume, where HFS Plus keeps its alternate header.
    taken = total - 40;  // free on a fresh volume
    // If the block were already in use, marking it would not lower the free count and the
    // arithmetic at the end would fail for the wrong reason.
    ASSERT_FALSE(model->IsBlockUsed(taken));
    ASSERT_EQ(model->MarkBlocksUsed(taken, 3), noErr);
    // Written behind no mounted volume's back: unmounted, written, mounted again.
    ASSERT_EQ(model->WriteAllocationBitmap(false), noErr);
    EXPECT_TRUE(model->IsMounted());
    // The write went through an unmount and a new mount, which may hand out another reference
    // number, so it is checked for being set and not against the earlier one.
    EXPECT_NE(model->GetVRefNum(), 0);
    EXPECT_EQ(DiskArbMountPoint(DiskNamespace::BSDName(disk, indexes[0])).empty(), false);
    // Unmounted and then detached before blkls runs, so that it reads an image nobody is still
    // writing to.
    ASSERT_EQ(model->Unmount(false, false, Tick, false), noErr);
    EXPECT_FALSE(model->IsMounted());
  }
  DiskNamespace::Detach(disk);

  std::set<UInt32> seen = BlklsFreeAt(image, kStart);
  ASSERT_FALSE(seen.empty());
  for (UInt32 b = taken; b < taken + 3; ++b) EXPECT_EQ(seen.count(b), 0u) << b;
  // The block right after the run is still free, so the mark didn't reach past its three blocks.
  EXPECT_EQ(seen.count(taken + 3), 1u);
  // Ties the whole bitmap down: with 1,900 blocks free before, blkls must list 1,897. Any other
  // block changed by the write or by the mounts around it would shift the count.
  EXPECT_EQ(seen.size(), size_t(free) - 3);
}

}  // namespace
