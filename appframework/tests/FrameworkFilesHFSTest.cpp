// File utilities on volumes the suite mounted, checked by the independent
// readers once the volume is unmounted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "appframework/FileUtilities.h"
#include "foundation/FileSpecsAndNames.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"

using namespace hfstest;

namespace {

// Runs each test on a fresh volume named "Disk". Expected texts such as "Disk:.Trashes:" and the
// root folder's name in the file ID test rest on that name, so a change here must be made there
// too.
class FrameworkFilesHFS : public FreshVolumeTest {
 protected:
  FrameworkFilesHFS() : FreshVolumeTest("Disk") {}
  // The result of FSMakeFSSpec is left unchecked because callers also ask for items that do not
  // exist yet. The length goes into one byte, so a name must stay below 256 bytes.
  FSSpec AtRoot(const char* name) {
    Str255 n;
    n[0] = UInt8(std::strlen(name));
    std::memcpy(n + 1, name, n[0]);
    FSSpec spec{};
    FSMakeFSSpec(volume->vRefNum, fsRtDirID, n, &spec);
    return spec;
  }
};

TEST_P(FrameworkFilesHFS, MoveToTrashTwiceKeepsBothInTheVolumesTrash) {
  if (plus ? !HaveSleuthkit() : !HaveHfsutils()) GTEST_SKIP() << "independent reader missing";
  // The spec holds a volume, a parent ID and a name, so it can be made before the file exists and
  // serves both rounds of the loop, though each round moves a different file.
  FSSpec report = AtRoot("Report");
  for (const char* text : {"first", "second"}) {
    MakeFile(volume->root, u"Report", text);
    ASSERT_EQ(noErr, MoveToTrash(&report));
  }
  EXPECT_FALSE(FSSpecExists(&report));

  // Path texts on the volume name it first.
  FSSpec trash = AtRoot(".Trashes");
  Str255 path;
  ASSERT_EQ(noErr, GetFolderPathText(&trash, true, path));
  EXPECT_EQ("Disk:.Trashes:", std::string(reinterpret_cast<char*>(path + 1), path[0]));

  volume->Unmount();
  const std::string uid = std::to_string(::getuid());
  if (plus) {
    std::map<std::string, UInt32> paths = FlsPaths(image);
    EXPECT_TRUE(paths.count(".Trashes/" + uid + "/Report"));
    EXPECT_TRUE(paths.count(".Trashes/" + uid + "/Report 1"));
    EXPECT_FALSE(paths.count("Report"));
  } else {
    Hfsutils hfs(image);
    ASSERT_TRUE(hfs.ok());
    std::set<std::string> paths = hfs.Paths();
    EXPECT_TRUE(paths.count(":.Trashes:" + uid + ":Report"));
    EXPECT_TRUE(paths.count(":.Trashes:" + uid + ":Report 1"));
    EXPECT_FALSE(paths.count(":Report"));
  }
  // The newest arrival keeps its name and the older one is renamed, so the contents tell which is
  // which: "first" must sit in "Report 1".
  std::map<std::string, SeenItem> seen = ReadersView(image, plus, ".Trashes/" + uid);
  EXPECT_EQ("second", seen["Report"].data);
  EXPECT_EQ("first", seen["Report 1"].data);
}

// The file thread records of an HFS catalog file (read from the image's
// bytes): node ID -> the parent the thread names.
std::map<UInt32, UInt32> HFSFileThreads(const std::vector<UInt8>& file) {
  std::map<UInt32, UInt32> threads;
  // Catalog numbers are big-endian, so they are put together byte by byte and do not depend on the
  // host's order.
  auto be16 = [&](size_t at) { return UInt32(file[at] << 8 | file[at + 1]); };
  auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
  if (file.size() < 64) return threads;
  // The node size is read from the header node: a 14-byte node descriptor, then 18 bytes into the
  // header record, which makes bytes 32 and 33 of the file.
  size_t nodeSize = be16(14 + 18);
  if (nodeSize < 512) return threads;
  // Nodes are visited by position, not by following the links between leaves. A partial node at
  // the end is left out.
  for (size_t node = 0; (node + 1) * nodeSize <= file.size(); ++node) {
    size_t base = node * nodeSize;
    if (SInt8(file[base + 8]) != -1) continue;  // leaf nodes only
    UInt32 records = be16(base + 10);
    // Record offsets are stored backwards from the end of the node, two bytes each. In a 512-byte
    // node, record 0 has its offset at byte 510 and record 1 at 508. The second condition keeps a
    // bad record count from running out of the node.
    for (UInt32 r = 0; r < records && 2 * (r + 1) < nodeSize; ++r) {
      size_t at = be16(base + nodeSize - 2 * (r + 1));
      if (at + 16 > nodeSize) continue;
      size_t rec = base + at;
      size_t keyLength = file[rec];
      // Record data starts on an even distance from the key. A key length of 6 takes 7 bytes with
      // its length byte, so one pad byte follows and the data is at rec + 8; a length of 7 needs
      // no pad.
      size_t data = rec + 1 + keyLength + ((1 + keyLength) & 1);
      if (data + 10 > base + nodeSize) continue;
      // A thread's key has an empty name (byte 6) and carries the item's own node ID where other
      // keys carry the parent. The parent is in the data instead, 10 bytes in, and type 4 marks a
      // file's thread.
      if (file[rec + 6] == 0 && file[data] == 4) threads[be32(rec + 2)] = be32(data + 10);
    }
  }
  return threads;
}

TEST_P(FrameworkFilesHFS, FileIDsAreCatalogNodeIDs) {
  MakeFile(volume->root, u"Kept", "kept");
  FSSpec kept = AtRoot("Kept");
  SInt32 id = 0, again = 0;
  ASSERT_EQ(noErr, CreateFileID(&kept, &id));
  ASSERT_EQ(noErr, CreateFileID(&kept, &again));
  // CreateFileID answers noErr with the same ID when one exists already, while the parameter block
  // call below reports fidExists for the same file.
  EXPECT_EQ(id, again);
  FSCatalogInfo info{};
  FSRef ref;
  ASSERT_EQ(noErr, FSpMakeFSRef(&kept, &ref));
  ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr));
  EXPECT_EQ(SInt32(info.nodeID), id);
  // The parameter block says whether it was there already.
  HParamBlockRec pb{};
  pb.fidParam.ioNamePtr = kept.name;
  pb.fidParam.ioVRefNum = kept.vRefNum;
  pb.fidParam.ioSrcDirID = kept.parID;
  EXPECT_EQ(fidExists, PBCreateFileIDRefSync(&pb));
  EXPECT_EQ(id, pb.fidParam.ioFileID);

  FSSpec found{};
  ASSERT_EQ(noErr, ResolveFileID(volume->vRefNum, id, &found));
  EXPECT_EQ(fsRtDirID, found.parID);
  EXPECT_EQ("Kept", std::string(reinterpret_cast<char*>(found.name + 1), found.name[0]));
  // The volume is fresh and holds few items, so an ID 1000 higher belongs to none of them.
  EXPECT_EQ(fidNotFound, ResolveFileID(volume->vRefNum, id + 1000, &found));
  // Starts nonzero so that the 0 checked below shows the failed call cleared it.
  SInt32 none = 7;
  FSSpec root = AtRoot(".");
  // The root folder is named as an item of its parent, fsRtParID, under the volume's name. The
  // five bytes copied are the length and "Disk".
  root.parID = fsRtParID;
  std::memcpy(root.name, "\x04" "Disk", 5);
  EXPECT_NE(noErr, CreateFileID(&root, &none));  // a folder has no file ID
  EXPECT_EQ(0, none);

  volume->Unmount();
  EXPECT_EQ("", CheckVolumeTrees(image));
}

// A file that hfsutils wrote has no file thread: creating its ID adds one.
TEST(FrameworkFilesIDs, CreatingAnIDOnHFSAddsTheFileThread) {
  if (!HaveHfsutils()) GTEST_SKIP() << "hfsutils missing";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir("fw-ids");
  std::string image = dir / "ids.img";
  ASSERT_TRUE(MakeImage(image, HFSVolumeKind::kHFS, 4 << 20, "Disk"));
  testsupport::WriteFile(dir / "old.txt", std::string("old"));
  {
    // The block ends the use of the image by hfsutils before the image is read and mounted below.
    Hfsutils hfs(image);
    ASSERT_TRUE(hfs.ok());
    ASSERT_EQ(0, hfs.Run({"hcopy", "-r", dir / "old.txt", ":Old"}).exitCode);
  }
  std::map<UInt32, UInt32> before = HFSFileThreads(TreeFileBytes(image, true));
  SInt32 id = 0;
  {
    MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    FSSpec old{};
    ASSERT_EQ(noErr, FSMakeFSSpec(volume.vRefNum, fsRtDirID, reinterpret_cast<const UInt8*>("\x03Old"), &old));
    ASSERT_EQ(noErr, CreateFileID(&old, &id));
    // Together with the check on the map read after unmounting, this shows that CreateFileID added
    // the thread and did not find one that was there.
    EXPECT_FALSE(before.count(UInt32(id)));
    FSSpec found{};
    ASSERT_EQ(noErr, ResolveFileID(volume.vRefNum, id, &found));
    EXPECT_EQ("Old", std::string(reinterpret_cast<char*>(found.name + 1), found.name[0]));
    volume.Unmount();
  }
  std::map<UInt32, UInt32> after = HFSFileThreads(TreeFileBytes(image, true));
  ASSERT_TRUE(after.count(UInt32(id)));
  EXPECT_EQ(UInt32(fsRtDirID), after[UInt32(id)]);
  EXPECT_EQ("", CheckVolumeTrees(image));
  Hfsutils hfs(image);
  EXPECT_EQ("old", hfs.Copy(":Old"));
  // Mounted again, the thread finds it and a second create says it exists.
  MountedImage volume(image);
  ASSERT_TRUE(volume.ok());
  HParamBlockRec pb{};
  pb.fidParam.ioNamePtr = const_cast<StringPtr>(reinterpret_cast<const UInt8*>("\x03Old"));
  pb.fidParam.ioVRefNum = volume.vRefNum;
  pb.fidParam.ioSrcDirID = fsRtDirID;
  EXPECT_EQ(fidExists, PBCreateFileIDRefSync(&pb));
  EXPECT_EQ(id, pb.fidParam.ioFileID);
}

// A file in a plain host folder gets wrgVolTypErr from both calls, which is a different answer
// from the fidNotFound of a volume that has IDs. The ID starts at 5 to show that failure sets it
// to 0.
TEST(FrameworkFilesIDs, HostVolumesHaveNoFileIDs) {
  testsupport::ScopedPlatformRoot root;
  testsupport::WriteFile(root.path() + "/Plain", std::string("x"));
  FSRef ref;
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>((root.path() + "/Plain").c_str()), &ref, nullptr));
  FSSpec spec{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
  SInt32 id = 5;
  EXPECT_EQ(wrgVolTypErr, CreateFileID(&spec, &id));
  EXPECT_EQ(0, id);
  FSSpec found{};
  EXPECT_EQ(wrgVolTypErr, ResolveFileID(spec.vRefNum, 20, &found));
}

// Each TEST_P above runs once for each format, with an 8 MB HFS Plus image and a 4 MB HFS one. The
// TEST cases make their own setup and are not repeated.
INSTANTIATE_TEST_SUITE_P(Formats, FrameworkFilesHFS,
                         ::testing::Values(VolumeCase{"HFSPlus", HFSVolumeKind::kHFSPlus, 8 << 20},
                                           VolumeCase{"HFS", HFSVolumeKind::kHFS, 4 << 20}),
                         VolumeCaseName);

}  // namespace
