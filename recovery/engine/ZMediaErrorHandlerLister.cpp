/*
 * Lists bad block numbers in an array set up at the first one.
 */
#include "recovery/engine/ZMediaErrorHandlerLister.h"

namespace {
constexpr UInt32 kGrowthStep = 4;
}

ZMediaErrorHandlerLister::ZMediaErrorHandlerLister() = default;

ZMediaErrorHandlerLister::~ZMediaErrorHandlerLister() = default;

OSErr ZMediaErrorHandlerLister::HandleBadBlock(UInt64 block) {
  // The base's kMediaErrBadBlock is dropped here, because returning it would end the check.
  ZMediaErrorHandler::HandleBadBlock(block);
  if (!fBadBlocks.IsInitialized())
    if (OSErr err = fBadBlocks.Init(sizeof(UInt64), kGrowthStep, 0)) return err;
  return fBadBlocks.AppendValue(block);
}
