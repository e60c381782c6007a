/*
 * Reports the length given at construction instead of asking the descriptor, and refuses every
 * resize.
 */
#include "tools/newfs_hfs/FixedLengthFileIO.h"

FixedLengthFileIO::FixedLengthFileIO(int descriptor, bool owns, UInt64 length)
    : ZBSDFileIO(descriptor, owns), fLength(length) {
  fKnownLength = length;
}

UInt64 FixedLengthFileIO::GetLength() {
  // With no descriptor the length reads as 0, and fKnownLength stays as it was.
  if (fDescriptor < 0) return 0;
  fKnownLength = fLength;
  return fLength;
}

OSErr FixedLengthFileIO::SetLength(UInt64) { return kIOErrFixedLength; }

ZIO* FixedLengthFileIO::NewCopy() {
  FixedLengthFileIO* copy = new FixedLengthFileIO(*this);
  return copy;
}
