// Told of each unreadable block a media check finds. The base only counts
// them and answers kMediaErrBadBlock, which ends the check at the first
// one; ZMediaErrorHandlerLister keeps the block numbers and lets the check
// go on.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// A bad block ended the media check.
constexpr OSErr kMediaErrBadBlock = 20251;

class ZMediaErrorHandler {
 public:
  ZMediaErrorHandler();
  virtual ~ZMediaErrorHandler();
  ZMediaErrorHandler(const ZMediaErrorHandler&) = delete;
  ZMediaErrorHandler& operator=(const ZMediaErrorHandler&) = delete;

  // Counts the block and sets the found flag; kMediaErrBadBlock.
  virtual OSErr HandleBadBlock(UInt64 block);

  // Stays at 0xFFFF once reached: a wrapped count would read as none.
  UInt16 GetBadBlockCount() const { return fCount; }
  bool FoundBadBlock() const { return fFound; }

 private:
  UInt16 fCount;
  bool fFound;
};
