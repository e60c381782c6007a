// A block cache over a chunked store: one block is one chunk. All buffers
// share one allocation; at most 32 buffers, each of at least 4096 bytes when
// memory allows. The owner flushes the cache before releasing it: the
// destructor writes nothing back.
#pragma once

#include "storage/cache/ZCache.h"
#include "storage/cache/ZCacheFlushAttachment.h"
#include "storage/io/ZChunkedIO.h"

class ZIOCache : public ZCache {
 public:
  static constexpr UInt32 kMaxBuffers = 32;
  static constexpr UInt32 kMergeGap = 3;

  // A cache of about `wantedBlocks` blocks over the store (retained). On
  // failure *outCache is null.
  static OSErr Create(ZIOCache** outCache, ZChunkedIO* store, UInt64 wantedBlocks,
                      ZCacheFlushAttachment* attachment);
  ~ZIOCache() override;

  // Replaces the store and takes its chunk count as the range; the block
  // size stays.
  OSErr SetIO(ZChunkedIO* store);
  ZChunkedIO* GetIO() const { return fStore; }
  void SetFlushAttachment(ZCacheFlushAttachment* attachment);

  OSErr GetBlock(UInt64 block, void** outPtr) override;
  OSErr GetBlockForWrite(UInt64 block, void** outPtr, UInt64 willWrite) override;
  // Also flush the store once the write-back succeeded.
  OSErr FlushAll() override;
  OSErr FlushBlock(UInt64 block) override;
  // Flush the store first; its error stops the discard.
  OSErr DiscardAll() override;
  OSErr DiscardBlock(UInt64 block) override;
  // A transfer that moves fewer blocks than asked fails (ioErr), so a short
  // write never passes for a written run.
  OSErr ReadBlocks(void* memory, UInt64 firstBlock, UInt32 count) override;
  OSErr WriteBlocks(const void* memory, UInt64 firstBlock, UInt32 count) override;

  // Bytes of the one buffer allocation.
  size_t GetMemorySize() const { return fMemorySize; }

 private:
  explicit ZIOCache(ZChunkedIO* store);
  OSErr SetGeometry(UInt64 wantedBlocks);
  void BeginOperation() { fNesting++; }
  OSErr EndOperation(OSErr err);

  UInt8* fMemory;
  size_t fMemorySize;
  ZChunkedIO* fStore;
  ZCacheFlushAttachment* fAttachment;
  bool fNotified;
  UInt16 fNesting;
};
