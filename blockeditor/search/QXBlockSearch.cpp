#include "blockeditor/search/QXBlockSearch.h"

#include <algorithm>
#include <new>

#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/search/QXSearchable.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LButtons.h"
#include "storage/cache/ZIOCache.h"
#include "storage/io/ZChunkedWithOffsetIO.h"

namespace {

constexpr UInt64 kCacheBlocks = 1024;
// A run searches the blocks of a span this large at once: whole spans come
// out of the cache in one read, at span boundaries, into one buffer small
// enough to stay in the processor's second-level cache between the read
// and the search.
constexpr UInt32 kSpanBytes = 256 << 10;
// The system reads ahead of a forward walk only. Backwards the search asks
// for the bytes below the span it reads, in pieces this large, so that two
// to three of them are on their way while it reads: each read then finds
// its bytes in memory instead of waiting for the disk.
constexpr UInt64 kHintBytes = 8 << 20;
constexpr UInt32 kBarUpdates = 200;
constexpr UInt32 kYieldTicks = 60;
constexpr UInt64 kBarLimit = 0x7FFFFFFF;

// Puts an I/O's position back; an error there is thrown (not on unwinding).
class PositionKeeper {
 public:
  explicit PositionKeeper(ZIO* io) : fIO(io), fPosition(io ? io->GetPosition() : 0) {}
  void Restore() {
    if (fIO) ThrowIfOSErr(fIO->SetPosition(fPosition));
    fIO = nullptr;
  }
  ~PositionKeeper() {
    if (fIO) (void)fIO->SetPosition(fPosition);
  }

 private:
  ZIO* fIO;
  UInt64 fPosition;
};

}  // namespace

QXBlockSearch::QXBlockSearch(ZIO* io, QXSearchable* searchable, QXSearchStrategy* strategy,
                             QXIOBlockIterator* iterator, UInt32 firstStart, UInt32 laterStart, LProgressBar* bar)
    : QXSearch(io, searchable),
      fBar(bar),
      fStrategy(strategy),
      fIterator(iterator),
      fLaterStart(laterStart),
      fFirstStart(firstStart) {
  if (strategy == nullptr || iterator == nullptr || io == nullptr) ThrowOSErr(kErrNilPointer);
  try {
    fWindow = new ZChunkedWithOffsetIO(io, iterator->GetBlockSize(), iterator->GetCount(),
                                       iterator->GetFirstSector() * 512);
  } catch (const std::bad_alloc&) {
    ThrowOSErr(kErrNilPointer);
  }
  std::unique_ptr<QXIteratorMark> mark(fIterator->GetMark());
  if (mark == nullptr) ThrowOSErr(kErrNilPointer);
  const UInt64 first = fIterator->Next() ? fIterator->GetCurrent() : 0;
  fIterator->Seek(kQXSeekMark, mark.get());
  if (fBar != nullptr) {
    const bool reverse = dynamic_cast<QXReverseDiskBlockIterator*>(fIterator.get()) != nullptr;
    fBar->SetMinValue(0);
    SetBarMax(reverse ? first : fIterator->GetCount() - first);
  }
}

QXBlockSearch::~QXBlockSearch() {
  if (fWindow) fWindow->Release();
}

void QXBlockSearch::SetBarMax(UInt64 max) {
  fBarMax = max;
  if (fBar) fBar->SetMaxValue(SInt32(std::min(max, kBarLimit)));
}

void QXBlockSearch::SetBarValue(UInt64 value) {
  if (fBar == nullptr) return;
  // A count past the bar's range is scaled down to it.
  if (fBarMax > kBarLimit) value = UInt64((long double)value * kBarLimit / fBarMax);
  fBar->SetValue(SInt32(std::min(value, kBarLimit)));
}

bool QXBlockSearch::Run(UInt32 start, UInt32 laterStart, bool positioned) {
  ZIOCache* rawCache = nullptr;
  ThrowIfOSErr(ZIOCache::Create(&rawCache, fWindow, kCacheBlocks, nullptr));
  std::unique_ptr<ZIOCache> cache(rawCache);
  const UInt32 blockLength = std::max<UInt32>(fIterator->GetBlockSize(), 1);
  UInt64 spanBlocks = std::max<UInt64>(kSpanBytes / blockLength, 1);
  std::unique_ptr<UInt8[]> span;
  while (!(span = std::unique_ptr<UInt8[]>(new (std::nothrow) UInt8[spanBlocks * blockLength]))) {
    if (spanBlocks == 1) ThrowOSErr(memFullErr);
    spanBlocks /= 2;
  }
  const UInt64 step = fBar ? fBarMax / kBarUpdates : 0;
  const bool backwards = fIterator->GetDirection() < 0;
  const UInt64 hintBlocks = std::max<UInt64>(kHintBytes / blockLength, 1);
  UInt64 hinted = UInt64(-1);  // backwards: the lowest block asked for
  bool more = positioned ? true : fIterator->Next();
  bool found = false;
  UInt32 offset = 0;
  while (more) {
    YieldToEventsEvery(kYieldTicks);
    const UInt64 current = fIterator->GetCurrent();
    // The blocks of the current one's span from it on in the walk's
    // direction; after a stop request only this block.
    UInt64 low = current, high = current;
    if (!fCancelled) {
      const UInt64 first = current / spanBlocks * spanBlocks;
      if (backwards)
        low = first;
      else
        high = std::max(std::min(first + spanBlocks, fIterator->GetCount()), current + 1) - 1;
    }
    if (backwards && !fCancelled) {
      hinted = std::min(hinted, low);
      for (; hinted > 0 && low - hinted < 2 * hintBlocks; hinted -= std::min(hinted, hintBlocks)) {
        const UInt64 from = hinted - std::min(hinted, hintBlocks);
        fWindow->WillRead(from * blockLength, (hinted - from) * blockLength);
      }
    }
    UInt32 index = 0;
    found = SearchBlocks(cache.get(), span.get(), low, UInt32(high - low + 1), backwards, start, laterStart, &index,
                         &offset);
    const UInt64 stop = found ? low + index : backwards ? low : high;
    if (stop != current) {
      QXBlockIteratorMark mark(stop, false, false);
      fIterator->Seek(kQXSeekMark, &mark);
    }
    const UInt64 before = fVisited;
    fVisited += (backwards ? current - stop : stop - current) + 1;
    if (step != 0 && fVisited / step != before / step) SetBarValue(fVisited);
    start = laterStart;
    more = !found && fIterator->Next() && !fCancelled;
  }
  cache.reset();
  if (found) {
    fHitOffset = offset;
    fLastResultSector = fIterator->BlockToSector(fIterator->GetCurrent(), offset);
  } else if (fSearchable != nullptr) {
    fLastResultSector = fSearchable->GetCurrentBlock();
  }
  fFlags &= UInt8(~kMoved);
  return found;
}

bool QXBlockSearch::SearchBlocks(ZIOCache* cache, UInt8* span, UInt64 low, UInt32 count, bool backwards,
                                 UInt32 start, UInt32 laterStart, UInt32* outIndex, UInt32* outHit) {
  const UInt32 blockLength = fIterator->GetBlockSize();
  if (cache->CopyBlocksOut(span, low, count) == noErr)
    return fStrategy->FindInRun({span, blockLength, count, backwards, start, laterStart}, outIndex, outHit);
  // Not all of them could be read: block by block, and a block that cannot
  // be read does not match; the search goes on.
  for (UInt32 k = 0; k < count; ++k) {
    const UInt32 i = backwards ? count - 1 - k : k;
    void* block = nullptr;
    if (cache->GetBlock(low + i, &block) != noErr || block == nullptr) continue;
    if (fStrategy->Find(static_cast<const UInt8*>(block), blockLength, k == 0 ? start : laterStart, outHit)) {
      *outIndex = i;
      return true;
    }
  }
  return false;
}

void QXBlockSearch::Search(const void* pattern, UInt32 length) {
  PositionKeeper keeper(fIO);
  fFlags &= UInt8(~kFound);
  fHitOffset = 0;
  // A pattern longer than a block can never match: refused with the empty one.
  if (fStrategy->Prepare(pattern, length, fIterator->GetBlockSize())) {
    if (fBar) fBar->SetIndeterminateFlag(false);
    fVisited = 0;
    SetBarValue(0);
    if (Run(fFirstStart, fLaterStart, false)) fFlags |= kFound;
  }
  keeper.Restore();
}

void QXBlockSearch::SearchAgain(Boolean continueInBlock) {
  PositionKeeper keeper(fIO);
  const bool wasFound = (fFlags & kFound) != 0;
  fFlags &= UInt8(~kFound);
  UInt32 start;
  bool positioned = true;
  bool run = true;
  if ((fFlags & kMoved) && fSearchable != nullptr) {
    UInt32 remainder = 0;
    const UInt64 block = fIterator->SectorToBlock(fSearchable->GetCurrentBlock(), &remainder);
    QXBlockIteratorMark mark(block, false, false);
    fIterator->Seek(kQXSeekMark, &mark);
    // A sector past the last block leaves nothing to search.
    run = block < fIterator->GetCount();
    start = remainder;
  } else if (continueInBlock) {
    start = fHitOffset + 1;
  } else {
    start = fLaterStart;
    run = fIterator->Next();
  }
  if (fBar) {
    fBar->SetIndeterminateFlag(false);
    SetBarMax(fBarMax > fVisited ? fBarMax - fVisited : 0);
  }
  fVisited = 0;
  SetBarValue(0);
  bool found = false;
  if (run && fStrategy->GetPatternLength() != 0) {
    found = Run(start, fLaterStart, positioned);
  } else {
    if (fSearchable) fLastResultSector = fSearchable->GetCurrentBlock();
    fFlags &= UInt8(~kMoved);
  }
  if (fCancelled) found = wasFound;
  if (found) fFlags |= kFound;
  keeper.Restore();
}

void QXBlockSearch::Report() {
  if (fCancelled) {
    fCancelled = false;
    return;
  }
  if (fFlags & kFound) {
    if (fSearchable == nullptr) ThrowOSErr(kErrNilPointer);
    fSearchable->ShowFound(fIterator->BlockToSector(fIterator->GetCurrent(), fHitOffset), true, fHitOffset,
                           UInt16(fStrategy->GetPatternLength()));
    return;
  }
  SysBeep(1);
  ShowStringListAlert(2, kQXSearchMessagesList, kQXNotFoundItem, false);
}

Boolean QXBlockSearch::HasResult() {
  if (fSearchable != nullptr && fSearchable->GetCurrentBlock() != fLastResultSector) fFlags |= kMoved;
  return (fFlags & kFound) != 0;
}
