// A chunked window onto its proxy: `chunk count` chunks starting at a byte
// offset, or as many whole chunks as follow the offset (kToTheEnd). The
// window's length is fixed when the proxy is set. Reads may run past the
// window's end into the proxy; writes stop at it.
#pragma once

#include "storage/io/ZChunkedIO.h"

class ZChunkedWithOffsetIO : public ZChunkedIO {
 public:
  static constexpr UInt64 kToTheEnd = 0x00000000FFFFFFFFULL;

  ZChunkedWithOffsetIO(ZIO* proxy, UInt32 chunkSize, UInt64 chunkCount, UInt64 byteOffset);

  OSErr GetInfo(OSType selector, IOInfo* answer) override;
  UInt64 GetLength() override;
  OSErr SetLength(UInt64 length) override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  // Passed on for the part inside the window.
  void WillRead(UInt64 position, UInt64 length) override;
  // Works out the window's length from the proxy.
  void SetProxy(ZIO* proxy) override;

  // Moves the window: the length becomes chunk size x count (kToTheEnd
  // taken literally) and the position is kept inside it.
  virtual void SetWindow(UInt64 chunkCount, UInt64 byteOffset);
  UInt64 GetWindowChunkCount() const { return fChunkCount; }
  UInt64 GetByteOffset() const { return fByteOffset; }

 protected:
  ZIO* NewCopy() override;

  UInt64 fChunkCount;
  UInt64 fByteOffset;
  UInt64 fByteLength;
};

class ZChunkedWithOffsetIORef : public TSharedRef<ZChunkedWithOffsetIO> {
 public:
  ZChunkedWithOffsetIORef(ZIO* proxy, UInt32 chunkSize, UInt64 chunkCount, UInt64 byteOffset)
      : TSharedRef<ZChunkedWithOffsetIO>(
            new ZChunkedWithOffsetIO(proxy, chunkSize, chunkCount, byteOffset), false) {}
};
