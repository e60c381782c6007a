#include "storage/cache/ZCache.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/BitMaps.h"

ZCache::ZCache(UInt32 blockSize, UInt64 blockCount, UInt32 mergeGap)
    : fBlockCount(blockCount),
      fBlockSize(blockSize),
      fMergeGap(mergeGap),
      fBlocksPerBuffer(0),
      fUseCounter(0),
      fLastHit(0) {}

ZCache::~ZCache() {
  for (BufferRecord& r : fRecords) std::free(r.bitMap);
}

UInt32 ZCache::BlocksIn(const BufferRecord& record) const {
  UInt64 b = UInt64(fBlocksPerBuffer);
  if (record.firstBlock >= fBlockCount) return 0;
  UInt64 left = fBlockCount - record.firstBlock;
  return UInt32(left < b ? left : b);
}

void ZCache::ClearAllDirty(BufferRecord& record) {
  if (fBlocksPerBuffer > 0) ClearBitRange(record.DirtyBits(), 0, UInt32(fBlocksPerBuffer));
}

int ZCache::FindBuffer(UInt64 block) {
  if (fBlocksPerBuffer <= 0) return -1;
  UInt64 b = UInt64(fBlocksPerBuffer);
  auto holds = [&](int i) {
    const BufferRecord& r = fRecords[i];
    return r.lastUse != 0 && r.firstBlock <= block && block < r.firstBlock + b;
  };
  // A buffer holds a block at most once, so checking the likely buffers
  // first finds the same one the scan would.
  int n = int(fRecords.size());
  if (fLastHit < n && fRecords[fLastHit].memory && holds(fLastHit)) return fLastHit;
  for (int i = 0; i < n && fRecords[i].memory; i++) {
    if (holds(i)) return fLastHit = i;
  }
  return -1;
}

void ZCache::CountUse() {
  if (++fUseCounter != 0) return;
  // The counter wrapped: 0 would read as "empty" and the ages would invert.
  // Renumber the used buffers 1...k by age and go on from k + 1.
  std::vector<int> used;
  for (int i = 0; i < int(fRecords.size()) && fRecords[i].memory; i++)
    if (fRecords[i].lastUse != 0) used.push_back(i);
  std::stable_sort(used.begin(), used.end(),
                   [&](int a, int b) { return fRecords[a].lastUse < fRecords[b].lastUse; });
  UInt32 age = 0;
  for (int i : used) fRecords[i].lastUse = ++age;
  fUseCounter = age + 1;
}

int ZCache::ChooseBuffer() {
  int chosen = -1;
  for (int i = 0; i < int(fRecords.size()) && fRecords[i].memory; i++) {
    const BufferRecord& r = fRecords[i];
    if (r.busy != 0 || r.loading != 0) continue;
    if (r.lastUse == 0) return i;
    if (chosen < 0 || r.lastUse < fRecords[chosen].lastUse) chosen = i;
  }
  return chosen;
}

OSErr ZCache::Lookup(UInt64 block, int* outIndex, bool* hit) {
  *hit = false;
  if (block >= fBlockCount || fBlocksPerBuffer <= 0) return kCacheErrBeyondRange;
  CountUse();
  int i = FindBuffer(block);
  if (i >= 0) {
    fRecords[i].lastUse = fUseCounter;
    *outIndex = i;
    *hit = true;
    return noErr;
  }
  i = ChooseBuffer();
  if (i < 0) return kCacheErrNoFreeBuffer;
  if (fRecords[i].lastUse != 0) {
    OSErr err = WriteBack(i);
    if (err != noErr) return err;
  }
  ClearAllDirty(fRecords[i]);
  *outIndex = i;
  return noErr;
}

UInt32 ZCache::FollowingBuffers(int index, UInt64 first, int previous) {
  const UInt64 b = UInt64(fBlocksPerBuffer);
  const int n = int(fRecords.size());
  // A quarter of the buffers at most, so that a small cache stays a plain
  // least-recently-used one, and reads of at most kRunBytes.
  const UInt64 spanBytes = b * fBlockSize;
  const int most = int(std::min<UInt64>({kRunSpans, UInt64(n / 4), spanBytes ? kRunBytes / spanBytes : 0})) - 1;
  int taken = 0;
  while (taken < most) {
    const int j = index + 1 + taken;
    const UInt64 span = first + UInt64(taken + 1) * b;
    if (j >= n || span >= fBlockCount) break;
    BufferRecord& r = fRecords[j];
    // The buffers are read into as one stretch of memory.
    if (r.memory != fRecords[index].memory + size_t(taken + 1) * b * fBlockSize) break;
    if (j == previous || r.busy != 0 || r.loading != 0) break;
    if (r.lastUse != 0) {
      UInt32 dirty;
      if (FindFirstSetBit(r.DirtyBits(), BlocksIn(r), 0, &dirty)) break;
      // Only one of the least recently used, which a plain miss would
      // soon reuse anyway.
      int older = 0;
      for (const BufferRecord& o : fRecords)
        if (o.memory && o.lastUse != 0 && o.lastUse < r.lastUse) ++older;
      if (older >= int(kRunSpans)) break;
    }
    // No two buffers hold one block.
    bool held = false;
    for (int k = 0; k < n && fRecords[k].memory && !held; k++)
      held = fRecords[k].lastUse != 0 && fRecords[k].firstBlock == span;
    if (held) break;
    ++taken;
  }
  return UInt32(taken);
}

OSErr ZCache::Load(int index, UInt64 first, bool inOrder) {
  const UInt64 b = UInt64(fBlocksPerBuffer);
  const int previous = fLastHit;
  UInt32 extra = 0;
  if (inOrder && fLastHit < int(fRecords.size()) && fRecords[size_t(fLastHit)].inOrder && first >= fNoRunBefore)
    extra = FollowingBuffers(index, first, previous);
  BufferRecord& r = fRecords[size_t(index)];
  r.lastUse = fUseCounter;
  r.firstBlock = first;
  r.inOrder = inOrder;
  OSErr err = noErr;
  if (extra > 0) {
    const UInt64 end = std::min(first + (extra + 1) * b, fBlockCount);
    for (UInt32 k = 0; k <= extra; k++) {
      BufferRecord& o = fRecords[size_t(index) + k];
      o.lastUse = 0;  // nothing while it loads
      o.loading = 1;
    }
    err = ReadBlocks(r.memory, first, UInt32(end - first));
    for (UInt32 k = 0; k <= extra; k++) {
      BufferRecord& o = fRecords[size_t(index) + k];
      o.loading = 0;
      if (err != noErr) continue;
      ClearAllDirty(o);
      o.firstBlock = first + k * b;
      o.lastUse = fUseCounter;
      o.inOrder = true;
    }
    if (err == noErr) return noErr;
    // Something after the span asked for may be what cannot be read.
    fNoRunBefore = end;
    r.lastUse = fUseCounter;
  }
  r.loading = 1;
  err = ReadBlocks(r.memory, first, BlocksIn(r));
  r.loading = 0;
  if (err != noErr) r.lastUse = 0;
  return err;
}

OSErr ZCache::GetBlock(UInt64 block, void** outPtr) {
  *outPtr = nullptr;
  const UInt64 b = UInt64(fBlocksPerBuffer);
  // Whether the lookup before used the span just before this block's.
  const bool inOrder = b > 0 && block < fBlockCount && fLastHit < int(fRecords.size()) &&
                       fRecords[size_t(fLastHit)].lastUse != 0 && block / b * b >= b &&
                       fRecords[size_t(fLastHit)].firstBlock == block / b * b - b;
  int i;
  bool hit;
  OSErr err = Lookup(block, &i, &hit);
  if (err != noErr) return err;
  BufferRecord& r = fRecords[i];
  if (!hit) {
    err = Load(i, block / b * b, inOrder);
    if (err != noErr) return err;
    fLastHit = i;
  }
  *outPtr = BlockAddress(r, block);
  return noErr;
}

OSErr ZCache::GetBlockForWrite(UInt64 block, void** outPtr, UInt64 willWrite) {
  *outPtr = nullptr;
  int i;
  bool hit;
  OSErr err = Lookup(block, &i, &hit);
  if (err != noErr) return err;
  BufferRecord& r = fRecords[i];
  if (!hit) {
    UInt64 b = UInt64(fBlocksPerBuffer);
    r.lastUse = fUseCounter;
    r.firstBlock = block / b * b;
    r.inOrder = false;
    UInt32 o = UInt32(block - r.firstBlock);
    UInt32 n = BlocksIn(r);
    if (!(o == 0 && willWrite >= n)) {
      UInt32 w = willWrite < UInt64(n - o) ? UInt32(willWrite) : n - o;
      r.loading = 1;
      if (w < fMergeGap) {
        err = ReadBlocks(r.memory, r.firstBlock, n);
      } else {
        // Only what lies around the run the caller will overwrite.
        if (o > 0) err = ReadBlocks(r.memory, r.firstBlock, o);
        UInt32 after = n - o - w;
        if (err == noErr && after > 0)
          err = ReadBlocks(r.memory + UInt64(o + w) * fBlockSize, r.firstBlock + o + w, after);
      }
      r.loading = 0;
      if (err != noErr) {
        r.lastUse = 0;
        return err;
      }
    }
    fLastHit = i;
  }
  *outPtr = BlockAddress(r, block);
  SetBit(r.DirtyBits(), UInt32(block - r.firstBlock));
  return noErr;
}

OSErr ZCache::WriteBack(int index) {
  BufferRecord& r = fRecords[index];
  UInt32 n = BlocksIn(r);
  UInt8* bits = r.DirtyBits();
  OSErr err = noErr;
  r.busy++;
  UInt32 start = 0, runStart;
  while (FindFirstSetBit(bits, n, start, &runStart)) {
    UInt32 runEnd, next;
    if (!FindFirstClearBit(bits, n, runStart, &runEnd)) runEnd = n;
    // Take the next dirty run in too while the clean gap is small.
    while (FindFirstSetBit(bits, n, runEnd, &next) && next - runEnd <= fMergeGap) {
      if (!FindFirstClearBit(bits, n, next, &runEnd)) runEnd = n;
    }
    err = WriteBlocks(r.memory + UInt64(runStart) * fBlockSize, r.firstBlock + runStart,
                      runEnd - runStart);
    // A run that did not reach the store stays dirty, so that no later
    // flush reports it written.
    if (err != noErr) break;
    ClearBitRange(bits, runStart, runEnd - runStart);
    start = runEnd;
  }
  r.busy--;
  return err;
}

OSErr ZCache::FlushAll() {
  for (int i = 0; i < int(fRecords.size()) && fRecords[i].memory; i++) {
    if (fRecords[i].lastUse == 0) continue;
    OSErr err = WriteBack(i);
    if (err != noErr) return err;
  }
  return noErr;
}

OSErr ZCache::FlushBlock(UInt64 block) {
  if (block >= fBlockCount) return kCacheErrBeyondRange;
  int i = FindBuffer(block);
  if (i < 0) return kCacheErrNotCached;
  return WriteBack(i);
}

OSErr ZCache::Discard(int index) {
  BufferRecord& r = fRecords[index];
  ClearAllDirty(r);
  if (r.lastUse == 0) return noErr;
  if (r.busy == 0) {
    r.lastUse = 0;
    return noErr;
  }
  // Someone holds pointers into it: reload in place.
  r.loading = 1;
  OSErr err = ReadBlocks(r.memory, r.firstBlock, BlocksIn(r));
  r.loading = 0;
  // A failed reload must not leave store-less bytes posing as the blocks.
  if (err != noErr) r.lastUse = 0;
  return err;
}

OSErr ZCache::DiscardAll() {
  for (int i = 0; i < int(fRecords.size()) && fRecords[i].memory; i++) {
    OSErr err = Discard(i);
    if (err != noErr) return err;
  }
  return noErr;
}

OSErr ZCache::DiscardBlock(UInt64 block) {
  if (block >= fBlockCount) return kCacheErrBeyondRange;
  int i = FindBuffer(block);
  if (i < 0) return noErr;
  return Discard(i);
}

OSErr ZCache::ReadBlocks(void*, UInt64, UInt32) { return noErr; }
OSErr ZCache::WriteBlocks(const void*, UInt64, UInt32) { return noErr; }

OSErr ZCache::LockBlock(UInt64 block) {
  int i = block < fBlockCount ? FindBuffer(block) : -1;
  if (i < 0) return kCacheErrNotCached;
  fRecords[i].busy++;
  return noErr;
}

OSErr ZCache::UnlockBlock(UInt64 block) {
  int i = block < fBlockCount ? FindBuffer(block) : -1;
  if (i < 0) return kCacheErrNotCached;
  fRecords[i].busy--;
  return noErr;
}

bool ZCache::IsBlockDirty(UInt64 block) {
  int i = block < fBlockCount ? FindBuffer(block) : -1;
  if (i < 0) return false;
  BufferRecord& r = fRecords[i];
  return TestBit(r.DirtyBits(), UInt32(block - r.firstBlock));
}

OSErr ZCache::MarkBlockDirty(UInt64 block) {
  int i = block < fBlockCount ? FindBuffer(block) : -1;
  if (i < 0) return kCacheErrNotCached;
  BufferRecord& r = fRecords[i];
  SetBit(r.DirtyBits(), UInt32(block - r.firstBlock));
  return noErr;
}

OSErr ZCache::ClearBlockDirty(UInt64 block) {
  int i = block < fBlockCount ? FindBuffer(block) : -1;
  if (i < 0) return kCacheErrNotCached;
  BufferRecord& r = fRecords[i];
  ClearBit(r.DirtyBits(), UInt32(block - r.firstBlock));
  return noErr;
}

OSErr ZCache::SetRange(UInt64 blockCount) {
  UInt64 old = fBlockCount;
  if (blockCount == old) return noErr;
  fBlockCount = blockCount;
  if (fBlocksPerBuffer <= 0) return noErr;
  UInt64 b = UInt64(fBlocksPerBuffer);
  if (blockCount < old) {
    for (int i = 0; i < int(fRecords.size()) && fRecords[i].memory; i++) {
      BufferRecord& r = fRecords[i];
      if (r.lastUse == 0) continue;
      if (r.firstBlock >= blockCount) {
        r.lastUse = 0;
        r.busy = 0;
        ClearAllDirty(r);
      } else if (r.firstBlock + b > blockCount) {
        UInt32 keep = UInt32(blockCount - r.firstBlock);
        ClearBitRange(r.DirtyBits(), keep, UInt32(b) - keep);
      }
    }
    return noErr;
  }
  // Growing: the buffer that held the old end gets the blocks that now
  // follow in it.
  for (int i = 0; i < int(fRecords.size()) && fRecords[i].memory; i++) {
    BufferRecord& r = fRecords[i];
    if (r.lastUse == 0 || r.firstBlock >= old || r.firstBlock + b <= old) continue;
    UInt64 end = r.firstBlock + std::min(blockCount - r.firstBlock, b);
    r.loading = 1;
    OSErr err = ReadBlocks(BlockAddress(r, old), old, UInt32(end - old));
    r.loading = 0;
    // Without those blocks the buffer would hand out bytes that are not the
    // store's: keep the old range.
    if (err != noErr) fBlockCount = old;
    return err;
  }
  return noErr;
}
