/*
 * Moves data to or from an open fork at a chosen offset, and answers two questions about the fork
 * from its file control block. Both transfers run through TransferAt and differ there only in the
 * call they make. Both questions run through ControlBlock, and each picks its own answer when that
 * lookup fails.
 */
#include "appframework/ForkUtilities.h"

namespace {

constexpr UInt16 kFCBWriteFlag = 0x0100;
constexpr UInt16 kFCBResourceFlag = 0x0200;

OSErr TransferAt(FSIORefNum refNum, SInt32* count, void* buffer, SInt32 offset, bool writing) {
  // Cleared before the first call that can fail, so an early return reports zero bytes moved.
  SInt32 wanted = *count;
  *count = 0;
  SInt32 saved = 0;
  if (OSErr err = GetFPos(refNum, &saved)) return err;
  OSErr err = SetFPos(refNum, fsFromStart, offset);
  if (!err) {
    ParamBlockRec pb{};
    pb.ioParam.ioRefNum = refNum;
    pb.ioParam.ioBuffer = static_cast<Ptr>(buffer);
    pb.ioParam.ioReqCount = wanted;
    // fsAtMark makes the transfer start where the SetFPos above left the mark; ioPosOffset is not
    // used in this mode.
    pb.ioParam.ioPosMode = noCacheMask | fsAtMark;
    pb.ioParam.ioPosOffset = 0;
    err = writing ? PBWriteSync(&pb) : PBReadSync(&pb);
    *count = pb.ioParam.ioActCount;
  }
  OSErr restored = SetFPos(refNum, fsFromStart, saved);
  return err ? err : restored;
}

OSErr ControlBlock(FSIORefNum refNum, FCBPBRec* pb) {
  *pb = FCBPBRec{};
  pb->ioRefNum = refNum;
  // Index 0 selects the fork by ioRefNum; a positive index would step through the open forks
  // instead.
  pb->ioFCBIndx = 0;
  return PBGetFCBInfoSync(pb);
}

}  // namespace

OSErr ReadForkAt(FSIORefNum refNum, SInt32* count, void* buffer, SInt32 offset) {
  if (!count) return paramErr;
  return TransferAt(refNum, count, buffer, offset, false);
}

OSErr WriteForkAt(FSIORefNum refNum, SInt32* count, const void* buffer, SInt32 offset) {
  if (!count) return paramErr;
  // The parameter block carries one buffer pointer for both directions.
  return TransferAt(refNum, count, const_cast<void*>(buffer), offset, true);
}

OSErr IsResourceForkRefNum(FSIORefNum refNum, Boolean* isResourceFork) {
  FCBPBRec pb;
  OSErr err = ControlBlock(refNum, &pb);
  if (isResourceFork) *isResourceFork = err == noErr && (pb.ioFCBFlags & kFCBResourceFlag);
  return err;
}

Boolean IsForkReadOnly(FSIORefNum refNum) {
  FCBPBRec pb;
  if (ControlBlock(refNum, &pb) != noErr) return true;
  return (pb.ioFCBFlags & kFCBWriteFlag) == 0;
}
