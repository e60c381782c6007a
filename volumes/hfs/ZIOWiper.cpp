#include "volumes/hfs/ZIOWiper.h"

#include <algorithm>
#include <cstdlib>

#include "foundation/MemoryUtilities.h"
#include "foundation/ZProgress.h"
#include "platform/toolbox/Clock.h"

ZIOWiper::ZIOWiper()
    : fStore(nullptr),
      fBlockSize(1),
      fProgress(nullptr),
      fProgressUnit(1),
      fCarriedBytes(0),
      fBuffer(nullptr),
      fBufferSize(0),
      fPieceSize(0),
      fUnflushed(0),
      fFlushBytes(kFirstFlushBytes) {}

ZIOWiper::~ZIOWiper() {
  std::free(fBuffer);
  if (fStore) fStore->Release();
}

OSErr ZIOWiper::Init(ZIO* store, ZProgress* progress, UInt32 progressUnit, UInt32 maxBufferSize) {
  IOInfo blockSize = 1;
  OSErr err = store->GetInfo(kIOInfoBlockSize, &blockSize);
  if (err != noErr) return err;
  store->Retain();
  if (fStore) fStore->Release();
  fStore = store;
  // A block or unit of 0 would divide by zero below.
  fBlockSize = blockSize > 0 ? UInt32(blockSize) : 1;
  fProgress = progress;
  fProgressUnit = progressUnit ? progressUnit : 1;
  fCarriedBytes = 0;
  return Prepare(maxBufferSize);
}

OSErr ZIOWiper::Prepare(UInt32 maxBufferSize) {
  if (fStore == nullptr) return paramErr;  // not initialised
  std::free(fBuffer);
  fBuffer = nullptr;
  fBufferSize = 0;
  UInt64 size = std::min(GetMaxBufferSize(), maxBufferSize);
  size = std::min(size, fStore->GetLength());
  IOInfo largest = 0;
  if (fProgress && fStore->GetInfo(kIOInfoMaxTransfer, &largest) == noErr && largest > 0)
    size = std::min(size, UInt64(largest));
  size = size < fBlockSize ? fBlockSize : size / fBlockSize * fBlockSize;
  size_t obtained = 0;
  void* buffer = AllocateBuffer(size, &obtained, fBlockSize, fBlockSize);
  if (buffer == nullptr) return MemErrorOrFull();
  fBuffer = static_cast<UInt8*>(buffer);
  fBufferSize = UInt32(obtained / fBlockSize * fBlockSize);
  fPieceSize = std::min(fBufferSize, std::max(fBlockSize, kFirstPieceBytes / fBlockSize * fBlockSize));
  fUnflushed = 0;
  fFlushBytes = kFirstFlushBytes;
  // Zeros until filled: a range wiped before any fill never gets stale heap
  // bytes written to the medium.
  ClearMemory(fBuffer, fBufferSize);
  return noErr;
}

OSErr ZIOWiper::FillBuffer() {
  ClearMemory(fBuffer, fBufferSize);
  return noErr;
}

// A store may take fewer bytes than offered without an error: the rest is
// offered again, so that a wipe never reports bytes it did not write.
OSErr ZIOWiper::WriteBuffer(UInt64 offset, UInt32 length) {
  UInt32 done = 0;
  while (done < length) {
    UInt32 moved = 0;
    OSErr err = fStore->WriteAt(fBuffer + done, offset + done, length - done, &moved);
    if (err != noErr) return err;
    if (moved == 0) return dskFulErr;
    done += moved;
  }
  return noErr;
}

OSErr ZIOWiper::Progress(UInt64 bytes) {
  if (fProgress == nullptr) return noErr;
  UInt64 total = fCarriedBytes + bytes;
  UInt64 steps = total / fProgressUnit;
  fCarriedBytes = total - steps * fProgressUnit;
  return fProgress->Advance(UInt32(steps));
}

OSErr ZIOWiper::WipeAll() {
  if (fStore == nullptr) return paramErr;  // not initialised
  OSErr err = FillBuffer();
  if (err != noErr) return err;
  return EndPass(WipeRange(0, fStore->GetLength()));
}

OSErr ZIOWiper::EndPass(OSErr err) {
  const OSErr flushed = fStore->Flush();
  fUnflushed = 0;
  return err != noErr ? err : flushed;
}

OSErr ZIOWiper::WipeRange(UInt64 start, UInt64 length) {
  // Not initialised, or no buffer could be had.
  if (fBuffer == nullptr || fBufferSize == 0) return length == 0 ? OSErr(noErr) : OSErr(paramErr);
  UInt64 at = start;
  UInt64 left = length;
  if (const UInt32 piece = NextPieceSize(); left > piece) {
    // Shorten the first write so that every later one starts on a block
    // boundary of the store.
    UInt64 end = (start + piece) / fBlockSize * fBlockSize;
    UInt32 first = UInt32(end - start);
    if (OSErr err = WritePiece(at, first)) return err;
    at += first;
    left -= first;
  }
  while (left > 0) {
    UInt32 piece = UInt32(std::min<UInt64>(left, NextPieceSize()));
    if (OSErr err = WritePiece(at, piece)) return err;
    at += piece;
    left -= piece;
  }
  return noErr;
}

// The piece size, cut so that no write runs past the next flush on the
// way: that flush would wait for all of it.
UInt32 ZIOWiper::NextPieceSize() const {
  const UInt64 room = fFlushBytes > fUnflushed ? (fFlushBytes - fUnflushed) / fBlockSize * fBlockSize : 0;
  return UInt32(std::min<UInt64>(fPieceSize, std::max<UInt64>(room, fBlockSize)));
}

OSErr ZIOWiper::WritePiece(UInt64 offset, UInt32 length) {
  const UInt32 began = TickCount();
  if (OSErr err = WriteBuffer(offset, length)) return err;
  const UInt32 took = TickCount() - began;
  if (took > kPieceTicks) {
    // Slower than wanted: as many bytes as the pace allows in the time.
    const UInt64 fits = UInt64(length) * kPieceTicks / took / fBlockSize * fBlockSize;
    fPieceSize = UInt32(std::max<UInt64>(fBlockSize, std::min<UInt64>(fits, fPieceSize)));
  } else if (took * 2 <= kPieceTicks && length == fPieceSize) {
    fPieceSize = UInt32(std::min<UInt64>(fBufferSize, UInt64(fPieceSize) * 2));
  }
  fUnflushed += length;
  if (fUnflushed >= fFlushBytes)
    if (OSErr err = FlushOnTheWay()) return err;
  return Progress(length);
}

OSErr ZIOWiper::FlushOnTheWay() {
  const UInt32 began = TickCount();
  const OSErr err = fStore->Flush();
  const UInt32 took = TickCount() - began;
  if (took > kFlushTicks) {
    fFlushBytes = std::max<UInt64>(fBlockSize, fUnflushed * kFlushTicks / took);
  } else if (took * 2 <= kFlushTicks) {
    fFlushBytes = std::min<UInt64>(fFlushBytes * 2, UInt64(1) << 40);
  }
  fUnflushed = 0;
  return err;
}
