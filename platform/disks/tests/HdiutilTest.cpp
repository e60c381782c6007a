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
  EXPECT_NE(r.err.find("hdiutil: detach failed - /dev/disk2: "), std::string::npos) << r.err;
  r = testsupport::Run({kHdiutil, "detach", "/dev/nothing\x1b[2J"}, "", env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("hdiutil: detach failed - /dev/nothing"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "the name shown carries no escape";
  EXPECT_EQ(testsupport::Run({kHdiutil, "attach", dir / "missing.img"}, "", env).exitCode, 1);
}

// The control bytes of a text other than newline and tab, as offsets.
std::string ControlBytesIn(const std::string& text) {
  std::string found;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) found += " " + std::to_string(i);
  }
  return found;
}

// A volume's name is any bytes: what hdiutil prints of it (the mount point
// named after it) carries none that drives a terminal, and attach and
// detach say nothing else.
TEST(Hdiutil, NamesReadFromTheDiskArePrintedWithoutControlBytes) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir;
  std::string img = dir / "hostile.img";
  if (!disktest::MakeMacImage(img, "Ev\x1B[7mil\x1B[0m\x07")) GTEST_SKIP() << "parted or hfsutils missing";
  std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};
  const std::vector<std::string> commands[] = {{kHdiutil, "attach", img}, {kHdiutil, "info"}, {kHdiutil, "detach", "disk1"}};
  for (const std::vector<std::string>& argv : commands) {
    testsupport::RunResult r = testsupport::Run(argv, "", env);
    EXPECT_EQ(r.exitCode, 0) << argv[1] << ": " << r.err;
    EXPECT_EQ(r.err, "") << argv[1];
    EXPECT_EQ(ControlBytesIn(r.out), "") << argv[1] << ": " << r.out;
    if (argv[1] == "attach") {
      EXPECT_NE(r.out.find("/Volumes/Ev?[7mil?[0m?\n"), std::string::npos) << r.out;
    }
  }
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
