// The free-block wiper: only the runs the bitmap holds free are written,
// progress counts allocation blocks, and a volume's wipe stops at the
// volume's last block even when the store and the bitmap reach further.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/BitMaps.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZChunkedIO.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfs/ZIOAllocBlkWiper.h"
#include "volumes/hfs/tests/TestStores.h"

namespace {

using teststores::TestIO;
using teststores::TestProgress;

constexpr UInt8 kPattern = 0xA5;

class PatternBlockWiper : public ZIOAllocBlkWiper {
 public:
  OSErr FillBuffer() override {
    for (UInt32 i = 0; i < fBufferSize; i++) fBuffer[i] = kPattern;
    return noErr;
  }
};

// A bitmap of `blocks` bits with the given blocks in use.
Handle Bitmap(UInt32 blocks, const std::vector<UInt32>& used) {
  Handle map = NewHandleClear(Size((blocks + 7) / 8));
  for (UInt32 b : used) SetBit(*map, b);
  return map;
}

struct HandleHolder {
  explicit HandleHolder(Handle handle) : h(handle) {}
  ~HandleHolder() { DisposeHandle(h); }
  Handle h;
};

TEST(ZIOAllocBlkWiper, WritesOnlyTheFreeRunsAndCountsBlocks) {
  const UInt32 blockSize = 1024, blocks = 40;
  ZIORef ref(TestIO::Filled(blockSize * blocks, 3), false);
  TestIO* store = static_cast<TestIO*>(ref.Get());
  store->blockSize = 512;
  const std::vector<UInt8> before = store->Bytes();
  ZChunkedIORef view(store, blockSize);
  const std::vector<UInt32> used = {0, 1, 2, 7, 8, 20, 39};
  HandleHolder bitmap(Bitmap(blocks, used));
  for (bool reportUsed : {false, true}) {
    SCOPED_TRACE(reportUsed);
    store->calls.clear();
    TestProgress progress;
    PatternBlockWiper wiper;
    // A small buffer: the 11-block run goes in several writes.
    ASSERT_EQ(wiper.Init(view.Get(), bitmap.h, &progress, reportUsed, 4 * blockSize), noErr);
    EXPECT_EQ(wiper.GetBlockCount(), blocks);
    ASSERT_EQ(wiper.WipeFreeBlocks(), noErr);
    const std::vector<UInt8> after = store->Bytes();
    for (UInt32 b = 0; b < blocks; b++) {
      const bool inUse = TestBit(*bitmap.h, b);
      for (UInt32 i = 0; i < blockSize; i++) {
        const size_t at = size_t(b) * blockSize + i;
        ASSERT_EQ(after[at], inUse ? before[at] : kPattern) << "block " << b;
      }
    }
    EXPECT_EQ(progress.value, reportUsed ? blocks : blocks - UInt32(used.size()));
    // Runs 3-6, 9-19 (in buffers of four blocks), 21-38.
    const std::vector<teststores::Call> writes = store->Writes();
    ASSERT_FALSE(writes.empty());
    EXPECT_EQ(writes.front().position, 3u * blockSize);
    EXPECT_EQ(writes.front().count, 4u * blockSize);
    for (const auto& w : writes) EXPECT_LE(w.count, 4u * blockSize);
  }
}

TEST(ZIOAllocBlkWiper, EveryBlockInUseWritesNothing) {
  const UInt32 blocks = 20;
  ZIORef ref(TestIO::Filled(512 * blocks, 9), false);
  TestIO* store = static_cast<TestIO*>(ref.Get());
  ZChunkedIORef view(store, 512);
  HandleHolder bitmap(Bitmap(blocks, {}));
  SetBitRange(*bitmap.h, 0, blocks);
  TestProgress progress;
  PatternBlockWiper wiper;
  ASSERT_EQ(wiper.Init(view.Get(), bitmap.h, &progress, true, 1 << 20), noErr);
  store->calls.clear();
  ASSERT_EQ(wiper.WipeFreeBlocks(), noErr);
  EXPECT_TRUE(store->Writes().empty());
  EXPECT_EQ(progress.value, blocks);
}

TEST(ZIOAllocBlkWiper, StopsAtTheBitmapsEndAndOnCancel) {
  const UInt32 blocks = 64;
  ZIORef ref(TestIO::Filled(512 * blocks, 5), false);
  TestIO* store = static_cast<TestIO*>(ref.Get());
  const std::vector<UInt8> before = store->Bytes();
  ZChunkedIORef view(store, 512);
  // Sixteen bits for sixty-four blocks: the rest of the store is no block
  // of the bitmap's.
  HandleHolder bitmap(Bitmap(16, {0}));
  PatternBlockWiper wiper;
  ASSERT_EQ(wiper.Init(view.Get(), bitmap.h, nullptr, false, 1 << 20), noErr);
  EXPECT_EQ(wiper.GetBlockCount(), 16u);
  ASSERT_EQ(wiper.WipeFreeBlocks(), noErr);
  const std::vector<UInt8> after = store->Bytes();
  EXPECT_TRUE(std::equal(after.begin() + 16 * 512, after.end(), before.begin() + 16 * 512));
  EXPECT_EQ(after[15 * 512], kPattern);

  TestProgress progress;
  progress.cancelAt = 3;
  PatternBlockWiper cancelled;
  ASSERT_EQ(cancelled.Init(view.Get(), bitmap.h, &progress, false, 512), noErr);
  EXPECT_EQ(cancelled.WipeFreeBlocks(), userCanceledErr);
  EXPECT_EQ(progress.value, 3u);

  PatternBlockWiper unchunked;
  EXPECT_EQ(unchunked.Init(store, bitmap.h, nullptr, false, 512), paramErr);
}

// An HFS Plus volume at the start of a larger image: the allocation-block
// view reaches past the volume and the bitmap's spare bits read as free,
// yet nothing past the volume's last block is written.
TEST(ZIOAllocBlkWiper, VolumeWipeStaysInsideTheVolume) {
  testsupport::TempDir dir;
  const std::string image = dir / "image";
  const UInt64 volumeBytes = 8ull << 20, tail = 4ull << 20;
  std::vector<uint8_t> bytes(volumeBytes + tail, 0x3C);
  testsupport::WriteFile(image, bytes);
  ZIORef store(new ZBSDFileIO(::open(image.c_str(), O_RDWR), true), false);
  HFSFormatOptions options;
  options.kind = HFSVolumeKind::kHFSPlus;
  options.name = "Wiped";
  HFSFormatter formatter(options);
  ASSERT_EQ(formatter.Format(store.Get(), 0, volumeBytes), noErr) << formatter.GetProblem();
  const HFSFormatResult result = formatter.GetResult();
  {
    ZHFSPlusVolume* raw = nullptr;
    ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&raw, store.Get()), noErr);
    ZHFSPlusVolumeRef volume(raw);
    TestProgress progress;
    PatternBlockWiper wiper;
    ASSERT_EQ(wiper.InitForVolume(volume.Get(), &progress, false, 1 << 20), noErr);
    EXPECT_EQ(wiper.GetBlockCount(), result.totalBlocks);
    ASSERT_EQ(wiper.WipeFreeBlocks(), noErr);
    EXPECT_EQ(progress.value, result.freeBlocks);
  }
  const std::vector<uint8_t> after = testsupport::ReadFile(image);
  ASSERT_EQ(after.size(), bytes.size());
  EXPECT_TRUE(std::all_of(after.begin() + volumeBytes, after.end(), [](uint8_t b) { return b == 0x3C; }))
      << "written past the volume";
  size_t wiped = 0;
  for (UInt64 i = 0; i < volumeBytes; i++) wiped += after[i] == kPattern;
  EXPECT_GE(wiped, UInt64(result.freeBlocks) * result.blockSize);
}

}  // namespace
