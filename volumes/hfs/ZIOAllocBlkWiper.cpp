/*
 * Splits the allocation bitmap into alternating used and free runs and overwrites each free run
 * through the allocation-block view. One of the two initialisers has to succeed first;
 * WipeFreeBlocks then fills the buffer, walks the runs and flushes. The bitmap is read during the
 * walk itself, so it has to stay allocated and unchanged until the walk ends.
 */
#include "volumes/hfs/ZIOAllocBlkWiper.h"

#include <algorithm>

#include "foundation/BitMaps.h"
#include "foundation/ZProgress.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/io/ZChunkedIO.h"
#include "volumes/hfs/ZMacFsVolume.h"

ZIOAllocBlkWiper::ZIOAllocBlkWiper()
    : fBitmap(nullptr), fBlockCount(0), fAllocationBlockSize(0), fReportUsedBlocks(false) {}

ZIOAllocBlkWiper::~ZIOAllocBlkWiper() {}

OSErr ZIOAllocBlkWiper::Init(ZIO* allocationBlockStore, Handle bitmap, ZProgress* progress, bool reportUsedBlocks,
                             UInt32 maxBufferSize) {
  ZChunkedIO* view = dynamic_cast<ZChunkedIO*>(allocationBlockStore);
  if (view == nullptr || bitmap == nullptr || view->GetChunkSize() == 0) return paramErr;
  const UInt64 bitmapBits = UInt64(GetHandleSize(bitmap)) * 8;
  fBitmap = bitmap;
  fAllocationBlockSize = view->GetChunkSize();
  // The smallest limit wins: a 512-byte bitmap holds 4096 bits, so a view of 5000 chunks is cut to
  // 4096 blocks.
  fBlockCount = UInt32(std::min<UInt64>({view->GetChunkCount(), bitmapBits, 0xFFFFFFFFull}));
  fReportUsedBlocks = reportUsedBlocks;
  return ZIOWiper::Init(allocationBlockStore, progress, fAllocationBlockSize, maxBufferSize);
}

OSErr ZIOAllocBlkWiper::InitForVolume(ZMacFsVolume* volume, ZProgress* progress, bool reportUsedBlocks,
                                      UInt32 maxBufferSize) {
  if (volume == nullptr) return paramErr;
  ZIO* view = nullptr;
  if (OSErr err = volume->GetAllocationBlockIO(&view, true)) return err;
  Handle bitmap = nullptr;
  if (OSErr err = volume->GetAllocationBitmap(&bitmap, true)) return err;
  UInt32 blockSize = 0, totalBlocks = 0;
  UInt64 firstSector = 0;
  if (OSErr err = volume->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr)) return err;
  if (OSErr err = Init(view, bitmap, progress, reportUsedBlocks, maxBufferSize)) return err;
  fBlockCount = std::min(fBlockCount, totalBlocks);
  return noErr;
}

OSErr ZIOAllocBlkWiper::WipeFreeBlocks() {
  if (fStore == nullptr || fBitmap == nullptr) return paramErr;  // not initialised
  if (OSErr err = FillBuffer()) return err;
  return EndPass(WalkFreeRuns());
}

OSErr ZIOAllocBlkWiper::WalkFreeRuns() {
  UInt32 position = 0;
  while (position < fBlockCount) {
    UInt32 free;
    // With blocks 0-2 used, 3-4 free, 5 used and a count of 6, the first turn passes 3 blocks and
    // wipes 2; the second finds no clear bit, passes block 5 and stops.
    if (!FindFirstClearBit(*fBitmap, fBlockCount, position, &free)) free = fBlockCount;
    if (fReportUsedBlocks && fProgress != nullptr && free > position) {
      if (OSErr err = fProgress->Advance(free - position)) return err;
    }
    if (free >= fBlockCount) break;
    UInt32 used;
    if (!FindFirstSetBit(*fBitmap, fBlockCount, free, &used)) used = fBlockCount;
    // Widened before multiplying: block 1048576 of 4096 bytes starts at 4 GiB, beyond 32 bits.
    const UInt64 blockSize = fAllocationBlockSize;
    if (OSErr err = WipeRange(UInt64(free) * blockSize, UInt64(used - free) * blockSize)) return err;
    position = used;
  }
  return noErr;
}
