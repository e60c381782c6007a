// Forks of an HFS Plus volume our formatter made, fragmented so that a
// file's map runs into the extents tree, named by a file specification
// through the File Manager while the volume is mounted, and compared with
// the File Manager's own fork I/O and, once detached, with sleuthkit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "devices/ZFileIO.h"
#include "platform/files/Files.h"
#include "storage/btree/ExtentLists.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

std::string RandomBytes(size_t n, unsigned seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = char(seed >> 16);
  }
  return s;
}

TEST(HFSPlusForks, FragmentedForksBySpecificationEqualTheFileManagerAndIcat) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("qxplusforks");
  const std::string image = dir / "plus.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 8 << 20, "Forks", 4096));
  const std::string data = RandomBytes(300000, 4), rsrc = RandomBytes(120000, 5);
  std::vector<std::pair<bool, std::string>> forks = {{false, data}, {true, rsrc}};
  UInt32 fileID = 0;
  {
    hfstest::MountedImage mounted(image);
    ASSERT_TRUE(mounted.ok());
    ASSERT_TRUE(hfstest::FragmentFreeSpace(mounted, mounted.root, 2));
    FSRef file = hfstest::MakeFile(mounted.root, hfstest::U("frag"), data, rsrc);
    FSCatalogInfo info{};
    ASSERT_EQ(FSGetCatalogInfo(&file, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr), noErr);
    fileID = info.nodeID;
    FSSpec spec{};
    const Str255 name = {4, 'f', 'r', 'a', 'g'};
    ASSERT_EQ(FSMakeFSSpec(mounted.vRefNum, kHFSRootFolderID, name, &spec), noErr);
    ZMacFsVolume* volume = ZMacFsVolume::CreateForVRefNum(SInt16(mounted.vRefNum));
    ASSERT_NE(volume, nullptr);
    volume->Flush();
    for (const auto& [resource, bytes] : forks) {
      SCOPED_TRACE(resource ? "resource" : "data");
      QXDiskLevelFileIO fork(volume->GetIO(), spec, resource);
      EXPECT_GT(GetLargeExtentCount(fork.GetExtentSet()->GetList()), 8u) << "not fragmented past its record";
      for (UInt32 piece : {1u, 511u, 700u, 4096u}) EXPECT_EQ(datatest::ReadAll(&fork, piece), bytes) << piece;
      // The File Manager's own route over the same fork.
      FSIORefNum ref = 0;
      HFSUniStr255 forkName{};
      ASSERT_EQ(resource ? FSGetResourceForkName(&forkName) : FSGetDataForkName(&forkName), noErr);
      ASSERT_EQ(FSOpenFork(&file, forkName.length, forkName.unicode, fsRdPerm, &ref), noErr);
      ZIO* fileIO = new ZFileIO(ref, true);
      QXFileSystemFileIO viaFiles(fileIO);
      fileIO->Release();
      EXPECT_TRUE(viaFiles.IsFileLevel());
      EXPECT_FALSE(viaFiles.IsVolumeLevel());
      EXPECT_EQ(datatest::ReadAll(&viaFiles, 4096), bytes);
    }
    volume->Release();
  }
  for (const auto& [resource, bytes] : forks) EXPECT_EQ(hfstest::Icat(image, fileID, resource), bytes);
}

}  // namespace
