// The byte search over a device, partition, volume or fork: block by block
// along an iterator, each block read through a block cache and handed to a
// strategy; the first match is shown in the window, Find Again goes on.
#pragma once

#include <memory>

#include "blockeditor/search/QXBlockIterator.h"
#include "blockeditor/search/QXSearch.h"
#include "blockeditor/search/QXSearchStrategy.h"

class LProgressBar;
class ZChunkedWithOffsetIO;
class ZIOCache;

enum : SInt16 { kQXSearchMessagesList = 4205, kQXNotFoundItem = 4 };

class QXBlockSearch : public QXSearch {
 public:
  // Takes the strategy and the iterator; the bar is optional.
  QXBlockSearch(ZIO* io, QXSearchable* searchable, QXSearchStrategy* strategy, QXIOBlockIterator* iterator,
                UInt32 firstStart, UInt32 laterStart, LProgressBar* bar);
  ~QXBlockSearch() override;

  void Search(const void* pattern, UInt32 length) override;
  void SearchAgain(Boolean continueInBlock) override;
  void Report() override;
  // Also notes whether the window moved off the last result.
  Boolean HasResult() override;

  UInt64 GetLastResultSector() const { return fLastResultSector; }
  UInt32 GetHitOffset() const { return fHitOffset; }
  QXIOBlockIterator* GetIterator() const { return fIterator.get(); }
  QXSearchStrategy* GetStrategy() const { return fStrategy.get(); }

 private:
  bool Run(UInt32 start, UInt32 laterStart, bool positioned);
  // Blocks low ... low + count - 1, read whole into `span` and searched in
  // the walk's order as the strategy's FindInRun does; the index of the
  // block with the first match from `low` on.
  bool SearchBlocks(ZIOCache* cache, UInt8* span, UInt64 low, UInt32 count, bool backwards, UInt32 start,
                    UInt32 laterStart, UInt32* outIndex, UInt32* outHit);
  void SetBarMax(UInt64 max);
  void SetBarValue(UInt64 value);

  enum : UInt8 { kFound = 0x80, kMoved = 0x40 };
  LProgressBar* fBar;
  std::unique_ptr<QXSearchStrategy> fStrategy;
  std::unique_ptr<QXIOBlockIterator> fIterator;
  ZChunkedWithOffsetIO* fWindow = nullptr;  // owned reference
  UInt64 fLastResultSector = UInt64(-1);
  UInt32 fHitOffset = 0;
  UInt32 fLaterStart;
  UInt32 fFirstStart;
  UInt64 fVisited = 0;
  UInt64 fBarMax = 0;  // in blocks; the bar itself holds 31 bits
  UInt8 fFlags = 0;
};
