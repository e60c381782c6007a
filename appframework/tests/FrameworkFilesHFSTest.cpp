// File utilities on volumes the suite mounted, checked by the independent
// readers once the volume is unmounted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "appframework/FileUtilities.h"
#include "foundation/FileSpecsAndNames.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

using namespace hfstest;

namespace {

class FrameworkFilesHFS : public FreshVolumeTest {
 protected:
  FrameworkFilesHFS() : FreshVolumeTest("Disk") {}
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
  std::map<std::string, SeenItem> seen = ReadersView(image, plus, ".Trashes/" + uid);
  EXPECT_EQ("second", seen["Report"].data);
  EXPECT_EQ("first", seen["Report 1"].data);
}

INSTANTIATE_TEST_SUITE_P(Formats, FrameworkFilesHFS,
                         ::testing::Values(VolumeCase{"HFSPlus", HFSVolumeKind::kHFSPlus, 8 << 20},
                                           VolumeCase{"HFS", HFSVolumeKind::kHFS, 4 << 20}),
                         VolumeCaseName);

}  // namespace
