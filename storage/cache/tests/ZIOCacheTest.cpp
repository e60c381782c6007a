// Caches over chunked stores: geometry, store errors during write-back,
// short transfers, the flush attachment; and the memory cache.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/toolbox/MemoryManager.h"
#include "storage/cache/ZIOCache.h"
#include "storage/cache/ZMemoryCache.h"
#include "storage/io/ZChunkedIO.h"
#include "storage/io/ZHandleIO.h"
#include "storage/io/ZUsesProxyIO.h"

namespace {

// Makes a store of the given length that reads as zeros, which the models and the checks on fresh
// blocks below count on. The length is checked with EXPECT because ASSERT returns without a value
// and so does not compile in a function that returns a pointer.
ZHandleIO* NewZeroStore(UInt64 length) {
  ZHandleIO* io = new ZHandleIO(0);
  EXPECT_EQ(noErr, io->SetLength(length));
  return io;
}

struct GeometryCase {
  UInt64 chunks;
  UInt32 blockSize;
  UInt64 wanted;
  long failAllocations;  // first allocations of the buffer that fail
  UInt32 buffers;
  SInt32 perBuffer;
};

// The product of buffers and blocks per buffer shows how much of the wanted memory was granted: 16
// buffers of 6 blocks hold 96 of 100, and after one failed allocation 32 of 2 hold 64 of 256.
TEST(ZIOCacheGeometry, WorkedExamples) {
  const GeometryCase cases[] = {
      {8, 512, 8, 0, 4, 2},
      {8, 512, 1000, 0, 4, 2},
      {100, 512, 100, 0, 16, 6},     // memory shrunk to 96 blocks
      {1024, 4096, 256, 0, 32, 8},
      {3, 512, 100, 0, 3, 1},        // fewer blocks than the minimum
      {2, 4096, 0, 0, 2, 1},
      {4096, 512, 2048, 0, 32, 64},  // dirty bits in a separate map
      {1024, 4096, 256, 1, 32, 2},   // first try failed: a quarter of it
      {1000, 512, 20, 0, 4, 5},      // few blocks: 4 buffers, each below 4096 bytes
  };
  for (const GeometryCase& g : cases) {
    ZIORef memory(NewZeroStore(g.chunks * g.blockSize), false);
    ZChunkedIORef chunked(memory, g.blockSize);
    ZIOCache* raw = nullptr;
    // The n-th allocation from now fails: the first try of the buffer.
    SetMemoryFailureCountdown(g.failAllocations);
    OSErr err;
    err = ZIOCache::Create(&raw, chunked, g.wanted, nullptr);
    // Cleared before the ASSERT, which leaves the test when it fails, so that a countdown still
    // running cannot hit an allocation of a later test.
    SetMemoryFailureCountdown(0);
    ASSERT_EQ(noErr, err);
    // Declared after the store references, so the cache is destroyed before they are let go.
    std::unique_ptr<ZIOCache> cache(raw);
    EXPECT_EQ(g.buffers, cache->GetBufferCount()) << g.chunks << "x" << g.blockSize;
    EXPECT_EQ(g.perBuffer, cache->GetBlocksPerBuffer()) << g.chunks << "x" << g.blockSize;
    EXPECT_EQ(size_t(g.buffers) * g.perBuffer * g.blockSize, cache->GetMemorySize());
    // The range follows the store and not the memory: with 100 chunks it is 100 blocks, though the
    // buffers hold 96.
    EXPECT_EQ(g.chunks, cache->GetBlockCount());
    EXPECT_EQ(3u, cache->GetMergeGap());
  }
}

TEST(ZIOCacheGeometry, EmptyStoreHasNoBuffers) {
  ZIORef memory(NewZeroStore(0), false);
  ZChunkedIORef chunked(memory, 512);
  ZIOCache* raw = nullptr;
  ASSERT_EQ(noErr, ZIOCache::Create(&raw, chunked, 64, nullptr));
  std::unique_ptr<ZIOCache> cache(raw);
  EXPECT_EQ(0u, cache->GetBufferCount());
  EXPECT_EQ(0, cache->GetBlocksPerBuffer());
  void* p;
  EXPECT_EQ(kCacheErrBeyondRange, cache->GetBlock(0, &p));
  // Growing the store does not make buffers appear.
  ASSERT_EQ(noErr, memory->SetLength(4096));
  // The store now has 4096 / 512 = 8 blocks, but with no buffer to load into, block 0 is still
  // answered as beyond the range.
  EXPECT_EQ(noErr, cache->SetIO(chunked));
  EXPECT_EQ(kCacheErrBeyondRange, cache->GetBlock(0, &p));
}

TEST(ZIOCacheGeometry, NoMemoryAtAllFails) {
  ZIORef memory(NewZeroStore(64 * 512), false);
  ZChunkedIORef chunked(memory, 512);
  // Starts as a pointer that is not null, so the check below proves that a failed Create clears
  // it.
  ZIOCache* raw = reinterpret_cast<ZIOCache*>(1);
  SInt32 before = chunked->GetRefCount();
  // Asking for the minimum (4 blocks) leaves nothing to fall back to.
  SetMemoryFailureCountdown(1);
  // One failure is final here, while the geometry case with 256 wanted blocks survives one by
  // trying again with a quarter.
  OSErr err = ZIOCache::Create(&raw, chunked, 4, nullptr);
  SetMemoryFailureCountdown(0);
  EXPECT_EQ(memFullErr, err);
  EXPECT_EQ(nullptr, raw);
  // A failed Create must give back any reference it took on the store, or the store would never be
  // freed.
  EXPECT_EQ(before, chunked->GetRefCount());
}

// A store that fails (or shortens) the n-th write below it.
class FaultyIO : public ZUsesProxyIO {
 public:
  explicit FaultyIO(ZIO* proxy) : ZUsesProxyIO(proxy) {}
  // Counts the write before comparing, so numbers start at 1 and a fFailAt of 0 matches none. The
  // fault strikes once, since the next write has a higher number. A shortened write still returns
  // the proxy's result: of 512 bytes 256 arrive, and only the moved count tells.
  OSErr WriteAt(const void* b, UInt64 p, UInt32 n, UInt32* moved) override {
    fWrites++;
    if (fWrites == fFailAt) {
      if (!fShort) {
        if (moved) *moved = 0;
        return ioErr;
      }
      n /= 2;  // half of it, reported as success
    }
    return ZUsesProxyIO::WriteAt(b, p, n, moved);
  }
  OSErr Flush() override {
    fFlushes++;
    return ZUsesProxyIO::Flush();
  }
  int fWrites = 0;
  // Number of the write to spoil, counted by fWrites. Tests set it to fWrites + k to hit the k-th
  // write from then on, whatever was written before.
  int fFailAt = 0;
  bool fShort = false;
  int fFlushes = 0;
};

// Stacks cache, chunked store, faulty store and memory store, and keeps in fModel the bytes the
// disk should hold once everything is flushed. Comparing the model with the memory store shows
// what a failed write-back has left behind.
class CacheOverFaultyStore : public ::testing::Test {
 protected:
  static constexpr UInt32 kBlock = 512;
  static constexpr UInt64 kBlocks = 256;
  // Also called from within a test to start again with a zeroed disk, new counters and a clean
  // model, so it must set up everything the tests change.
  void SetUp() override {
    fMemory.Adopt(NewZeroStore(kBlocks * kBlock));
    fFaulty = new FaultyIO(fMemory);
    fFaultyRef.Adopt(fFaulty);
    fChunked.Adopt(new ZChunkedIO(fFaulty, kBlock));
    ZIOCache* raw = nullptr;
    ASSERT_EQ(noErr, ZIOCache::Create(&raw, static_cast<ZChunkedIO*>(fChunked.Get()), 64, nullptr));
    fCache.reset(raw);
    fModel.assign(kBlocks * kBlock, 0);
  }
  // Makes the same change in the cache and in the model; they must stay in step for the
  // comparisons to mean anything. The pointer is used at once, before another lookup could give
  // the buffer to other blocks.
  void Change(UInt64 block, uint8_t value) {
    void* p;
    ASSERT_EQ(noErr, fCache->GetBlockForWrite(block, &p, 1));
    std::memset(p, value, kBlock);
    std::memset(fModel.data() + block * kBlock, value, kBlock);
  }
  // Reads below the cache and the faulty store, so it shows the bytes that really arrived and not
  // what a buffer holds.
  std::vector<uint8_t> Disk() {
    std::vector<uint8_t> bytes(kBlocks * kBlock);
    UInt32 moved = 0;
    fMemory->ReadAt(bytes.data(), 0, UInt32(bytes.size()), &moved);
    return bytes;
  }
  // Every block is either marked dirty or already on the disk as changed.
  void ExpectNothingLost() {
    std::vector<uint8_t> disk = Disk();
    for (UInt64 b = 0; b < kBlocks; b++) {
      // A block that differs from the model and is not marked dirty is lost, since no later flush
      // would write it. A block that is already written but still marked does no harm.
      bool same = std::memcmp(disk.data() + b * kBlock, fModel.data() + b * kBlock, kBlock) == 0;
      EXPECT_TRUE(same || fCache->IsBlockDirty(b)) << "block " << b << " lost";
    }
  }

  ZIORef fMemory;
  // A plain pointer for reaching the counters and switches; fFaultyRef holds the reference that
  // keeps it valid.
  FaultyIO* fFaulty = nullptr;
  ZIORef fFaultyRef;
  ZIORef fChunked;
  std::unique_ptr<ZIOCache> fCache;
  std::vector<uint8_t> fModel;
};

TEST_F(CacheOverFaultyStore, NoDirtyBlockIsReportedFlushedUnlessWritten) {
  // With 4 blocks to a buffer these lie in 8 buffers: 0 and 1, 5, 9, 17, 40 to 42, 100 and 101,
  // 200, and 255. That is fewer than the 16 there are, so none has to be reused before the flush,
  // and the fault is tried on the first to the eighth write.
  const UInt64 blocks[] = {0, 1, 5, 9, 17, 40, 41, 42, 100, 101, 200, 255};
  for (bool shortWrite : {false, true}) {
    for (int failAt = 1; failAt <= 8; failAt++) {
      SetUp();
      uint8_t v = 1;
      for (UInt64 b : blocks) Change(b, v++);
      fFaulty->fFailAt = fFaulty->fWrites + failAt;
      fFaulty->fShort = shortWrite;
      OSErr err = fCache->FlushAll();
      ExpectNothingLost();
      // Success is allowed only if the disk already equals the model. After an error, a second
      // flush with the fault switched off must write whatever is left.
      if (err == noErr) {
        EXPECT_EQ(fModel, Disk()) << "flush reported success";
      } else {
        EXPECT_EQ(ioErr, err);
        fFaulty->fFailAt = 0;
        EXPECT_EQ(noErr, fCache->FlushAll());
        EXPECT_EQ(fModel, Disk()) << "fail at " << failAt << (shortWrite ? " short" : "");
      }
    }
  }
}

TEST_F(CacheOverFaultyStore, FlushAlsoFlushesTheStoreOnlyAfterSuccess) {
  Change(3, 0x33);
  fFaulty->fFailAt = fFaulty->fWrites + 1;
  EXPECT_EQ(ioErr, fCache->FlushBlock(3));
  EXPECT_EQ(0, fFaulty->fFlushes);
  // No reset of fFailAt is needed: the failed write used up its number, and the block stayed
  // dirty, so this call writes it.
  EXPECT_EQ(noErr, fCache->FlushBlock(3));
  EXPECT_EQ(1, fFaulty->fFlushes);
  // Discarding flushes the store too, even with nothing left to write.
  EXPECT_EQ(noErr, fCache->DiscardAll());
  EXPECT_EQ(2, fFaulty->fFlushes);
}

TEST_F(CacheOverFaultyStore, ReusingABufferThatCannotBeWrittenFails) {
  // 64 blocks wanted, 512-byte blocks: 16 buffers of 4 blocks.
  ASSERT_EQ(16u, fCache->GetBufferCount());
  // One changed block in each of the 16 buffers, so that any buffer chosen for block 128 has to be
  // written back first. The values start at 1 to differ from the zeroed disk.
  for (UInt64 b = 0; b < 64; b += 4) Change(b, uint8_t(b + 1));
  fFaulty->fFailAt = fFaulty->fWrites + 1;
  void* p;
  EXPECT_EQ(ioErr, fCache->GetBlock(128, &p));
  ExpectNothingLost();
  fFaulty->fFailAt = 0;
  EXPECT_EQ(noErr, fCache->GetBlock(128, &p));
  EXPECT_EQ(noErr, fCache->FlushAll());
  EXPECT_EQ(fModel, Disk());
}

// Notes the calls in order as letters, and does so before returning the chosen error, so that a
// refused begin is recorded as well.
class RecordingAttachment : public ZCacheFlushAttachment {
 public:
  OSErr BeginWriteBack() override {
    fEvents += "B";
    return fBeginError;
  }
  OSErr EndWriteBack() override {
    fEvents += "E";
    return fEndError;
  }
  std::string fEvents;
  OSErr fBeginError = noErr;
  OSErr fEndError = noErr;
};

TEST_F(CacheOverFaultyStore, AttachmentHearsAboutWriteBack) {
  RecordingAttachment* attachment = new RecordingAttachment;
  fCache->SetFlushAttachment(attachment);
  // One reference from new and one taken by the cache.
  EXPECT_EQ(2, attachment->GetRefCount());
  Change(1, 1);
  Change(9, 2);
  EXPECT_EQ("", attachment->fEvents);  // no write-back yet
  EXPECT_EQ(noErr, fCache->FlushAll());
  EXPECT_EQ("BE", attachment->fEvents);  // once around both runs
  EXPECT_EQ(noErr, fCache->FlushAll());
  EXPECT_EQ("BE", attachment->fEvents);  // nothing dirty: not told

  Change(2, 3);
  // An error from the begin call stops the flush before any write and leaves the block dirty; an
  // error from the end call, tried below, becomes the result of the flush.
  attachment->fBeginError = -1;
  int writes = fFaulty->fWrites;
  EXPECT_EQ(-1, fCache->FlushAll());
  EXPECT_EQ(writes, fFaulty->fWrites);  // nothing written
  EXPECT_TRUE(fCache->IsBlockDirty(2));
  attachment->fBeginError = noErr;
  attachment->fEndError = -2;
  EXPECT_EQ(-2, fCache->FlushAll());
  // Makes the cache drop its reference. The test's own one keeps the object alive for the check
  // and is given up by Release.
  fCache->SetFlushAttachment(nullptr);
  EXPECT_EQ(1, attachment->GetRefCount());
  attachment->Release();
}

TEST(ZIOCache, SetIOFollowsTheStoresLength) {
  ZIORef memory(NewZeroStore(64 * 512), false);
  ZChunkedIORef chunked(memory, 512);
  ZIOCache* raw = nullptr;
  ASSERT_EQ(noErr, ZIOCache::Create(&raw, chunked, 16, nullptr));
  std::unique_ptr<ZIOCache> cache(raw);
  void* p;
  ASSERT_EQ(noErr, cache->GetBlockForWrite(63, &p, 1));
  std::memset(p, 0x63, 512);
  ASSERT_EQ(noErr, memory->SetLength(80 * 512));
  // Passing the same store again makes the cache take up its new length.
  EXPECT_EQ(noErr, cache->SetIO(chunked));
  EXPECT_EQ(80u, cache->GetBlockCount());
  ASSERT_EQ(noErr, cache->GetBlock(79, &p));
  EXPECT_EQ(0, *static_cast<uint8_t*>(p));
  // Changed before the store grew and not flushed by the test, so the change must have survived
  // SetIO.
  ASSERT_EQ(noErr, cache->GetBlock(63, &p));
  EXPECT_EQ(0x63, *static_cast<uint8_t*>(p));

  // Another store replaces the first: the old one is released.
  ZIORef other(NewZeroStore(8 * 512), false);
  ZChunkedIORef otherChunked(other, 512);
  // This count includes the cache's own reference, hence one less after the switch.
  SInt32 before = chunked->GetRefCount();
  EXPECT_EQ(noErr, cache->SetIO(otherChunked));
  EXPECT_EQ(before - 1, chunked->GetRefCount());
  EXPECT_EQ(8u, cache->GetBlockCount());
}

// A store that notes every transfer below it, in blocks of 512 bytes.
class NotingIO : public ZUsesProxyIO {
 public:
  struct Transfer {
    bool write;
    UInt64 block;
    UInt32 blocks;
    bool operator==(const Transfer& o) const { return write == o.write && block == o.block && blocks == o.blocks; }
  };
  explicit NotingIO(ZIO* proxy) : ZUsesProxyIO(proxy) {}
  OSErr ReadAt(void* b, UInt64 p, UInt32 n, UInt32* moved) override {
    // Noted before the call goes down, so a failing transfer would be listed too. The divisions
    // round down, so the notes are exact only for whole blocks.
    transfers.push_back({false, p / 512, n / 512});
    return ZUsesProxyIO::ReadAt(b, p, n, moved);
  }
  OSErr WriteAt(const void* b, UInt64 p, UInt32 n, UInt32* moved) override {
    transfers.push_back({true, p / 512, n / 512});
    return ZUsesProxyIO::WriteAt(b, p, n, moved);
  }
  std::vector<Transfer> transfers;
};

// Lets gtest print transfers readably when two lists differ; it is found through the namespace of
// the type.
std::ostream& operator<<(std::ostream& out, const NotingIO::Transfer& t) {
  return out << (t.write ? "write " : "read ") << t.blocks << " at " << t.block;
}

// 64 blocks of 512 bytes, block b filled with the byte b, under a cache of
// four buffers of four blocks.
class CacheCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    fMemory.Adopt(NewZeroStore(64 * 512));
    // Written straight to the memory store before the noting store is put on top, so these writes
    // appear in no list.
    for (UInt64 b = 0; b < 64; b++) Put(b, uint8_t(b));
    fNoting = new NotingIO(fMemory);
    fNotingRef.Adopt(fNoting);
    fChunked.Adopt(new ZChunkedIO(fNoting, 512));
    ZIOCache* raw = nullptr;
    ASSERT_EQ(noErr, ZIOCache::Create(&raw, static_cast<ZChunkedIO*>(fChunked.Get()), 16, nullptr));
    fCache.reset(raw);
    // The transfers expected by the tests follow from this geometry, so another one stops the test
    // here.
    ASSERT_EQ(4, fCache->GetBlocksPerBuffer());
    ASSERT_EQ(4u, fCache->GetBufferCount());
  }
  void Put(UInt64 block, uint8_t value) {
    std::vector<uint8_t> bytes(512, value);
    UInt32 moved = 0;
    ASSERT_EQ(noErr, fMemory->WriteAt(bytes.data(), block * 512, 512, &moved));
  }
  // One byte from inside the block is enough, as the tests fill whole blocks with one value. It is
  // read below the noting store and so adds no transfer.
  uint8_t OnStore(UInt64 block) {
    uint8_t byte = 0;
    UInt32 moved = 0;
    EXPECT_EQ(noErr, fMemory->ReadAt(&byte, block * 512 + 100, 1, &moved));
    return byte;
  }
  ZIORef fMemory;
  NotingIO* fNoting = nullptr;
  ZIORef fNotingRef;
  ZIORef fChunked;
  std::unique_ptr<ZIOCache> fCache;
};

TEST_F(CacheCopies, WholeUncachedBuffersGoStraightAndHeldBuffersStayCoherent) {
  using T = NotingIO::Transfer;
  // Block 5 changed in its buffer and not written back; block 9's buffer
  // locked by someone holding a pointer into it.
  void* p = nullptr;
  ASSERT_EQ(noErr, fCache->GetBlockForWrite(5, &p, 1));
  std::memset(p, 0xD5, 512);
  ASSERT_EQ(noErr, fCache->GetBlock(9, &p));
  ASSERT_EQ(noErr, fCache->LockBlock(9));
  const uint8_t* locked = static_cast<const uint8_t*>(p);
  fNoting->transfers.clear();

  // Blocks 2-21: the partial first and last spans are loaded, the held
  // buffers are copied from, and 12-19 come from the store in one read.
  std::vector<uint8_t> out(20 * 512, 0xEE);
  ASSERT_EQ(noErr, fCache->CopyBlocksOut(out.data(), 2, 20));
  for (UInt64 b = 2; b < 22; b++)
    EXPECT_EQ(b == 5 ? 0xD5 : b, out[(b - 2) * 512 + 7]) << "block " << b;
  // Blocks 4-11 are missing from the list because their buffers are held. Reading 4-7 from the
  // store would have returned the old block 5.
  EXPECT_EQ((std::vector<T>{{false, 0, 4}, {false, 12, 8}, {false, 20, 4}}), fNoting->transfers);
  EXPECT_EQ(5, OnStore(5));  // still only in its buffer
  EXPECT_TRUE(fCache->IsBlockDirty(5));

  // Blocks 6-17 written: the held buffers take theirs (the locked one in
  // place), 12-15 go straight to the store, 16-17 into a buffer.
  fNoting->transfers.clear();
  std::vector<uint8_t> in(12 * 512);
  for (UInt64 i = 0; i < 12; i++) std::memset(in.data() + i * 512, int(0xA0 + i), 512);
  ASSERT_EQ(noErr, fCache->CopyBlocksIn(in.data(), 6, 12));
  // Only 2 of the 4 blocks in 16-19 are replaced, so the span is read first. All four buffers were
  // in use by then, but those of 0-3 and 20-23 were unchanged and unlocked, so one could be reused
  // without a write.
  EXPECT_EQ((std::vector<T>{{true, 12, 4}, {false, 16, 4}}), fNoting->transfers);
  // Block 9 is the fourth of those copied in, 0xA0 + 3. The earlier pointer shows it, so the
  // locked buffer was changed where it lies.
  EXPECT_EQ(0xA3, locked[0]);  // block 9
  for (UInt64 b : {5, 6, 7, 8, 9, 10, 11, 16, 17}) EXPECT_TRUE(fCache->IsBlockDirty(b)) << "block " << b;
  for (UInt64 b = 12; b < 16; b++) EXPECT_EQ(0xA0 + b - 6, OnStore(b)) << "block " << b;
  EXPECT_EQ(6, OnStore(6));
  ASSERT_EQ(noErr, fCache->UnlockBlock(9));

  // Once flushed the store holds every change.
  ASSERT_EQ(noErr, fCache->FlushAll());
  for (UInt64 b = 0; b < 22; b++) {
    // Block 5 keeps its earlier change, 6-17 hold 0xA0 to 0xAB, and the rest still hold their own
    // numbers, including 18 and 19, which share a buffer with changed blocks.
    uint8_t want = b == 5 ? 0xD5 : (b >= 6 && b < 18) ? uint8_t(0xA0 + b - 6) : uint8_t(b);
    EXPECT_EQ(want, OnStore(b)) << "block " << b;
  }
}

TEST_F(CacheCopies, RangesPastTheEndMoveNothing) {
  std::vector<uint8_t> bytes(8 * 512, 0xEE);
  fNoting->transfers.clear();
  EXPECT_EQ(kCacheErrBeyondRange, fCache->CopyBlocksOut(bytes.data(), 60, 5));
  // Even an empty range must start no later than the end: 65 is refused, while 64 with no blocks
  // is accepted below.
  EXPECT_EQ(kCacheErrBeyondRange, fCache->CopyBlocksIn(bytes.data(), 65, 0));
  // In 32 bits 1 + 0xFFFFFFFF wraps to 0, so a check on such a sum would let this range pass.
  EXPECT_EQ(kCacheErrBeyondRange, fCache->CopyBlocksIn(bytes.data(), 1, 0xFFFFFFFF));
  EXPECT_TRUE(fNoting->transfers.empty());
  EXPECT_EQ(0xEE, bytes[0]);
  EXPECT_EQ(noErr, fCache->CopyBlocksOut(bytes.data(), 64, 0));
  // Whole spans up to the end of the range: one straight read.
  ASSERT_EQ(noErr, fCache->CopyBlocksOut(bytes.data(), 56, 8));
  EXPECT_EQ(63, bytes[7 * 512]);
  ASSERT_EQ(1u, fNoting->transfers.size());
  EXPECT_EQ(8u, fNoting->transfers[0].blocks);
}

TEST(ZMemoryCache, EveryBlockStaysResidentAcrossRangeChanges) {
  ZMemoryCache* raw = nullptr;
  ASSERT_EQ(noErr, ZMemoryCache::Create(&raw, 64, 10, 2));
  std::unique_ptr<ZMemoryCache> cache(raw);
  EXPECT_EQ(4, cache->GetBlocksPerBuffer());  // at least 4
  // Buffers are rounded up to cover the range: 10 blocks in fours need 3, 37 need 10, and 6 need
  // 2.
  EXPECT_EQ(3u, cache->GetBufferCount());
  EXPECT_EQ(0u, cache->GetMergeGap());

  auto fill = [&](UInt64 b) {
    void* p;
    ASSERT_EQ(noErr, cache->GetBlockForWrite(b, &p, 1));
    // Block b gets b + 1, so that block 0 too differs from zeroed memory.
    std::memset(p, int(b + 1), 64);
  };
  auto check = [&](UInt64 b, int value) {
    void* p;
    ASSERT_EQ(noErr, cache->GetBlock(b, &p)) << b;
    EXPECT_EQ(value, static_cast<uint8_t*>(p)[0]) << b;
    // The last byte is checked as well, to catch a block that was moved or copied in part.
    EXPECT_EQ(value, static_cast<uint8_t*>(p)[63]) << b;
  };
  for (UInt64 b = 0; b < 10; b++) fill(b);
  ASSERT_EQ(noErr, cache->SetRange(37));
  EXPECT_EQ(10u, cache->GetBufferCount());
  for (UInt64 b = 10; b < 37; b++) fill(b);
  for (UInt64 b = 0; b < 37; b++) check(b, int(b + 1));
  ASSERT_EQ(noErr, cache->SetRange(6));
  EXPECT_EQ(2u, cache->GetBufferCount());
  for (UInt64 b = 0; b < 6; b++) check(b, int(b + 1));
  void* p;
  EXPECT_EQ(kCacheErrBeyondRange, cache->GetBlock(6, &p));
  // Block 6 fits into the second buffer, which is already there. Its content is not checked until
  // it has been filled again.
  ASSERT_EQ(noErr, cache->SetRange(7));
  for (UInt64 b = 0; b < 6; b++) check(b, int(b + 1));
  fill(6);
  check(6, 7);

  // Discarding forgets the marks, never the bytes.
  EXPECT_TRUE(cache->IsBlockDirty(2));
  EXPECT_EQ(noErr, cache->DiscardAll());
  EXPECT_FALSE(cache->IsBlockDirty(2));
  check(2, 3);
  EXPECT_EQ(noErr, cache->FlushAll());
}

TEST(ZMemoryCache, LargeBuffersKeepSeparateDirtyMaps) {
  ZMemoryCache* raw = nullptr;
  ASSERT_EQ(noErr, ZMemoryCache::Create(&raw, 32, 200, 64));
  std::unique_ptr<ZMemoryCache> cache(raw);
  EXPECT_EQ(4u, cache->GetBufferCount());
  // Marking works without a lookup because each block is resident. The blocks lie at the edges of
  // the maps: 63 ends the first buffer, 64 starts the second, 130 is the third block of the third,
  // and 199 is the last, at 199 - 192 = 7 in the fourth.
  for (UInt64 b : {0, 63, 64, 130, 199}) EXPECT_EQ(noErr, cache->MarkBlockDirty(b));
  for (UInt64 b = 0; b < 200; b++) {
    bool expect = b == 0 || b == 63 || b == 64 || b == 130 || b == 199;
    EXPECT_EQ(expect, cache->IsBlockDirty(b)) << b;
  }
  EXPECT_EQ(noErr, cache->FlushAll());
  EXPECT_FALSE(cache->IsBlockDirty(63));
  EXPECT_EQ(paramErr, cache->SetRange(0x80000000ULL));
}

}  // namespace
