#include <gtest/gtest.h>

#include "platform/disks/tests/DiskTestImages.h"
#include "tests/fixtures/TestSupport.h"

namespace {

const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";

TEST(Hdiutil, AttachListsTheDiskAndItsPartitionsAndDetachRemovesThem) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir;
  std::string img = dir / "mac.img";
  if (!disktest::MakeMacImage(img, "Vol")) GTEST_SKIP() << "parted or hfsutils missing";
  std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};

  testsupport::RunResult r = testsupport::Run({kHdiutil, "attach", "-nomount", img}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "/dev/disk1\tApple_partition_scheme\t\n"
            "/dev/disk1s1\tApple_partition_map\t\n"
            "/dev/disk1s2\tApple_HFS\t\n"
            "/dev/disk1s3\tApple_HFS\t\n"
            "/dev/disk1s4\tApple_Free\t\n"
            "/dev/disk1s5\tApple_Free\t\n");

  r = testsupport::Run({kHdiutil, "attach", "-readonly", img}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("/dev/disk2s2\tApple_HFS\t" + root.path() + "/Volumes/Vol\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("/dev/disk2s3\tApple_HFS\t" + root.path() + "/Volumes/Vol 1\n"), std::string::npos);

  r = testsupport::Run({kHdiutil, "info"}, "", env);
  EXPECT_NE(r.out.find("image-path      : " + img), std::string::npos);
  EXPECT_NE(r.out.find("/dev/disk2s3"), std::string::npos);

  r = testsupport::Run({kHdiutil, "detach", "disk2"}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  r = testsupport::Run({kHdiutil, "info"}, "", env);
  EXPECT_EQ(r.out.find("/dev/disk2"), std::string::npos);
  EXPECT_NE(r.out.find("/dev/disk1s3"), std::string::npos);
  EXPECT_EQ(testsupport::Run({"test", "-e", root.path() + "/Volumes/Vol"}).exitCode, 1);

  r = testsupport::Run({kHdiutil, "detach", "disk2"}, "", env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("hdiutil: detach failed"), std::string::npos);
  EXPECT_EQ(testsupport::Run({kHdiutil, "attach", dir / "missing.img"}, "", env).exitCode, 1);
}

TEST(Hdiutil, ARelativeOrMissingPlatformRootIsRefused) {
  testsupport::TempDir dir;
  for (const std::string& bad : {std::string("relative/root"), dir / "missing"}) {
    testsupport::RunResult r = testsupport::Run({kHdiutil, "info"}, "", {{"HALVIK_ROOT", bad}});
    EXPECT_EQ(r.exitCode, 1) << bad;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("hdiutil: HALVIK_ROOT "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(bad), std::string::npos) << r.err;
  }
}

}  // namespace
