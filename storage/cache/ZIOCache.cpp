#include "storage/cache/ZIOCache.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/MemoryUtilities.h"

ZIOCache::ZIOCache(ZChunkedIO* store)
    : ZCache(store->GetChunkSize(), store->GetChunkCount(), kMergeGap),
      fMemory(nullptr),
      fMemorySize(0),
      fStore(store),
      fAttachment(nullptr),
      fNotified(false),
      fNesting(0) {
  fStore->Retain();
}

ZIOCache::~ZIOCache() {
  if (fAttachment) fAttachment->Release();
  std::free(fMemory);
  fStore->Release();
}

OSErr ZIOCache::Create(ZIOCache** outCache, ZChunkedIO* store, UInt64 wantedBlocks,
                       ZCacheFlushAttachment* attachment) {
  *outCache = nullptr;
  if (store == nullptr) return paramErr;
  ZIOCache* cache;
  try {
    cache = new ZIOCache(store);
  } catch (const std::bad_alloc&) {
    return MemErrorOrFull();
  }
  OSErr err = cache->SetGeometry(wantedBlocks);
  if (err != noErr) {
    delete cache;
    return err;
  }
  if (attachment) cache->SetFlushAttachment(attachment);
  *outCache = cache;
  return noErr;
}

OSErr ZIOCache::SetGeometry(UInt64 wantedBlocks) {
  UInt64 chunks = fBlockCount;
  if (chunks == 0) return noErr;  // no buffers: every access is beyond the range
  UInt64 bs = fBlockSize;
  UInt64 minimum = chunks < 4 ? chunks : 4;
  UInt64 wanted = wantedBlocks < chunks ? wantedBlocks : chunks;
  if (wanted < minimum) wanted = minimum;
  UInt64 wantedBytes;
  if (__builtin_mul_overflow(wanted, bs, &wantedBytes) || wantedBytes > SIZE_MAX / 2)
    wantedBytes = SIZE_MAX / 2 / bs * bs;
  size_t obtained = 0;
  void* memory = AllocateBuffer(size_t(wantedBytes), &obtained, size_t(minimum * bs),
                                size_t(minimum * bs));
  if (memory == nullptr) return MemErrorOrFull();

  UInt64 blocks = obtained / bs;
  UInt64 count, floor;
  if (blocks <= kMaxBuffers) {
    count = blocks;
    floor = 4;
  } else {
    count = kMaxBuffers;
    floor = 16;
  }
  UInt64 per;
  for (;;) {
    per = blocks / count;
    if (count <= floor || per * bs >= 4096) break;
    count--;
  }
  size_t used = size_t(per * count * bs);
  if (used < obtained) {
    void* smaller = std::realloc(memory, used);
    if (smaller) memory = smaller;
  }
  fMemory = static_cast<UInt8*>(memory);
  fMemorySize = used;
  fBlocksPerBuffer = SInt32(per);

  try {
    fRecords.resize(count);
    for (UInt64 i = 0; i < count; i++) {
      fRecords[i].memory = fMemory + i * per * bs;
      if (per > 32) {
        fRecords[i].bitMap = static_cast<UInt8*>(std::calloc((per + 7) / 8, 1));
        if (fRecords[i].bitMap == nullptr) throw std::bad_alloc();
      }
    }
  } catch (const std::bad_alloc&) {
    for (BufferRecord& r : fRecords) std::free(r.bitMap);
    fRecords.clear();
    std::free(fMemory);
    fMemory = nullptr;
    fMemorySize = 0;
    fBlocksPerBuffer = 0;
    return MemErrorOrFull();
  }
  return noErr;
}

OSErr ZIOCache::SetIO(ZChunkedIO* store) {
  if (store == nullptr) return paramErr;
  store->Retain();
  fStore->Release();
  fStore = store;
  return SetRange(store->GetLength() / fBlockSize);
}

void ZIOCache::SetFlushAttachment(ZCacheFlushAttachment* attachment) {
  if (attachment == fAttachment) return;
  if (attachment) attachment->Retain();
  if (fAttachment) fAttachment->Release();
  fAttachment = attachment;
}

OSErr ZIOCache::EndOperation(OSErr err) {
  fNesting--;
  if (fNesting == 0 && fNotified) {
    fNotified = false;
    if (fAttachment) {
      OSErr endErr = fAttachment->EndWriteBack();
      if (err == noErr) err = endErr;
    }
  }
  return err;
}

OSErr ZIOCache::GetBlock(UInt64 block, void** outPtr) {
  if (HitLastBuffer(block, outPtr)) return noErr;
  BeginOperation();
  return EndOperation(ZCache::GetBlock(block, outPtr));
}

OSErr ZIOCache::GetBlockForWrite(UInt64 block, void** outPtr, UInt64 willWrite) {
  BeginOperation();
  return EndOperation(ZCache::GetBlockForWrite(block, outPtr, willWrite));
}

OSErr ZIOCache::FlushAll() {
  BeginOperation();
  OSErr err = ZCache::FlushAll();
  if (err == noErr) err = fStore->Flush();
  return EndOperation(err);
}

OSErr ZIOCache::FlushBlock(UInt64 block) {
  BeginOperation();
  OSErr err = ZCache::FlushBlock(block);
  if (err == noErr) err = fStore->Flush();
  return EndOperation(err);
}

OSErr ZIOCache::DiscardAll() {
  OSErr err = fStore->Flush();
  if (err != noErr) return err;
  return ZCache::DiscardAll();
}

OSErr ZIOCache::DiscardBlock(UInt64 block) {
  OSErr err = fStore->Flush();
  if (err != noErr) return err;
  return ZCache::DiscardBlock(block);
}

// Transfers use the cache's block size: the buffers are laid out in it,
// whatever chunk size a replacement store was given.
OSErr ZIOCache::ReadBlocks(void* memory, UInt64 firstBlock, UInt32 count) {
  UInt32 moved = 0;
  OSErr err = fStore->ReadChunks(memory, firstBlock, count, &moved, fBlockSize);
  if (err == noErr && moved < count) err = ioErr;
  return err;
}

OSErr ZIOCache::WriteBlocks(const void* memory, UInt64 firstBlock, UInt32 count) {
  if (!fNotified) {
    fNotified = true;
    if (fAttachment) {
      OSErr err = fAttachment->BeginWriteBack();
      if (err != noErr) return err;
    }
  }
  UInt32 moved = 0;
  OSErr err = fStore->WriteChunks(memory, firstBlock, count, &moved, fBlockSize);
  if (err == noErr && moved < count) err = ioErr;
  return err;
}

UInt64 ZIOCache::UncachedWholeSpans(UInt64 block, UInt64 end) {
  const UInt64 b = UInt64(fBlocksPerBuffer);
  UInt64 at = block;
  // A span is whole when the request covers it to its end, or to the end of
  // the range for the last, shorter one.
  while (at < end && at % b == 0) {
    UInt64 spanEnd = at + b < fBlockCount ? at + b : fBlockCount;
    if (spanEnd > end || FindBuffer(at) >= 0) break;
    at = spanEnd;
  }
  return at - block;
}

OSErr ZIOCache::CopyBlocksOut(void* memory, UInt64 firstBlock, UInt32 count) {
  if (firstBlock > fBlockCount || count > fBlockCount - firstBlock || fBlocksPerBuffer <= 0)
    return kCacheErrBeyondRange;
  BeginOperation();
  return EndOperation(CopyOut(static_cast<UInt8*>(memory), firstBlock, count));
}

OSErr ZIOCache::CopyOut(UInt8* memory, UInt64 firstBlock, UInt32 count) {
  const UInt64 b = UInt64(fBlocksPerBuffer);
  const UInt64 end = firstBlock + count;
  UInt64 block = firstBlock;
  while (block < end) {
    UInt8* to = memory + (block - firstBlock) * fBlockSize;
    if (UInt64 direct = UncachedWholeSpans(block, end)) {
      // No buffer holds these blocks, so the store has their latest bytes.
      if (OSErr err = ReadBlocks(to, block, UInt32(direct))) return err;
      block += direct;
      continue;
    }
    void* at = nullptr;
    if (OSErr err = ZCache::GetBlock(block, &at)) return err;
    const UInt64 spanEnd = block / b * b + b;
    const UInt64 n = (spanEnd < end ? spanEnd : end) - block;
    std::memcpy(to, at, size_t(n * fBlockSize));
    block += n;
  }
  return noErr;
}

OSErr ZIOCache::CopyBlocksIn(const void* memory, UInt64 firstBlock, UInt32 count) {
  if (firstBlock > fBlockCount || count > fBlockCount - firstBlock || fBlocksPerBuffer <= 0)
    return kCacheErrBeyondRange;
  BeginOperation();
  return EndOperation(CopyIn(static_cast<const UInt8*>(memory), firstBlock, count));
}

OSErr ZIOCache::CopyIn(const UInt8* memory, UInt64 firstBlock, UInt32 count) {
  const UInt64 b = UInt64(fBlocksPerBuffer);
  const UInt64 end = firstBlock + count;
  UInt64 block = firstBlock;
  while (block < end) {
    const UInt8* from = memory + (block - firstBlock) * fBlockSize;
    if (UInt64 direct = UncachedWholeSpans(block, end)) {
      if (OSErr err = WriteBlocks(from, block, UInt32(direct))) return err;
      block += direct;
      continue;
    }
    const UInt64 spanEnd = block / b * b + b;
    const UInt64 n = (spanEnd < end ? spanEnd : end) - block;
    void* at = nullptr;
    if (OSErr err = ZCache::GetBlockForWrite(block, &at, n)) return err;
    std::memcpy(at, from, size_t(n * fBlockSize));
    for (UInt64 i = 1; i < n; i++) MarkBlockDirty(block + i);
    block += n;
  }
  return noErr;
}
