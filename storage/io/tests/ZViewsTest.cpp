// Chunked stores, windows and range lists over other stores.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/io/ZChunkedIO.h"
#include "storage/io/ZChunkedWithOffsetIO.h"
#include "storage/io/ZHandleIO.h"
#include "storage/io/ZMultiRangeIO.h"

namespace {

// A memory store filled with bytes i & 0xFF ^ 0x5A.
ZHandleIO* NewPattern(UInt32 length) {
  // The caller receives the only reference and has to adopt it, as the tests do by passing false
  // to ZIORef.
  ZHandleIO* io = new ZHandleIO(0);
  std::vector<uint8_t> bytes(length);
  for (UInt32 i = 0; i < length; i++) bytes[i] = uint8_t(i ^ 0x5A);
  UInt32 moved = 0;
  if (length) {
    EXPECT_EQ(noErr, io->WriteAt(bytes.data(), 0, length, &moved));
  }
  return io;
}

// This must stay the same formula as in NewPattern, since the tests use it to work out which proxy
// byte a view should have shown.
uint8_t Pattern(UInt64 i) { return uint8_t(i ^ 0x5A); }

std::vector<uint8_t> Contents(ZIO* io) {
  std::vector<uint8_t> bytes(io->GetLength());
  UInt32 moved = 0;
  if (!bytes.empty()) io->ReadAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
  // Cutting to the count moved makes a short read show as a shorter vector, not as trailing zeros.
  // The ReadAt also moves the store's position.
  bytes.resize(moved);
  return bytes;
}

TEST(ChunkedIO, PartialLastChunkIsReadButNotCounted) {
  ZIORef file(NewPattern(10000), false);
  ZChunkedIORef chunked(file, 512);
  // 10000 / 512 is 19 whole chunks, which end at 9728. The 272 bytes after them form chunk number
  // 19: they are delivered and the position moves past them, but the chunk count stays 0.
  EXPECT_EQ(19u, chunked->GetChunkCount());
  std::vector<uint8_t> buf(512, 0);
  UInt32 chunks = 99;
  EXPECT_EQ(eofErr, chunked->ReadChunks(buf.data(), 19, 1, &chunks, 0));
  EXPECT_EQ(0u, chunks);
  EXPECT_EQ(10000u, chunked->GetPosition());
  for (int i = 0; i < 272; i++) ASSERT_EQ(Pattern(9728 + i), buf[i]);

  EXPECT_EQ(noErr, chunked->ReadChunks(buf.data(), 3, 1, &chunks, 0));
  EXPECT_EQ(1u, chunks);
  EXPECT_EQ(Pattern(1536), buf[0]);
  // Reading chunk 3 leaves the position at chunk 4, byte 2048, where ReadChunksHere goes on.
  EXPECT_EQ(4u, chunked->GetChunkPosition());
  EXPECT_EQ(noErr, chunked->ReadChunksHere(buf.data(), 1, &chunks, 0));
  EXPECT_EQ(Pattern(2048), buf[0]);

  // A chunk size given per call overrides the store's.
  EXPECT_EQ(noErr, chunked->ReadChunks(buf.data(), 3, 2, &chunks, 100));
  // The size given per call scales the start as well as the amount: chunk 3 of 100 bytes begins at
  // 300, not at 1536.
  EXPECT_EQ(2u, chunks);
  EXPECT_EQ(Pattern(300), buf[0]);
}

// A size of zero would leave the chunk count to a division by zero, so it becomes 1, both in the
// constructor and in the setter.
TEST(ChunkedIO, ChunkSizeZeroIsOneAndCountsScale) {
  ZIORef memory(NewPattern(100), false);
  ZChunkedIORef chunked(memory, 0);
  EXPECT_EQ(1u, chunked->GetChunkSize());
  chunked->SetChunkSize(0);
  EXPECT_EQ(1u, chunked->GetChunkSize());
  chunked->SetChunkSize(24);
  // 100 / 24 rounds down to 4. Setting six chunks lengthens the proxy itself to 6 * 24 = 144
  // bytes, so chunk 5 starts at 120, and chunk 7, at 168, lies past the end.
  EXPECT_EQ(4u, chunked->GetChunkCount());
  EXPECT_EQ(noErr, chunked->SetChunkCount(6));
  EXPECT_EQ(144u, memory->GetLength());
  EXPECT_EQ(noErr, chunked->SetChunkPosition(5));
  EXPECT_EQ(120u, chunked->GetPosition());
  EXPECT_EQ(eofErr, chunked->SetChunkPosition(7));
}

TEST(ChunkedIO, TransfersOfMoreThan32BitsAreRefused) {
  ZIORef memory(NewPattern(4096), false);
  ZChunkedIORef chunked(memory, 4096);
  // Sixteen bytes are enough because the calls must be refused before any byte is moved. A wrapped
  // count would overrun this buffer.
  uint8_t buf[16];
  UInt32 chunks = 99;
  // 0x100001 chunks of 4096 bytes would wrap to 4096 bytes in 32 bits.
  EXPECT_EQ(paramErr, chunked->ReadChunks(buf, 0, 0x100001, &chunks, 0));
  EXPECT_EQ(0u, chunks);
  EXPECT_EQ(paramErr, chunked->WriteChunks(buf, 0, 0x100001, &chunks, 0));
  EXPECT_EQ(4096u, memory->GetLength());
  // Here the start overflows: (2^63 - 1) * 4096 does not fit in 64 bits, though the single chunk
  // asked for is small.
  EXPECT_EQ(paramErr, chunked->ReadChunks(buf, ~0ULL / 2, 1, &chunks, 0));
}

TEST(WindowIO, ToTheEndCountTakesWholeChunksAfterTheOffset) {
  ZIORef memory(NewPattern(1000000), false);
  ZChunkedWithOffsetIORef window(memory, 4096, ZChunkedWithOffsetIO::kToTheEnd, 1024);
  // (1000000 - 1024) / 4096 is 243.9, so the window takes 243 chunks and leaves out the partial
  // one.
  EXPECT_EQ(243u * 4096, window->GetLength());
  EXPECT_EQ(243u, window->GetChunkCount());
  EXPECT_EQ(kIOErrFixedLength, window->SetLength(10));

  // The length is fixed when the proxy is set, not by a later chunk size.
  window->SetChunkSize(512);
  // Working it out again with 512-byte chunks would give 1951 of them, or 998912 bytes, instead of
  // the 995328 that stay.
  EXPECT_EQ(243u * 4096, window->GetLength());

  // An offset past the proxy's end gives an empty window, not a huge one.
  ZChunkedWithOffsetIORef beyond(memory, 512, ZChunkedWithOffsetIO::kToTheEnd, 2000000);
  EXPECT_EQ(0u, beyond->GetLength());
}

TEST(WindowIO, ReadsRunPastTheEndButWritesStopThere) {
  ZIORef memory(NewPattern(8192), false);
  ZChunkedWithOffsetIORef window(memory, 512, 4, 1024);  // bytes 1024..3071
  EXPECT_EQ(2048u, window->GetLength());

  std::vector<uint8_t> buf(100);
  UInt32 moved = 0;
  // Ten of these bytes lie inside the window and 90 behind it, at 3072 and up in the proxy. The
  // position may likewise end past the window's length of 2048.
  EXPECT_EQ(noErr, window->ReadAt(buf.data(), 2038, 100, &moved));
  EXPECT_EQ(100u, moved);
  for (int i = 0; i < 100; i++) ASSERT_EQ(Pattern(1024 + 2038 + i), buf[i]);
  EXPECT_EQ(2138u, window->GetPosition());

  std::vector<uint8_t> ones(100, 0xEE);
  moved = 0;
  // The same span as a write is cut to the ten bytes up to the window's end, proxy bytes 3062 to
  // 3071. Whatever follows in the proxy belongs to others and must stay as it was.
  EXPECT_EQ(dskFulErr, window->WriteAt(ones.data(), 2038, 100, &moved));
  EXPECT_EQ(10u, moved);
  std::vector<uint8_t> after = Contents(memory);
  for (int i = 0; i < 10; i++) EXPECT_EQ(0xEE, after[3062 + i]);
  for (UInt64 i = 3072; i < 8192; i++) ASSERT_EQ(Pattern(i), after[i]) << i;
  EXPECT_EQ(dskFulErr, window->WriteAt(ones.data(), 2048, 1, &moved));
  EXPECT_EQ(0u, moved);
  EXPECT_EQ(8192u, memory->GetLength());
}

TEST(WindowIO, MovingTheWindowKeepsThePositionInside) {
  ZIORef memory(NewPattern(8192), false);
  ZChunkedWithOffsetIORef window(memory, 512, 8, 0);
  ASSERT_EQ(noErr, window->SetChunkPosition(6));
  // The count comes first, then the offset in bytes. Chunk 6 would lie outside a window of two
  // chunks, so the position is pulled back to its end.
  window->SetWindow(2, 4096);
  EXPECT_EQ(1024u, window->GetLength());
  EXPECT_EQ(2u, window->GetChunkPosition());
  uint8_t b = 0;
  UInt32 moved = 0;
  EXPECT_EQ(noErr, window->ReadAt(&b, 0, 1, &moved));
  EXPECT_EQ(Pattern(4096), b);

  // A clone is the same window over the same (or a copied) proxy.
  for (bool deep : {false, true}) {
    ZIO* copy = nullptr;
    ASSERT_EQ(noErr, window->Clone(&copy, deep));
    ZIORef held(copy, false);
    EXPECT_EQ(1024u, copy->GetLength());
    EXPECT_EQ(noErr, copy->ReadAt(&b, 1, 1, &moved));
    EXPECT_EQ(Pattern(4097), b);
  }
}

const UInt64 kHole = ZMultiRangeIO::kHoleStart;

// Counts the proxy calls below a range list.
class CountingIO : public ZUsesProxyIO {
 public:
  // Only reads are counted; other calls pass to the proxy unseen.
  explicit CountingIO(ZIO* proxy) : ZUsesProxyIO(proxy) {}
  OSErr ReadAt(void* b, UInt64 p, UInt32 n, UInt32* m) override {
    fCalls++;
    return ZUsesProxyIO::ReadAt(b, p, n, m);
  }
  int fCalls = 0;
};

TEST(MultiRangeIO, HolesReadAsZerosAndRefuseWrites) {
  ZIORef memory(NewPattern(8192), false);
  CountingIO* counting = new CountingIO(memory);
  ZIORef countingRef(counting, false);
  // In the view, 0 to 511 come from the proxy's start, 512 to 1023 are a hole, and 1024 to 1535
  // come from 4096. A hole counts towards the length like a real range.
  IORange table[] = {{0, 512}, {kHole, 512}, {4096, 512}};
  ZMultiRangeIO* raw = nullptr;
  ASSERT_EQ(noErr, ZMultiRangeIO::Create(&raw, counting, 3, table));
  ZIORef ranges(raw, false);
  EXPECT_EQ(1536u, ranges->GetLength());

  // The 0xCC fill shows that the store writes the hole's zeros itself instead of skipping over
  // that part of the buffer.
  std::vector<uint8_t> buf(1536, 0xCC);
  UInt32 moved = 0;
  EXPECT_EQ(noErr, ranges->ReadAt(buf.data(), 0, 1536, &moved));
  EXPECT_EQ(1536u, moved);
  EXPECT_EQ(2, counting->fCalls);  // one proxy call per real range
  for (int i = 0; i < 512; i++) {
    ASSERT_EQ(Pattern(i), buf[i]);
    ASSERT_EQ(0, buf[512 + i]);
    ASSERT_EQ(Pattern(4096 + i), buf[1024 + i]);
  }

  std::vector<uint8_t> ones(1536, 0xEE);
  // The write goes through range by range and stops at the hole: the first 512 bytes are stored
  // and counted, and the range at 4096 is not reached.
  EXPECT_EQ(paramErr, ranges->WriteAt(ones.data(), 0, 1536, &moved));
  EXPECT_EQ(512u, moved);
  EXPECT_EQ(512u, ranges->GetPosition());
  std::vector<uint8_t> after = Contents(memory);
  EXPECT_EQ(0xEE, after[511]);
  EXPECT_EQ(Pattern(4096), after[4096]);
}

TEST(MultiRangeIO, PastTheEndAndFixedLength) {
  ZIORef memory(NewPattern(8192), false);
  IORange table[] = {{100, 10}, {200, 0}, {300, 10}};
  ZMultiRangeIORef ranges(memory, 3, table);
  std::vector<uint8_t> buf(30);
  UInt32 moved = 0;
  EXPECT_EQ(eofErr, ranges->ReadAt(buf.data(), 5, 30, &moved));
  // The ranges add up to 20 bytes, so 15 remain from offset 5: five from 105 to 109, then ten from
  // 300 to 309.
  EXPECT_EQ(15u, moved);
  EXPECT_EQ(Pattern(105), buf[0]);
  EXPECT_EQ(Pattern(300), buf[5]);  // the empty range is passed over
  // Offset 21 is past the end, and a write there would need a longer store. A read at the same
  // place is plain end of file.
  EXPECT_EQ(kIOErrFixedLength, ranges->WriteAt(buf.data(), 21, 1, &moved));
  EXPECT_EQ(kIOErrFixedLength, ranges->SetLength(100));
  EXPECT_EQ(eofErr, ranges->ReadAt(buf.data(), 21, 1, &moved));
}

TEST(MultiRangeIO, SetRangesEmptiesCopiesAndRefusesOversizedTables) {
  ZIORef memory(NewPattern(8192), false);
  std::vector<IORange> table = {{0, 100}, {1000, 100}};
  ZMultiRangeIORef ranges(memory, 2, table.data());
  table[0].start = 5000;  // the store keeps its own copy
  uint8_t b = 0;
  UInt32 moved = 0;
  EXPECT_EQ(noErr, ranges->ReadAt(&b, 0, 1, &moved));
  EXPECT_EQ(Pattern(0), b);

  ASSERT_EQ(noErr, ranges->SetPosition(150));
  // A null table empties the list whatever the count says, and the position, 150 until now, goes
  // back to 0.
  EXPECT_EQ(noErr, ranges->SetRanges(2, nullptr));
  EXPECT_EQ(0u, ranges->GetLength());
  EXPECT_EQ(0u, ranges->GetPosition());

  // 65536 entries are one too many; 65535 are accepted below.
  std::vector<IORange> big(65536, IORange{0, 1});
  EXPECT_EQ(paramErr, ranges->SetRanges(UInt32(big.size()), big.data()));
  EXPECT_EQ(0u, ranges->GetRangeCount());
  EXPECT_EQ(noErr, ranges->SetRanges(65535, big.data()));
  EXPECT_EQ(65535u, ranges->GetLength());

  ZMultiRangeIO* raw = reinterpret_cast<ZMultiRangeIO*>(1);
  EXPECT_EQ(paramErr, ZMultiRangeIO::Create(&raw, memory, UInt32(big.size()), big.data()));
  EXPECT_EQ(nullptr, raw);
  // The lengths add up to 2^64 + 1, which would wrap to 1. The refusal leaves the previous table
  // of 65535 ranges in force.
  IORange overflow[] = {{0, ~0ULL}, {0, 2}};
  EXPECT_EQ(paramErr, ranges->SetRanges(2, overflow));
  EXPECT_EQ(65535u, ranges->GetLength());
}

TEST(MultiRangeIO, CloneCopiesTheTable) {
  ZIORef memory(NewPattern(8192), false);
  IORange table[] = {{10, 5}, {kHole, 5}, {20, 5}};
  ZMultiRangeIORef ranges(memory, 3, table);
  // Offset 7 lies inside the hole, which covers 5 to 9. The clone takes over this position, and it
  // has to be checked before Contents() moves it.
  ranges->SetPosition(7);
  ZIO* copy = nullptr;
  ASSERT_EQ(noErr, ranges->Clone(&copy, false));
  ZIORef held(copy, false);
  EXPECT_EQ(15u, copy->GetLength());
  EXPECT_EQ(7u, copy->GetPosition());
  EXPECT_EQ(Contents(ranges), Contents(copy));
}

}  // namespace
