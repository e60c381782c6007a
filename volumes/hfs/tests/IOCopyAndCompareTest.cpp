// Copy, compare and verify between stores, with stores that move only part
// of what they are asked for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "volumes/hfs/IOCopyAndCompare.h"
#include "volumes/hfs/tests/TestStores.h"

namespace {

using teststores::TestIO;

// A source and a destination store with different contents, so bytes that were not copied can be
// told from those that were.
struct Pair {
  Pair(size_t sourceLength, size_t destinationLength)
      : sourceRef(TestIO::Filled(sourceLength, 1), false),
        destinationRef(TestIO::Filled(destinationLength, 100), false),
        source(static_cast<TestIO*>(sourceRef.Get())),
        destination(static_cast<TestIO*>(destinationRef.Get())) {}
  // The references keep the stores alive, and the bare pointers give access to the test controls.
  // The references are declared first because members are initialised in that order and the
  // pointers are taken from them.
  ZIORef sourceRef, destinationRef;
  TestIO* source;
  TestIO* destination;
};

TEST(CopyIO, ShortReadsAndWritesCopyExactlyWhatWasRead) {
  // 0 sets no limit on a call.
  for (UInt32 perCall : {0u, 300u, 1023u}) {
    SCOPED_TRACE("per call " + std::to_string(perCall));
    Pair p(10000, 12000);
    p.source->maxPerCall = perCall;
    // The destination takes less per call than the source gives: a read of 1023 bytes needs writes
    // of 511, 511 and 1, so the rest of each read must not be dropped.
    p.destination->maxPerCall = perCall / 2;
    std::vector<uint8_t> from = p.source->Bytes();
    std::vector<uint8_t> want = p.destination->Bytes();
    // Bytes 3000 to 7999 of the destination are replaced; those before and after have to stay as
    // they were.
    std::copy(from.begin() + 100, from.begin() + 5100, want.begin() + 3000);
    p.destination->calls.clear();
    ASSERT_EQ(noErr, CopyIO(p.source, 100, p.destination, 3000, 5000));
    EXPECT_EQ(want, p.destination->Bytes());
    EXPECT_EQ('f', p.destination->calls.back().kind);
  }
}

TEST(CopyIO, PastTheSourceEndCopiesWhatThereIsAndSaysEndOfFile) {
  Pair p(3000, 0);
  p.source->maxPerCall = 500;
  // From 1000 there are 2000 bytes left of the 5000 asked for. They have to arrive in the empty
  // destination, which grows to hold them, even though the result is an error.
  EXPECT_EQ(eofErr, CopyIO(p.source, 1000, p.destination, 0, 5000));
  std::vector<uint8_t> from = p.source->Bytes();
  EXPECT_EQ(std::vector<uint8_t>(from.begin() + 1000, from.end()), p.destination->Bytes());
  // A start past either end is refused before anything moves.
  EXPECT_EQ(eofErr, CopyIO(p.source, 3001, p.destination, 0, 1));
}

TEST(CopyIO, WholeStoresAndBufferedForms) {
  Pair p(200000, 250000);
  p.destination->calls.clear();
  // At 65536 bytes a buffer, 200000 bytes need four passes. The destination starts out longer and
  // has to end at the source's length for the stores to be equal.
  ASSERT_EQ(noErr, CopyWholeIOBuffered(p.source, p.destination, 65536));
  EXPECT_EQ(p.source->Bytes(), p.destination->Bytes());
  // A few large writes rather than one per 1024 bytes.
  EXPECT_LE(p.destination->Writes().size(), 5u);

  Pair q(5000, 9000);
  ASSERT_EQ(noErr, CopyWholeIO(q.source, q.destination));
  EXPECT_EQ(q.source->Bytes(), q.destination->Bytes());

  Pair r(70000, 70000);
  std::vector<uint8_t> want = r.destination->Bytes();
  std::vector<uint8_t> from = r.source->Bytes();
  std::copy(from.begin() + 10, from.begin() + 60010, want.begin() + 5);
  // The buffer is larger than the whole range, and the two offsets differ, so data lands at 5 to
  // 60004.
  ASSERT_EQ(noErr, CopyIOBuffered(r.source, 10, r.destination, 5, 60000, 1 << 20));
  EXPECT_EQ(want, r.destination->Bytes());
}

TEST(CompareIO, LengthZeroComparesFromStartToTheStoresEnd) {
  std::vector<uint8_t> bytes(5000);
  for (size_t i = 0; i < bytes.size(); i++) bytes[i] = uint8_t(i * 31);
  struct Case {
    const char* what;
    size_t differAt;  // bytes.size(): nowhere
    UInt64 start, length;
    OSErr result;
  } cases[] = {
      {"equal", 5000, 1000, 0, noErr},
      {"a difference in the last byte is found", 4999, 1000, 0, kIOErrCompareFailed},
      {"a difference before the start is not looked at", 999, 1000, 0, noErr},
      {"an explicit length stops before the difference", 4999, 0, 4999, noErr},
      {"an explicit length reaching it finds it", 4999, 0, 5000, kIOErrCompareFailed},
      {"an explicit length past the end", 5000, 4000, 2000, eofErr},
      {"a start past the end", 5000, 5001, 0, eofErr},
  };
  for (UInt32 perCall : {0u, 333u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", per call " + std::to_string(perCall));
      std::vector<uint8_t> other = bytes;
      // Flipping one bit guarantees a different byte; a differAt of 5000 lies past the end and
      // leaves the stores equal.
      if (c.differAt < other.size()) other[c.differAt] ^= 0x80;
      ZIORef a(new TestIO(bytes), false);
      ZIORef b(new TestIO(other), false);
      static_cast<TestIO*>(a.Get())->maxPerCall = perCall;
      // Unequal limits, 333 and 433, make the short reads end at different places, so the
      // comparison has to line the two sides up again.
      static_cast<TestIO*>(b.Get())->maxPerCall = perCall ? perCall + 100 : 0;
      EXPECT_EQ(c.result, CompareIO(a, b, c.start, c.length));
      // The buffered form has to give the same answers. Its 4096 bytes do not cover all 5000, so
      // the case that starts at 0 and reaches the last byte needs a second pass.
      EXPECT_EQ(c.result, CompareIOBuffered(a, b, c.start, c.length, 4096));
    }
  }
}

TEST(CompareIO, DifferentLengthsAnswerEndOfFileWithoutReading) {
  ZIORef a(TestIO::Filled(5000, 1), false);
  ZIORef b(TestIO::Filled(5001, 1), false);
  // The lengths settle the answer before any data is looked at, which the read counts below
  // confirm.
  EXPECT_EQ(eofErr, CompareIO(a, b, 0, 0));
  EXPECT_EQ(0u, static_cast<TestIO*>(a.Get())->Reads());
  EXPECT_EQ(0u, static_cast<TestIO*>(b.Get())->Reads());
}

TEST(WriteAndVerify, ReadsBackWhatItWrote) {
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); i++) data[i] = uint8_t(i * 5 + 1);
  uint8_t scratch[100];
  for (bool corrupt : {false, true}) {
    // A scratch buffer of 100 bytes is far smaller than the 3000 to verify, so reading back has to
    // go in pieces; null and 0 mean the caller supplies none.
    for (bool ownScratch : {false, true}) {
      SCOPED_TRACE(std::string(corrupt ? "corrupting" : "sound") + (ownScratch ? ", scratch" : ""));
      ZIORef ref(TestIO::Filled(10000, 7), false);
      TestIO* store = static_cast<TestIO*>(ref.Get());
      store->maxPerCall = 700;
      // A corrupting store still accepts its writes, so the fault can be seen only by reading
      // back.
      store->corruptWrites = corrupt;
      ASSERT_EQ(noErr, store->SetPosition(500));
      EXPECT_EQ(corrupt ? kIOErrCompareFailed : OSErr(noErr),
                WriteAndVerify(store, data.data(), UInt32(data.size()), ownScratch ? scratch : nullptr,
                               ownScratch ? sizeof scratch : 0));
      if (!corrupt) {
        // The position ends just after the data, 500 + 3000, as after a plain write, although
        // verifying has to go back and read.
        EXPECT_EQ(3500u, store->GetPosition());
      }
    }
  }
}

}  // namespace
