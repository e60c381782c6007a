/*
 * Keeps a position among numbered blocks, steps it either way and converts between blocks and
 * 512-byte sectors. The position is a block number plus two flags, which marks copy out and put
 * back. The count comes from the I/O's length or from the probed volume, and must be set before
 * the first step, which compares against it. The reversing wrapper holds no position of its own
 * and swaps the inner iterator's steps and ends.
 */
#include "blockeditor/search/QXBlockIterator.h"

#include "blockeditor/base/ProbeVolumeOnIO.h"
#include "blockeditor/data/QXEditorIO.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/io/ZIO.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

constexpr UInt32 kSector = 512;

// dynamic_cast gives null for a null mark and for a mark of another type, so one test turns both
// away.
const QXBlockIteratorMark& AsBlockMark(const QXIteratorMark* mark) {
  const auto* blockMark = dynamic_cast<const QXBlockIteratorMark*>(mark);
  if (blockMark == nullptr) ThrowOSErr(kErrNilPointer);
  return *blockMark;
}

}  // namespace

// --- Stepping -------------------------------------------------------------------

QXBlockIterator::QXBlockIterator(UInt64 start)
    : fCurrent(start), fStart(start), fFlags(start == 0 ? kBeforeFirst : kFirstStepPending) {}

// Either flag uses up one call without moving, so the first step lands on the start block itself.
// With a count of 3 and a start of 0, the calls give 0, 1, 2, then false with the position resting
// at 3.
bool QXBlockIterator::Next() {
  if (fFlags & kFirstStepPending)
    fFlags &= UInt8(~kFirstStepPending);
  else if (fFlags & kBeforeFirst)
    fFlags &= UInt8(~kBeforeFirst);
  else if (fCurrent < fCount)
    ++fCurrent;
  return fCurrent < fCount;
}

// At block 0 the number cannot drop further, so the flag records the step off the front; a
// following Next clears it and returns to block 0.
bool QXBlockIterator::Previous() {
  if (fFlags & kFirstStepPending)
    fFlags &= UInt8(~kFirstStepPending);
  else if (fCurrent != 0)
    --fCurrent;
  else
    fFlags |= kBeforeFirst;
  return (fFlags & kBeforeFirst) == 0;
}

void QXBlockIterator::Seek(SInt16 kind, const QXIteratorMark* mark) {
  switch (kind) {
    case kQXSeekBeginning:
      fCurrent = 0;
      fFlags |= kBeforeFirst;
      break;
    case kQXSeekEnd:
      fCurrent = fCount;
      fFlags &= UInt8(~kBeforeFirst);
      break;
    case kQXSeekMark:
      if (mark == nullptr) {
        fCurrent = fStart;
        // Assigned, not or-ed, so an old before-first flag goes. Even with a start of 0, Previous
        // then yields block 0, where a fresh iterator would return false.
        fFlags = kFirstStepPending;
      } else {
        const QXBlockIteratorMark& m = AsBlockMark(mark);
        fCurrent = m.fBlock;
        fFlags = UInt8((m.fBeforeFirst ? kBeforeFirst : 0) | (m.fFirstStepPending ? kFirstStepPending : 0));
      }
      break;
    default:
      break;
  }
}

// The caller owns the mark. The flags must go along, since block 0 alone could mean before it or
// on it.
QXIteratorMark* QXBlockIterator::GetMark() {
  return new QXBlockIteratorMark(fCurrent, (fFlags & kBeforeFirst) != 0, (fFlags & kFirstStepPending) != 0);
}

bool QXBlockIterator::SetBeforeFirst() {
  fFlags |= kBeforeFirst;
  return true;
}

bool QXBlockIterator::ClearBeforeFirst() {
  fFlags &= UInt8(~kBeforeFirst);
  return false;
}

// --- Geometry -------------------------------------------------------------------

QXIOBlockIterator::QXIOBlockIterator(ZIO* io, UInt64 start) : QXBlockIterator(start), fIO(io) {}

UInt64 QXIOBlockIterator::BlockToSector(UInt64 block, UInt32) { return block; }

UInt64 QXIOBlockIterator::SectorToBlock(UInt64 sector, UInt32* outRemainder) {
  if (outRemainder) *outRemainder = 0;
  return sector;
}

void QXIOBlockIterator::SetBlockSize(UInt32 bytes) {
  fBlockSize = bytes;
  const UInt64 length = fIO ? fIO->GetLength() : 0;
  const UInt64 first = GetFirstSector();
  // A damaged header may put the first block past the end or name a size
  // of 0: no blocks then, rather than a wrapped count or a division by 0.
  if (bytes == 0 || first > length / kSector) {
    SetCount(0);
    return;
  }
  // Only whole blocks count: 10000 bytes with a first sector of 2 and 4096-byte blocks leave 8976
  // bytes, so 2 blocks.
  SetCount((length - first * kSector) / bytes);
}

QXIOBlockIterator* MakeIOBlockIterator(ZIO* io, UInt64 start) {
  auto* iterator = new QXIOBlockIterator(io, start);
  iterator->SetBlockSize(kSector);
  return iterator;
}

// --- Volumes ----------------------------------------------------------------------

QXDiskBlockIterator::QXDiskBlockIterator(ZIO* io, UInt64 start) : QXIOBlockIterator(io, start) {
  // While this constructor runs, GetFirstSector still answers 0, even for an allocation block
  // iterator, so the count covers the whole I/O.
  QXIOBlockIterator::SetBlockSize(kSector);
  QXVolumeProbe probe;
  ThrowIfOSErr(ProbeVolumeOnIO(io, &probe));
  // The probe refuses blocks that are not whole sectors or lie past the
  // I/O; kept here too since a division by the size follows.
  if (probe.sectorsPerBlock == 0) {
    // The destructor does not run when the constructor throws, so the volume is released here.
    if (probe.volume) probe.volume->Release();
    ThrowOSErr(badMDBErr);
  }
  fSectorsPerBlock = probe.sectorsPerBlock;
  fFirstBlockSector = probe.firstBlockSector;
  fBlockCount = probe.blockCount;
  fVolume = probe.volume;
  fCatalog = probe.catalogTree;
  fExtents = probe.extentsTree;
  SetHFS(probe.isHFS);
}

QXDiskBlockIterator::~QXDiskBlockIterator() {
  if (fVolume) fVolume->Release();
}

// With 4096-byte blocks and a first sector of 16, block 3 at offset 1024 is sector 3 * 8 + 16 + 2
// = 42. SectorToBlock turns 42 back into block 3, remainder 1024.
UInt64 QXDiskBlockIterator::BlockToSector(UInt64 block, UInt32 offset) {
  return block * (GetBlockSize() / kSector) + GetFirstSector() + offset / kSector;
}

UInt64 QXDiskBlockIterator::SectorToBlock(UInt64 sector, UInt32* outRemainder) {
  const UInt64 first = GetFirstSector();
  const UInt32 size = GetBlockSize();
  // The unsigned subtraction below would wrap for a sector ahead of block 0.
  if (sector < first || size == 0) {
    if (outRemainder) *outRemainder = 0;
    return 0;
  }
  const UInt64 bytes = (sector - first) * kSector;
  if (outRemainder) *outRemainder = UInt32(bytes % size);
  return bytes / size;
}

QXDiskAllocBlockIterator::QXDiskAllocBlockIterator(ZIO* io, UInt64 start) : QXDiskBlockIterator(io, start) {
  // This order matters: SetBlockSize also derives a count from the I/O's length, which the
  // volume's own count then replaces.
  SetBlockSize(GetAllocationBlockSize());
  SetCount(GetAllocationBlockCount());
}

// --- Decorators --------------------------------------------------------------------

QXDiskBlockIteratorDecorator::QXDiskBlockIteratorDecorator(QXIOBlockIterator* inner)
    : QXIOBlockIterator(nullptr, 0), fInner(inner) {
  if (inner == nullptr) ThrowOSErr(kErrNilPointer);
}

// The volume's answer when the inner iterator walks a volume, else the one
// of a plain 512-byte iterator.
template <class R>
R QXDiskBlockIteratorDecorator::AskDisk(R (QXDiskBlockIterator::*question)(), R otherwise) const {
  QXDiskBlockIterator* disk = dynamic_cast<QXDiskBlockIterator*>(fInner.get());
  return disk ? (disk->*question)() : otherwise;
}

UInt64 QXDiskBlockIteratorDecorator::GetFirstSector() {
  return AskDisk<UInt64>(&QXDiskBlockIterator::GetFirstSector, 0);
}
UInt32 QXDiskBlockIteratorDecorator::GetAllocationBlockSize() {
  return AskDisk<UInt32>(&QXDiskBlockIterator::GetAllocationBlockSize, kSector);
}
UInt32 QXDiskBlockIteratorDecorator::GetSectorsPerAllocationBlock() {
  return AskDisk<UInt32>(&QXDiskBlockIterator::GetSectorsPerAllocationBlock, 1);
}
UInt32 QXDiskBlockIteratorDecorator::GetSectorSize() {
  return AskDisk<UInt32>(&QXDiskBlockIterator::GetSectorSize, kSector);
}
UInt64 QXDiskBlockIteratorDecorator::GetFirstAllocationSector() {
  return AskDisk<UInt64>(&QXDiskBlockIterator::GetFirstAllocationSector, 0);
}
ZIOBTree* QXDiskBlockIteratorDecorator::GetCatalogTree() {
  return AskDisk<ZIOBTree*>(&QXDiskBlockIterator::GetCatalogTree, nullptr);
}
ZIOBTree* QXDiskBlockIteratorDecorator::GetExtentsTree() {
  return AskDisk<ZIOBTree*>(&QXDiskBlockIterator::GetExtentsTree, nullptr);
}

QXReverseDiskBlockIterator::QXReverseDiskBlockIterator(QXIOBlockIterator* inner)
    : QXDiskBlockIteratorDecorator(inner) {
  std::unique_ptr<QXIteratorMark> start(fInner->GetMark());
  const QXBlockIteratorMark& m = AsBlockMark(start.get());
  // The reverse walk begins past the last block: with a count of 10, the first Next gives 9.
  if (m.fBeforeFirst) {
    fInner->Seek(kQXSeekEnd);
    return;
  }
  fInner->Seek(kQXSeekEnd);
  std::unique_ptr<QXIteratorMark> end(fInner->GetMark());
  // A start equal to the count has no block to yield, so the inner iterator goes before its first
  // block and the first reversed Next returns false.
  if (m == AsBlockMark(end.get()))
    fInner->Seek(kQXSeekBeginning);
  else
    fInner->Seek(kQXSeekMark, start.get());
}

// Marks are the inner iterator's own, so they pass through unswapped.
void QXReverseDiskBlockIterator::Seek(SInt16 kind, const QXIteratorMark* mark) {
  if (kind == kQXSeekBeginning)
    fInner->Seek(kQXSeekEnd);
  else if (kind == kQXSeekEnd)
    fInner->Seek(kQXSeekBeginning);
  else
    fInner->Seek(kind, mark);
}

// The end is found by going there, so the position is saved first and restored before the
// comparison.
bool QXReverseDiskBlockIterator::IsBeforeFirst() {
  std::unique_ptr<QXIteratorMark> here(fInner->GetMark());
  fInner->Seek(kQXSeekEnd);
  std::unique_ptr<QXIteratorMark> end(fInner->GetMark());
  fInner->Seek(kQXSeekMark, here.get());
  return AsBlockMark(here.get()) == AsBlockMark(end.get());
}

// --- The I/O views' makers ---------------------------------------------------------

namespace {

QXBlockIterator* MakeAllocBlockIterator(QXAbstractIO* io, UInt64 startBlock) {
  return new QXDiskAllocBlockIterator(io, startBlock);
}

QXBlockIterator* MakePlainIterator(ZIO* io, UInt64 startSector) { return MakeIOBlockIterator(io, startSector); }

}  // namespace

void InstallBlockIteratorMakers() { QXAbstractIO::SetIteratorMakers(MakeAllocBlockIterator, MakePlainIterator); }
