// Bookkeeping of a block cache: N buffers of B blocks each, a dirty bit per
// block, least-recently-used reuse of buffers that are neither busy nor
// loading, and write-back that merges dirty runs across small clean gaps.
// Subclasses move the blocks (ReadBlocks, WriteBlocks) and own the memory.
//
// Blocks read in order are read ahead: once two misses in a row each
// wanted the buffer's worth after the one the lookup before used, a miss
// that goes on in that order also loads the following buffers' worth in
// the same read (up to 8 buffers and 1 MiB, a quarter of the buffers at
// most), into the buffers that lie after the chosen one in memory, as long
// as each is empty or among the least recently used, clean and not
// pinned, and no buffer holds its blocks. A run read that fails is read
// again as the one buffer asked for, and no run is read ahead again before
// the end of the failed one.
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

enum : OSErr {
  kCacheErrBeyondRange = 23701,
  kCacheErrNoFreeBuffer = 23702,
  kCacheErrNotCached = 23703,
};

class ZCache {
 public:
  virtual ~ZCache();

  virtual OSErr SetRange(UInt64 blockCount);
  // A pointer to the block's bytes, loading its buffer when needed. The
  // pointer stays valid until the buffer is reused; LockBlock pins it.
  virtual OSErr GetBlock(UInt64 block, void** outPtr);
  // As GetBlock, and marks the block dirty. `willWrite` blocks from this one
  // on will be overwritten by the caller, who marks each one it writes; on a
  // miss they are not read when there are at least the merge gap of them.
  virtual OSErr GetBlockForWrite(UInt64 block, void** outPtr, UInt64 willWrite);
  virtual OSErr FlushAll();
  virtual OSErr FlushBlock(UInt64 block);
  // Drops contents and changes. A busy buffer is re-read instead.
  virtual OSErr DiscardAll();
  virtual OSErr DiscardBlock(UInt64 block);
  virtual OSErr ReadBlocks(void* memory, UInt64 firstBlock, UInt32 count);
  virtual OSErr WriteBlocks(const void* memory, UInt64 firstBlock, UInt32 count);

  OSErr LockBlock(UInt64 block);
  OSErr UnlockBlock(UInt64 block);
  bool IsBlockDirty(UInt64 block);
  OSErr MarkBlockDirty(UInt64 block);
  OSErr ClearBlockDirty(UInt64 block);

  UInt64 GetBlockCount() const { return fBlockCount; }
  UInt32 GetBlockSize() const { return fBlockSize; }
  UInt32 GetMergeGap() const { return fMergeGap; }
  SInt32 GetBlocksPerBuffer() const { return fBlocksPerBuffer; }
  UInt32 GetBufferCount() const { return UInt32(fRecords.size()); }
  UInt32 GetUseCounter() const { return fUseCounter; }

 protected:
  struct BufferRecord {
    UInt8* memory = nullptr;
    UInt8 inlineBits[4] = {0, 0, 0, 0};  // dirty bits when B <= 32
    UInt8* bitMap = nullptr;              // dirty bits when B > 32
    UInt64 firstBlock = 0;
    UInt32 lastUse = 0;  // 0: the buffer holds nothing
    SInt16 busy = 0;
    SInt16 loading = 0;
    bool inOrder = false;  // loaded by a miss that went on from the lookup before

    UInt8* DirtyBits() { return bitMap ? bitMap : inlineBits; }
  };

  ZCache(UInt32 blockSize, UInt64 blockCount, UInt32 mergeGap);

  // Index of the buffer holding the block, or -1.
  virtual int FindBuffer(UInt64 block);
  // Blocks of the buffer that lie inside the range.
  UInt32 BlocksIn(const BufferRecord& record) const;
  // Writes the buffer's dirty runs back; a run's bits are cleared only once
  // its write succeeded.
  OSErr WriteBack(int index);
  OSErr Discard(int index);
  void ClearAllDirty(BufferRecord& record);
  // Starts the next lookup; renumbers the buffers' ages when the counter
  // would wrap, so that 0 keeps meaning "empty".
  void CountUse();
  void SetUseCounter(UInt32 value) { fUseCounter = value; }
  UInt8* BlockAddress(const BufferRecord& record, UInt64 block) const {
    return record.memory + (block - record.firstBlock) * fBlockSize;
  }
  // A lookup that hits the buffer of the one before: the whole of it, with
  // no scan and nothing to write back or load. False when it misses.
  bool HitLastBuffer(UInt64 block, void** outPtr) {
    if (fLastHit >= int(fRecords.size()) || block >= fBlockCount) return false;
    BufferRecord& r = fRecords[size_t(fLastHit)];
    if (r.lastUse == 0 || r.memory == nullptr || block < r.firstBlock ||
        block - r.firstBlock >= UInt64(fBlocksPerBuffer))
      return false;
    CountUse();
    r.lastUse = fUseCounter;
    *outPtr = BlockAddress(r, block);
    return true;
  }

  UInt64 fBlockCount;
  UInt32 fBlockSize;
  UInt32 fMergeGap;
  SInt32 fBlocksPerBuffer;
  std::vector<BufferRecord> fRecords;
  UInt32 fUseCounter;
  int fLastHit;  // where the previous lookup found its block

 private:
  // The lookup shared by GetBlock and GetBlockForWrite: on a hit *hit is
  // true; on a miss the chosen buffer (written back if it held blocks).
  OSErr Lookup(UInt64 block, int* outIndex, bool* hit);
  // The buffer that is neither busy nor loading and was used least
  // recently (an empty one first), or -1.
  int ChooseBuffer();
  // Loads the buffer chosen on a miss with the span from `first` on and,
  // when the miss goes on in order, the spans after it that may be read
  // ahead (see above).
  OSErr Load(int index, UInt64 first, bool inOrder);
  // How many buffers from index + 1 on may take the spans after `first` in
  // the same read.
  UInt32 FollowingBuffers(int index, UInt64 first, int previous);

  // Spans and bytes read at once at most when reading ahead.
  static constexpr UInt32 kRunSpans = 8;
  static constexpr UInt64 kRunBytes = 1 << 20;
  UInt64 fNoRunBefore = 0;  // where the last failed run read ended
};
