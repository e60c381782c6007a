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

  // Copies `count` blocks from `firstBlock` on into the caller's memory.
  // Blocks a buffer holds (dirty or locked ones too) come from that buffer;
  // every whole buffer's worth of blocks that no buffer holds comes straight
  // from the store, leaving the buffers as they were; the rest is loaded
  // into buffers as GetBlock does. 23701 and nothing read when the blocks
  // pass the range; on another error the memory holds part of the blocks.
  OSErr CopyBlocksOut(void* memory, UInt64 firstBlock, UInt32 count);
  // The other way: blocks a buffer holds are changed there and marked
  // dirty; whole buffers' worth that no buffer holds go straight to the
  // store; the rest is taken into buffers (read only around what is
  // overwritten) and marked dirty.
  OSErr CopyBlocksIn(const void* memory, UInt64 firstBlock, UInt32 count);

  // Bytes of the one buffer allocation.
  size_t GetMemorySize() const { return fMemorySize; }

 private:
  explicit ZIOCache(ZChunkedIO* store);
  OSErr SetGeometry(UInt64 wantedBlocks);
  void BeginOperation() { fNesting++; }
  OSErr EndOperation(OSErr err);
  // Blocks from `block` (the first of its buffer's span) up to `end` that
  // lie in whole spans no buffer holds.
  UInt64 UncachedWholeSpans(UInt64 block, UInt64 end);
  OSErr CopyOut(UInt8* memory, UInt64 firstBlock, UInt32 count);
  OSErr CopyIn(const UInt8* memory, UInt64 firstBlock, UInt32 count);

  UInt8* fMemory;
  size_t fMemorySize;
  ZChunkedIO* fStore;
  ZCacheFlushAttachment* fAttachment;
  bool fNotified;
  UInt16 fNesting;
};
