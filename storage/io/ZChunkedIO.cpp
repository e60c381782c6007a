#include "storage/io/ZChunkedIO.h"

#include <typeinfo>

ZChunkedIO::ZChunkedIO() : fChunkSize(1), fShift(0) {}

ZChunkedIO::ZChunkedIO(ZIO* proxy, UInt32 chunkSize) : ZUsesProxyIO(proxy), fChunkSize(1), fShift(0) {
  SetChunkSize(chunkSize);
}

ZIO* ZChunkedIO::NewCopy() { return new ZChunkedIO(fProxy, fChunkSize); }

UInt32 ZChunkedIO::GetChunkSize() { return fChunkSize; }

void ZChunkedIO::SetChunkSize(UInt32 chunkSize) {
  fChunkSize = chunkSize ? chunkSize : 1;
  fShift = (fChunkSize & (fChunkSize - 1)) == 0 ? __builtin_ctz(fChunkSize) : -1;
}

OSErr ZChunkedIO::TransferChunks(void* buffer, UInt64 first, UInt32 count, UInt32* outMoved,
                                 UInt32 chunkSize, bool write) {
  if (outMoved) *outMoved = 0;
  UInt32 size = chunkSize ? chunkSize : fChunkSize;
  UInt64 start;
  if (__builtin_mul_overflow(first, UInt64(size), &start)) return paramErr;
  UInt64 bytes = UInt64(count) * size;
  // The byte count of one transfer is 32-bit: never let it wrap.
  if (bytes > 0xFFFFFFFFULL) return paramErr;
  UInt32 moved = 0;
  OSErr err;
  if (!write && typeid(*this) == typeid(ZChunkedIO)) {
    // A plain view's length and reads are its proxy's. Subclasses may have
    // a length of their own and keep the check up front.
    err = ReadAtProxyFirst(buffer, start, UInt32(bytes), &moved);
  } else {
    err = SetPosition(start);
    if (err != noErr) return err;
    if (write)
      err = Write(buffer, UInt32(bytes), &moved);
    else
      err = Read(buffer, UInt32(bytes), &moved);
  }
  if (outMoved) *outMoved = moved / size;
  return err;
}

OSErr ZChunkedIO::ReadChunks(void* buffer, UInt64 first, UInt32 count, UInt32* outMoved,
                             UInt32 chunkSize) {
  return TransferChunks(buffer, first, count, outMoved, chunkSize, false);
}

OSErr ZChunkedIO::WriteChunks(const void* buffer, UInt64 first, UInt32 count, UInt32* outMoved,
                              UInt32 chunkSize) {
  return TransferChunks(const_cast<void*>(buffer), first, count, outMoved, chunkSize, true);
}

OSErr ZChunkedIO::ReadChunksHere(void* buffer, UInt32 count, UInt32* outMoved, UInt32 chunkSize) {
  return TransferChunks(buffer, GetChunkPosition(), count, outMoved, chunkSize, false);
}

OSErr ZChunkedIO::WriteChunksHere(const void* buffer, UInt32 count, UInt32* outMoved,
                                  UInt32 chunkSize) {
  return TransferChunks(const_cast<void*>(buffer), GetChunkPosition(), count, outMoved, chunkSize,
                        true);
}

UInt64 ZChunkedIO::GetChunkCount() { return BytesToChunks(GetLength()); }

OSErr ZChunkedIO::SetChunkCount(UInt64 count) {
  UInt64 length;
  if (__builtin_mul_overflow(count, UInt64(fChunkSize), &length)) return paramErr;
  return SetLength(length);
}

UInt64 ZChunkedIO::GetChunkPosition() { return BytesToChunks(GetPosition()); }

OSErr ZChunkedIO::SetChunkPosition(UInt64 chunk) {
  UInt64 position;
  if (__builtin_mul_overflow(chunk, UInt64(fChunkSize), &position)) return paramErr;
  return SetPosition(position);
}
