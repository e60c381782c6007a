// Volumes the suite mounts are File Manager volumes: their information
// comes from the volume header, items made through the File Manager are
// on the medium at once, as sleuthkit (HFS Plus) and hfsutils (HFS) read it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "formats/HFSFormat.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/MountedVolumeLock.h"
#include "platform/files/FileRefs.h"
#include "platform/files/FilesParamBlocks.h"
#include "storage/btree/AttributesTree.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/NobodyLockHolder.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfsmount/HFSVolumeRegistry.h"
#include "volumes/hfsmount/tests/support/HFSReaders.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

using namespace hfstest;

namespace {

// GoogleTest makes a new fixture for each test, so every test has its own platform root and its
// own folder for images. A MountedImage that is a local of the test body is destroyed before
// either member, so its mount ends while the root and the image file are still there.
class HFSVolumes : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-fm"};
};

// Makes test bytes that tell misplaced blocks from right ones. The first term alone repeats every
// 256 bytes, so two 4096-byte blocks would look alike; i / 509 adds 8 or 9 more from one block to
// the next, and within 100000 bytes it stays at or below 196, so no two whole blocks match. With
// seed 1, byte 0 is 17, byte 1 is 148, and byte 509 is (66679 + 17 + 1) & 0xFF = 137.
std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 17 + i / 509) & 0xFF);
  return s;
}

// Mounted while another user's program held its lock past root's wait,
// the volume cannot be served at this program's first look; once the lock
// is let go it is looked at again and served, without a remount.
TEST_F(HFSVolumes, AVolumeNotServedAtFirstIsLookedAtAgain) {
  if (!testsupport::IsRoot() || !testsupport::HaveProgram("setpriv") || !testsupport::HaveProgram("flock"))
    GTEST_SKIP() << "needs root, setpriv and flock";
  const std::string image = dir / "again.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Again"));
  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());
  const std::string bsd = volume.bsd;
  ASSERT_EQ(DiskArbUnmountRequest_async_auto(bsd.c_str(), 0), 0);
  const std::string file = MountedVolumeLock::PathFor("/dev/" + bsd);
  // The holder runs as nobody: it must be able to pass through the root folder and open the lock
  // file. If it could not take the lock, Holds() would stop the test.
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  std::string point;
  {
    testsupport::NobodyLockHolder holder(file);
    ASSERT_TRUE(holder.Holds());
    // The mount itself succeeds although the lock is taken; what fails is serving it, which shows
    // as reference number 0 at the mount point.
    ASSERT_EQ(DiskArbRequestMount_auto(bsd.c_str()), 0);
    point = DiskArbMountPoint(bsd);
    ASSERT_FALSE(point.empty());
    EXPECT_EQ(VolumeAt(point), 0) << "served while another user holds its lock";
  }
  // The holder is gone with its scope. The wait is bounded at 300 looks 100 ms apart, about 30
  // seconds, and ends at the first nonzero reference number.
  FSVolumeRefNum served = 0;
  for (int look = 0; look < 300 && served == 0; ++look) {
    served = VolumeAt(point);
    if (served == 0) ::usleep(100000);
  }
  EXPECT_NE(served, 0) << "never looked at again";
}

TEST_F(HFSVolumes, HFSPlusVolumeInformationComesFromItsHeader) {
  std::string image = dir / "plus.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Plus"));
  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());

  FSVolumeInfo info{};
  HFSUniStr255 name{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, &name, nullptr));
  EXPECT_EQ(info.signature, kHFSPlusSigWord);
  EXPECT_EQ(info.filesystemID, 0);
  EXPECT_EQ(info.blockSize, 4096u);
  // 8 MiB in 4096-byte blocks is 8388608 / 4096 = 2048. The fresh volume's own structures take 23
  // of them, which leaves 2025.
  EXPECT_EQ(info.totalBlocks, 2048u);
  EXPECT_EQ(info.freeBlocks, 2025u);
  EXPECT_EQ(info.totalBytes, 8u << 20);
  EXPECT_EQ(info.flags & (kFSVolFlagHardwareLockedMask | kFSVolFlagSoftwareLockedMask), 0);
  EXPECT_EQ(Narrow(std::u16string(reinterpret_cast<char16_t*>(name.unicode), name.length)), "Plus");

  // The two older calls must tell the same facts. The zeroed blocks leave the volume index 0, so
  // ioVRefNum picks the volume.
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = volume.vRefNum;
  ASSERT_EQ(noErr, PBHGetVInfoSync(&pb));
  EXPECT_EQ(pb.volumeParam.ioVSigWord, kHFSPlusSigWord);
  EXPECT_EQ(pb.volumeParam.ioVFSID, 0);
  XVolumeParam x{};
  x.ioVRefNum = volume.vRefNum;
  ASSERT_EQ(noErr, PBXGetVolInfoSync(&x));
  EXPECT_EQ(x.ioVTotalBytes, 8u << 20);
  EXPECT_EQ(x.ioVFreeBytes, 2025u * 4096);
  EXPECT_EQ(x.ioVSigWord, kHFSPlusSigWord);
}

TEST_F(HFSVolumes, ItemsMadeThroughTheFileManagerAreOnTheMediumAtOnce) {
  if (!HaveSleuthkit()) GTEST_SKIP() << "sleuthkit missing";
  std::string image = dir / "plus.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFSPlus, 16 << 20, "Plus"));
  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());

  FSRef folder = MakeFolder(volume.root, u"Folder");
  std::string data = Pattern(100000, 1), rsrc = Pattern(3000, 2);
  FSRef file = MakeFile(folder, u"File", data, rsrc);
  MakeFile(volume.root, u"Empty");

  // Still mounted: what sleuthkit reads is what the File Manager wrote.
  std::map<std::string, UInt32> paths = FlsPaths(image);
  // The count rules out stray items. A folder's path ends in '/', so a folder recorded as a file
  // would be missed by the lookups below.
  ASSERT_EQ(paths.size(), 3u);
  ASSERT_EQ(paths.count("Folder/"), 1u);
  ASSERT_EQ(paths.count("Folder/File"), 1u);
  ASSERT_EQ(paths.count("Empty"), 1u);
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&file, kFSCatInfoNodeID | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, &info,
                                    nullptr, nullptr, nullptr));
  EXPECT_EQ(paths["Folder/File"], info.nodeID);
  EXPECT_EQ(info.dataLogicalSize, data.size());
  // 100000 bytes need 24.4 blocks, so 25 are allotted, 102400 bytes; nothing allotted ahead is
  // left over.
  EXPECT_EQ(info.dataPhysicalSize, 25u * 4096);
  EXPECT_EQ(info.rsrcLogicalSize, rsrc.size());
  EXPECT_EQ(Icat(image, info.nodeID), data);
  EXPECT_EQ(ReadFork(file, false), data);
  EXPECT_EQ(ReadFork(file, true), rsrc);

  FSVolumeInfo vinfo{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &vinfo, nullptr, nullptr));
  EXPECT_EQ(vinfo.fileCount, 2u);
  EXPECT_EQ(vinfo.folderCount, 1u);
  // sleuthkit lists the free blocks one by one, so the length of its list must equal the File
  // Manager's count while the volume is still mounted.
  EXPECT_EQ(BlklsFree(image).size(), vinfo.freeBlocks);
}

TEST_F(HFSVolumes, HFSItemsAreWhatHfsutilsReads) {
  if (!HaveHfsutils()) GTEST_SKIP() << "hfsutils missing";
  std::string image = dir / "std.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFS, 4 << 20, "Standard"));
  std::string data = Pattern(70000, 3);
  {
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    FSVolumeInfo info{};
    ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr));
    EXPECT_EQ(info.signature, kHFSSigWord);
    EXPECT_EQ(info.filesystemID, 0);
    FSRef folder = MakeFolder(volume.root, u"Folder");
    MakeFile(folder, u"Data", data, "resource");
    MakeFile(volume.root, u"Top", "top");
    // hfsutils reads a copy, so that it cannot touch the mounted volume.
    std::string copy = dir / "copy.img";
    // The copy is taken while the volume is mounted, so the items just made are in it only if they
    // had already reached the image file.
    testsupport::WriteFile(copy, testsupport::ReadFile(image));
    Hfsutils hfs(copy);
    ASSERT_TRUE(hfs.ok());
    EXPECT_EQ(hfs.Paths(), (std::set<std::string>{":Folder:", ":Top", ":Folder:Data"}));
    EXPECT_EQ(hfs.Copy(":Folder:Data"), data);
    // The first answer was taken before the items were made, so the free count is asked again. The
    // block count is widened to 64 bits before it is multiplied by the block size.
    ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr));
    EXPECT_EQ(hfs.FreeBytes(), UInt64(info.freeBlocks) * info.blockSize);
  }
  Hfsutils hfs(image);
  ASSERT_TRUE(hfs.ok());
  EXPECT_EQ(hfs.Copy(":Top"), "top");
}

TEST_F(HFSVolumes, FilesOtherProgramsWroteWithoutThreadRecords) {
  if (!HaveHfsutils() || !testsupport::HaveProgram("hformat") || !testsupport::HaveProgram("hmkdir"))
    GTEST_SKIP() << "hfsutils missing";
  std::string image = dir / "hfsutils.img";
  testsupport::WriteFile(image, std::string(4 << 20, '\0'));
  std::string text = dir / "text";
  testsupport::WriteFile(text, Pattern(5000, 7));
  {
    Hfsutils hfs(image);  // mounts nothing yet: format first
    ASSERT_EQ(hfs.Run({"hformat", "-l", "Theirs", image}).exitCode, 0);
    // The order matters: hmount makes the image the current volume that the ':' paths of the next
    // commands refer to, and humount ends that before the suite mounts the same file. With -r the
    // bytes are copied raw; a text conversion would change the pattern.
    ASSERT_EQ(hfs.Run({"hmount", image}).exitCode, 0);
    ASSERT_EQ(hfs.Run({"hmkdir", ":Folder"}).exitCode, 0);
    ASSERT_EQ(hfs.Run({"hcopy", "-r", text, ":Folder:Inside"}).exitCode, 0);
    ASSERT_EQ(hfs.Run({"hcopy", "-r", text, ":Top"}).exitCode, 0);
    ASSERT_EQ(hfs.Run({"humount"}).exitCode, 0);
  }
  {
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    // Found by name, then by ID alone (the FSRef), though no thread names them.
    FSRef folder{}, inside{}, top{};
    ASSERT_EQ(noErr, FSMakeFSRefUnicode(&volume.root, 6, reinterpret_cast<const UniChar*>(u"Folder"), 0, &folder));
    ASSERT_EQ(noErr, FSMakeFSRefUnicode(&folder, 6, reinterpret_cast<const UniChar*>(u"Inside"), 0, &inside));
    ASSERT_EQ(noErr, FSMakeFSRefUnicode(&volume.root, 3, reinterpret_cast<const UniChar*>(u"Top"), 0, &top));
    EXPECT_EQ(ReadFork(inside, false), Pattern(5000, 7));
    FSCatalogInfo info{};
    // Each call from here on starts from an FSRef and must find the file's catalog record, whose
    // key is made of parent ID and name, without a thread to give that key.
    ASSERT_EQ(noErr, FSGetCatalogInfo(&inside, kFSCatInfoParentDirID, &info, nullptr, nullptr, nullptr));
    ASSERT_EQ(noErr, FSRenameUnicode(&inside, 7, reinterpret_cast<const UniChar*>(u"Renamed"), 0, nullptr));
    // The same FSRef is used again after the move, with no new one asked for: it names the file by
    // ID, which the move does not change.
    ASSERT_EQ(noErr, FSMoveObject(&top, &folder, nullptr));
    // Offset 5000 is the end of the file, so the five bytes extend it to 5005.
    WriteFork(top, false, "grown", 5000);
    MakeFile(folder, u"Ours", "ours");
  }
  EXPECT_EQ(CheckVolumeTrees(image), "");
  Hfsutils hfs(image);
  ASSERT_TRUE(hfs.ok());
  EXPECT_EQ(hfs.Paths(), (std::set<std::string>{":Folder:", ":Folder:Renamed", ":Folder:Top", ":Folder:Ours"}));
  EXPECT_EQ(hfs.Copy(":Folder:Top"), Pattern(5000, 7) + "grown");
}

TEST_F(HFSVolumes, AVolumeMacOSXWroteServedAndChanged) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  const std::string fixture = testsupport::SharedFixture("mac-hfsplus.raw");
  std::vector<uint8_t> bytes = testsupport::ReadFile(fixture);
  if (!HaveSleuthkit()) GTEST_SKIP() << "sleuthkit missing";
  std::string image = dir / "mac.img";
  testsupport::WriteFile(image, bytes);  // a copy: the fixture is read in place only
  std::map<std::string, UInt32> before = FlsPaths(image);
  std::vector<UInt32> withAttributes;
  {
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    // What the File Manager reads is what sleuthkit reads; the hard-link
    // folders stay hidden.
    std::map<std::string, SeenItem> ours = FileManagerView(volume.root, true);
    for (const auto& [path, item] : ours) EXPECT_EQ(path.find("HFS+ Private"), std::string::npos) << path;
    // sleuthkit must see the private folders; otherwise the check before this one would pass
    // without showing that they are hidden.
    EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                            [](const auto& p) { return p.first.find("HFS+ Private") != std::string::npos; }));
    for (const auto& [path, inode] : before) {
      if (path.back() == '/' || path.find("HFS+ Private") != std::string::npos) continue;
      ASSERT_EQ(ours.count(path), 1u) << path;
      EXPECT_EQ(ours[path].data, Icat(image, inode)) << path;
    }
    // Items that carry extended attributes lose them with themselves.
    std::shared_ptr<HFSFileVolume> v;
    std::string relative;
    ASSERT_TRUE(HFSVolumeRegistry::Instance().FindByPath(volume.mountPoint, &v, &relative));
    {
      HFSVolumeEngine::Session session(*v->GetEngine(), false);
      for (const auto& [path, inode] : before) {
        HFSCatalogEntry e;
        // Items whose entry cannot be read, folders, and files without the attributes flag are
        // left out. The IDs come from sleuthkit's full list, so files in the private folders count
        // too.
        if (v->GetEngine()->GetEntry(inode, &e) == noErr && !e.folder && (e.flags & kCatalogHasAttributesMask))
          withAttributes.push_back(inode);
      }
    }
    FSRef made = MakeFile(volume.root, u"Added by us", Pattern(20000, 9), "resource");
    EXPECT_EQ(ReadFork(made, false), Pattern(20000, 9));
    for (UInt32 id : withAttributes) {
      FSRef ref{};
      NodeRef node;
      // These files are known by ID alone. An FSRef for one is built from the volume's node with
      // the ID put in, so no path is needed, not even for a hidden file.
      ASSERT_EQ(noErr, ResolveVolume(volume.vRefNum, &node));
      node.nodeID = id;
      MakeFSRef(node, id, &ref);
      EXPECT_EQ(noErr, FSDeleteObject(&ref)) << id;
    }
  }
  EXPECT_EQ(CheckVolumeTrees(image), "");
  std::map<std::string, UInt32> after = FlsPaths(image);
  EXPECT_EQ(after.count("Added by us"), 1u);
  VolumeFacts facts;
  ASSERT_TRUE(ReadVolumeFacts(image, &facts));
  // sleuthkit's free list must match the bitmap block by block, and the header's count must match
  // the bitmap's. An addition or deletion that changed only one of the two would show here.
  EXPECT_EQ(BlklsFree(image), facts.freeInBitmap);
  EXPECT_EQ(facts.freeBlocks, facts.freeInBitmap.size());
  // The attributes tree holds nothing of the deleted items.
  ZIORef store(new ZBSDFileIO(::open(image.c_str(), O_RDONLY | O_CLOEXEC), true), false);
  ZHFSPlusVolume* opened = nullptr;
  ASSERT_EQ(noErr, ZHFSPlusVolume::CreateOnIO(&opened, store));
  ZHFSPlusVolumeRef model(opened);
  ZIOBTree* attributes = nullptr;
  ASSERT_EQ(noErr, model->GetAttributesTree(&attributes, nullptr));
  for (UInt32 id : withAttributes)
    EXPECT_EQ(kBTreeErrNotFound, FindFirstAttributeOfFile(attributes, id, nullptr, nullptr, nullptr)) << id;
  // The number goes into the test report because with none the deletion and lookup loops have
  // nothing to do.
  RecordProperty("items with attributes deleted", int(withAttributes.size()));
}

}  // namespace
