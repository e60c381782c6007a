// A call's writes to a mounted volume's medium, made whole by the intent
// file: a program that dies after its intent is written and part of the
// writes are in place leaves the rest to the next program that takes the
// lock; an intent cut while it was written, or one of an earlier mount of
// the node, writes nothing; nor does a write outside the volume's node.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MountedVolumeLock.h"
#include "tests/fixtures/TestSupport.h"

namespace {

constexpr size_t kImageBytes = 64 * 1024;

// Commits the writes in a child that dies at its second write in place;
// the intent file it left.
std::vector<uint8_t> IntentOfADeadWriter(const std::string& from, const std::string& image,
                                         const std::vector<MediumWrite>& writes) {
  const pid_t child = ::fork();
  if (child == 0) {
    MountedVolumeLock lock;
    uint64_t generation = 0, changes = 0;
    if (lock.Open(from) != 0 || lock.Lock() != 0 || lock.ReadState(&generation, &changes) != 0) ::_exit(1);
    const int fd = ::open(image.c_str(), O_RDWR);
    size_t written = 0;
    lock.Commit(writes, [&](const MediumWrite& w) {
      if (written++ == 1) ::_exit(0);
      return ::pwrite(fd, w.bytes.data(), w.bytes.size(), off_t(w.offset)) == ssize_t(w.bytes.size()) ? 0 : EIO;
    });
    ::_exit(2);
  }
  int status = -1;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return testsupport::ReadFile(MountedVolumeLock::IntentPathFor(from));
}

TEST(MountedVolumeIntent, WholeIntentsAreFinishedAndNoOtherOnes) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir;
  const std::string image = dir / "disk.img";
  testsupport::WriteFile(image, std::vector<uint8_t>(kImageBytes, 0));
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(image, false, 512, getuid(), &n), 0);
  const std::string from = "/dev/" + DiskNamespace::BSDName(n, 0);
  uint64_t generation = 0;
  ASSERT_EQ(MountedVolumeLock::Begin(from, true, &generation), 0);
  const std::vector<MediumWrite> writes = {
      {1024, std::vector<uint8_t>(512, 0xA1)}, {8192, std::vector<uint8_t>(100, 0xB2)}, {40000, {0xC3, 0xC4}}};
  const std::vector<uint8_t> intent = IntentOfADeadWriter(from, image, writes);
  ASSERT_GT(intent.size(), 24u);
  std::vector<uint8_t> half(kImageBytes, 0);
  std::fill_n(half.begin() + 1024, 512, 0xA1);
  ASSERT_EQ(testsupport::ReadFile(image), half) << "the writer died after one write in place";
  std::vector<uint8_t> whole = half;
  std::fill_n(whole.begin() + 8192, 100, 0xB2);
  whole[40000] = 0xC3;
  whole[40001] = 0xC4;

  // The second write's offset, 2^40 bytes on: far past the disk's end.
  std::vector<uint8_t> outside = intent;
  outside[24 + 16 + 512 + 3] = 0x01;
  const struct Case {
    const char* what;
    std::vector<uint8_t> intent;
    bool remount;  // the node mounted again since
    bool finished;
    bool kept;  // the intent stays for a program that may write it
  } cases[] = {
      {"whole", intent, false, true, false},
      {"cut before its trailer", std::vector<uint8_t>(intent.begin(), intent.end() - 24), false, false, false},
      {"writing outside the node", outside, false, false, true},
      {"of an earlier mount", intent, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(image, half);
    if (c.remount) {
      ASSERT_EQ(MountedVolumeLock::Begin(from, true, &generation), 0);
    }
    testsupport::WriteFile(MountedVolumeLock::IntentPathFor(from), c.intent);
    MountedVolumeLock lock;
    uint64_t seen = 0, changes = 0;
    ASSERT_EQ(lock.Open(from), 0);
    ASSERT_EQ(lock.Lock(), 0);
    ASSERT_EQ(lock.ReadState(&seen, &changes), 0);
    EXPECT_EQ(lock.FinishIntent(from) == 0, !c.kept);
    lock.Unlock();
    EXPECT_EQ(testsupport::ReadFile(image), c.finished ? whole : half);
    EXPECT_EQ(testsupport::ReadFile(MountedVolumeLock::IntentPathFor(from)).empty(), !c.kept);
  }
  // A program that lives through its commit leaves no intent.
  MountedVolumeLock lock;
  uint64_t seen = 0, changes = 0;
  ASSERT_EQ(lock.Open(from), 0);
  ASSERT_EQ(lock.Lock(), 0);
  ASSERT_EQ(lock.ReadState(&seen, &changes), 0);
  size_t done = 0;
  EXPECT_EQ(lock.Commit(writes, [&](const MediumWrite&) { return ++done == 2 ? EIO : 0; }), EIO);
  EXPECT_EQ(done, writes.size());
  EXPECT_TRUE(testsupport::ReadFile(MountedVolumeLock::IntentPathFor(from)).empty());
  lock.Unlock();
}

}  // namespace
