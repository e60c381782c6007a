/*
 * Keeps a saturating tally and a found flag, neither of which is ever reset.
 */
#include "recovery/engine/ZMediaErrorHandler.h"

ZMediaErrorHandler::ZMediaErrorHandler() : fCount(0), fFound(false) {}

ZMediaErrorHandler::~ZMediaErrorHandler() = default;

OSErr ZMediaErrorHandler::HandleBadBlock(UInt64) {
  if (fCount != 0xFFFF) ++fCount;
  fFound = true;
  return kMediaErrBadBlock;
}
