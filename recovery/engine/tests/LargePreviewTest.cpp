// The preview of a large disk: a 4 GiB sparse image whose HFS Plus volume
// lost its whole catalog file, previewed as the recovery program does it,
// the store putting back the catalog's sectors and every other sector
// coming from the damaged disk. Our hdiutil attaches it and mounts its
// volume reading what the mount needs, not the disk, in an address space
// far smaller than the disk; read through the disk's node, sleuthkit lists and reads
// the preview's files as it did the volume before the damage. The disk
// itself is never written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "platform/disks/DiskTable.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/PlatformRoot.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

using namespace scanfix;

constexpr UInt64 kDiskBytes = 4ull << 30;
constexpr UInt64 kMiB = 1 << 20;
constexpr UInt64 kAddressSpace = 512 * kMiB;
const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LARGE_PREVIEW_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LARGE_PREVIEW_ASAN 1
#endif

// The command that runs a program within kAddressSpace. The address
// sanitizer maps terabytes of shadow at start and cannot run under an
// address-space limit: there its allocator refuses any one block past the
// bound instead.
std::vector<std::string> Bounded(std::vector<std::string> command, std::vector<std::string>* env) {
#ifdef LARGE_PREVIEW_ASAN
  env->push_back("ASAN_OPTIONS=max_allocation_size_mb=" + std::to_string(kAddressSpace / kMiB) +
                 ":allocator_may_return_null=1");
  return command;
#else
  (void)env;
  command.insert(command.begin(), {"prlimit", "--as=" + std::to_string(kAddressSpace)});
  return command;
#endif
}

// A program run to its end: its exit status, its output and the bytes its
// read calls answered.
struct ChildRun {
  int exitCode = -1;
  std::string out;
  UInt64 bytesRead = 0;
};

// The program runs within kAddressSpace.
ChildRun RunCounted(std::vector<std::string> command, const std::string& root, const std::string& outPath) {
  ChildRun run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> env = {"HALVIK_ROOT=" + root, "PATH=/usr/bin:/bin"};
  std::vector<std::string> args = Bounded(std::move(command), &env);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  for (std::string& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  // Its counters are read while it waits to be reaped.
  siginfo_t info{};
  if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) == 0) {
    std::ifstream io("/proc/" + std::to_string(pid) + "/io");
    for (std::string key; io >> key;) {
      UInt64 value = 0;
      io >> value;
      if (key == "rchar:") run.bytesRead = value;
    }
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  std::ifstream out(outPath);
  run.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
  return run;
}

// What sleuthkit reads of the preview's volume, read through the preview
// disk's raw node into a sparse flat file: both volume headers and every
// allocation block the preview's bitmap marks used.
bool CopyUsedBlocks(int number, const std::string& flat, std::string* problem) {
  int in = seam::open(("/dev/rdisk" + std::to_string(number)).c_str(), O_RDONLY);
  int out = ::open(flat.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0 || ::ftruncate(out, off_t(kDiskBytes)) != 0) {
    *problem = "cannot open the preview's node or the flat file";
    return false;
  }
  auto copy = [&](UInt64 at, UInt64 bytes, std::vector<UInt8>* kept = nullptr) {
    std::vector<UInt8> buffer(bytes);
    if (seam::pread(in, buffer.data(), bytes, off_t(at)) != ssize_t(bytes) ||
        ::pwrite(out, buffer.data(), bytes, off_t(at)) != ssize_t(bytes)) {
      *problem = "cannot copy " + std::to_string(bytes) + " bytes at " + std::to_string(at);
      return false;
    }
    if (kept != nullptr) kept->insert(kept->end(), buffer.begin(), buffer.end());
    return true;
  };
  std::vector<UInt8> start, bitmap;
  bool ok = copy(0, 4096, &start) && copy(kDiskBytes - 1024, 1024);
  HFSPlusVolumeHeader h;
  if (ok) DecodeVolumeHeader(start.data() + 1024, &h);
  for (const HFSPlusExtentDescriptor& e : h.allocationFile.extents)
    ok = ok && copy(UInt64(e.startBlock) * h.blockSize, UInt64(e.blockCount) * h.blockSize, &bitmap);
  if (ok && bitmap.size() * 8 < h.totalBlocks) {
    *problem = "the bitmap goes on in overflow extents";
    ok = false;
  }
  for (UInt32 block = 0; ok && block < h.totalBlocks;) {
    auto used = [&](UInt32 b) { return (bitmap[b / 8] & (0x80 >> (b % 8))) != 0; };
    if (!used(block)) {
      ++block;
      continue;
    }
    UInt32 end = block;
    while (end < h.totalBlocks && used(end) && end - block < 256) ++end;
    ok = copy(UInt64(block) * h.blockSize, UInt64(end - block) * h.blockSize);
    block = end;
  }
  seam::close(in);
  ::close(out);
  return ok;
}

void ExpectSameItems(const std::vector<ListedItem>& before, const std::vector<ListedItem>& after) {
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    SCOPED_TRACE(Printable(before[i].name));
    EXPECT_EQ(after[i].id, before[i].id);
    EXPECT_EQ(after[i].parentID, before[i].parentID);
    EXPECT_EQ(after[i].kind, before[i].kind);
    EXPECT_EQ(after[i].name, before[i].name);
    for (bool resource : {false, true}) {
      const ListedFork& was = resource ? before[i].rsrc : before[i].data;
      const ListedFork& now = resource ? after[i].rsrc : after[i].data;
      EXPECT_EQ(now.logicalSize, was.logicalSize);
      EXPECT_EQ(now.contentHash, was.contentHash);
      EXPECT_TRUE(now.extents == was.extents);
    }
  }
}

class LargePreview : public testsupport::ImageDiskTest {};

TEST_F(LargePreview, AttachesWithoutReadingTheDiskAndShowsTheFilesAsBefore) {
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "sleuthkit missing";
  ASSERT_TRUE(InstallDiskImageFramework(root.path()));

  // A sparse 4 GiB volume with folders, files of both forks and a file of
  // a few MiB, listed by sleuthkit while it is sound.
  const std::string image = dir / "large.img";
  ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, kDiskBytes, "Large"));
  {
    hfstest::MountedImage volume(image);
    ASSERT_TRUE(volume.ok());
    using hfstest::U;
    const FSRef docs = hfstest::MakeFolder(volume.root, U("Docs"));
    const FSRef letters = hfstest::MakeFolder(docs, U("Letters"));
    hfstest::MakeFile(volume.root, U("Read Me"), "Read me first.\n", std::string(3000, 'r'));
    std::string large(3 * kMiB + 123, '\0');
    for (size_t i = 0; i < large.size(); ++i) large[i] = char(i * 131 + (i >> 12));
    hfstest::MakeFile(docs, U("Large File"), large);
    for (int i = 0; i < 4; ++i)
      hfstest::MakeFile(i % 2 ? letters : docs, U("Letter " + std::to_string(100 + i)),
                        std::string(200 + 37 * i, char('a' + i % 26)));
  }
  std::vector<ListedItem> before;
  std::string problem;
  ASSERT_TRUE(ListWithSleuthkit(image, 0, &before, &problem)) << problem;
  ASSERT_GE(before.size(), 9u);

  // The damage: every byte of the catalog file zeroed. The preview's store
  // holds the catalog's sectors as they were, where they were.
  FixtureVolume v;
  ASSERT_TRUE(DescribeVolume(image, 0, kDiskBytes, &v, &problem)) << problem;
  JMVirtualRebuild store(nullptr);
  int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const ListedExtent& e : v.catalog.extents) {
    const UInt64 at = v.BlockOffset(e.firstBlock), bytes = UInt64(e.blockCount) * v.blockSize;
    std::vector<UInt8> catalog(bytes), zeros(bytes);
    ASSERT_EQ(::pread(fd, catalog.data(), bytes, off_t(at)), ssize_t(bytes));
    ASSERT_EQ(store.MapFileRange(kHFSCatalogFileID, at / 512, bytes / 512), noErr);
    ASSERT_EQ(store.WriteFileData(kHFSCatalogFileID, catalog.data(), bytes), noErr);
    ASSERT_EQ(::pwrite(fd, zeros.data(), bytes, off_t(at)), ssize_t(bytes));
  }
  ::close(fd);
  const int damaged = Attach(image, 512, true);
  ASSERT_NE(damaged, 0);

  JMDiskImage preview;
  ASSERT_EQ(preview.Create(("rdisk" + std::to_string(damaged)).c_str(), 512, &store), noErr);
  EXPECT_EQ(preview.GetHeader().deviceSize, kDiskBytes);
  UInt64 first = 0, count = 0;
  for (UInt32 i = 0; store.GetMapEntry(i, &first, &count) == noErr; ++i)
    ASSERT_EQ(preview.AddExtent(first, count), noErr);

  // Attached and mounted by our hdiutil, which reads what the mount needs
  // and runs in an address space far smaller than the disk.
  ChildRun attach =
      RunCounted({kHdiutil, "attach", "-readonly", PlatformPath(preview.GetImagePath())}, root.path(), dir / "attach.out");
  ASSERT_EQ(attach.exitCode, 0) << attach.out;
  const int number = damaged + 1;
  // The volume fills the disk: the partition it presents is mounted.
  const std::string disk = "/dev/disk" + std::to_string(number);
  EXPECT_EQ(attach.out,
            disk + "\tApple_partition_scheme\t\n" + disk + "s1\tApple_HFS\t" + root.path() + "/Volumes/Large\n");
  EXPECT_LT(attach.bytesRead, 16 * kMiB) << "the attach read the disk";
  DiskTableData table;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  ASSERT_EQ(table.mounts.size(), 1u);
  EXPECT_EQ(table.mounts[0].from, disk + "s1");
  EXPECT_EQ(table.mounts[0].flags & 1u, 1u);  // read-only

  // The preview's files, as sleuthkit saw them before the damage.
  const std::string flat = dir / "preview-flat.img";
  ASSERT_TRUE(CopyUsedBlocks(number, flat, &problem)) << problem;
  std::vector<ListedItem> after;
  ASSERT_TRUE(ListWithSleuthkit(flat, 0, &after, &problem)) << problem;
  ExpectSameItems(before, after);

  testsupport::RunResult eject =
      testsupport::Run({kHdiutil, "eject", "-force", "disk" + std::to_string(number)}, "", {{"HALVIK_ROOT", root.path()}});
  EXPECT_EQ(eject.exitCode, 0) << eject.err;
  ASSERT_EQ(DiskTable::Read(&table), 0);
  EXPECT_TRUE(table.mounts.empty());
  EXPECT_EQ(table.FindDisk(number), nullptr);
  EXPECT_EQ(preview.StopServer(), noErr);

  // Nothing reached the damaged disk: its catalog is still all zeros.
  fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const ListedExtent& e : v.catalog.extents) {
    std::vector<UInt8> bytes(UInt64(e.blockCount) * v.blockSize);
    ASSERT_EQ(::pread(fd, bytes.data(), bytes.size(), off_t(v.BlockOffset(e.firstBlock))), ssize_t(bytes.size()));
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](UInt8 b) { return b == 0; }));
  }
  ::close(fd);
}

}  // namespace
