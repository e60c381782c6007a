// Plug-in image disks in the disk namespace: a description attached as a
// read-only disk whose bytes come through this process's plug-in instance
// (device sectors and served extents in place), never writable, refused
// when it names anything but a raw node of an ordinary disk, and unusable
// once the description is replaced. hdiutil attaches one through the
// framework, mounts its volume read-only and ejects it again.
#include <errno.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/diskimage/DiskImageLoader.h"
#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/PlatformRoot.h"
#include "previewplugin/tests/PreviewTestSupport.h"
#include "tests/fixtures/ImageDiskTest.h"

namespace {

using previewtest::Description;
using previewtest::SectorBytes;

const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
constexpr UInt64 kSectors = 256;

class PlugInImageDisk : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    ImageDiskTest::SetUp();
    ASSERT_TRUE(InstallDiskImageFramework(root.path()));
  }
  std::string Write(const std::string& name, const std::vector<UInt8>& bytes) {
    std::string path = dir / name;
    testsupport::WriteFile(path, bytes);
    return path;
  }
  // A read-only disk of numbered sectors; its raw node.
  std::string SectorDisk() {
    std::vector<UInt8> bytes;
    for (UInt64 s = 0; s < kSectors; s++) {
      auto sector = SectorBytes(s, 'D');
      bytes.insert(bytes.end(), sector.begin(), sector.end());
    }
    int number = Attach(Write("disk.img", bytes), 512, true);
    return "/dev/rdisk" + std::to_string(number);
  }
  // Memory files of plug-in disks open in this process.
  static int KeptDisks() {
    testsupport::RunResult r = testsupport::Run({"ls", "-l", "/proc/" + std::to_string(getpid()) + "/fd"});
    int n = 0;
    for (size_t at = r.out.find("plug-in disk"); at != std::string::npos; at = r.out.find("plug-in disk", at + 1)) n++;
    return n;
  }
  static DiskRecord Record(int number) {
    for (const DiskRecord& d : DiskNamespace::Disks())
      if (d.number == number) return d;
    return DiskRecord();
  }
};

TEST_F(PlugInImageDisk, ReadsThroughThePlugInAndNeverWrites) {
  std::string device = SectorDisk();
  previewtest::FakeSectorServer server(PlatformPath("/s"), {});
  std::string path = Write("p.qelplugin", Description(device, 512, "/s", kSectors * 512, {{16, 4}, {100, 1}}));
  int number = 0;
  ASSERT_EQ(DiskNamespace::AttachPlugInImage(path, getuid(), &number), 0);
  DiskRecord record = Record(number);
  EXPECT_EQ(record.kind, DiskRecord::Kind::kPlugIn);
  EXPECT_TRUE(record.readOnly);
  EXPECT_EQ(record.size, kSectors * 512);
  EXPECT_EQ(record.backing, path);

  // Its map (none here) and size come without keeping its bytes.
  DiskNode node;
  ASSERT_EQ(DiskNamespace::Resolve("/dev/disk" + std::to_string(number), &node), 0);
  EXPECT_EQ(node.length, kSectors * 512);
  EXPECT_EQ(KeptDisks(), 0);

  // Block and raw nodes, opened twice (the second open reuses this
  // process's instance): device sectors and served extents in place.
  for (const char* prefix : {"/dev/disk", "/dev/rdisk", "/dev/rdisk"}) {
    SCOPED_TRACE(prefix);
    int fd = seam::open((prefix + std::to_string(number)).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    std::vector<UInt8> bytes(kSectors * 512);
    EXPECT_EQ(seam::pread(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    for (UInt64 s = 0; s < kSectors; s++) {
      char source = (s >= 16 && s < 20) || s == 100 ? 'S' : 'D';
      auto expected = SectorBytes(s, source);
      ASSERT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + s * 512)) << s;
    }
    EXPECT_EQ(seam::pwrite(fd, bytes.data(), 512, 0), -1);
    seam::close(fd);
  }
  errno = 0;
  EXPECT_EQ(seam::open(("/dev/rdisk" + std::to_string(number)).c_str(), O_RDWR), -1);
  EXPECT_EQ(errno, EROFS);
  int fd = -1;
  EXPECT_EQ(DiskNamespace::OpenBacking(record, O_RDWR, &fd), EROFS);
  EXPECT_EQ(fd, -1);

  // The bytes this process keeps go with the disk.
  EXPECT_EQ(KeptDisks(), 1);
  ASSERT_EQ(DiskNamespace::Detach(number), 0);
  EXPECT_EQ(KeptDisks(), 0);
}

TEST_F(PlugInImageDisk, OnlyARawNodeOfAnOrdinaryDiskIsAttached) {
  std::string device = SectorDisk();
  int plugIn = 0;
  ASSERT_EQ(DiskNamespace::AttachPlugInImage(Write("a.qelplugin", Description(device, 512, "/s", 4096, {})),
                                             getuid(), &plugIn),
            0);
  std::string plain = Write("plain.img", std::vector<UInt8>(4096, 7));
  struct Case {
    const char* what;
    std::string device;
  } cases[] = {
      {"plain file", plain},
      {"block node", "/dev/disk1"},
      {"plug-in disk", "/dev/rdisk" + std::to_string(plugIn)},
  };
  size_t disks = DiskNamespace::Disks().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int number = 0;
    EXPECT_EQ(DiskNamespace::AttachPlugInImage(Write("b.qelplugin", Description(c.device, 512, "/s", 4096, {})),
                                               getuid(), &number),
              EINVAL);
    EXPECT_EQ(DiskNamespace::Disks().size(), disks);
  }
}

TEST_F(PlugInImageDisk, AReplacedDescriptionIsNotRead) {
  std::string device = SectorDisk();
  std::string path = Write("p.qelplugin", Description(device, 512, "/s", 4096, {}));
  int number = 0;
  ASSERT_EQ(DiskNamespace::AttachPlugInImage(path, getuid(), &number), 0);
  // Put a new file in its place (one naming the same disk even).
  std::string other = Write("q.qelplugin", Description(device, 512, "/s", 8192, {}));
  ASSERT_EQ(::rename(other.c_str(), path.c_str()), 0);
  int fd = -1;
  EXPECT_EQ(DiskNamespace::OpenBacking(Record(number), O_RDONLY, &fd), ENXIO);
  errno = 0;
  EXPECT_EQ(seam::open(("/dev/rdisk" + std::to_string(number)).c_str(), O_RDONLY), -1);
  EXPECT_EQ(errno, ENXIO);
}

TEST_F(PlugInImageDisk, HdiutilMountsAndEjectsADescription) {
  if (!testsupport::HaveProgram("hformat")) GTEST_SKIP() << "hfsutils missing";
  std::string image = Write("vol.img", std::vector<UInt8>(2 << 20, 0));
  ASSERT_EQ(testsupport::Run({"hformat", "-l", "Preview", image}).exitCode, 0);
  int source = Attach(image, 512, true);
  ASSERT_NE(source, 0);
  std::string path = Write("image.qelplugin",
                           Description("/dev/rdisk" + std::to_string(source), 512, "/s", 2 << 20, {}));
  std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};

  testsupport::RunResult r = testsupport::Run({kHdiutil, "mount", "-readonly", path}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string disk = "/dev/disk" + std::to_string(source + 1);
  EXPECT_EQ(r.out, disk + "\tApple_HFS\t" + root.path() + "/Volumes/Preview\n");
  // Its content read here through a plug-in instance of this process alone.
  DiskNode node;
  ASSERT_EQ(DiskNamespace::Resolve(disk, &node), 0);
  EXPECT_EQ(node.contentHint, "Apple_HFS");
  EXPECT_EQ(KeptDisks(), 0);
  DiskTableData table;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  ASSERT_EQ(table.mounts.size(), 1u);
  EXPECT_EQ(table.mounts[0].from, disk);
  EXPECT_EQ(table.mounts[0].flags & 1u, 1u);  // read-only

  r = testsupport::Run({kHdiutil, "eject", "-force", "disk" + std::to_string(source + 1)}, "", env);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  EXPECT_TRUE(table.mounts.empty());
  EXPECT_EQ(table.FindDisk(source + 1), nullptr);
  EXPECT_NE(table.FindDisk(source), nullptr);

  // A description naming a plain file is refused by the loader.
  std::string plain = Write("plain.qelplugin", Description(image, 512, "/s", 2 << 20, {}));
  r = testsupport::Run({kHdiutil, "attach", plain}, "", env);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("hdiutil: attach failed"), std::string::npos) << r.err;
}

}  // namespace
