/*
 * Copies bytes between the caller and the block that GetDataPtr returns, starting at fPosition and
 * bounded by fLength. Write grows the store through SetLength, which asks the subclass's Reserve
 * for room and then holds fLength to the capacity.
 */
#include "storage/io/ZMemoryIO.h"

#include <cstring>

ZMemoryIO::ZMemoryIO() : fLength(0) { fWritable = true; }

OSErr ZMemoryIO::Clone(ZIO** outIO, bool deep) {
  OSErr err = ZIO::Clone(outIO, deep);
  // Just the length is carried over here; storage and bytes are left to the subclass's Clone.
  if (err == noErr) static_cast<ZMemoryIO*>(*outIO)->fLength = fLength;
  return err;
}

UInt64 ZMemoryIO::GetLength() { return fLength; }

OSErr ZMemoryIO::SetLength(UInt64 length) {
  if (length > kMaxLength) return dskFulErr;
  OSErr err = Reserve(UInt32(length));
  if (err == noErr) fLength = UInt32(length);
  if (fLength > GetCapacity()) fLength = GetCapacity();
  return err;
}

OSErr ZMemoryIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (buffer == nullptr) return paramErr;
  const char* data = static_cast<const char*>(GetDataPtr());
  // Tested before the subtraction below, which would wrap if the length had been cut to less than
  // the position.
  if (data == nullptr || fPosition >= fLength) return eofErr;
  UInt64 available = fLength - fPosition;
  UInt32 n = count;
  OSErr err = noErr;
  if (n > available) {
    n = UInt32(available);
    err = eofErr;
  }
  std::memcpy(buffer, data + fPosition, n);
  fPosition += n;
  Report(outCount, n);
  return err;
}

OSErr ZMemoryIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (!IsWritable()) return wPrErr;
  if (buffer == nullptr && count != 0) return paramErr;
  if (fPosition + count > fLength) SetLength(fPosition + count);  // failure shows below
  // Fetched after SetLength, since growing the storage may move it.
  char* data = static_cast<char*>(GetDataPtr());
  if (data == nullptr || fPosition >= fLength) return dskFulErr;
  UInt64 available = fLength - fPosition;
  UInt32 n = count;
  OSErr err = noErr;
  if (n > available) {
    n = UInt32(available);
    err = dskFulErr;
  }
  std::memcpy(data + fPosition, buffer, n);
  fPosition += n;
  Report(outCount, n);
  return err;
}
