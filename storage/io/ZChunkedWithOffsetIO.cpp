/*
 * Shifts reads and writes by fByteOffset and hands them to the proxy, while fPosition stays
 * relative to the window's start. SetProxy and SetWindow work out fByteLength from the chunk size
 * and count; GetLength, Write and WillRead then go by that stored figure. A proxy that grows or
 * shrinks later does not change it until one of those two runs again.
 */
#include "storage/io/ZChunkedWithOffsetIO.h"

namespace {
// Gives the largest 64-bit value on overflow, since a wrapped product could make a huge window
// look tiny.
UInt64 SaturatingProduct(UInt64 a, UInt64 b) {
  UInt64 product;
  return __builtin_mul_overflow(a, b, &product) ? ~UInt64(0) : product;
}
}  // namespace

ZChunkedWithOffsetIO::ZChunkedWithOffsetIO(ZIO* proxy, UInt32 chunkSize, UInt64 chunkCount,
                                           UInt64 byteOffset)
    : fChunkCount(chunkCount), fByteOffset(byteOffset), fByteLength(0) {
  // SetProxy computes with fChunkSize, so the chunk size has to be set first.
  SetChunkSize(chunkSize);
  SetProxy(proxy);
}

ZIO* ZChunkedWithOffsetIO::NewCopy() {
  return new ZChunkedWithOffsetIO(nullptr, fChunkSize, fChunkCount, fByteOffset);
}

void ZChunkedWithOffsetIO::SetProxy(ZIO* proxy) {
  if (proxy == nullptr) {
    fByteLength = 0;
  } else if (fChunkCount == kToTheEnd) {
    UInt64 proxyLength = proxy->GetLength();
    // An offset past the proxy's end leaves an empty window.
    UInt64 after = proxyLength > fByteOffset ? proxyLength - fByteOffset : 0;
    // Cut to whole chunks: 9000 bytes after the offset with chunks of 4096 give 2 chunks, 8192
    // bytes.
    fByteLength = after / fChunkSize * fChunkSize;
  } else {
    fByteLength = SaturatingProduct(fChunkSize, fChunkCount);
  }
  ZChunkedIO::SetProxy(proxy);
}

void ZChunkedWithOffsetIO::SetWindow(UInt64 chunkCount, UInt64 byteOffset) {
  fChunkCount = chunkCount;
  fByteOffset = byteOffset;
  fByteLength = SaturatingProduct(fChunkSize, chunkCount);
  if (GetChunkPosition() > chunkCount) fPosition = fByteLength;
}

OSErr ZChunkedWithOffsetIO::GetInfo(OSType selector, IOInfo* answer) {
  if (selector == kIOInfoLengthSettable) {
    *answer = 0;
    return noErr;
  }
  return ZChunkedIO::GetInfo(selector, answer);
}

UInt64 ZChunkedWithOffsetIO::GetLength() { return fByteLength; }

OSErr ZChunkedWithOffsetIO::SetLength(UInt64) { return kIOErrFixedLength; }

OSErr ZChunkedWithOffsetIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fProxy == nullptr) return fnOpnErr;
  // Reads are not cut at the window's end: callers rely on reading whole
  // chunks that straddle it.
  UInt64 at;
  if (__builtin_add_overflow(fPosition, fByteOffset, &at)) return eofErr;
  UInt32 moved = 0;
  OSErr err = fProxy->ReadAt(buffer, at, count, &moved);
  fPosition += moved;
  Report(outCount, moved);
  return err;
}

void ZChunkedWithOffsetIO::WillRead(UInt64 position, UInt64 length) {
  UInt64 at = 0;
  if (fProxy == nullptr || position >= fByteLength || __builtin_add_overflow(position, fByteOffset, &at)) return;
  // Cut to the window, unlike Read: position 8000 and length 500 in a window of 8192 pass on 192
  // bytes.
  fProxy->WillRead(at, length < fByteLength - position ? length : fByteLength - position);
}

OSErr ZChunkedWithOffsetIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fProxy == nullptr) return fnOpnErr;
  if (!IsWritable()) return wPrErr;
  // Writes stop at the window's end so they never spill into what follows.
  UInt64 room = fPosition < fByteLength ? fByteLength - fPosition : 0;
  UInt32 n = count > room ? UInt32(room) : count;
  UInt64 at;
  if (__builtin_add_overflow(fPosition, fByteOffset, &at)) return dskFulErr;
  UInt32 moved = 0;
  OSErr err = noErr;
  if (n > 0) err = fProxy->WriteAt(buffer, at, n, &moved);
  fPosition += moved;
  Report(outCount, moved);
  // An error from the proxy wins. Otherwise a write cut by the window answers dskFulErr, with the
  // bytes that fitted already reported.
  if (err == noErr && n < count) err = dskFulErr;
  return err;
}
