// A forwarding store with one buffer for callers that walk a store from
// front to back in small pieces: small reads are answered from one large
// read-ahead, small writes collect into one large proxy write. Reading and
// writing alternate; each switch writes out pending bytes and empties the
// buffer. Requests of half the buffer or more bypass it.
#pragma once

#include "storage/io/ZSeqBufferedIOHelper.h"
#include "storage/io/ZUsesProxyIO.h"

class ZSeqBufferedIO : public ZUsesProxyIO {
 public:
  static constexpr UInt32 kDefaultBufferSize = 131072;
  static constexpr UInt32 kMaxBufferSize = 16777216;
  static constexpr UInt32 kMinBufferSize = 1024;

  // No proxy, a buffer of the default size.
  ZSeqBufferedIO();
  // A size of 0 leaves the store without a buffer (unbuffered).
  ZSeqBufferedIO(ZIO* proxy, UInt32 bufferSize);
  // Writes out pending bytes (result ignored).
  ~ZSeqBufferedIO() override;

  OSErr Close() override;
  UInt64 GetLength() override;
  OSErr SetLength(UInt64 length) override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Flush() override;

  virtual OSErr WriteBuffered(const void* buffer, UInt64 position, UInt32 count, UInt32* outCount);
  virtual bool HasBuffer();
  virtual OSErr WriteOutBuffer();
  virtual OSErr SetBufferSize(UInt32 size);
  virtual OSErr AllocateStreamBuffer(UInt32 size, UInt32* outSize, UInt32 minimum);
  virtual OSErr ReleaseBuffer();
  virtual UInt32 GetBufferSize();
  virtual void SetBuffer(void* memory, UInt32 capacity, bool owns);
  // A count of 0 means the capacity.
  virtual OSErr ReadAhead(UInt64 position, UInt32 count);
  // Reading mode only: the buffered bytes as they stand.
  virtual OSErr PeekBuffer(void** outMemory, UInt64* outStart, UInt32* outValid);
  // Writing mode only: room behind the pending bytes for a write at
  // `position`; fill part of it and commit that many bytes.
  virtual OSErr GetWriteSpace(UInt64 position, void** outMemory, UInt32* outRoom);
  virtual OSErr CommitWrite(UInt32 count);

 protected:
  ZIO* NewCopy() override;

  // Flushes and enters the mode unless already in it; the buffer is empty
  // afterwards even when the flush failed.
  OSErr SwitchMode(UInt8 mode);

  ZSeqBufferedIOHelper* fState;
};

class ZSeqBufferedIORef : public TSharedRef<ZSeqBufferedIO> {
 public:
  ZSeqBufferedIORef(ZIO* proxy, UInt32 bufferSize)
      : TSharedRef<ZSeqBufferedIO>(new ZSeqBufferedIO(proxy, bufferSize), false) {}
};
