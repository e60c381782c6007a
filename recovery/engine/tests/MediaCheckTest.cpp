// The media check over a store that fails chosen blocks: which blocks the
// handlers hear of, the order in which a failing chunk is read again, and
// when the check stops.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <utility>
#include <vector>

#include "recovery/engine/ZMediaCheck.h"
#include "recovery/engine/ZMediaErrorHandlerLister.h"

namespace {

using BlockRead = std::pair<UInt64, UInt32>;  // first block, count

// A block device store whose blocks fail with the errors given; it logs
// every read and fails the test on any write.
class FaultyIO : public ZBlockDeviceIO {
 public:
  // `largestRead` is in bytes, while the keys of `bad` are block numbers. A block size of 0 is
  // accepted, for the test in which the check must refuse such a store.
  FaultyIO(UInt64 blocks, UInt64 blockSize, std::map<UInt64, OSErr> bad, UInt32 largestRead)
      : ZBlockDeviceIO(nullptr), fBlocks(blocks), fSize(blockSize), fBad(std::move(bad)), fLargestRead(largestRead) {}
  UInt64 GetBlockCount() override { return fBlocks; }
  UInt64 GetBlockSize() override { return fSize; }
  OSErr GetInfo(OSType selector, IOInfo* answer) override {
    // The largest transfer sets the length of the check's chunks, so it is answered here: 8192
    // bytes over 512-byte blocks make chunks of 16 blocks. Other selectors go to the base class.
    if (selector != kIOInfoMaxTransfer) return ZBlockDeviceIO::GetInfo(selector, answer);
    *answer = IOInfo(fLargestRead);
    return noErr;
  }
  // The read is logged before it can fail, so the log holds the failing chunks as well as the
  // pieces read after them. The buffer is left unfilled, and `outBytes` is set on success only.
  OSErr ReadWriteBlocks(void*, UInt64 byteOffset, UInt32 blockCount, bool write, UInt32* outBytes) override {
    if (write) ADD_FAILURE() << "the media check wrote";
    const UInt64 first = byteOffset / fSize;
    reads.emplace_back(first, blockCount);
    // Blocks are looked up in ascending order, so the lowest bad block decides the error: a read
    // of blocks 0 to 15 with 0, 6 and 7 bad answers the error of block 0.
    for (UInt64 b = first; b < first + blockCount; ++b)
      if (auto bad = fBad.find(b); bad != fBad.end()) return bad->second;
    if (outBytes) *outBytes = UInt32(blockCount * fSize);
    return noErr;
  }
  std::vector<BlockRead> reads;

 protected:
  ZIO* NewCopy() override { return nullptr; }

 private:
  UInt64 fBlocks, fSize;
  std::map<UInt64, OSErr> fBad;
  UInt32 fLargestRead;
};

// Records what the check reports; Check and SetValue answer `stopWith`
// from the given call on.
class RecordingProgress : public ZProgress {
 public:
  // The count goes up before it is compared, so `stopAtCheck` = 3 lets two calls pass and stops
  // the third and those after it.
  OSErr Check() override { return ++checks >= stopAtCheck ? stopWith : OSErr(noErr); }
  OSErr SetMax(UInt32 maximum) override {
    max = maximum;
    value = 0;
    return noErr;
  }
  OSErr Reset() override { return noErr; }
  UInt32 GetMax() override { return max; }
  UInt32 GetValue() override { return value; }
  // The value is stored even when the answer is `stopWith`, so a test can still read how far the
  // check had come.
  OSErr SetValue(UInt32 v) override {
    value = v;
    return ++sets >= stopAtSet ? stopWith : OSErr(noErr);
  }
  OSErr Finish() override {
    finished = true;
    value = max;
    return noErr;
  }
  UInt32 max = 0, value = 0;
  int checks = 0, sets = 0;
  int stopAtCheck = std::numeric_limits<int>::max(), stopAtSet = std::numeric_limits<int>::max();
  OSErr stopWith = userCanceledErr;
  bool finished = false;
};

// What a row passes as handler: a null pointer, the plain ZMediaErrorHandler, which counts the bad
// block and ends the check, or the lister, which lets the check go on.
enum class Handler { kNone, kCounting, kLister };

TEST(MediaCheck, BadBlocksReachTheHandlerAndFailingChunksAreReadInPieces) {
  struct Row {
    const char* what;
    UInt64 blocks;
    UInt32 chunk;  // blocks of the store's largest read
    std::map<UInt64, OSErr> bad;
    bool retry;
    Handler handler;
    OSErr result;
    std::vector<UInt64> listed;
    std::vector<BlockRead> reads;  // checked when not empty
  };
  // A failing chunk is read again in quarters, rounded down, or block by block when it is shorter
  // than 5. With 22 bad, 64 blocks are read in 16s, then 16 to 31 in 4s, then 20 to 23 singly. 11
  // blocks give 11 / 4 = 2: five pieces of 2 and one of 1, which is not read again when it fails.
  const std::vector<Row> rows = {
      {"a 4-block range with one bad block, retried one block at a time", 4, 4, {{2, ioErr}}, true, Handler::kLister,
       noErr, {2}, {{0, 4}, {0, 1}, {1, 1}, {2, 1}, {3, 1}}},
      {"quarters, then single blocks below 5", 16, 16, {{6, -81}}, true, Handler::kLister, noErr, {6},
       {{0, 16}, {0, 4}, {4, 4}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 4}, {12, 4}}},
      {"quarters of quarters", 64, 64, {{22, -67}}, true, Handler::kLister, noErr, {22},
       {{0, 64}, {0, 16}, {16, 16}, {16, 4}, {20, 4}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 4}, {28, 4}, {32, 16},
        {48, 16}}},
      {"the last piece shorter, a bad 1-block piece reported at once", 11, 11, {{10, -74}}, true, Handler::kLister,
       noErr, {10}, {{0, 11}, {0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}, {10, 1}}},
      {"every media error, across chunks: exactly the bad blocks", 64, 16,
       {{0, -84}, {6, -80}, {7, -50}, {33, -36}, {47, -70}, {63, -68}}, true, Handler::kLister, noErr,
       {0, 6, 7, 33, 47, 63}, {}},
      {"without a handler the first bad block ends the check", 64, 16, {{6, ioErr}, {40, ioErr}}, true, Handler::kNone,
       kMediaErrBadBlock, {}, {{0, 16}, {0, 4}, {4, 4}, {4, 1}, {5, 1}, {6, 1}}},
      {"the counting handler ends it too", 64, 16, {{6, ioErr}, {40, ioErr}}, true, Handler::kCounting,
       kMediaErrBadBlock, {}, {}},
      {"no retry, no handler: the failing chunk ends it", 64, 16, {{6, ioErr}}, false, Handler::kNone,
       kMediaErrBadBlock, {}, {{0, 16}}},
      {"no retry: each failing chunk is listed by its first block", 64, 16, {{6, ioErr}, {40, ioErr}}, false,
       Handler::kLister, noErr, {0, 32}, {{0, 16}, {16, 16}, {32, 16}, {48, 16}}},
      {"an error that is not a media error ends the check unhandled", 64, 16, {{20, eofErr}}, true, Handler::kLister,
       eofErr, {}, {{0, 16}, {16, 16}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The log is compared after the check is destroyed, so the test has to hold the store until
    // the Release at the end of the row.
    FaultyIO* io = new FaultyIO(row.blocks, 512, row.bad, row.chunk * 512);
    RecordingProgress progress;
    ZMediaErrorHandler counting;
    ZMediaErrorHandlerLister lister;
    ZMediaErrorHandler* handler = row.handler == Handler::kLister     ? &lister
                                  : row.handler == Handler::kCounting ? &counting
                                                                      : nullptr;
    ZMediaCheckOptions options;
    options.retryInPieces = row.retry;
    {
      ZMediaCheck check(io, &progress, options, handler);
      EXPECT_EQ(check.Run(), row.result);
    }
    std::vector<UInt64> listed;
    for (UInt32 i = 0; i < lister.GetBadBlocks().GetCount(); ++i) listed.push_back(lister.GetBadBlocks().ValueAt(i));
    // Rows without the lister expect an empty list, since the check was never given it.
    EXPECT_EQ(listed, row.listed);
    if (row.handler == Handler::kLister) {
      EXPECT_EQ(lister.GetBadBlockCount(), row.listed.size());
      EXPECT_EQ(lister.FoundBadBlock(), !row.listed.empty());
    }
    if (row.handler == Handler::kCounting) {
      // One, although blocks 6 and 40 are both bad: the check ends at 6 and does not get to 40.
      EXPECT_EQ(counting.GetBadBlockCount(), 1);
      EXPECT_TRUE(counting.FoundBadBlock());
    }
    if (!row.reads.empty()) {
      EXPECT_EQ(io->reads, row.reads);
    }
    for (const BlockRead& r : io->reads) EXPECT_LE(r.second, row.chunk);
    // The maximum has to be set on failing runs too, whereas Finish may be called only after a run
    // that succeeded.
    EXPECT_EQ(progress.max, row.blocks);
    EXPECT_EQ(progress.finished, row.result == noErr);
    if (row.result == noErr) {
      // The value is set once per chunk, however many pieces the chunk took, and a short last
      // chunk counts as one: 64 blocks in chunks of 16 give 4.
      EXPECT_EQ(progress.sets, int((row.blocks + row.chunk - 1) / row.chunk));
    }
    io->Release();
  }
}

TEST(MediaCheck, StopsOnACancelAndRefusesAStoreWithoutABlockSize) {
  ZMediaCheckOptions retry;
  retry.retryInPieces = true;
  {
    // Cancelled between pieces.
    FaultyIO* io = new FaultyIO(64, 512, {{6, ioErr}}, 16 * 512);
    RecordingProgress progress;
    // The third call falls within the single-block reads: the log ends at block 5, and the bad
    // block 6 is not reached.
    progress.stopAtCheck = 3;
    ZMediaErrorHandlerLister lister;
    ZMediaCheck check(io, &progress, retry, &lister);
    EXPECT_EQ(check.Run(), userCanceledErr);
    EXPECT_EQ(io->reads, (std::vector<BlockRead>{{0, 16}, {0, 4}, {4, 4}, {4, 1}, {5, 1}}));
    EXPECT_FALSE(progress.finished);
    io->Release();
  }
  {
    // The store divides by its block size on each read, so the check has to refuse a size of 0
    // before it reads. This run also has no progress object.
    FaultyIO* io = new FaultyIO(64, 0, {}, 16 * 512);
    ZMediaCheck check(io, nullptr, retry, nullptr);
    EXPECT_EQ(check.Run(), paramErr);
    EXPECT_TRUE(io->reads.empty());
    io->Release();
  }
  ZMediaCheck none(nullptr, nullptr, retry, nullptr);
  EXPECT_EQ(none.Run(), paramErr);
}

TEST(MediaCheck, TheProgressOfADeviceBeyond32BitsOfBlocksKeepsItsScale) {
  // 2^33 blocks: the maximum and the values are blocks / 4. The first
  // value set stops the check.
  FaultyIO* io = new FaultyIO(1ull << 33, 512, {}, 16 * 512);
  RecordingProgress progress;
  // Without this stop the check would go on for 2^33 / 16 = 2^29 reads.
  progress.stopAtSet = 1;
  ZMediaCheck check(io, &progress, ZMediaCheckOptions(), nullptr);
  EXPECT_EQ(check.Run(), userCanceledErr);
  // 2^33 does not fit the UInt32 that SetMax takes; 2^33 / 4 = 2^31 does.
  EXPECT_EQ(progress.max, 1u << 31);
  // One chunk of 16 blocks was read, and 16 / 4 = 4.
  EXPECT_EQ(progress.value, 4u);
  io->Release();
}

}  // namespace
