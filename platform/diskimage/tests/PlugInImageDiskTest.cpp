// Plug-in image disks in the disk namespace: a description attached as a
// read-only disk whose bytes come on demand through this process's plug-in
// instance (device sectors and served extents in place, nothing copied),
// never writable, detached once its server's process is gone, an I/O error
// where the instance cannot answer, refused when it names anything but a
// raw node of an ordinary disk, and unusable once the description is
// replaced. hdiutil attaches one through the
// framework, mounts its volume read-only (whose whole file the private file
// system shows) and ejects it again.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/diskimage/DiskImageLoader.h"
#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/PrivateFsFolder.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/Clock.h"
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
  // Plug-in instances this process keeps: each holds its device's image open.
  int KeptInstances(const std::string& deviceImage = "disk.img") const { return OpenFilesNamed(dir / deviceImage); }
  // Memory files open in this process: nothing copies a disk into one.
  static int MemoryFiles() { return OpenFilesNamed("/memfd:"); }
  static int OpenFilesNamed(const std::string& prefix) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code error;
      std::string target = std::filesystem::read_symlink(entry.path(), error).string();
      n += !error && target.compare(0, prefix.size(), prefix) == 0;
    }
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

  // Its map (none here) and size come without keeping an instance.
  DiskNode node;
  ASSERT_EQ(DiskNamespace::Resolve("/dev/disk" + std::to_string(number), &node), 0);
  EXPECT_EQ(node.length, kSectors * 512);
  EXPECT_EQ(KeptInstances(), 0);

  // Block and raw nodes, opened twice (later opens reuse this process's
  // instance): device sectors and served extents in place.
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

  // One instance read it all, and nothing was copied; it goes with the disk.
  EXPECT_EQ(KeptInstances(), 1);
  EXPECT_EQ(MemoryFiles(), 0);
  ASSERT_EQ(DiskNamespace::Detach(number), 0);
  EXPECT_EQ(KeptInstances(), 0);
}

// The process that served a description when it was attached is its
// server: once that process is gone, the next reader of the disk table
// detaches the disk; one whose server lives stays.
TEST_F(PlugInImageDisk, ADiskWhoseServerIsGoneIsDetachedByTheNextReader) {
  std::string device = SectorDisk();
  previewtest::FakeSectorServer alive(PlatformPath("/live"), {});
  int kept = 0;
  ASSERT_EQ(DiskNamespace::AttachPlugInImage(Write("live.qelplugin", Description(device, 512, "/live", kSectors * 512, {})),
                                             getuid(), &kept),
            0);
  EXPECT_EQ(Record(kept).serverPid, getpid());

  // A server in a process of its own, listening until it is killed.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", PlatformPath("/gone").c_str());
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(s, 1) == 0) {
      char one = 1;
      (void)!write(ready[1], &one, 1);
    }
    for (;;) pause();
  }
  close(ready[1]);
  char one = 0;
  ASSERT_EQ(read(ready[0], &one, 1), 1);
  close(ready[0]);
  int number = 0;
  const int attached = DiskNamespace::AttachPlugInImage(
      Write("gone.qelplugin", Description(device, 512, "/gone", kSectors * 512, {})), getuid(), &number);
  const pid_t recorded = Record(number).serverPid;
  kill(server, SIGKILL);
  ASSERT_EQ(waitpid(server, nullptr, 0), server);
  ASSERT_EQ(attached, 0);
  EXPECT_EQ(recorded, server);
  EXPECT_EQ(Record(number).number, 0) << "still attached";
  EXPECT_EQ(Record(kept).number, kept);
  ASSERT_EQ(DiskNamespace::Detach(kept), 0);
}

// A read the instance cannot answer whole is an I/O error, never bytes
// that only look like the disk's: a range past the end of the device the
// description names, a sector of a server that went away (also one read
// from it before), a device cut short under the instance.
TEST_F(PlugInImageDisk, ReadsThatCannotBeAnsweredAreIOErrors) {
  std::string device = SectorDisk();
  previewtest::FakeSectorServer server(PlatformPath("/s"), {});
  // The description claims eight sectors more than the device holds.
  std::string path = Write("p.qelplugin", Description(device, 512, "/s", (kSectors + 8) * 512, {{16, 4}}));
  int number = 0;
  ASSERT_EQ(DiskNamespace::AttachPlugInImage(path, getuid(), &number), 0);
  int fd = seam::open(("/dev/rdisk" + std::to_string(number)).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0) << strerror(errno);
  std::vector<UInt8> bytes(8 * 512);
  auto read = [&](UInt64 sector, size_t count) {
    errno = 0;
    return seam::pread(fd, bytes.data(), count * 512, off_t(sector * 512));
  };
  auto expectIOError = [&](UInt64 sector, size_t count, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(read(sector, count), -1);
    EXPECT_EQ(errno, EIO);
  };
  auto expectSectors = [&](UInt64 sector, size_t count, const std::string& sources, const char* what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(read(sector, count), ssize_t(count * 512));
    for (size_t i = 0; i < count; i++) {
      auto expected = SectorBytes(sector + i, sources[i]);
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + i * 512)) << sector + i;
    }
  };

  expectSectors(14, 8, "DDSSSSDD", "sound");
  expectIOError(kSectors - 2, 4, "across the device's end");
  expectIOError(kSectors, 1, "past the device's end");
  EXPECT_EQ(read(kSectors + 8, 1), 0);  // the disk's own end

  server.Stop();
  DriveClock(true);  // the instance's waits for the server pass at once
  expectIOError(16, 1, "a server sector after the server went away");
  expectIOError(14, 4, "a range reaching into the server's sectors");
  expectSectors(0, 8, "DDDDDDDD", "the device's sectors without the server");
  DriveClock(false);

  ASSERT_EQ(::truncate((dir / "disk.img").c_str(), 64 * 512), 0);
  expectIOError(100, 1, "a sector the device lost");
  expectSectors(60, 4, "DDDD", "the sectors the device kept");
  seam::close(fd);
  EXPECT_EQ(MemoryFiles(), 0);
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
  // The volume fills the disk: the partition it presents is mounted.
  const std::string volume = disk + "s1";
  EXPECT_EQ(r.out, disk + "\tApple_partition_scheme\t\n" + volume + "\tApple_HFS\t" + root.path() + "/Volumes/Preview\n");
  // Its content read here through a plug-in instance of this process alone.
  DiskNode node;
  ASSERT_EQ(DiskNamespace::Resolve(volume, &node), 0);
  EXPECT_EQ(node.contentHint, "Apple_HFS");
  EXPECT_EQ(KeptInstances("vol.img"), 0);
  // The mounted volume's whole file of the private file system, too.
  ASSERT_EQ(PrivateFsFolder::LoadAndMount(), 0);
  {
    const std::string whole = std::string(PrivateFsFolder::kFolder) + "/Preview/whole";
    int fd = seam::open(whole.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << strerror(errno);
    std::vector<UInt8> bytes(2 << 20);
    EXPECT_EQ(seam::pread(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    EXPECT_TRUE(bytes == testsupport::ReadFile(image));
    seam::close(fd);
  }
  EXPECT_EQ(KeptInstances("vol.img"), 1);
  EXPECT_EQ(MemoryFiles(), 0);
  EXPECT_EQ(PrivateFsFolder::UnmountAndUnload(), 0);
  DiskTableData table;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  ASSERT_EQ(table.mounts.size(), 1u);
  EXPECT_EQ(table.mounts[0].from, volume);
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
