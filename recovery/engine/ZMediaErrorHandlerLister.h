// The media check's handler that lists every bad block (64-bit numbers, in
// the order they were found) and lets the check go on.
#pragma once

#include "foundation/ZGenericScalarArray.h"
#include "recovery/engine/ZMediaErrorHandler.h"

class ZMediaErrorHandlerLister : public ZMediaErrorHandler {
 public:
  ZMediaErrorHandlerLister();
  ~ZMediaErrorHandlerLister() override;

  // Counts the block and appends it; the append's result (0 goes on).
  OSErr HandleBadBlock(UInt64 block) override;
  // Empty (not initialised) until the first bad block.
  virtual const ZGenericScalarArray<UInt64>& GetBadBlocks() const { return fBadBlocks; }

 private:
  ZGenericScalarArray<UInt64> fBadBlocks;
};
