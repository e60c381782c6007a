/*
 * Reads and writes an open fork with synchronous calls at fPosition, which advances by the bytes
 * actually moved. SetRefNum binds a fork and records whether it may be written and whether it is a
 * resource fork; those two facts steer Write and the header copy. Write patches the header copy,
 * and Read lays it over what came from the fork. fOwns decides whether replacing the number or
 * destroying the store closes the fork.
 */
#include "devices/ZFileIO.h"

#include <algorithm>
#include <cstring>

#include "foundation/Forks.h"

ZFileIO::ZFileIO()
    : fRefNum(0), fForkWritable(false), fUncached(true), fOwns(false), fResourceForkMarker(0) {}

ZFileIO::ZFileIO(FSIORefNum refNum, bool owns) : ZFileIO() {
  if (refNum > 0) {
    SetRefNum(refNum, owns);
    SetWritable(fForkWritable);
  } else {
    // Zero or a negative number is only stored; the File Manager is not asked about it, and
    // fForkWritable stays false.
    fRefNum = refNum;
    fOwns = owns;
  }
}

ZFileIO::ZFileIO(const ZFileIO& other)
    : ZIO(other),
      fRefNum(other.fRefNum),
      fForkWritable(other.fForkWritable),
      fUncached(other.fUncached),
      fOwns(false),
      fResourceForkMarker(other.fResourceForkMarker) {}

ZFileIO::~ZFileIO() {
  if (fRefNum != 0) {
    if (fForkWritable) Flush();
    // SetRefNum closes the fork only when it is owned, so a copy going away leaves it open for the
    // others.
    SetRefNum(0, false);
  }
}

ZIO* ZFileIO::NewCopy() { return new ZFileIO(*this); }

OSErr ZFileIO::GetInfo(OSType selector, IOInfo* answer) {
  switch (selector) {
    case kIOInfoLengthSettable:
      *answer = IsWritable() ? 1 : 0;
      return noErr;
    case kIOInfoRefNum:
      *answer = fRefNum;
      return noErr;
    default:
      return ZIO::GetInfo(selector, answer);
  }
}

bool ZFileIO::IsWritable() { return fWritable && fForkWritable; }

bool ZFileIO::IsOpen() { return fOwns && fRefNum > 0; }

OSErr ZFileIO::Close() {
  if (fRefNum <= 0) return fnOpnErr;
  Flush();
  FSIORefNum refNum = fRefNum;
  // The members are cleared before the close, so the destructor does not close the number again
  // even when FSClose fails.
  fRefNum = 0;
  fOwns = false;
  return FSClose(refNum);
}

UInt64 ZFileIO::GetLength() {
  // The 64-bit query: a fork of 4 GB or more must not read as a wrapped length.
  SInt64 size = 0;
  if (FSGetForkSize(fRefNum, &size) != noErr || size < 0) return 0;
  return UInt64(size);
}

OSErr ZFileIO::SetLength(UInt64 length) {
  if (length >= kOffsetLimit) return dskFulErr;
  return SetEOF(fRefNum, SInt32(length));
}

UInt16 ZFileIO::PositionMode() const { return UInt16(fsFromStart | (fUncached ? noCacheMask : 0)); }

void ZFileIO::OverlayHeaderCopy(void* buffer, UInt64 position, UInt32 count) {
  if (fResourceForkMarker != 0xFF || !fHeaderCopy || position >= kHeaderCopySize) return;
  // Only the overlap is copied: position 100 with 50 bytes gives min(50, 28) = 28.
  UInt32 n = UInt32(std::min<UInt64>(count, kHeaderCopySize - position));
  std::memcpy(buffer, fHeaderCopy->data() + position, n);
}

OSErr ZFileIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  // Offsets below the limit fit ioPosOffset, a signed 32-bit field; the next check does the same
  // for ioReqCount.
  if (fPosition >= kOffsetLimit) return fileBoundsErr;
  if (count > 0x7FFFFFFFu) return paramErr;
  ParamBlockRec pb{};
  pb.ioParam.ioRefNum = fRefNum;
  pb.ioParam.ioBuffer = static_cast<Ptr>(buffer);
  pb.ioParam.ioReqCount = SInt32(count);
  pb.ioParam.ioPosMode = SInt16(PositionMode());
  pb.ioParam.ioPosOffset = SInt32(fPosition);
  OSErr err = PBReadSync(&pb);
  UInt32 moved = pb.ioParam.ioActCount > 0 ? UInt32(pb.ioParam.ioActCount) : 0;
  if (moved != 0) OverlayHeaderCopy(buffer, fPosition, moved);
  // Bytes moved count even with an error, so a read cut short by the end of the fork still
  // advances.
  fPosition += moved;
  Report(outCount, moved);
  return err;
}

OSErr ZFileIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (!IsWritable()) return wPrErr;
  if (fPosition >= kOffsetLimit) return fileBoundsErr;
  if (count > 0x7FFFFFFFu) return paramErr;
  const UInt64 start = fPosition;
  ParamBlockRec pb{};
  pb.ioParam.ioRefNum = fRefNum;
  // The parameter block has one buffer pointer for both directions.
  pb.ioParam.ioBuffer = static_cast<Ptr>(const_cast<void*>(buffer));
  pb.ioParam.ioReqCount = SInt32(count);
  pb.ioParam.ioPosMode = SInt16(PositionMode());
  pb.ioParam.ioPosOffset = SInt32(start);
  OSErr err = PBWriteSync(&pb);
  UInt32 moved = pb.ioParam.ioActCount > 0 ? UInt32(pb.ioParam.ioActCount) : 0;
  fPosition += moved;
  Report(outCount, moved);
  // LoadHeaderCopy reads the fork only once, so a copy that already exists has to be patched here
  // with the new bytes. A write of 50 bytes at 100 updates its last 28.
  if (fResourceForkMarker == 0xFF && start < kHeaderCopySize) {
    LoadHeaderCopy();
    if (fHeaderCopy) {
      UInt32 n = UInt32(std::min<UInt64>(moved, kHeaderCopySize - start));
      std::memcpy(fHeaderCopy->data() + start, buffer, n);
    }
  }
  return err;
}

OSErr ZFileIO::Flush() {
  if (!fForkWritable) return noErr;
  ParamBlockRec pb{};
  pb.ioParam.ioRefNum = fRefNum;
  return PBFlushFileSync(&pb);
}

OSErr ZFileIO::LoadHeaderCopy() {
  if (fHeaderCopy) return noErr;
  auto copy = std::make_unique<std::array<UInt8, kHeaderCopySize>>();
  copy->fill(0);
  SInt32 count = SInt32(kHeaderCopySize);
  OSErr err = ReadForkAt(fRefNum, &count, copy->data(), 0);
  fHeaderCopy = std::move(copy);
  return err;
}

FSIORefNum ZFileIO::GetRefNum() { return fRefNum; }

OSErr ZFileIO::SetRefNum(FSIORefNum refNum, bool owns) {
  if (fOwns && fRefNum > 0) {
    FSClose(fRefNum);
    fRefNum = 0;
  }
  OSErr err = noErr;
  if (refNum > 0) {
    fForkWritable = !IsForkReadOnly(refNum);
    fWritable = fForkWritable;
    Boolean isResourceFork = false;
    // An error here does not stop the binding: refNum is still stored below.
    err = IsResourceForkRefNum(refNum, &isResourceFork);
    fResourceForkMarker = isResourceFork ? 0xFF : 0;
  } else {
    // fWritable keeps its old value, but IsWritable needs both flags and so answers false.
    fForkWritable = false;
  }
  fRefNum = refNum;
  fOwns = owns;
  return err;
}

void ZFileIO::SetUncached(bool uncached) { fUncached = uncached; }

bool ZFileIO::IsUncached() { return fUncached; }
