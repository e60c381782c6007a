// Model-based random runs over every store and view, with and without a
// cache on top: random reads, writes, length changes, flushes and (under a
// cache) write failures, checked against plain byte vectors after each
// batch. Shared by the quick test and the slow, scaled one.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/cache/ZIOCache.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZChunkedIO.h"
#include "storage/io/ZChunkedWithOffsetIO.h"
#include "storage/io/ZHandleIO.h"
#include "storage/io/ZMultiRangeIO.h"
#include "tests/fixtures/TestSupport.h"

namespace storemodel {

enum class Base { kMemory, kFile };
// Name() uses the value as an index into its table of names, so the order here and there must
// match.
enum class View { kPlain, kChunked, kWindow, kWindowToEnd, kRanges };

struct Config {
  Base base;
  View view;
  bool cached;
};

// Declared ahead of its definition because PrintTo below calls it.
std::string Name(const Config& c);
// googletest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of a Config.
inline void PrintTo(const Config& c, std::ostream* os) { *os << Name(c); }

// Joins letters only, which also suits a googletest parameter name: {kFile, kWindow, true} gives
// "FileWindowCached".
inline std::string Name(const Config& c) {
  static const char* views[] = {"Plain", "Chunked", "Window", "WindowToEnd", "Ranges"};
  return std::string(c.base == Base::kMemory ? "Memory" : "File") + views[int(c.view)] +
         (c.cached ? "Cached" : "");
}

// The bytes of a base store. A memory store keeps its storage when it
// shrinks, so growing again shows the old bytes; a file shows zeros.
struct ByteModel {
  // May be longer than `length` when keepsTail is set; only the first `length` bytes are visible.
  std::vector<uint8_t> storage;
  UInt64 length = 0;
  bool keepsTail = false;

  // With keepsTail, 100 bytes cut to 40 stay 100 in storage, and growing to 80 shows the old bytes
  // 40 to 79 again. Without it the cut drops them and growing appends zeros.
  void SetLength(UInt64 n) {
    if (n < length && !keepsTail) storage.resize(n);
    if (n > storage.size()) storage.resize(n, 0);
    length = n;
  }
  void Write(UInt64 p, const uint8_t* data, size_t n) {
    // A write that starts past the end grows the model first, so the gap holds whatever SetLength
    // shows there: old bytes or zeros.
    if (p + n > length) SetLength(p + n);
    std::memcpy(storage.data() + p, data, n);
  }
};

// Fails or shortens the n-th write that passes through it.
class FaultyIO : public ZUsesProxyIO {
 public:
  explicit FaultyIO(ZIO* proxy) : ZUsesProxyIO(proxy) {}
  // Counts the write even when it is made to fail. Only the write whose number equals fFailAt is
  // hit; later ones pass although fFailAt is still set. fFired stays true until Run::Settle reads
  // and clears it.
  OSErr WriteAt(const void* b, UInt64 p, UInt32 n, UInt32* moved) override {
    fWrites++;
    if (fFailAt != 0 && fWrites == fFailAt) {
      fFired = true;
      if (!fShort) {
        if (moved) *moved = 0;
        return ioErr;
      }
      // The shortened write itself can succeed, so only the moved count tells: of 1024 bytes 512
      // arrive. The layers above have to turn that into an error.
      n /= 2;
    }
    return ZUsesProxyIO::WriteAt(b, p, n, moved);
  }
  long fWrites = 0;
  // Absolute number of the write to hit, on the scale of fWrites; 0 means nothing is armed.
  long fFailAt = 0;
  bool fShort = false;
  bool fFired = false;
};

// One random run over one configuration. Build sets up the base store, the view, the optional
// cache and their models; then each operation is applied to the real object and to the model, and
// results, counts and bytes are compared. Without a cache fModel is the reference, with one it is
// fCacheModel.
class Run {
 public:
  // The random choices all draw from fRng, so a failing run can be repeated from its configuration
  // and seed.
  Run(const Config& config, uint64_t seed) : fC(config), fRng(seed) {}

  void Go(int batches, int opsPerBatch) {
    Build();
    // An ASSERT inside Build returns only from Build, so the failure has to be looked for here
    // before the half-built members are used.
    if (::testing::Test::HasFatalFailure()) return;
    for (int batch = 0; batch < batches; batch++) {
      SCOPED_TRACE("batch " + std::to_string(batch));
      if (fC.cached) {
        CacheBatch(opsPerBatch);
        // Batches 2, 5, 8 and so on also flush; in between, dirty blocks are carried over into the
        // next batch.
        CheckCache(batch % 3 == 2);
      } else {
        // Stops at the first failure, because from then on model and store may differ and further
        // mismatches would say nothing new.
        for (int i = 0; i < opsPerBatch && !::testing::Test::HasFailure(); i++) StoreOp();
        CheckStore();
      }
      if (::testing::Test::HasFailure()) return;
    }
  }

  ~Run() {
    // The cache goes first, while the stores beneath it still exist.
    fCache.reset();
    if (fFd >= 0) close(fFd);
  }

 private:
  // Yields 0 to n - 1, and 0 for n = 0, where the modulo would divide by zero.
  UInt64 Rand(UInt64 n) { return n ? fRng() % n : 0; }
  bool Chance(int percent) { return int(Rand(100)) < percent; }
  std::vector<uint8_t> RandomBytes(size_t n) {
    std::vector<uint8_t> b(n);
    for (auto& x : b) x = uint8_t(fRng());
    return b;
  }
  // Guards the cast to ZChunkedIO in ChunkOp.
  bool IsChunked() const { return fC.view == View::kChunked || IsWindow(); }
  bool IsWindow() const { return fC.view == View::kWindow || fC.view == View::kWindowToEnd; }
  // The views whose length follows the base. The others are expected to refuse a new length with
  // kIOErrFixedLength.
  bool Growable() const { return fC.view == View::kPlain || fC.view == View::kChunked; }

  // ---- building --------------------------------------------------------

  void Build() {
    static const UInt32 kSizes[] = {256, 512, 1024};
    fChunk = kSizes[Rand(3)];
    fBlock = fC.cached ? kSizes[Rand(3)] : 0;
    // Under a cache the length is a multiple of 1024, so 256, 512 and 1024 byte blocks all divide
    // it. Without one it is arbitrary, from 8192 to 68191 bytes, and the last chunk may be
    // partial.
    UInt64 length = fC.cached ? (64 + Rand(100)) * 1024 : 8192 + Rand(60000);
    fModel.keepsTail = fC.base == Base::kMemory;
    std::vector<uint8_t> initial = RandomBytes(length);
    fModel.Write(0, initial.data(), initial.size());

    if (fC.base == Base::kMemory) {
      ZHandleIO* memory = new ZHandleIO(0);
      fBase.Adopt(memory);
      UInt32 moved = 0;
      ASSERT_EQ(noErr, memory->WriteAt(initial.data(), 0, UInt32(length), &moved));
    } else {
      fPath = fDir / "store";
      testsupport::WriteFile(fPath, initial);
      int fd = open(fPath.c_str(), O_RDWR);
      ASSERT_GE(fd, 0);
      fBase.Adopt(new ZBSDFileIO(fd, true));
      // A second, read-only descriptor lets BaseBytes look at the file without going through the
      // store under test.
      fFd = open(fPath.c_str(), O_RDONLY);
    }

    switch (fC.view) {
      case View::kPlain:
        fStore.Assign(fBase);
        break;
      case View::kChunked:
        fStore.Adopt(new ZChunkedIO(fBase, fChunk));
        break;
      case View::kWindow: {
        UInt64 chunks = length / fChunk;
        // The window is at least one chunk and shorter than the base: 10000 bytes in chunks of 512
        // hold 19 whole chunks, so it gets 1 to 18. Its offset is any byte that keeps it inside,
        // not a multiple of the chunk size.
        fWinCount = 1 + Rand(chunks - 1);
        fWinOff = Rand(length - fWinCount * fChunk + 1);
        fWinLen = fWinCount * fChunk;
        fStore.Adopt(new ZChunkedWithOffsetIO(fBase, fChunk, fWinCount, fWinOff));
        break;
      }
      case View::kWindowToEnd:
        fWinOff = Rand(length / 2);
        // Only whole chunks count: 10000 bytes from offset 300 on with 1024 byte chunks leave 9700
        // / 1024 = 9 chunks, or 9216 bytes.
        fWinLen = (length - fWinOff) / fChunk * fChunk;
        fStore.Adopt(
            new ZChunkedWithOffsetIO(fBase, fChunk, ZChunkedWithOffsetIO::kToTheEnd, fWinOff));
        break;
      case View::kRanges:
        MakeRanges(length);
        fStore.Adopt(new ZMultiRangeIO(fBase, UInt32(fRanges.size()), fRanges.data()));
        break;
    }
    ASSERT_EQ(ViewLength(), fStore->GetLength());

    if (fC.cached) {
      // Sits between the cache's store and the view, so the cache's write-backs can be made to
      // fail while ReadStream, which reads fStore directly, is not affected.
      fFaulty = new FaultyIO(fStore);
      fFaultyRef.Adopt(fFaulty);
      fCacheStore = new ZChunkedIO(fFaulty, fBlock);
      fCacheStoreRef.Adopt(fCacheStore);
      ZIOCache* cache = nullptr;
      // A quarter of the caches ask for 1000 blocks, more than the largest store has (163 * 1024 /
      // 256 = 652). The others ask for 4 to 43, fewer than the base has, which forces buffers to
      // be reused.
      ASSERT_EQ(noErr, ZIOCache::Create(&cache, fCacheStore, Chance(25) ? 1000 : 4 + Rand(40), nullptr));
      fCache.reset(cache);
      fCacheModel = ReadStream(fCache->GetBlockCount() * fBlock);
    }
  }

  void MakeRanges(UInt64 length) {
    fRanges.clear();
    if (fC.cached) {
      // Disjoint pieces in shuffled order, no holes: blocks must not alias.
      std::vector<UInt64> cuts = {0, length};
      for (int i = 0; i < 10; i++) cuts.push_back(Rand(length));
      std::sort(cuts.begin(), cuts.end());
      // Neighbouring cuts bound one piece, so the pieces add up to the whole length. Equal cuts
      // give an empty range: 0, 300, 300, 1000 make lengths 300, 0 and 700.
      for (size_t i = 0; i + 1 < cuts.size(); i++)
        fRanges.push_back({cuts[i], cuts[i + 1] - cuts[i]});
      std::shuffle(fRanges.begin(), fRanges.end(), fRng);
    } else {
      int n = 1 + int(Rand(12));
      for (int i = 0; i < n; i++) {
        UInt64 start = Rand(length);
        // Ranges may be empty or overlap here, but they stay inside the base, so the model can
        // index its storage without a check.
        UInt64 len = Chance(10) ? 0 : Rand(std::min<UInt64>(length - start, 3000) + 1);
        if (Chance(20)) start = ZMultiRangeIO::kHoleStart;
        fRanges.push_back({start, len});
      }
    }
    fTotal = 0;
    for (auto& r : fRanges) fTotal += r.length;
  }

  // ---- the expected behaviour of the store under test -------------------

  UInt64 ViewLength() const {
    switch (fC.view) {
      case View::kPlain:
      case View::kChunked:
        return fModel.length;
      case View::kWindow:
      case View::kWindowToEnd:
        return fWinLen;
      case View::kRanges:
        return fTotal;
    }
    return 0;
  }

  // A read of the base at q: memory stores answer eofErr for a short read,
  // files succeed with the short count.
  OSErr BaseRead(UInt64 q, UInt32 n, std::vector<uint8_t>* out) {
    out->clear();
    // A start at or past the end is eofErr for both kinds of base; they differ only when some
    // bytes could be read.
    if (q >= fModel.length) return eofErr;
    UInt64 moved = std::min<UInt64>(n, fModel.length - q);
    out->assign(fModel.storage.begin() + q, fModel.storage.begin() + q + moved);
    // With 100 bytes in the base, reading 30 at 90 gives 10 bytes either way, with eofErr from
    // memory and noErr from a file.
    return fC.base == Base::kMemory && moved < n ? eofErr : noErr;
  }

  OSErr ExpectRead(UInt64 p, UInt32 n, std::vector<uint8_t>* out) {
    out->clear();
    // A start equal to the length is let through, because in a window the base may still have
    // bytes there.
    if (p > ViewLength()) return eofErr;
    switch (fC.view) {
      case View::kPlain:
      case View::kChunked:
        return BaseRead(p, n, out);
      case View::kWindow:
      case View::kWindowToEnd:
        return BaseRead(fWinOff + p, n, out);  // may run past the window
      case View::kRanges: {
        UInt64 at = p;
        // Each pass finds the range that holds `at` by adding up lengths, then takes as much as
        // that range has. With lengths 100, 0 and 50, position 120 skips the first two and lands
        // 20 bytes into the third; an empty range can't match.
        while (out->size() < n) {
          // The bytes gathered so far stay in `out`: a read across the end returns them together
          // with eofErr.
          if (at >= fTotal) return eofErr;
          UInt64 base = 0;
          for (const IORange& r : fRanges) {
            if (at < base + r.length) {
              UInt64 inside = at - base;
              UInt64 piece = std::min<UInt64>(n - out->size(), r.length - inside);
              for (UInt64 i = 0; i < piece; i++)
                out->push_back(r.start == ZMultiRangeIO::kHoleStart
                                   ? 0
                                   : fModel.storage[r.start + inside + i]);
              at += piece;
              break;
            }
            base += r.length;
          }
        }
        return noErr;
      }
    }
    return noErr;
  }

  // `positioned`: the write follows a successful SetPosition (WriteChunks),
  // so a start past the end cannot occur and no growth is attempted first.
  OSErr ExpectWrite(UInt64 p, const std::vector<uint8_t>& data, UInt32* moved) {
    *moved = 0;
    // The expected write is carried out on the model as it is worked out, so call this exactly
    // once per real write.
    UInt32 n = UInt32(data.size());
    switch (fC.view) {
      case View::kPlain:
      case View::kChunked:
        fModel.Write(p, data.data(), n);
        *moved = n;
        return noErr;
      case View::kWindow:
      case View::kWindowToEnd: {
        if (p > fWinLen) return kIOErrFixedLength;
        // Clipped at the window's end: 100 bytes at 1000 in a window of 1024 store 24 and give
        // dskFulErr. A start right at the end stores nothing and gives the same error.
        UInt32 m = UInt32(std::min<UInt64>(n, fWinLen - p));
        fModel.Write(fWinOff + p, data.data(), m);
        *moved = m;
        return m < n ? dskFulErr : noErr;
      }
      case View::kRanges: {
        if (p > fTotal) return kIOErrFixedLength;
        UInt64 at = p;
        while (*moved < n) {
          if (at >= fTotal) return eofErr;
          UInt64 base = 0;
          for (const IORange& r : fRanges) {
            if (at < base + r.length) {
              // Pieces written before the hole was reached stay in the model and in `moved`.
              if (r.start == ZMultiRangeIO::kHoleStart) return paramErr;
              UInt64 inside = at - base;
              UInt32 piece = UInt32(std::min<UInt64>(n - *moved, r.length - inside));
              fModel.Write(r.start + inside, data.data() + *moved, piece);
              *moved += piece;
              at += piece;
              break;
            }
            base += r.length;
          }
        }
        return noErr;
      }
    }
    return noErr;
  }

  // ---- plain store operations ------------------------------------------

  void StoreOp() {
    UInt64 len = ViewLength();
    // Out of 100: 30 reads, 30 writes, 12 chunk transfers, 10 length changes, 10 moves of the
    // position and 8 flushes. A view without chunks falls through to the length change, which then
    // gets 22.
    int op = int(Rand(100));
    if (op < 30) {
      UInt64 p = Rand(len + 200);
      UInt32 n = 1 + UInt32(Rand(4096));
      std::vector<uint8_t> expected, got(n, 0xCD);
      OSErr want = ExpectRead(p, n, &expected);
      // An unlikely start value shows whether the store sets the count on failures too.
      UInt32 moved = 12345;
      OSErr err = fStore->ReadAt(got.data(), p, n, &moved);
      ASSERT_EQ(want, err) << "read " << p << "+" << n << " of " << len;
      ASSERT_EQ(expected.size(), moved) << "read " << p << "+" << n;
      got.resize(moved);
      ASSERT_EQ(expected, got) << "read " << p << "+" << n;
      if (p <= len) {
        ASSERT_EQ(p + moved, fStore->GetPosition());
      }
    } else if (op < 60) {
      // Growable stores are also written well past the end, which must open a gap; the others only
      // need a start that is refused.
      UInt64 p = Rand(len + (Growable() ? 3000 : 200));
      std::vector<uint8_t> data = RandomBytes(1 + Rand(4096));
      UInt32 wantMoved;
      OSErr want = ExpectWrite(p, data, &wantMoved);
      UInt32 moved = 12345;
      OSErr err = fStore->WriteAt(data.data(), p, UInt32(data.size()), &moved);
      ASSERT_EQ(want, err) << "write " << p << "+" << data.size() << " of " << len;
      ASSERT_EQ(wantMoved, moved) << "write " << p << "+" << data.size();
    } else if (op < 72 && IsChunked()) {
      ChunkOp(len);
    } else if (op < 82) {
      // Reaches up to one and a half times the length plus 999, so the store both shrinks and
      // grows, and can leave length 0 again.
      UInt64 n = Rand(std::max<UInt64>(len, 1) * 3 / 2 + 1000);
      OSErr err = fStore->SetLength(n);
      if (Growable()) {
        ASSERT_EQ(noErr, err);
        fModel.SetLength(n);
      } else {
        ASSERT_EQ(kIOErrFixedLength, err);
      }
    } else if (op < 92) {
      UInt64 p = Rand(len + 10);
      OSErr err = fStore->SetPosition(p);
      if (p > len) {
        ASSERT_EQ(eofErr, err);
      } else {
        ASSERT_EQ(noErr, err);
        ASSERT_EQ(p, fStore->GetPosition());
      }
    } else {
      ASSERT_EQ(noErr, fStore->Flush());
    }
  }

  void ChunkOp(UInt64 len) {
    auto* chunked = static_cast<ZChunkedIO*>(fStore.Get());
    UInt32 cs = chunked->GetChunkSize();
    // Can start up to two chunks past the last whole one, to cover a start beyond the end.
    UInt64 first = Rand(len / cs + 3);
    UInt32 count = 1 + UInt32(Rand(6));
    UInt64 start = first * cs;
    UInt32 moved = 12345;
    if (Chance(50)) {
      std::vector<uint8_t> expected, got(size_t(count) * cs);
      OSErr want = start > len ? OSErr(eofErr) : ExpectRead(start, count * cs, &expected);
      OSErr err = chunked->ReadChunks(got.data(), first, count, &moved, 0);
      ASSERT_EQ(want, err) << "read chunks " << first << "+" << count;
      // Only whole chunks are counted: 1300 bytes in chunks of 512 report 2. The bytes of the
      // partial chunk are still compared below.
      ASSERT_EQ(expected.size() / cs, moved);
      got.resize(expected.size());
      ASSERT_EQ(expected, got);
    } else {
      std::vector<uint8_t> data = RandomBytes(size_t(count) * cs);
      UInt32 wantMoved = 0;
      // A start past the end is refused before the model is touched, whereas ExpectWrite would let
      // a growable store grow.
      OSErr want = start > len ? OSErr(eofErr) : ExpectWrite(start, data, &wantMoved);
      OSErr err = chunked->WriteChunks(data.data(), first, count, &moved, 0);
      ASSERT_EQ(want, err) << "write chunks " << first << "+" << count;
      ASSERT_EQ(wantMoved / cs, moved);
    }
  }

  std::vector<uint8_t> BaseBytes() {
    if (fC.base == Base::kMemory) {
      auto* memory = static_cast<ZHandleIO*>(fBase.Get());
      const uint8_t* p = static_cast<const uint8_t*>(memory->GetDataPtr());
      return p ? std::vector<uint8_t>(p, p + memory->GetLength()) : std::vector<uint8_t>();
    }
    struct stat st;
    fstat(fFd, &st);
    std::vector<uint8_t> bytes(st.st_size);
    if (!bytes.empty()) {
      EXPECT_EQ(ssize_t(bytes.size()), pread(fFd, bytes.data(), bytes.size(), 0));
    }
    return bytes;
  }

  // Compares twice: through the view, and on the bare base, where a write that strayed outside its
  // window or range would show.
  void CheckStore() {
    ASSERT_EQ(ViewLength(), fStore->GetLength());
    std::vector<uint8_t> expected;
    UInt64 len = ViewLength();
    if (len) {
      std::vector<uint8_t> got(len);
      UInt32 moved = 0;
      ExpectRead(0, UInt32(len), &expected);
      fStore->ReadAt(got.data(), 0, UInt32(len), &moved);
      got.resize(moved);
      ASSERT_EQ(expected, got) << "view contents";
    }
    // Leaves out the tail a memory model keeps beyond its length.
    std::vector<uint8_t> base(fModel.storage.begin(), fModel.storage.begin() + fModel.length);
    ASSERT_EQ(base, BaseBytes()) << "base contents";
  }

  // ---- cache operations --------------------------------------------------

  std::vector<uint8_t> ReadStream(UInt64 n) {
    // Reads beneath the cache, so changes still held in dirty buffers don't appear in the result.
    std::vector<uint8_t> bytes(n);
    UInt32 moved = 0;
    if (n) {
      EXPECT_EQ(noErr, fStore->ReadAt(bytes.data(), 0, UInt32(n), &moved));
    }
    EXPECT_EQ(n, moved);
    return bytes;
  }

  // The pointer holds until fCacheModel is assigned again, as ChangeLength does. There is no range
  // check: b must be below the block count.
  uint8_t* ModelBlock(UInt64 b) { return fCacheModel.data() + b * fBlock; }

  // The result of an operation that may have hit an armed write failure:
  // a failure that fired must be reported, and nothing else may fail.
  bool Settle(OSErr err, OSErr normal) {
    bool fired = fFaulty->fFired;
    fFaulty->fFired = false;
    if (fired) {
      // Disarms after a hit, so one armed failure spoils one operation. False tells the caller to
      // leave the model as it was, since the operation did not go through.
      fFaulty->fFailAt = 0;
      EXPECT_EQ(ioErr, err) << "a failed write was reported as success";
      return false;
    }
    EXPECT_EQ(normal, err);
    return err == noErr;
  }

  void CacheBatch(int ops) {
    UInt64 locked = ~0ULL;
    uint8_t* lockedPtr = nullptr;
    // About half the batches keep one block locked from start to end. The pointer fetched before
    // the operations must still show that block's current bytes after them.
    if (Chance(50) && fCache->GetBlockCount()) {
      UInt64 b = Rand(fCache->GetBlockCount());
      void* p;
      if (Settle(fCache->GetBlock(b, &p), noErr)) {
        ASSERT_EQ(noErr, fCache->LockBlock(b));
        locked = b;
        lockedPtr = static_cast<uint8_t*>(p);
      }
    }
    // Passes on whether a lock is held, because a length change could put the locked block outside
    // the range.
    for (int i = 0; i < ops && !::testing::Test::HasFailure(); i++) CacheOp(locked != ~0ULL);
    if (lockedPtr) {
      ASSERT_EQ(0, std::memcmp(lockedPtr, ModelBlock(locked), fBlock)) << "locked block moved";
      ASSERT_EQ(noErr, fCache->UnlockBlock(locked));
    }
  }

  void CacheOp(bool holdingLock) {
    UInt64 count = fCache->GetBlockCount();
    // Two of the possible numbers, count and count + 1, lie past the range and must be refused.
    UInt64 b = Rand(count + 2);
    int op = int(Rand(112));
    void* p = nullptr;
    if (op < 33) {
      OSErr err = fCache->GetBlock(b, &p);
      if (b >= count) {
        ASSERT_EQ(kCacheErrBeyondRange, err);
      } else if (Settle(err, noErr)) {
        ASSERT_EQ(0, std::memcmp(p, ModelBlock(b), fBlock)) << "block " << b;
      }
    } else if (op < 58) {
      UInt64 w = 1 + Rand(6);
      for (UInt64 k = 0; k < w; k++) {
        // The last argument is the number of blocks still to be written in this run, this one
        // included: 3, 2, 1 for a run of three.
        OSErr err = fCache->GetBlockForWrite(b + k, &p, w - k);
        if (b + k >= count) {
          ASSERT_EQ(kCacheErrBeyondRange, err);
          break;
        }
        if (!Settle(err, noErr)) break;
        std::vector<uint8_t> data = RandomBytes(fBlock);
        // Overwrites the whole block, so the test doesn't depend on what the buffer held before.
        std::memcpy(p, data.data(), fBlock);
        std::memcpy(ModelBlock(b + k), data.data(), fBlock);
      }
    } else if (op < 66) {
      if (b >= count) return;
      if (!Settle(fCache->GetBlock(b, &p), noErr)) return;
      UInt32 at = UInt32(Rand(fBlock));
      static_cast<uint8_t*>(p)[at] ^= 0xFF;
      ModelBlock(b)[at] ^= 0xFF;
      // The change was made through a GetBlock pointer, so the cache learns of it only here.
      // Without the mark CheckCache would report the block as lost.
      ASSERT_EQ(noErr, fCache->MarkBlockDirty(b));
    } else if (op < 74) {
      OSErr err = fCache->FlushBlock(b);
      if (b >= count) {
        ASSERT_EQ(kCacheErrBeyondRange, err);
      } else if (err != kCacheErrNotCached) {
        Settle(err, noErr);
      }
    } else if (op < 80) {
      Settle(fCache->FlushAll(), noErr);
    } else if (op < 86) {
      // Discarding drops changes: the blocks of b's buffer become the
      // store's again (blocks outside any buffer already are).
      if (b >= count) {
        ASSERT_EQ(kCacheErrBeyondRange, fCache->DiscardBlock(b));
        return;
      }
      std::vector<uint8_t> stream = ReadStream(count * fBlock);
      UInt64 per = UInt64(fCache->GetBlocksPerBuffer());
      // With 8 blocks per buffer and 20 in all, block 18 belongs to blocks 16 to 19: the end is
      // cut from 24 to 20.
      UInt64 first = b / per * per, end = std::min(first + per, count);
      ASSERT_EQ(noErr, fCache->DiscardBlock(b));
      std::memcpy(ModelBlock(first), stream.data() + first * fBlock, (end - first) * fBlock);
    } else if (op < 92) {
      if (Growable() && !holdingLock) ChangeLength();
    } else if (op >= 100) {
      CopyOp(b, op < 106);
    } else if (fFaulty->fFailAt == 0) {
      // Hits one of the next three writes: after 10 writes, number 11, 12 or 13. If an earlier
      // failure is still waiting, the operation does nothing.
      fFaulty->fFailAt = fFaulty->fWrites + 1 + long(Rand(3));
      fFaulty->fShort = Chance(50);
    }
  }

  // Runs of blocks copied out of or into the cache, mostly several buffers
  // long: whole buffers no buffer holds go straight to or from the store,
  // the rest through the buffers, and both must agree with the cache's view.
  void CopyOp(UInt64 b, bool out) {
    UInt64 count = fCache->GetBlockCount();
    UInt64 per = UInt64(fCache->GetBlocksPerBuffer());
    if (per == 0) return;
    if (Chance(50)) b = b / per * per;  // from a buffer's first block
    // From 0 blocks to three buffers' worth plus one: 0 to 25 with 8 blocks per buffer.
    UInt32 n = UInt32(Rand(per * 3 + 2));
    std::vector<uint8_t> data = out ? std::vector<uint8_t>(size_t(n) * fBlock, 0xEE) : RandomBytes(size_t(n) * fBlock);
    // b is compared first so that count - b can't wrap around. An empty run right at the end is
    // still valid.
    if (b > count || n > count - b) {
      OSErr err = out ? fCache->CopyBlocksOut(data.data(), b, n) : fCache->CopyBlocksIn(data.data(), b, n);
      ASSERT_EQ(kCacheErrBeyondRange, err);
      return;
    }
    if (out) {
      if (!Settle(fCache->CopyBlocksOut(data.data(), b, n), noErr)) return;
      for (UInt32 i = 0; i < n; i++)
        ASSERT_EQ(0, std::memcmp(data.data() + size_t(i) * fBlock, ModelBlock(b + i), fBlock)) << "block " << b + i;
      return;
    }
    // A write that fails part-way leaves blocks the model cannot know.
    if (fFaulty->fFailAt != 0) return;
    ASSERT_EQ(noErr, fCache->CopyBlocksIn(data.data(), b, n));
    if (n) std::memcpy(ModelBlock(b), data.data(), data.size());
  }

  void ChangeLength() {
    // A waiting failure would make this flush fail, and the model is about to rely on its success.
    fFaulty->fFailAt = 0;
    ASSERT_EQ(noErr, fCache->FlushAll());
    UInt64 blocks = 4 + Rand(fCache->GetBlockCount() * 3 / 2 + 8);
    // The flushed cache and the store agree: carry the cache's view into
    // the store's model before the store changes length.
    std::memcpy(fModel.storage.data(), fCacheModel.data(), fCacheModel.size());
    fModel.SetLength(blocks * fBlock);
    ASSERT_EQ(noErr, fStore->SetLength(blocks * fBlock));
    // The same store is set again so that the cache takes over its new chunk count.
    ASSERT_EQ(noErr, fCache->SetIO(fCacheStore));
    ASSERT_EQ(blocks, fCache->GetBlockCount());
    // Taken from the store's model, so blocks gained by growing hold what that base shows there:
    // old bytes or zeros.
    fCacheModel.assign(fModel.storage.begin(), fModel.storage.begin() + blocks * fBlock);
  }

  void CheckCache(bool flush) {
    // The loads and the flush below may write dirty buffers back, and a failure still armed would
    // hit them.
    fFaulty->fFailAt = 0;
    UInt64 count = fCache->GetBlockCount();
    ASSERT_EQ(count * fBlock, fCacheModel.size());
    // Nothing changed is ever lost: a block is dirty or the store has it.
    std::vector<uint8_t> stream = ReadStream(count * fBlock);
    for (UInt64 b = 0; b < count; b++) {
      bool same = std::memcmp(stream.data() + b * fBlock, ModelBlock(b), fBlock) == 0;
      // Has to run before the loop that loads the blocks, since those loads can write dirty
      // buffers back and hide a missing mark.
      ASSERT_TRUE(same || fCache->IsBlockDirty(b)) << "block " << b << " lost";
    }
    for (UInt64 b = 0; b < count; b++) {
      void* p;
      ASSERT_EQ(noErr, fCache->GetBlock(b, &p));
      ASSERT_EQ(0, std::memcmp(p, ModelBlock(b), fBlock)) << "block " << b;
    }
    if (flush) {
      ASSERT_EQ(noErr, fCache->FlushAll());
      ASSERT_EQ(fCacheModel, ReadStream(count * fBlock)) << "store after flush";
      for (UInt64 b = 0; b < count; b++) ASSERT_FALSE(fCache->IsBlockDirty(b));
    }
  }

  Config fC;
  std::mt19937_64 fRng;
  testsupport::TempDir fDir{"storemodel"};
  std::string fPath;
  int fFd = -1;
  ZIORef fBase;
  // The store under test: the base itself for kPlain, otherwise a view over it.
  ZIORef fStore;
  // With a cache this lags behind the cache's writes until ChangeLength copies fCacheModel into
  // it.
  ByteModel fModel;
  UInt32 fChunk = 512;
  UInt32 fBlock = 0;
  UInt64 fWinCount = 0, fWinOff = 0, fWinLen = 0;
  std::vector<IORange> fRanges;
  UInt64 fTotal = 0;
  // A plain pointer for reaching the counters; fFaultyRef keeps the object alive. fCacheStore and
  // fCacheStoreRef share the work in the same way.
  FaultyIO* fFaulty = nullptr;
  ZIORef fFaultyRef;
  ZChunkedIO* fCacheStore = nullptr;
  ZIORef fCacheStoreRef;
  std::unique_ptr<ZIOCache> fCache;
  // What the cache should show for its whole range, whether a block is in a buffer or only in the
  // store.
  std::vector<uint8_t> fCacheModel;
};

// 2 bases, 5 views and both cache settings make 20 configurations.
inline std::vector<Config> AllConfigs() {
  std::vector<Config> all;
  for (Base base : {Base::kMemory, Base::kFile})
    for (View view : {View::kPlain, View::kChunked, View::kWindow, View::kWindowToEnd, View::kRanges})
      for (bool cached : {false, true}) all.push_back({base, view, cached});
  return all;
}

}  // namespace storemodel
