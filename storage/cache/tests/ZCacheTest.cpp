// Cache bookkeeping: lookups, reuse, write-back runs, partial reads for
// writes, discards and range changes, on a cache whose store is a plain
// byte vector that records every transfer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "storage/cache/ZCache.h"

namespace {

struct Transfer {
  bool write;
  UInt64 first;
  UInt32 count;
  bool operator==(const Transfer& o) const {
    return write == o.write && first == o.first && count == o.count;
  }
};

std::ostream& operator<<(std::ostream& os, const Transfer& t) {
  return os << (t.write ? "W" : "R") << t.first << "+" << t.count;
}

Transfer R(UInt64 first, UInt32 count) { return {false, first, count}; }
Transfer W(UInt64 first, UInt32 count) { return {true, first, count}; }

// N buffers of B blocks over a vector "disk"; transfers are recorded.
class TestCache : public ZCache {
 public:
  TestCache(UInt32 blockSize, UInt64 blocks, UInt32 gap, int buffers, int perBuffer)
      : ZCache(blockSize, blocks, gap), fDisk(blocks * blockSize) {
    for (size_t i = 0; i < fDisk.size(); i++) fDisk[i] = uint8_t(i / blockSize);
    fBlocksPerBuffer = perBuffer;
    fMemory.resize(size_t(buffers) * perBuffer * blockSize);
    fRecords.resize(buffers);
    for (int i = 0; i < buffers; i++) {
      fRecords[i].memory = fMemory.data() + size_t(i) * perBuffer * blockSize;
      // The base frees separate bit maps.
      if (perBuffer > 32) fRecords[i].bitMap = static_cast<UInt8*>(calloc((perBuffer + 7) / 8, 1));
    }
  }
  OSErr ReadBlocks(void* memory, UInt64 first, UInt32 count) override {
    fLog.push_back(R(first, count));
    if (fFailReads) return ioErr;
    for (UInt64 b = first; b < first + count; b++)
      if (fBad.count(b)) return ioErr;
    std::memcpy(memory, fDisk.data() + first * fBlockSize, size_t(count) * fBlockSize);
    return noErr;
  }
  OSErr WriteBlocks(const void* memory, UInt64 first, UInt32 count) override {
    fLog.push_back(W(first, count));
    if (fFailWrites) return ioErr;
    std::memcpy(fDisk.data() + first * fBlockSize, memory, size_t(count) * fBlockSize);
    return noErr;
  }
  uint8_t* Block(UInt64 b) {
    void* p = nullptr;
    EXPECT_EQ(noErr, GetBlock(b, &p)) << b;
    return static_cast<uint8_t*>(p);
  }
  void Dirty(UInt64 b, uint8_t value) {
    void* p = nullptr;
    ASSERT_EQ(noErr, GetBlockForWrite(b, &p, 1));
    std::memset(p, value, fBlockSize);
  }
  void Resize(UInt64 blocks) { fDisk.resize(blocks * fBlockSize, 0xAB); }
  using ZCache::SetUseCounter;

  std::vector<uint8_t> fDisk;
  std::vector<uint8_t> fMemory;
  std::vector<Transfer> fLog;
  bool fFailReads = false;
  bool fFailWrites = false;
  std::set<UInt64> fBad;  // blocks whose reads fail
};

TEST(ZCache, BlocksBeyondTheRangeAndNotCached) {
  TestCache c(16, 10, 3, 4, 2);
  void* p = &c;
  EXPECT_EQ(kCacheErrBeyondRange, c.GetBlock(10, &p));
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(kCacheErrBeyondRange, c.GetBlockForWrite(10, &p, 1));
  EXPECT_EQ(kCacheErrBeyondRange, c.FlushBlock(10));
  EXPECT_EQ(kCacheErrBeyondRange, c.DiscardBlock(10));
  EXPECT_EQ(kCacheErrNotCached, c.FlushBlock(3));
  EXPECT_EQ(noErr, c.DiscardBlock(3));
  EXPECT_EQ(kCacheErrNotCached, c.MarkBlockDirty(3));
  EXPECT_EQ(kCacheErrNotCached, c.MarkBlockDirty(12));
  EXPECT_EQ(kCacheErrNotCached, c.LockBlock(3));
  EXPECT_FALSE(c.IsBlockDirty(3));
  EXPECT_TRUE(c.fLog.empty());
}

TEST(ZCache, LoadsWholeBuffersCutAtTheEnd) {
  TestCache c(16, 10, 3, 4, 4);
  EXPECT_EQ(5, c.Block(5)[0]);
  EXPECT_EQ(7, c.Block(7)[0]);  // a hit
  EXPECT_EQ(9, c.Block(9)[15]);
  EXPECT_EQ((std::vector<Transfer>{R(4, 4), R(8, 2)}), c.fLog);
}

TEST(ZCache, LeastRecentlyUsedBufferIsReused) {
  TestCache c(16, 100, 3, 2, 2);
  c.Block(0);
  c.Block(10);
  c.fLog.clear();
  c.Block(20);  // no empty buffer: the one of block 0 goes
  EXPECT_EQ((std::vector<Transfer>{R(20, 2)}), c.fLog);
  c.Block(11);  // still cached
  EXPECT_EQ(1u, c.fLog.size());
  c.Block(1);
  EXPECT_EQ(R(0, 2), c.fLog.back());
}

// Blocks asked for in order come in reads of several buffers' worth once
// two misses in a row went on in order; the buffers read into are empty or
// among the least recently used, so a buffer in use meanwhile stays, a
// changed block stays as written, and reads out of order stay one
// buffer's worth.
TEST(ZCache, BlocksInOrderAreReadAhead) {
  TestCache c(16, 1000, 3, 32, 2);
  c.Dirty(61, 0xEE);
  c.fLog.clear();
  for (UInt64 b = 0; b < 400; b++) {
    EXPECT_EQ(b == 61 ? 0xEE : uint8_t(b), c.Block(b)[0]) << b;
    if (b % 8 == 0) {
      EXPECT_EQ(uint8_t(900), c.Block(900)[0]);
    }
  }
  ASSERT_GE(c.fLog.size(), 4u);
  EXPECT_EQ((std::vector<Transfer>{R(0, 2), R(900, 2), R(2, 2), R(4, 16)}),
            std::vector<Transfer>(c.fLog.begin(), c.fLog.begin() + 4));
  // Every other block was read once, in order, and block 900 only once;
  // the changed block was written back, never read over.
  UInt64 next = 0;
  for (const Transfer& t : c.fLog) {
    if (t.first == 900) continue;
    if (t.write) {
      EXPECT_EQ(W(61, 1), t);
      continue;
    }
    if (next == 60) next = 62;
    EXPECT_EQ(next, t.first) << t;
    next = t.first + t.count;
  }
  EXPECT_GE(next, 400u);
  EXPECT_EQ(1, std::count(c.fLog.begin(), c.fLog.end(), R(900, 2)));
  EXPECT_EQ(0xEE, c.Block(61)[0]);

  c.fLog.clear();
  for (UInt64 b : {700, 704, 702, 600, 602, 610}) c.Block(b);
  EXPECT_EQ((std::vector<Transfer>{R(700, 2), R(704, 2), R(702, 2), R(600, 2), R(602, 2), R(610, 2)}), c.fLog)
      << "out of order, or only two misses in order: one buffer each";
}

// A read ahead that fails is read again as the one buffer asked for, and
// nothing is read ahead again before the end of the failed read.
TEST(ZCache, AFailedReadAheadFallsBackToTheBufferAsked) {
  TestCache c(16, 1000, 3, 32, 2);
  c.fBad = {10};
  for (UInt64 b = 0; b < 40; b++) {
    void* p = nullptr;
    const OSErr err = c.GetBlock(b, &p);
    if (b / 2 == 5) {
      EXPECT_EQ(ioErr, err) << b;
    } else {
      ASSERT_EQ(noErr, err) << b;
      EXPECT_EQ(uint8_t(b), *static_cast<uint8_t*>(p)) << b;
    }
  }
  EXPECT_EQ((std::vector<Transfer>{R(0, 2), R(2, 2), R(4, 16), R(4, 2), R(6, 2), R(8, 2), R(10, 2), R(10, 2),
                                   R(12, 2), R(14, 2), R(16, 2), R(18, 2), R(20, 16), R(36, 16)}),
            c.fLog);
}

// A small cache reads no more than one buffer's worth at a time.
TEST(ZCache, SmallCachesDoNotReadAhead) {
  TestCache c(16, 100, 3, 4, 2);
  for (UInt64 b = 0; b < 12; b++) c.Block(b);
  for (const Transfer& t : c.fLog) EXPECT_EQ(2u, t.count) << t;
}

TEST(ZCache, ReusedDirtyBufferIsWrittenBackFirst) {
  TestCache c(16, 100, 3, 2, 2);
  c.Dirty(1, 0xEE);
  c.Block(10);
  c.fLog.clear();
  c.Block(20);
  EXPECT_EQ((std::vector<Transfer>{W(1, 1), R(20, 2)}), c.fLog);
  EXPECT_EQ(0xEE, c.fDisk[16]);
}

TEST(ZCache, AllBuffersBusyAnswersNoFreeBuffer) {
  TestCache c(16, 100, 3, 2, 2);
  c.Block(0);
  c.Block(10);
  ASSERT_EQ(noErr, c.LockBlock(0));
  ASSERT_EQ(noErr, c.LockBlock(11));
  void* p;
  EXPECT_EQ(kCacheErrNoFreeBuffer, c.GetBlock(20, &p));
  ASSERT_EQ(noErr, c.UnlockBlock(1));
  EXPECT_EQ(noErr, c.GetBlock(20, &p));
  EXPECT_EQ(20, *static_cast<uint8_t*>(p));
}

struct MergeCase {
  UInt32 gap;
  std::vector<UInt64> dirty;
  std::vector<Transfer> writes;
  int perBuffer = 16;
};

TEST(ZCache, WriteBackMergesRunsAcrossSmallGaps) {
  const MergeCase cases[] = {
      {3, {0, 1, 5, 10}, {W(0, 6), W(10, 1)}},
      {3, {0, 1, 5, 9}, {W(0, 10)}},
      {0, {0, 1, 5, 10}, {W(0, 2), W(5, 1), W(10, 1)}},
      {3, {15}, {W(15, 1)}},
      {3, {2, 3, 4}, {W(2, 3)}},
      {3, {0, 1, 5, 33, 39}, {W(0, 6), W(33, 1), W(39, 1)}, 40},  // a separate bit map
      {3, {30, 31, 32, 35, 36}, {W(30, 7)}, 40},
  };
  for (const MergeCase& m : cases) {
    TestCache c(8, UInt64(m.perBuffer), m.gap, 1, m.perBuffer);
    for (UInt64 b : m.dirty) c.Dirty(b, uint8_t(0xC0 + b));
    c.fLog.clear();
    EXPECT_EQ(noErr, c.FlushBlock(0));
    EXPECT_EQ(m.writes, c.fLog) << "gap " << m.gap;
    for (UInt64 b : m.dirty) {
      EXPECT_EQ(uint8_t(0xC0 + b), c.fDisk[b * 8]);
      EXPECT_FALSE(c.IsBlockDirty(b));
    }
  }
}

struct WriteLookupCase {
  UInt64 block;
  UInt64 willWrite;
  std::vector<Transfer> reads;
};

TEST(ZCache, WriteLookupSkipsReadingWhatWillBeOverwritten) {
  const WriteLookupCase cases[] = {
      {0, 8, {}},                    // the whole buffer: nothing read
      {0, 100, {}},
      {2, 3, {R(0, 2), R(5, 3)}},    // around the overwritten run
      {2, 2, {R(0, 8)}},             // below the merge gap: all of it
      {2, 6, {R(0, 2)}},
      {0, 3, {R(3, 5)}},
      {5, 10, {R(0, 5)}},            // cut at the buffer's end
  };
  for (const WriteLookupCase& w : cases) {
    TestCache c(8, 64, 3, 4, 8);
    void* p;
    ASSERT_EQ(noErr, c.GetBlockForWrite(w.block, &p, w.willWrite));
    EXPECT_EQ(w.reads, c.fLog) << w.block << " " << w.willWrite;
    EXPECT_TRUE(c.IsBlockDirty(w.block));
    EXPECT_FALSE(c.IsBlockDirty(w.block + 1));  // only b is marked
  }
}

TEST(ZCache, FailedLoadEmptiesTheBuffer) {
  TestCache c(8, 64, 3, 4, 8);
  c.fFailReads = true;
  void* p = &c;
  EXPECT_EQ(ioErr, c.GetBlock(3, &p));
  EXPECT_EQ(nullptr, p);
  EXPECT_EQ(ioErr, c.GetBlockForWrite(3, &p, 1));
  EXPECT_FALSE(c.IsBlockDirty(3));
  c.fFailReads = false;
  c.fLog.clear();
  EXPECT_EQ(3, c.Block(3)[0]);
  EXPECT_EQ((std::vector<Transfer>{R(0, 8)}), c.fLog);
}

TEST(ZCache, FailedWriteBackKeepsTheRunDirty) {
  TestCache c(8, 64, 3, 4, 8);
  c.Dirty(1, 0x11);
  c.Dirty(6, 0x66);
  c.fFailWrites = true;
  EXPECT_EQ(ioErr, c.FlushAll());
  EXPECT_TRUE(c.IsBlockDirty(1));
  EXPECT_TRUE(c.IsBlockDirty(6));
  EXPECT_EQ(ioErr, c.FlushAll());  // still not written: still an error
  c.fFailWrites = false;
  c.fLog.clear();
  EXPECT_EQ(noErr, c.FlushAll());
  EXPECT_EQ((std::vector<Transfer>{W(1, 1), W(6, 1)}), c.fLog);
  EXPECT_EQ(0x11, c.fDisk[8]);
  EXPECT_EQ(0x66, c.fDisk[48]);
  EXPECT_FALSE(c.IsBlockDirty(1));
}

TEST(ZCache, FailedWriteBackStopsReuseOfTheBuffer) {
  TestCache c(8, 64, 3, 1, 8);
  c.Dirty(1, 0x11);
  c.fFailWrites = true;
  void* p;
  EXPECT_EQ(ioErr, c.GetBlock(20, &p));
  EXPECT_TRUE(c.IsBlockDirty(1));
  EXPECT_EQ(0x11, c.Block(1)[0]);  // still the changed block
}

TEST(ZCache, ShrinkingDropsChangesAndGrowingRereads) {
  TestCache c(8, 16, 3, 2, 8);
  c.Dirty(9, 0x99);
  c.Dirty(13, 0xDD);
  c.Dirty(2, 0x22);
  EXPECT_EQ(noErr, c.SetRange(12));
  EXPECT_TRUE(c.IsBlockDirty(9));
  EXPECT_FALSE(c.IsBlockDirty(13));
  EXPECT_EQ(noErr, c.SetRange(4));  // the buffer of 8...15 is gone
  EXPECT_FALSE(c.IsBlockDirty(9));
  c.fLog.clear();
  EXPECT_EQ(noErr, c.SetRange(16));  // 0...7 held the old end: completed
  EXPECT_EQ((std::vector<Transfer>{R(4, 4)}), c.fLog);
  EXPECT_EQ(9, c.Block(9)[0]);  // from the store: the change was dropped
  EXPECT_EQ(0x22, c.Block(2)[0]);
  EXPECT_TRUE(c.IsBlockDirty(2));
}

TEST(ZCache, FailedCompletionKeepsTheOldRange) {
  TestCache c(8, 16, 3, 2, 8);
  c.Block(0);
  ASSERT_EQ(noErr, c.SetRange(4));
  c.fFailReads = true;
  EXPECT_EQ(ioErr, c.SetRange(16));
  EXPECT_EQ(4u, c.GetBlockCount());
  void* p;
  EXPECT_EQ(kCacheErrBeyondRange, c.GetBlock(5, &p));
}

TEST(ZCache, DiscardingALockedBufferRereadsIt) {
  TestCache c(8, 64, 3, 4, 8);
  uint8_t* p = c.Block(3);
  ASSERT_EQ(noErr, c.LockBlock(3));
  c.Dirty(3, 0x33);
  c.fLog.clear();
  EXPECT_EQ(noErr, c.DiscardBlock(3));
  EXPECT_EQ((std::vector<Transfer>{R(0, 8)}), c.fLog);
  EXPECT_FALSE(c.IsBlockDirty(3));
  EXPECT_EQ(3, p[0]);        // the pointer still shows the block
  EXPECT_EQ(p, c.Block(3));  // and it is still cached
  ASSERT_EQ(noErr, c.UnlockBlock(3));

  c.Dirty(20, 0x20);
  c.fLog.clear();
  EXPECT_EQ(noErr, c.DiscardAll());
  EXPECT_TRUE(c.fLog.empty());
  EXPECT_EQ(20, c.Block(20)[0]);  // reloaded from the store
}

TEST(ZCache, UseCounterWrapKeepsAgesAndContents) {
  TestCache c(8, 64, 3, 3, 8);
  c.Dirty(0, 0xA0);
  c.Block(8);
  c.SetUseCounter(0xFFFFFFFE);
  c.Block(16);  // age 0xFFFFFFFF
  c.Block(9);   // the counter wraps here
  EXPECT_NE(0u, c.GetUseCounter());
  c.fLog.clear();
  // The buffer of block 0 is still the oldest and still dirty: it is
  // written back, not dropped as empty.
  c.Block(30);
  EXPECT_EQ((std::vector<Transfer>{W(0, 1), R(24, 8)}), c.fLog);
  EXPECT_EQ(0xA0, c.fDisk[0]);
}

}  // namespace
