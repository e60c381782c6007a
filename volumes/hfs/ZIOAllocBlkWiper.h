// Overwrites the free allocation blocks of a volume, and nothing else: the
// volume's allocation bitmap (one bit per block, most significant bit first)
// says which blocks are free, and each run of free blocks is wiped through
// the allocation-block view of the volume. The wiper's buffer and progress
// come from ZIOWiper, a virtual base, so that a wiper with passes and
// patterns of its own can derive from both.
#pragma once

#include "volumes/hfs/ZIOWiper.h"

class ZMacFsVolume;

class ZIOAllocBlkWiper : public virtual ZIOWiper {
 public:
  ZIOAllocBlkWiper();
  ~ZIOAllocBlkWiper() override;

  // The block size and count come from the allocation-block view (a
  // chunked store: one chunk per block); the count is cut to the bits the
  // bitmap holds. The bitmap stays its owner's and must outlive the wipe.
  // Progress counts allocation blocks; with reportUsedBlocks the used blocks
  // passed over count too. paramErr for a view that is not chunked.
  OSErr Init(ZIO* allocationBlockStore, Handle bitmap, ZProgress* progress, bool reportUsedBlocks,
             UInt32 maxBufferSize);
  // The volume's view and bitmap (loaded when absent), with the count cut
  // to the volume's own blocks: a view over a store larger than the volume
  // reaches past its end, where the bitmap's spare bits read as free.
  OSErr InitForVolume(ZMacFsVolume* volume, ZProgress* progress, bool reportUsedBlocks, UInt32 maxBufferSize);

  // Fills the buffer, then wipes every run of free blocks; one flush at
  // the end of the walk, also when it stops early.
  virtual OSErr WipeFreeBlocks();

  UInt32 GetBlockCount() const { return fBlockCount; }
  UInt32 GetAllocationBlockSize() const { return fAllocationBlockSize; }

 protected:
  // Every run of free blocks, unflushed.
  OSErr WalkFreeRuns();

  Handle fBitmap;
  UInt32 fBlockCount;
  UInt32 fAllocationBlockSize;
  bool fReportUsedBlocks;
};
