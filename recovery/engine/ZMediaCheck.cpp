#include "recovery/engine/ZMediaCheck.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "foundation/MemoryUtilities.h"

namespace {
constexpr UInt64 kLargestBuffer = 0x800000;  // 8 MB
}

ZMediaCheck::ZMediaCheck(ZBlockDeviceIO* io, ZProgress* progress, const ZMediaCheckOptions& options,
                         ZMediaErrorHandler* handler)
    : fIO(io),
      fBlockCount(io ? io->GetBlockCount() : 0),
      fBlockSize(io ? io->GetBlockSize() : 0),
      fProgress(progress),
      fOptions(options),
      fHandler(handler),
      fBuffer(nullptr),
      fBufferBlocks(0),
      fProgressShift(0),
      fBlocksDone(0) {
  if (fIO) fIO->Retain();
}

ZMediaCheck::~ZMediaCheck() {
  Cleanup();
  if (fIO) fIO->Release();
}

bool ZMediaCheck::IsMediaError(OSErr err) {
  return (err >= -84 && err <= -80) || (err >= -74 && err <= -67) || err == paramErr || err == ioErr;
}

OSErr ZMediaCheck::Run() {
  OSErr err = Prepare();
  if (err == noErr) err = CheckAll();
  if (err == noErr && fProgress) err = fProgress->Finish();
  Cleanup();
  return err;
}

OSErr ZMediaCheck::Prepare() {
  if (fIO == nullptr || fBlockSize == 0 || fBlockSize > kLargestBuffer) return paramErr;
  if (fBlockCount > std::numeric_limits<UInt64>::max() / fBlockSize) return paramErr;
  UInt64 size = std::min<UInt64>(GetMaxBufferSize(), kLargestBuffer);
  if (fBlockCount <= size / fBlockSize) size = std::min<UInt64>(size, fBlockCount * fBlockSize);
  if (fProgress) {
    IOInfo largestRead = 0;
    if (fIO->GetInfo(kIOInfoMaxTransfer, &largestRead) == noErr && largestRead > 0)
      size = std::min<UInt64>(size, UInt64(largestRead));
  }
  // At least one block, whatever the limits say.
  size = std::max<UInt64>(size, fBlockSize);
  size_t obtained = 0;
  fBuffer = AllocateBuffer(size, &obtained, fBlockSize, fBlockSize);
  if (fBuffer == nullptr) return MemErrorOrFull();
  fBufferBlocks = UInt32(obtained / fBlockSize);
  return noErr;
}

void ZMediaCheck::Cleanup() {
  std::free(fBuffer);
  fBuffer = nullptr;
  fBufferBlocks = 0;
}

OSErr ZMediaCheck::CheckAll() {
  fBlocksDone = 0;
  if (fProgress) {
    fProgressShift = 0;
    while ((fBlockCount >> fProgressShift) > std::numeric_limits<UInt32>::max()) ++fProgressShift;
    if (OSErr err = fProgress->SetMax(UInt32(fBlockCount >> fProgressShift))) return err;
  }
  for (UInt64 first = 0; first < fBlockCount;) {
    UInt32 count = UInt32(std::min<UInt64>(fBufferBlocks, fBlockCount - first));
    if (OSErr err = CheckRange(first, count)) return err;
    first += count;
  }
  return noErr;
}

OSErr ZMediaCheck::CheckRange(UInt64 first, UInt32 count) {
  OSErr err = ReadBlocks(first, count);
  if (IsMediaError(err)) err = HandleReadError(first, count);
  if (err != noErr) return err;
  return AdvanceProgress(count);
}

OSErr ZMediaCheck::HandleReadError(UInt64 first, UInt32 count) {
  if (fOptions.retryInPieces) return CheckRangeInPieces(first, count);
  return fHandler ? fHandler->HandleBadBlock(first) : kMediaErrBadBlock;
}

OSErr ZMediaCheck::CheckRangeInPieces(UInt64 first, UInt32 count) {
  const UInt32 piece = count < 5 ? 1 : count / 4;
  for (UInt32 done = 0; done < count;) {
    const UInt32 n = std::min(piece, count - done);
    const UInt64 at = first + done;
    OSErr err = ReadBlocks(at, n);
    if (IsMediaError(err)) err = n == 1 ? ReportBadBlock(at) : HandleReadError(at, n);
    if (err != noErr) return err;
    if (fProgress)
      if (OSErr status = fProgress->Check()) return status;
    done += n;
  }
  return noErr;
}

OSErr ZMediaCheck::ReportBadBlock(UInt64 block) {
  return fHandler ? fHandler->HandleBadBlock(block) : kMediaErrBadBlock;
}

OSErr ZMediaCheck::ReadBlocks(UInt64 first, UInt32 count) {
  // Never past the buffer or the device (not a media error: nothing to retry).
  if (count > fBufferBlocks || first > fBlockCount || count > fBlockCount - first) return kIOErrBeyondDevice;
  UInt32 moved = 0;
  return fIO->ReadWriteBlocks(fBuffer, first * fBlockSize, count, false, &moved);
}

OSErr ZMediaCheck::AdvanceProgress(UInt32 count) {
  fBlocksDone += count;
  if (fProgress == nullptr) return noErr;
  return fProgress->SetValue(UInt32(fBlocksDone >> fProgressShift));
}
