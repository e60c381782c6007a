/*
 * Answers reads with end of file and counts written bytes without keeping them.
 */
#include "storage/io/ZNullIO.h"

ZIO* ZNullIO::NewCopy() { return new ZNullIO(); }

OSErr ZNullIO::GetInfo(OSType selector, IOInfo* answer) {
  if (selector == kIOInfoLengthSettable) {
    *answer = 0;
    return noErr;
  }
  return ZIO::GetInfo(selector, answer);
}

UInt64 ZNullIO::GetLength() { return 0; }

OSErr ZNullIO::SetLength(UInt64) { return kIOErrFixedLength; }

OSErr ZNullIO::Read(void*, UInt32, UInt32* outCount) {
  Report(outCount, 0);
  return eofErr;
}

OSErr ZNullIO::Write(const void*, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (!fWritable) return opWrErr;
  // The position moves on although the length stays 0. A WriteAt beyond 0 fails, because it first
  // asks SetLength to grow the store.
  fPosition += count;
  Report(outCount, count);
  return noErr;
}
