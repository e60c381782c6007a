// The newfs_hfs program: its options, image files, nodes of the disk
// namespace, and names that reach the volume as they were given.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>

#include "tests/fixtures/TestSupport.h"

namespace {

const std::string kNewfs = std::string(HALVIK_BINARY_DIR) + "/tools/newfs_hfs/newfs_hfs";
const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";

using testsupport::RunResult;

std::string Field(const std::string& output, const std::string& label) {
  size_t at = output.find(label);
  if (at == std::string::npos) return "<missing>";
  at += label.size();
  return output.substr(at, output.find('\n', at) - at);
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

long long FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// The volume name sleuthkit reads at that sector.
std::string SleuthkitName(const std::string& image, int sector = 0) {
  RunResult fs = testsupport::Run({"fsstat", "-o", std::to_string(sector), image});
  return fs.exitCode == 0 ? Field(fs.out, "Volume Name: ") : "<fsstat failed: " + fs.err + ">";
}

// The name hfsutils reads from the n-th HFS volume of the image (0: the image is the volume).
std::string HFSUtilsName(const std::string& image, int n = 0) {
  testsupport::TempDir home;
  std::map<std::string, std::string> env = {{"HOME", home.path()}};
  std::vector<std::string> argv = {"hmount", image};
  if (n) argv.push_back(std::to_string(n));
  RunResult mount = testsupport::Run(argv, "", env);
  if (mount.exitCode != 0) return "<hmount failed: " + mount.err + ">";
  std::string name = Field(mount.out, "Volume name is ");
  testsupport::Run({"humount"}, "", env);
  return name;
}

TEST(NewfsHfs, TheNameArrivesAsOneArgumentWhateverItHolds) {
  if (!testsupport::HaveProgram("fsstat") || !testsupport::HaveProgram("hmount")) GTEST_SKIP() << "readers missing";
  testsupport::TempDir dir;
  // Each fits an HFS name (27 bytes) as well.
  const std::string names[] = {
      "Say \"hi\" $(touch pwned);*",
      "`touch pwned` 'x' \\ ~ ?",
      "-v",
      "  spaced  ",
      "rm -rf /; echo $HOME",
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string plus = dir / "plus.img";
    const std::string hfs = dir / "hfs.img";
    ::unlink(plus.c_str());
    ::unlink(hfs.c_str());
    RunResult r = testsupport::Run({kNewfs, "-v", name, "-s", "8m", plus});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The catalog keeps a '/' as given; sleuthkit shows it as ':'.
    std::string shown = name;
    std::replace(shown.begin(), shown.end(), '/', ':');
    EXPECT_EQ(SleuthkitName(plus), shown);
    r = testsupport::Run({kNewfs, "-h", "-v", name, "-s", "4m", hfs});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(HFSUtilsName(hfs), "\"" + name + "\"");
  }
  const std::string longName = "A name longer than any HFS name, with \"quotes\" and $(touch pwned)";
  RunResult r = testsupport::Run({kNewfs, "-v", longName, "-s", "8m", dir / "long.img"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SleuthkitName(dir / "long.img"), longName);
  EXPECT_FALSE(Exists("pwned"));
  EXPECT_FALSE(Exists(dir / "pwned"));

  // A POSIX ':' is the catalog's '/', which readers show as ':' again; HFS
  // names cannot hold ':' at all.
  const std::string plus = dir / "colon.img";
  r = testsupport::Run({kNewfs, "-v", "a:b/c", "-s", "8m", plus});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SleuthkitName(plus), "a:b:c");
  const std::string hfs = dir / "refused.img";
  r = testsupport::Run({kNewfs, "-h", "-v", "a:b", "-s", "4m", hfs});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("cannot hold ':'"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(hfs));  // refused before anything was created
}

TEST(NewfsHfs, ImageFiles) {
  if (!testsupport::HaveProgram("fsstat")) GTEST_SKIP() << "sleuthkit missing";
  testsupport::TempDir dir;
  const std::string image = dir / "image.img";

  RunResult r = testsupport::Run({kNewfs, "-v", "Missing", image});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("No such file"), std::string::npos) << r.err;
  EXPECT_FALSE(Exists(image));

  r = testsupport::Run({kNewfs, "-v", "Created", "-s", "12m", image});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FileSize(image), 12ll << 20);
  EXPECT_EQ(r.out, "newfs_hfs: " + image + ": HFS Plus volume \"Created\", 3072 blocks of 4096 bytes, 3045 free\n");

  // Without -s the volume fills the file; with a larger -s the file grows.
  r = testsupport::Run({kNewfs, "-v", "Whole", image});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(SleuthkitName(image), "Whole");
  r = testsupport::Run({kNewfs, "-v", "Grown", "-s", "16m", "-b", "8k", image});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FileSize(image), 16ll << 20);
  RunResult fs = testsupport::Run({"fsstat", image});
  EXPECT_EQ(Field(fs.out, "Allocation Block Size: "), "8192");
  EXPECT_EQ(Field(fs.out, "Block Range: "), "0 - 2047");

  r = testsupport::Run({kNewfs, "-w", "-v", "Wrapped", image});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("inside an HFS wrapper from byte "), std::string::npos) << r.out;
  fs = testsupport::Run({"fsstat", image});
  EXPECT_NE(fs.out.find("embedded in an HFS wrapper"), std::string::npos) << fs.out;
  EXPECT_EQ(Field(fs.out, "Volume Name: "), "Wrapped");
  if (testsupport::HaveProgram("hmount")) {
    EXPECT_EQ(HFSUtilsName(image), "\"Wrapped\"");
  }

  // HFS at exactly 32 MiB: the whole volume's 65,536 sectors need blocks
  // of two sectors.
  r = testsupport::Run({kNewfs, "-h", "-v", "Boundary", "-s", "32m", dir / "boundary.img"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("blocks of 1024 bytes"), std::string::npos) << r.out;
  if (testsupport::HaveProgram("hmount")) {
    EXPECT_EQ(HFSUtilsName(dir / "boundary.img"), "\"Boundary\"");
  }

  // A smaller -s formats the front of the file and leaves its length.
  r = testsupport::Run({kNewfs, "-h", "-v", "Front", "-s", "4m", image});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(FileSize(image), 16ll << 20);
  if (testsupport::HaveProgram("hmount")) {
    EXPECT_EQ(HFSUtilsName(image), "\"Front\"");
  }

  struct Bad {
    std::vector<std::string> args;
    std::string message;
  };
  const Bad bad[] = {
      {{"-s", "12x"}, "bad size"},
      {{"-s", "99999999999999999999"}, "bad size"},
      {{"-b", "3000"}, "power of two"},
      {{"-h", "-s", "3g"}, "at most 2 GiB"},
      {{"-s", "32k"}, "too small"},
      {{"-v", ""}, "empty"},
  };
  for (const Bad& b : bad) {
    std::vector<std::string> argv = {kNewfs};
    argv.insert(argv.end(), b.args.begin(), b.args.end());
    argv.push_back(dir / "bad.img");
    r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 1) << b.message;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    EXPECT_FALSE(Exists(dir / "bad.img")) << b.message << ": a failed format left the file it made";
  }
  // A file grown for a volume too small to format gets its length back.
  const std::string small = dir / "small.img";
  testsupport::WriteFile(small, std::vector<uint8_t>(1024, 0xA5));
  r = testsupport::Run({kNewfs, "-s", "32k", small});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("too small"), std::string::npos) << r.err;
  EXPECT_EQ(FileSize(small), 1024);
}

TEST(NewfsHfs, UsageErrors) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"a.img", "b.img"},
      {"-x", "a.img"},
      {"-hw", "a.img"},
      {"a.img", "-v"},
  };
  for (const auto& args : cases) {
    std::vector<std::string> argv = {kNewfs};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = testsupport::Run(argv);
    EXPECT_EQ(r.exitCode, 64);
    EXPECT_NE(r.err.find("usage: newfs_hfs"), std::string::npos) << r.err;
  }
}

// A 16 MiB Apple-partitioned image (parted's) with two HFS partitions of
// 7 MiB, at 1 MiB and at 8 MiB: disk1s2 and disk1s3 once attached.
bool MakeTwoPartitionImage(const std::string& image) {
  return testsupport::Run({"truncate", "-s", "16M", image}).exitCode == 0 &&
         testsupport::Run({"parted", "-s", image, "mklabel", "mac", "mkpart", "One", "hfs", "1MiB", "8MiB", "mkpart",
                           "Two", "hfs", "8MiB", "15MiB"})
                 .exitCode == 0;
}

TEST(NewfsHfs, NodesOfTheDiskNamespace) {
  if (!testsupport::HaveProgram("parted") || !testsupport::HaveProgram("fsstat") ||
      !testsupport::HaveProgram("hmount"))
    GTEST_SKIP() << "parted, sleuthkit or hfsutils missing";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir;
  const std::string image = dir / "disk.img";
  ASSERT_TRUE(MakeTwoPartitionImage(image));
  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};
  RunResult r = testsupport::Run({kHdiutil, "attach", "-nomount", image}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_NE(r.out.find("/dev/disk1s2\tApple_HFS"), std::string::npos) << r.out;

  r = testsupport::Run({kNewfs, "-v", "First Part", "/dev/rdisk1s2"}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "newfs_hfs: /dev/rdisk1s2: HFS Plus volume \"First Part\", 1792 blocks of 4096 bytes, 1770 free\n");
  r = testsupport::Run({kNewfs, "-h", "-v", "Second Part", "/dev/disk1s3"}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // 1 MiB in: sector 2048; the second partition is hfsutils' second HFS volume.
  RunResult fs = testsupport::Run({"fsstat", "-o", "2048", image});
  ASSERT_EQ(fs.exitCode, 0) << fs.err;
  EXPECT_EQ(Field(fs.out, "Volume Name: "), "First Part");
  EXPECT_EQ(Field(fs.out, "Block Range: "), "0 - 1791");
  EXPECT_EQ(HFSUtilsName(image, 2), "\"Second Part\"");

  // A wrapper on the raw node, and a size the partition cannot hold.
  r = testsupport::Run({kNewfs, "-w", "-v", "Wrapped Part", "/dev/rdisk1s2"}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  fs = testsupport::Run({"fsstat", "-o", "2048", image});
  EXPECT_NE(fs.out.find("embedded in an HFS wrapper"), std::string::npos) << fs.out;
  EXPECT_EQ(Field(fs.out, "Volume Name: "), "Wrapped Part");
  EXPECT_EQ(HFSUtilsName(image, 1), "\"Wrapped Part\"");
  EXPECT_EQ(HFSUtilsName(image, 2), "\"Second Part\"");  // the neighbour is untouched

  r = testsupport::Run({kNewfs, "-v", "Too Big", "-s", "8m", "/dev/rdisk1s2"}, "", env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("fewer than"), std::string::npos) << r.err;
  r = testsupport::Run({kNewfs, "-v", "Nowhere", "/dev/rdisk1s9"}, "", env);
  EXPECT_EQ(r.exitCode, 1);

  EXPECT_EQ(testsupport::Run({kHdiutil, "detach", "disk1"}, "", env).exitCode, 0);
}

// A raw node takes whole device blocks only; with 4096-byte blocks every
// header, boot block and partial edge of the volume is one. Bytes of a
// block that the volume only partly covers are kept.
TEST(NewfsHfs, RawNodeOfFourKilobyteBlocks) {
  if (!testsupport::HaveProgram("fsstat") || !testsupport::HaveProgram("hmount"))
    GTEST_SKIP() << "sleuthkit or hfsutils missing";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir;
  const std::string image = dir / "disk4k.img";
  const size_t imageBytes = 8u << 20;
  testsupport::WriteFile(image, std::vector<uint8_t>(imageBytes, 0xA5));
  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};
  RunResult r = testsupport::Run({kHdiutil, "attach", "-nomount", "-blocksize", "4096", image}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_NE(r.out.find("/dev/disk1"), std::string::npos) << r.out;

  // First, while the disk holds only the pattern: HFS of 512-byte blocks
  // ending 512 bytes into a device block, whose alternate header's block is
  // read, patched and written back.
  const size_t volumeBytes = (6u << 20) + 512;
  r = testsupport::Run({kNewfs, "-h", "-v", "Raw HFS", "-s", std::to_string(volumeBytes), "/dev/rdisk1"}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(HFSUtilsName(image), "\"Raw HFS\"");
  const std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  ASSERT_EQ(bytes.size(), imageBytes);
  EXPECT_EQ(size_t(std::count(bytes.begin() + volumeBytes, bytes.end(), uint8_t(0xA5))), imageBytes - volumeBytes);

  r = testsupport::Run({kNewfs, "-v", "Raw Plus", "/dev/rdisk1"}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "newfs_hfs: /dev/rdisk1: HFS Plus volume \"Raw Plus\", 2048 blocks of 4096 bytes, 2025 free\n");
  RunResult fs = testsupport::Run({"fsstat", image});
  ASSERT_EQ(fs.exitCode, 0) << fs.err;
  EXPECT_EQ(Field(fs.out, "Volume Name: "), "Raw Plus");
  EXPECT_EQ(Field(fs.out, "Block Range: "), "0 - 2047");
  RunResult fls = testsupport::Run({"fls", image});
  EXPECT_EQ(fls.exitCode, 0) << fls.err;

  r = testsupport::Run({kNewfs, "-w", "-v", "Raw Wrapped", "/dev/rdisk1"}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  fs = testsupport::Run({"fsstat", image});
  EXPECT_NE(fs.out.find("embedded in an HFS wrapper"), std::string::npos) << fs.out;
  EXPECT_EQ(Field(fs.out, "Volume Name: "), "Raw Wrapped");
  EXPECT_EQ(HFSUtilsName(image), "\"Raw Wrapped\"");

  EXPECT_EQ(testsupport::Run({kHdiutil, "detach", "disk1"}, "", env).exitCode, 0);
}

// Formatting under a live mount would lose the volume; nothing is written
// and the message names the mount.
TEST(NewfsHfs, NeverFormatsUnderAMountedVolume) {
  if (!testsupport::HaveProgram("parted")) GTEST_SKIP() << "parted missing";
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir;
  const std::string image = dir / "disk.img";
  ASSERT_TRUE(MakeTwoPartitionImage(image));
  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};
  ASSERT_EQ(testsupport::Run({kHdiutil, "attach", "-nomount", image}, "", env).exitCode, 0);
  RunResult r = testsupport::Run({kNewfs, "-v", "Live", "/dev/disk1s2"}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(testsupport::Run({kHdiutil, "detach", "disk1"}, "", env).exitCode, 0);

  // Attached again, the formatted partition mounts; a second attachment of
  // the same image stays unmounted.
  r = testsupport::Run({kHdiutil, "attach", image}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string mountPoint = Field(r.out, "/dev/disk2s2\tApple_HFS\t");
  ASSERT_FALSE(mountPoint.empty() || mountPoint == "<missing>") << r.out;
  ASSERT_EQ(testsupport::Run({kHdiutil, "attach", "-nomount", image}, "", env).exitCode, 0);
  const std::string before = testsupport::Sha256(image);

  const std::string refused[] = {
      "/dev/disk2s2", "/dev/rdisk2s2",  // the mounted node
      "/dev/disk2",   "/dev/rdisk2",    // its whole disk
      "/dev/disk3s2", "/dev/disk3",     // the same image under another number
      image,                            // the image itself
  };
  for (const std::string& device : refused) {
    for (const char* kind : {"-v", "-h"}) {
      std::vector<std::string> argv = {kNewfs};
      if (std::string(kind) == "-h") argv.push_back("-h");
      argv.insert(argv.end(), {"-v", "Over", device});
      r = testsupport::Run(argv, "", env);
      EXPECT_EQ(r.exitCode, 1) << device;
      EXPECT_NE(r.err.find("/dev/disk2s2"), std::string::npos) << device << ": " << r.err;
      EXPECT_NE(r.err.find(mountPoint), std::string::npos) << device << ": " << r.err;
    }
  }
  // A size that would grow the image is refused too, before the file changes.
  r = testsupport::Run({kNewfs, "-v", "Over", "-s", "32m", image}, "", env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(FileSize(image), 16ll << 20);
  EXPECT_EQ(testsupport::Sha256(image), before);

  // The other partition is no part of the mounted volume.
  r = testsupport::Run({kNewfs, "-h", "-v", "Beside", "/dev/disk2s3"}, "", env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(testsupport::Sha256(image), before);

  // Once it is unmounted, the image formats again.
  ASSERT_EQ(testsupport::Run({kHdiutil, "detach", "disk2"}, "", env).exitCode, 0);
  r = testsupport::Run({kNewfs, "-v", "Free", "/dev/disk3s2"}, "", env);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(testsupport::Run({kHdiutil, "detach", "disk3"}, "", env).exitCode, 0);
}

// The kernel's own mounts: a block device it mounted, and the image file
// behind a mounted loop device.
TEST(NewfsHfs, NeverFormatsUnderAKernelMount) {
  if (!testsupport::IsRoot() || !testsupport::HaveProgram("losetup") || !testsupport::HaveProgram("mke2fs"))
    GTEST_SKIP() << "needs root, losetup and mke2fs";
  testsupport::TempDir dir;
  const std::string image = dir / "ext2.img";
  const std::string point = dir / "mnt";
  testsupport::MakeDirs(point);
  ASSERT_EQ(testsupport::Run({"truncate", "-s", "8M", image}).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"mke2fs", "-q", "-F", image}).exitCode, 0);
  RunResult loop = testsupport::Run({"losetup", "-f", "--show", image});
  if (loop.exitCode != 0) GTEST_SKIP() << "no loop device: " << loop.err;
  const std::string device = loop.out.substr(0, loop.out.find('\n'));
  // Read-only, so the kernel itself writes nothing to compare against.
  RunResult m = testsupport::Run({"mount", "-o", "ro", device, point});
  if (m.exitCode != 0) {
    testsupport::Run({"losetup", "-d", device});
    GTEST_SKIP() << "cannot mount: " << m.err;
  }
  const std::string before = testsupport::Sha256(image);
  for (const std::string& target : {device, image}) {
    RunResult r = testsupport::Run({kNewfs, "-v", "Over", target});
    EXPECT_EQ(r.exitCode, 1) << target;
    EXPECT_NE(r.err.find(point), std::string::npos) << target << ": " << r.err;
  }
  EXPECT_EQ(testsupport::Sha256(image), before);
  EXPECT_EQ(testsupport::Run({"umount", point}).exitCode, 0);

  // Unmounted, the loop device formats; the image shows the new volume.
  RunResult r = testsupport::Run({kNewfs, "-v", "Free", device});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  testsupport::Run({"losetup", "-d", device});
  if (testsupport::HaveProgram("fsstat")) {
    EXPECT_EQ(SleuthkitName(image), "Free");
  }
}

}  // namespace
