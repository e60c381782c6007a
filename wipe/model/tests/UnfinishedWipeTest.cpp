// A whole-volume wipe whose process is killed half way leaves a note of its
// partition; the next program finds it once the process is gone and
// finishes the wipe: no marker left, a new volume of the asked name, the
// map and the disk's other volume byte for byte as they were. A note whose
// partition is no longer the one it names writes nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "wipe/engine/UnfinishedWipe.h"
#include "wipe/model/tests/WipeImageSupport.h"
#include "wipe/model/tests/WipeTestSupport.h"

namespace {

using namespace wipetest;

const std::string kMarker = "HALVIK-UNFINISHED-WIPE-MARKER:";
constexpr uint32_t kFirstBlock = 64;

// A process that ran and ended: its number names no running program.
SInt32 EndedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(0);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return SInt32(pid);
}

class UnfinishedVolumeWipe : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    testsupport::ImageDiskTest::SetUp();
    if (!testsupport::IsRoot()) GTEST_SKIP() << "unmounting a volume needs root";
    program.reset(new CompiledResources(WipeResourceSource(), true));
    // One HFS Plus volume most of which is marked files, copied into both
    // partitions of a map.
    const std::string image = dir / "plus.img";
    testsupport::RunResult r = testsupport::Run({HALVIK_NEWFS_HFS, "-s", "16m", "-v", "Marked", image});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    {
      hfstest::MountedImage m(image);
      ASSERT_TRUE(m.ok());
      for (int i = 0; i < 4; i++)
        hfstest::MakeFile(m.root, hfstest::U("File " + std::to_string(i)), Marker(kMarker, 3000000),
                          Marker(kMarker, 700));
    }
    const std::vector<uint8_t> volume = testsupport::ReadFile(image);
    length = volume.size();
    const uint32_t blocks = uint32_t(length / 512);
    testsupport::ApplePartitionMapBuilder map(512, kFirstBlock + 2 * UInt64(blocks) + 64);
    wiped = map.AddPartition("Wiped", "Apple_HFS", kFirstBlock, blocks);
    map.AddPartition("Kept", "Apple_HFS", kFirstBlock + blocks, blocks);
    std::vector<uint8_t> bytes = map.Build();
    bytes.resize(size_t(kFirstBlock + 2 * UInt64(blocks) + 64) * 512);
    std::copy(volume.begin(), volume.end(), bytes.begin() + kFirstBlock * 512);
    std::copy(volume.begin(), volume.end(), bytes.begin() + kFirstBlock * 512 + length);
    disk = dir / "disk.img";
    testsupport::WriteFile(disk, bytes);
    before = bytes;
  }
  void TearDown() override {
    program.reset();
    testsupport::ImageDiskTest::TearDown();
  }
  // The disk's bytes split: the wiped partition's, and all the others.
  void Split(std::string* inside, std::vector<uint8_t>* outside) const {
    std::vector<uint8_t> bytes = testsupport::ReadFile(disk);
    ASSERT_EQ(bytes.size(), before.size());
    const size_t at = kFirstBlock * 512;
    inside->assign(reinterpret_cast<const char*>(bytes.data()) + at, length);
    std::fill(bytes.begin() + at, bytes.begin() + at + length, 0);
    *outside = bytes;
  }
  std::vector<uint8_t> OutsideBefore() const {
    std::vector<uint8_t> bytes = before;
    std::fill(bytes.begin() + kFirstBlock * 512, bytes.begin() + kFirstBlock * 512 + length, 0);
    return bytes;
  }

  std::unique_ptr<CompiledResources> program;
  std::string disk;
  std::vector<uint8_t> before;
  size_t length = 0;
  int wiped = 0;
};

TEST_F(UnfinishedVolumeWipe, AKilledWipeIsFoundAndFinishedByTheNextProgram) {
  if (!hfstest::HaveSleuthkit()) GTEST_SKIP() << "no sleuthkit";
  MountedDisk m(disk, wiped);
  ASSERT_TRUE(m.ok());
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The program, killed once a quarter of the partition is written.
    RecordingWindow window(m.disk.get());
    window.onCheck = [](RecordingWindow& w) {
      if (w.GetMaximum() && w.GetCount() > w.GetMaximum() / 4) ::kill(::getpid(), SIGKILL);
    };
    (void)m.disk->Wipe(&window, false, "Finished");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the wipe ended before the kill";

  std::string inside;
  std::vector<uint8_t> outside;
  ASSERT_NO_FATAL_FAILURE(Split(&inside, &outside));
  EXPECT_GT(Occurrences(inside, kMarker), 0u) << "nothing left to finish";

  const std::vector<UnfinishedWipe> found = FindUnfinishedWipes();
  ASSERT_EQ(found.size(), 1u);
  const UnfinishedWipe& note = found[0];
  EXPECT_EQ(note.partition, wiped);
  EXPECT_EQ(note.start, UInt64(kFirstBlock) * 512);
  EXPECT_EQ(note.length, UInt64(length));
  EXPECT_FALSE(note.secure);
  EXPECT_EQ(note.newName, "Finished");
  EXPECT_EQ(note.pid, SInt32(child));

  RecordingWindow window;
  std::string problem;
  EXPECT_EQ(FinishUnfinishedWipe(note, &window, &problem), noErr) << problem;
  EXPECT_EQ(window.GetCount(), window.GetMaximum());
  EXPECT_TRUE(FindUnfinishedWipes().empty());
  EXPECT_NE(::access(note.Path().c_str(), F_OK), 0) << "the note stayed";
  m.Close();

  ASSERT_NO_FATAL_FAILURE(Split(&inside, &outside));
  EXPECT_EQ(Occurrences(inside, kMarker), 0u);
  EXPECT_TRUE(outside == OutsideBefore()) << "the map or the other volume changed";
  const std::string image = dir / "finished.img";
  testsupport::WriteFile(image, std::vector<uint8_t>(inside.begin(), inside.end()));
  const testsupport::RunResult fsstat = testsupport::Run({"fsstat", image});
  EXPECT_NE(fsstat.out.find("Volume Name: Finished"), std::string::npos) << fsstat.out;
}

// Whatever no longer matches, nothing is written and the note stays for
// another try; a note whose process still runs is not offered, one that is
// damaged or not root's alone is passed over.
TEST_F(UnfinishedVolumeWipe, ANoteThatNoLongerMatchesItsPartitionWritesNothing) {
  MountedDisk m(disk, wiped);
  ASSERT_TRUE(m.ok());
  UnfinishedWipe described;
  ASSERT_TRUE(DescribeVolumeWipe(m.disk->GetVolume(), true, "Never", &described));
  EXPECT_EQ(described.pid, SInt32(::getpid()));
  ASSERT_EQ(RecordUnfinishedWipe(described), 0);
  EXPECT_TRUE(FindUnfinishedWipes().empty()) << "offered while its program runs";

  struct Case {
    const char* what;
    void (*change)(UnfinishedWipe*);
    const char* says;
  } cases[] = {
      {"a volume is mounted from it", [](UnfinishedWipe*) {}, "a volume is mounted from the partition"},
      {"another start", [](UnfinishedWipe* w) { w->start += 512; }, "partition map has changed"},
      {"another length", [](UnfinishedWipe* w) { w->length -= 512; }, "partition map has changed"},
      {"another entry of the map", [](UnfinishedWipe* w) { w->partition += 1; }, "partition map has changed"},
      {"another file of the same path", [](UnfinishedWipe* w) { w->ino += 1; }, "no longer the same file"},
      {"a disk not attached", [](UnfinishedWipe* w) { w->backing += ".gone"; },
       "the disk image disk.img.gone is not attached"},
  };
  const std::vector<uint8_t> bytes = testsupport::ReadFile(disk);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UnfinishedWipe note = described;
    note.pid = EndedProcess();
    c.change(&note);
    ASSERT_EQ(RecordUnfinishedWipe(note), 0);
    RecordingWindow window;
    std::string problem;
    EXPECT_EQ(FinishUnfinishedWipe(note, &window, &problem), paramErr);
    EXPECT_NE(problem.find(c.says), std::string::npos) << problem;
    EXPECT_EQ(window.GetCount(), 0u);
    EXPECT_EQ(::access(note.Path().c_str(), F_OK), 0) << "the note went";
    ForgetUnfinishedWipe(note);
  }
  EXPECT_TRUE(testsupport::ReadFile(disk) == bytes) << "the disk was written";

  // Offered once its process is gone; not when the file is damaged or
  // others may write it.
  UnfinishedWipe note = described;
  note.pid = EndedProcess();
  ASSERT_EQ(RecordUnfinishedWipe(note), 0);
  EXPECT_EQ(FindUnfinishedWipes().size(), 1u);
  ASSERT_EQ(::chmod(note.Path().c_str(), 0644), 0);
  EXPECT_TRUE(FindUnfinishedWipes().empty()) << "readable by others";
  testsupport::WriteFile(note.Path(), "unfinished-wipe 1\nkind image\npartition 2\n");
  ASSERT_EQ(::chmod(note.Path().c_str(), 0600), 0);
  EXPECT_TRUE(FindUnfinishedWipes().empty()) << "a note cut short";
  ForgetUnfinishedWipe(note);
}

}  // namespace
