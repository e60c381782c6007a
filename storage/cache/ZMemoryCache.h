// A cache with no store behind it: its buffers are the storage (of the
// in-memory B-tree). Every block of the range always lies in its own buffer,
// block b in buffer b / B, so a lookup never reuses a buffer.
#pragma once

#include "storage/cache/ZCache.h"

class ZMemoryCache : public ZCache {
 public:
  static constexpr UInt64 kMaxBlocks = 0x7FFFFFFF;

  // Blocks per buffer are at least 4. On failure *outCache is null.
  static OSErr Create(ZMemoryCache** outCache, UInt32 blockSize, UInt64 blockCount,
                      SInt32 blocksPerBuffer);
  ~ZMemoryCache() override;

  // Grows or shrinks the storage; on failure the old buffers and count stay.
  OSErr SetRange(UInt64 blockCount) override;
  // There is nothing to reload from: discarding only forgets the dirty
  // marks and keeps the bytes.
  OSErr DiscardAll() override;
  OSErr DiscardBlock(UInt64 block) override;

 protected:
  // Block b always lies in buffer b / B: no scan.
  int FindBuffer(UInt64 block) override;

 private:
  ZMemoryCache(UInt32 blockSize, SInt32 blocksPerBuffer);
};
