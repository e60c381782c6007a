// Volumes the suite mounts are File Manager volumes: their information
// comes from the volume header, items made through the File Manager are
// on the medium at once, as sleuthkit (HFS Plus) and hfsutils (HFS) read it.
#include <gtest/gtest.h>

#include <cstring>

#include "FilesParamBlocks.h"
#include "HFSFormat.h"
#include "HFSTestSupport.h"
#include "TestSupport.h"

using namespace hfstest;

namespace {

class HFSVolumes : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"hfs-fm"};
};

std::string Pattern(size_t n, int seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = char((i * 131 + seed * 17 + i / 509) & 0xFF);
  return s;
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
  EXPECT_EQ(info.totalBlocks, 2048u);
  EXPECT_EQ(info.freeBlocks, 2025u);
  EXPECT_EQ(info.totalBytes, 8u << 20);
  EXPECT_EQ(info.flags & (kFSVolFlagHardwareLockedMask | kFSVolFlagSoftwareLockedMask), 0);
  EXPECT_EQ(Narrow(std::u16string(reinterpret_cast<char16_t*>(name.unicode), name.length)), "Plus");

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
  ASSERT_EQ(paths.size(), 3u);
  ASSERT_EQ(paths.count("Folder/"), 1u);
  ASSERT_EQ(paths.count("Folder/File"), 1u);
  ASSERT_EQ(paths.count("Empty"), 1u);
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&file, kFSCatInfoNodeID | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, &info,
                                    nullptr, nullptr, nullptr));
  EXPECT_EQ(paths["Folder/File"], info.nodeID);
  EXPECT_EQ(info.dataLogicalSize, data.size());
  EXPECT_EQ(info.dataPhysicalSize, 25u * 4096);
  EXPECT_EQ(info.rsrcLogicalSize, rsrc.size());
  EXPECT_EQ(Icat(image, info.nodeID), data);
  EXPECT_EQ(ReadFork(file, false), data);
  EXPECT_EQ(ReadFork(file, true), rsrc);

  FSVolumeInfo vinfo{};
  ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &vinfo, nullptr, nullptr));
  EXPECT_EQ(vinfo.fileCount, 2u);
  EXPECT_EQ(vinfo.folderCount, 1u);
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
    testsupport::WriteFile(copy, testsupport::ReadFile(image));
    Hfsutils hfs(copy);
    ASSERT_TRUE(hfs.ok());
    EXPECT_EQ(hfs.Paths(), (std::set<std::string>{":Folder:", ":Top", ":Folder:Data"}));
    EXPECT_EQ(hfs.Copy(":Folder:Data"), data);
    ASSERT_EQ(noErr, FSGetVolumeInfo(volume.vRefNum, 0, nullptr, kFSVolInfoGettableInfo, &info, nullptr, nullptr));
    EXPECT_EQ(hfs.FreeBytes(), UInt64(info.freeBlocks) * info.blockSize);
  }
  Hfsutils hfs(image);
  ASSERT_TRUE(hfs.ok());
  EXPECT_EQ(hfs.Copy(":Top"), "top");
}

}  // namespace
