/*
 * Keeps the blocks in heap buffers listed in fRecords, ordered so that a record's index is the
 * block number divided by the blocks per buffer. Create builds an empty cache and lets SetRange
 * allocate, so the first allocation and later resizing share one path. FindBuffer and DiscardBlock
 * rely on the order SetRange leaves behind. fBlockCount changes last, once the buffers match it.
 */
#include "storage/cache/ZMemoryCache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/MemoryUtilities.h"

ZMemoryCache::ZMemoryCache(UInt32 blockSize, SInt32 blocksPerBuffer) : ZCache(blockSize, 0, 0) {
  fBlocksPerBuffer = blocksPerBuffer < 4 ? 4 : blocksPerBuffer;
}

ZMemoryCache::~ZMemoryCache() {
  for (BufferRecord& r : fRecords) std::free(r.memory);
}

OSErr ZMemoryCache::Create(ZMemoryCache** outCache, UInt32 blockSize, UInt64 blockCount,
                           SInt32 blocksPerBuffer) {
  *outCache = nullptr;
  if (blockSize == 0) return paramErr;
  ZMemoryCache* cache;
  try {
    cache = new ZMemoryCache(blockSize, blocksPerBuffer);
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  }
  OSErr err = cache->SetRange(blockCount);
  if (err != noErr) {
    delete cache;
    return err;
  }
  *outCache = cache;
  return noErr;
}

OSErr ZMemoryCache::SetRange(UInt64 blockCount) {
  if (blockCount == fBlockCount) return noErr;
  if (blockCount > kMaxBlocks) return paramErr;
  const UInt64 b = UInt64(fBlocksPerBuffer);
  const size_t full = size_t(b * fBlockSize);
  const size_t oldCount = fRecords.size();
  // Rounds up, and the last buffer gets only what is left: 10 blocks at 4 per buffer make 13 / 4 =
  // 3 buffers, the last with 10 - 8 = 2 blocks.
  const size_t newCount = size_t((blockCount + b - 1) / b);
  const UInt64 lastBlocks = newCount ? blockCount - b * (newCount - 1) : 0;
  const size_t lastBytes = size_t(lastBlocks * fBlockSize);

  auto resize = [](BufferRecord& r, size_t bytes) {
    // A realloc to 0 bytes may free the block and return null, which would look like a failure, so
    // at least 1 byte is asked for. On failure r.memory still owns the old block.
    void* p = std::realloc(r.memory, bytes ? bytes : 1);
    if (p == nullptr) return false;
    r.memory = static_cast<UInt8*>(p);
    return true;
  };

  if (newCount == oldCount) {
    if (newCount && !resize(fRecords[newCount - 1], lastBytes)) return MemErrorOrFull();
  } else if (newCount < oldCount) {
    // The one step that can fail comes before the frees, so an error leaves the old buffers in
    // place.
    if (newCount && !resize(fRecords[newCount - 1], lastBytes)) return MemErrorOrFull();
    for (size_t i = newCount; i < oldCount; i++) {
      std::free(fRecords[i].memory);
      std::free(fRecords[i].bitMap);
    }
    fRecords.resize(newCount);
  } else {
    std::vector<BufferRecord> records;
    try {
      records.reserve(newCount);
    } catch (const std::bad_alloc&) {
      return MemErrorOrFull();
    }
    // Fits in the reserved capacity, as do the push_backs below, so none of them can throw while
    // new buffers are held.
    records = fRecords;
    // The old last buffer becomes a full one; the rest are new. Nothing is
    // given up until every allocation has succeeded.
    if (oldCount) {
      if (!resize(records[oldCount - 1], full)) return MemErrorOrFull();
      fRecords[oldCount - 1].memory = records[oldCount - 1].memory;  // it may have moved
    }
    bool failed = false;
    for (size_t i = oldCount; i < newCount && !failed; i++) {
      BufferRecord r;
      size_t bytes = i + 1 == newCount ? lastBytes : full;
      r.memory = static_cast<UInt8*>(std::calloc(bytes ? bytes : 1, 1));
      if (b > 32) r.bitMap = static_cast<UInt8*>(std::calloc((b + 7) / 8, 1));
      r.firstBlock = UInt64(i) * b;
      r.lastUse = 1;
      records.push_back(r);
      failed = r.memory == nullptr || (b > 32 && r.bitMap == nullptr);
    }
    if (failed) {
      for (size_t i = oldCount; i < records.size(); i++) {
        std::free(records[i].memory);
        std::free(records[i].bitMap);
      }
      return MemErrorOrFull();
    }
    fRecords.swap(records);
  }
  fBlockCount = blockCount;
  return noErr;
}

int ZMemoryCache::FindBuffer(UInt64 block) {
  if (block >= fBlockCount || fBlocksPerBuffer <= 0) return -1;
  const UInt64 index = block / UInt64(fBlocksPerBuffer);
  return index < fRecords.size() ? int(index) : -1;
}

OSErr ZMemoryCache::DiscardAll() {
  for (BufferRecord& r : fRecords) ClearAllDirty(r);
  return noErr;
}

OSErr ZMemoryCache::DiscardBlock(UInt64 block) {
  if (block >= fBlockCount) return kCacheErrBeyondRange;
  int i = FindBuffer(block);
  // The marks of the whole buffer go, not just the one of this block.
  if (i >= 0) ClearAllDirty(fRecords[i]);
  return noErr;
}
