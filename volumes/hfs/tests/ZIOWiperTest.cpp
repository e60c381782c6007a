// The wiper: the pieces it writes, its buffer, patterns, progress and
// cancel, and a store that fails or takes short writes mid-wipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/toolbox/MemoryManager.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZIOWiper.h"
#include "volumes/hfs/tests/TestStores.h"

namespace {

using teststores::Call;
using teststores::TestIO;
using teststores::TestProgress;

// Fills each buffer with a repeated 3-byte pattern, as a pass of a secure
// wipe does.
class PatternWiper : public ZIOWiper {
 public:
  // Overrides the fill that WipeAll calls before it writes. The buffer size need not be a multiple
  // of three, so the last repeat may be cut short: 4096 is 3 * 1365 + 1, which leaves a single
  // 0xB3 at the end.
  OSErr FillBuffer() override {
    static const UInt8 kPattern[] = {0xB3, 0x4C, 0x0F};
    for (UInt32 i = 0; i < fBufferSize; i++) fBuffer[i] = kPattern[i % 3];
    // Counted so that a test can tell one fill per pass from one fill per piece.
    fills++;
    return noErr;
  }
  int fills = 0;
};

// Each case lists the exact writes expected for a 4096-byte buffer over 512-byte blocks. From
// 1000, a full buffer would end at 5096, so the first piece is cut back to the block edge at 4608
// (9 * 512) and is 3608 bytes long. The next piece is a whole buffer, up to 8704, and the last
// takes the remaining 2296.
TEST(ZIOWiper, WritesBlockAlignedPiecesAndFlushesOncePerPass) {
  struct Case {
    const char* what;
    UInt64 start, length;
    std::vector<Call> writes;
  } cases[] = {
      {"shorter than the buffer: one piece, unaligned", 1000, 3000, {{'w', 1000, 3000}}},
      {"unaligned start: the first piece ends on a block",
       1000,
       10000,
       {{'w', 1000, 3608}, {'w', 4608, 4096}, {'w', 8704, 2296}}},
      {"aligned: whole buffers, the last one short",
       512,
       9000,
       {{'w', 512, 4096}, {'w', 4608, 4096}, {'w', 8704, 808}}},
      {"nothing", 7, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZIORef ref(TestIO::Filled(20000, 1), false);
    TestIO* store = static_cast<TestIO*>(ref.Get());
    store->blockSize = 512;
    ZIOWiper wiper;
    ASSERT_EQ(noErr, wiper.Init(store, nullptr, 1, 4096));
    ASSERT_EQ(4096u, wiper.GetBufferSize());
    std::vector<uint8_t> before = store->Bytes();
    // WipeRange writes whatever the buffer holds, so the fill is asked for here. The base class
    // fills with zeros, which differ from the store's initial 1s.
    ASSERT_EQ(noErr, wiper.FillBuffer());
    // Cleared last, so that the counts below cover the range's own calls alone.
    store->calls.clear();
    ASSERT_EQ(noErr, wiper.WipeRange(c.start, c.length));
    EXPECT_EQ(c.writes, store->Writes());
    // A range leaves the flush to its caller.
    EXPECT_EQ(c.writes.size(), store->calls.size());
    std::vector<uint8_t> after = store->Bytes();
    for (size_t i = 0; i < after.size(); i++) {
      // The range is half open: the byte at start + length must keep its old value.
      bool inside = i >= c.start && i < c.start + c.length;
      ASSERT_EQ(inside ? 0 : before[i], after[i]) << "byte " << i;
    }
  }
}

// A pass is made durable by one flush after its last write, also when a
// cancel or a failing store ends it early.
TEST(ZIOWiper, APassEndsWithOneFlushHoweverItEnds) {
  // 20000 bytes go out as four pieces of 4096 and one of 3616, five writes in all. A zero in
  // cancelAt or failAt leaves that event out.
  struct Case {
    const char* what;
    UInt32 cancelAt;
    int failAt;
    OSErr result;
    size_t writes;
  } cases[] = {
      {"to its end", 0, 0, noErr, 5},
      {"cancelled", 2, 0, userCanceledErr, 2},
      {"a write fails", 0, 3, ioErr, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZIORef ref(TestIO::Filled(20000, 1), false);
    TestIO* store = static_cast<TestIO*>(ref.Get());
    store->blockSize = 512;
    store->failAt = c.failAt;
    TestProgress progress;
    progress.cancelAt = c.cancelAt;
    ZIOWiper wiper;
    // With a progress unit as large as the buffer, each whole piece advances the count by one, so
    // cancelAt 2 falls right after the second write.
    ASSERT_EQ(noErr, wiper.Init(store, &progress, 4096, 4096));
    store->calls.clear();
    EXPECT_EQ(c.result, wiper.WipeAll());
    // The failing write is recorded too, which is why failAt 3 gives three writes, not two.
    EXPECT_EQ(c.writes, store->Writes().size());
    ASSERT_FALSE(store->calls.empty());
    EXPECT_EQ('f', store->calls.back().kind);
    EXPECT_EQ(1, std::count_if(store->calls.begin(), store->calls.end(), [](const Call& call) {
                return call.kind == 'f';
              }));
  }
}

// A range wiped before any fill gets zeros, never what the heap held: the
// block dirtied and freed here is the one malloc hands the wiper next.
TEST(ZIOWiper, WipeBeforeAnyFillWritesZerosOverADirtyHeap) {
  ZIORef ref(TestIO::Filled(8192, 0x77), false);
  TestIO* store = static_cast<TestIO*>(ref.Get());
  store->blockSize = 512;
  // Without volatile the compiler may drop stores to memory that is freed straight afterwards, and
  // the heap would not be dirty.
  volatile UInt8* dirty = static_cast<UInt8*>(std::malloc(4096));
  ASSERT_NE(nullptr, dirty);
  for (size_t i = 0; i < 4096; i++) dirty[i] = 0xA5;
  std::free(const_cast<UInt8*>(dirty));
  ZIOWiper wiper;
  ASSERT_EQ(noErr, wiper.Init(store, nullptr, 1, 4096));
  // No FillBuffer comes first, unlike in the tests above. The store starts as 0x77 and the heap
  // block as 0xA5, so a skipped byte and a leaked one would both show up as nonzero.
  ASSERT_EQ(noErr, wiper.WipeRange(0, 8192));
  std::vector<uint8_t> after = store->Bytes();
  for (size_t i = 0; i < after.size(); i++) ASSERT_EQ(0, after[i]) << "byte " << i;
}

// The size is the smallest limit that applies, rounded down to whole blocks but not below one.
// 5000 gives 9 * 512 = 4608, a 3000-byte store gives 5 * 512 = 2560, and a 100-byte store, which
// rounds to nothing, is raised to 512.
TEST(ZIOWiper, BufferSizeRules) {
  struct Case {
    const char* what;
    size_t length;
    IOInfo blockSize, maxTransfer;
    bool progress;
    UInt32 maximum, expected;
  } cases[] = {
      {"the caller's maximum, in whole blocks", 100000, 512, 0, false, 5000, 4608},
      {"no larger than the store", 3000, 512, 0, false, 65536, 2560},
      {"at least one block", 100, 512, 0, false, 65536, 512},
      {"the largest request, with progress only", 100000, 512, 8192, true, 65536, 8192},
      {"the largest request is ignored without progress", 100000, 512, 8192, false, 65536, 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZIORef ref(TestIO::Filled(c.length, 0), false);
    TestIO* store = static_cast<TestIO*>(ref.Get());
    store->blockSize = c.blockSize;
    store->maxTransfer = c.maxTransfer;
    TestProgress progress;
    ZIOWiper wiper;
    ASSERT_EQ(noErr, wiper.Init(store, c.progress ? &progress : nullptr, 1, c.maximum));
    EXPECT_EQ(c.expected, wiper.GetBufferSize());
  }

  // No memory for even one block.
  ZIORef ref(TestIO::Filled(4096, 0), false);
  static_cast<TestIO*>(ref.Get())->blockSize = 512;
  ZIOWiper wiper;
  // Armed only after the store has been built, so that the allocation that fails is one made by
  // Init.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(memFullErr, wiper.Init(ref, nullptr, 1, 512));
  // The countdown belongs to no object here, so it is cleared by hand to keep it from reaching
  // later tests.
  SetMemoryFailureCountdown(0);
}

TEST(ZIOWiper, WipeAllFillsOnceAndWritesThePatternEverywhere) {
  ZIORef ref(TestIO::Filled(10000, 9), false);
  TestIO* store = static_cast<TestIO*>(ref.Get());
  store->blockSize = 512;
  PatternWiper wiper;
  ASSERT_EQ(noErr, wiper.Init(store, nullptr, 1, 4096));
  ASSERT_EQ(noErr, wiper.WipeAll());
  // The 10000 bytes take three writes (4096, 4096, 1808), all served by the same fill.
  EXPECT_EQ(1, wiper.fills);
  std::vector<uint8_t> after = store->Bytes();
  ASSERT_EQ(10000u, after.size());
  // Each buffer starts the pattern again.
  static const UInt8 kPattern[] = {0xB3, 0x4C, 0x0F};
  // The index is reduced by the buffer size first because the pattern does not run on across
  // pieces: bytes 4095 and 4096 are both 0xB3.
  for (size_t i = 0; i < after.size(); i++) ASSERT_EQ(kPattern[(i % 4096) % 3], after[i]) << i;
}

TEST(ZIOWiper, ProgressCountsUnitsAndCancels) {
  ZIORef ref(TestIO::Filled(10000, 0), false);
  TestIO* store = static_cast<TestIO*>(ref.Get());
  store->blockSize = 512;
  TestProgress progress;
  ZIOWiper wiper;
  // Units of 1000 bytes; pieces of 4096 leave remainders that carry over.
  ASSERT_EQ(noErr, wiper.Init(store, &progress, 1000, 4096));
  ASSERT_EQ(noErr, wiper.WipeAll());
  EXPECT_EQ(10u, progress.value);
  // The first piece gives 4 units and leaves 96 bytes; 96 + 4096 gives 4 more and leaves 192; 192
  // + 1808 gives the last 2. Dropping the remainders would end at 9.
  EXPECT_EQ(3, progress.advances);

  // A cancel ends the wipe after the piece it was reported for.
  TestProgress cancelling;
  // The count goes from 4 to 8 and never equals 5, so passing the mark must cancel as well as
  // meeting it.
  cancelling.cancelAt = 5;
  ZIOWiper second;
  ASSERT_EQ(noErr, second.Init(store, &cancelling, 1000, 4096));
  store->calls.clear();
  EXPECT_EQ(userCanceledErr, second.WipeAll());
  EXPECT_EQ(2u, store->Writes().size());
}

TEST(ZIOWiper, AFailingStoreStopsTheWipeAndShortWritesAreFinished) {
  ZIORef ref(TestIO::Filled(20000, 3), false);
  TestIO* store = static_cast<TestIO*>(ref.Get());
  store->blockSize = 512;
  std::vector<uint8_t> before = store->Bytes();
  TestProgress progress;
  ZIOWiper wiper;
  // A unit of 1 makes the progress value a byte count, which is compared with 2 * 4096 below.
  ASSERT_EQ(noErr, wiper.Init(store, &progress, 1, 4096));
  // Set after Init, so the count to the failing write starts with the wipe.
  store->failAt = 3;
  EXPECT_EQ(ioErr, wiper.WipeAll());
  EXPECT_EQ(3u, store->Writes().size());
  EXPECT_EQ(8192u, progress.value);  // only what was written
  std::vector<uint8_t> after = store->Bytes();
  for (size_t i = 0; i < after.size(); i++) ASSERT_EQ(i < 8192 ? 0 : before[i], after[i]) << i;

  // A store that takes 700 bytes per call still gets every byte.
  store->failAt = 0;
  store->maxPerCall = 700;
  // The pattern contains neither the zeros nor the 3s left by the failed wipe, so any byte missed
  // here is noticed.
  PatternWiper patterned;
  ASSERT_EQ(noErr, patterned.Init(store, nullptr, 1, 4096));
  ASSERT_EQ(noErr, patterned.WipeAll());
  after = store->Bytes();
  static const UInt8 kPattern[] = {0xB3, 0x4C, 0x0F};
  // A short write has to resume inside the buffer, not at its start: byte 700 must be 0x4C (700 %
  // 3 is 1), where a restart would put 0xB3.
  for (size_t i = 0; i < after.size(); i++) ASSERT_EQ(kPattern[(i % 4096) % 3], after[i]) << i;
}

TEST(ZIOWiper, WipesAFileToTheMedium) {
  testsupport::TempDir dir;
  std::vector<uint8_t> bytes(300000, 0x77);
  testsupport::WriteFile(dir / "img", bytes);
  int fd = open((dir / "img").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ZIORef file(new ZBSDFileIO(fd, true), false);
  ZIOWiper wiper;
  ASSERT_EQ(noErr, wiper.Init(file, nullptr, 512, 65536));
  // Neither end lies on a 512-byte boundary, and 200000 bytes need more than three buffers of
  // 65536, so the range covers cut pieces as well as whole ones.
  ASSERT_EQ(noErr, wiper.WipeRange(1000, 200000));
  // Read back by path, not through the ZIO that did the writing.
  std::vector<uint8_t> after = testsupport::ReadFile(dir / "img");
  ASSERT_EQ(bytes.size(), after.size());
  for (size_t i = 0; i < after.size(); i++)
    ASSERT_EQ(i >= 1000 && i < 201000 ? 0 : 0x77, after[i]) << i;
}

}  // namespace
