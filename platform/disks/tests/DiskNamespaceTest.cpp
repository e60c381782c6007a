#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/DiskTable.h"
#include "platform/disks/MountTable.h"
#include "platform/disks/tests/DiskTestImages.h"
#include "platform/posix/PosixSeam.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using testsupport::ScopedPlatformRoot;
using testsupport::TempDir;

std::vector<uint8_t> FileBytes(const std::string& path, uint64_t offset, size_t count) {
  std::vector<uint8_t> all = testsupport::ReadFile(path);
  return std::vector<uint8_t>(all.begin() + long(offset), all.begin() + long(offset + count));
}

TEST(DiskNamespace, NamesParseOneSpellingEach) {
  struct Case {
    const char* path;
    bool ok;
    int disk, partition;
    bool raw;
  } cases[] = {
      {"/dev/disk1", true, 1, 0, false},    {"/dev/rdisk12s3", true, 12, 3, true},
      {"/dev/disk1s63", true, 1, 63, false}, {"/dev/disk1s64", false, 0, 0, false},
      {"/dev/disk01", false, 0, 0, false},  {"/dev/disk1s", false, 0, 0, false},
      {"/dev/disk", false, 0, 0, false},    {"/dev/sda", false, 0, 0, false},
      {"/dev/disk1/x", false, 0, 0, false}, {"/dev/rrdisk1", false, 0, 0, false},
      {"dev/disk1", false, 0, 0, false},
  };
  for (const Case& c : cases) {
    int d = 0, p = 0;
    bool raw = false;
    EXPECT_EQ(DiskNamespace::ParseNodePath(c.path, &d, &p, &raw), c.ok) << c.path;
    if (!c.ok) continue;
    EXPECT_EQ(d, c.disk) << c.path;
    EXPECT_EQ(p, c.partition) << c.path;
    EXPECT_EQ(raw, c.raw) << c.path;
  }
  EXPECT_EQ(DiskNamespace::DeviceNumber(2, 3), (14u << 24) | 131u);
}

TEST(DiskNamespace, AttachedImageShowsItsMapAsWindows) {
  ScopedPlatformRoot root;
  TempDir dir;
  std::string img = dir / "mac.img";
  if (!disktest::MakeMacImage(img)) GTEST_SKIP() << "parted missing";

  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, getuid(), &n), 0);
  int n2 = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, true, 512, getuid(), &n2), 0);
  EXPECT_EQ(n2, n + 1);

  DiskNode whole;
  ASSERT_EQ(DiskNamespace::Resolve("/dev/disk" + std::to_string(n), &whole), 0);
  EXPECT_EQ(whole.contentHint, "Apple_partition_scheme");
  EXPECT_EQ(whole.length, 8u << 20);

  DiskNode data;
  ASSERT_EQ(DiskNamespace::Resolve("/dev/rdisk" + std::to_string(n) + "s2", &data), 0);
  EXPECT_EQ(data.offset, 2048u * 512);
  EXPECT_EQ(data.length, 6144u * 512);
  EXPECT_EQ(data.contentHint, "Apple_HFS");
  EXPECT_TRUE(data.raw);

  DiskNode none;
  EXPECT_EQ(DiskNamespace::Resolve("/dev/disk" + std::to_string(n) + "s9", &none), ENOENT);
  EXPECT_EQ(DiskNamespace::Resolve("/dev/disk999", &none), ENOENT);

  // Numbers are never given again after a detach.
  ASSERT_EQ(DiskNamespace::Detach(n2), 0);
  EXPECT_EQ(DiskNamespace::Detach(n2), ENOENT);
  int n3 = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, getuid(), &n3), 0);
  EXPECT_GT(n3, n2);
  EXPECT_EQ(DiskNamespace::Disks().size(), 2u);
}

TEST(DiskNodeRoute, RawNodesMoveWholeBlocksOnlyAndBlockNodesAnySize) {
  ScopedPlatformRoot root;
  TempDir dir;
  std::string img = dir / "mac.img";
  if (!disktest::MakeMacImage(img, "Vol")) GTEST_SKIP() << "parted or hfsutils missing";
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 2048, getuid(), &n), 0);
  std::string raw = "/dev/rdisk" + std::to_string(n) + "s2";
  std::string block = "/dev/disk" + std::to_string(n) + "s2";
  const uint64_t start = 2048 * 512;

  int fd = seam::open(raw.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> buf(4096);
  EXPECT_EQ(seam::read(fd, buf.data(), 512), -1);  // less than a device block
  EXPECT_EQ(errno, darwin::kEINVAL);
  ASSERT_EQ(seam::lseek(fd, 2048, SEEK_SET), 2048);
  ASSERT_EQ(seam::read(fd, buf.data(), 2048), 2048);
  EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 2048), FileBytes(img, start + 2048, 2048));
  EXPECT_EQ(seam::pread(fd, buf.data(), 2048, 1024), -1);  // unaligned
  EXPECT_EQ(errno, darwin::kEINVAL);
  struct stat st;
  ASSERT_EQ(seam::fstat(fd, &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  EXPECT_EQ(uint32_t(st.st_rdev), DiskNamespace::DeviceNumber(n, 2));
  EXPECT_EQ(st.st_size, 0);
  // As on Linux, the end of a device node is its size: the file store finds a
  // device's length that way. The offset moves there.
  EXPECT_EQ(seam::lseek(fd, 0, SEEK_END), off_t(6144 * 512));
  EXPECT_EQ(seam::lseek(fd, 0, SEEK_CUR), off_t(6144 * 512));
  // The window ends where the partition ends.
  EXPECT_EQ(seam::pread(fd, buf.data(), 2048, off_t(6144 * 512)), 0);
  EXPECT_EQ(seam::pread(fd, buf.data(), 4096, off_t(6144 * 512 - 2048)), 2048);
  EXPECT_EQ(seam::close(fd), 0);

  fd = seam::open(block.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(seam::lseek(fd, 1024, SEEK_SET), 1024);
  ASSERT_EQ(seam::read(fd, buf.data(), 2), 2);  // the HFS signature
  EXPECT_EQ(buf[0], 'B');
  EXPECT_EQ(buf[1], 'D');
  int copy = seam::dup(fd);
  ASSERT_GE(copy, 0);
  EXPECT_EQ(seam::lseek(copy, 0, SEEK_CUR), 1026);  // duplicates share the offset
  ASSERT_EQ(seam::pwrite(copy, "xyz", 3, 100), 3);
  seam::close(copy);
  EXPECT_EQ(FileBytes(img, start + 100, 3), (std::vector<uint8_t>{'x', 'y', 'z'}));
  ASSERT_EQ(seam::stat(block.c_str(), &st), 0);
  EXPECT_TRUE(S_ISBLK(st.st_mode));
  seam::close(fd);
}

TEST(DiskNodeRoute, ReadOnlyAndReplacedBackingsAreRefused) {
  ScopedPlatformRoot root;
  TempDir dir;
  std::string img = dir / "mac.img";
  if (!disktest::MakeMacImage(img)) GTEST_SKIP() << "parted missing";
  int ro = 0, rw = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, true, 512, getuid(), &ro), 0);
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, getuid(), &rw), 0);
  EXPECT_EQ(seam::open(("/dev/disk" + std::to_string(ro)).c_str(), O_RDWR), -1);
  EXPECT_EQ(errno, darwin::kEROFS);

  // Another file under the attached name is not the attached medium.
  std::string moved = dir / "moved.img";
  ASSERT_EQ(::rename(img.c_str(), moved.c_str()), 0);
  ASSERT_TRUE(disktest::MakeMacImage(img));
  EXPECT_EQ(seam::open(("/dev/disk" + std::to_string(rw)).c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, darwin::kENXIO);
  // A link in place of the image is never followed.
  ASSERT_EQ(::unlink(img.c_str()), 0);
  ASSERT_EQ(::symlink(moved.c_str(), img.c_str()), 0);
  EXPECT_EQ(seam::open(("/dev/disk" + std::to_string(rw)).c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, darwin::kELOOP);
}

}  // namespace

namespace {

TEST(MountTable, TheKernelsMountsComeFirstThenTheSuites) {
  ScopedPlatformRoot root;
  ASSERT_EQ(DiskTable::Update([](DiskTableData& t) {
              MountRecord m;
              m.from = "/dev/disk3s2";
              m.on = "/Volumes/My Disk";
              m.fstype = "hfs";
              t.mounts.push_back(m);
              return 0;
            }),
            0);
  int count = getfsstat(nullptr, 0, 0);
  ASSERT_GE(count, 2);
  std::vector<MountedFileSystem> records(static_cast<size_t>(count));
  ASSERT_EQ(getfsstat(records.data(), count, 0), count);
  EXPECT_TRUE(std::any_of(records.begin(), records.end() - 1,
                          [](const MountedFileSystem& m) { return m.f_mntonname == "/"; }));  // the kernel's
  EXPECT_EQ(records.back().f_mntfromname, "/dev/disk3s2");
  EXPECT_EQ(records.back().f_mntonname, "/Volumes/My Disk");  // spaces kept whole
  EXPECT_EQ(getfsstat(records.data(), 1, 0), 1);
}

}  // namespace
