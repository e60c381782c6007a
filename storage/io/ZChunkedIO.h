// A forwarding store addressed in fixed-size chunks of its proxy: nodes of
// a tree file, allocation blocks of a volume, sectors of a device. The
// store under every block cache.
#pragma once

#include "storage/io/ZUsesProxyIO.h"

class ZChunkedIO : public ZUsesProxyIO {
 public:
  ZChunkedIO();
  ZChunkedIO(ZIO* proxy, UInt32 chunkSize);

  // Moves `count` chunks of `chunkSize` bytes (0: the store's own size)
  // starting at chunk `first`; *outMoved gets the whole chunks moved. A
  // transfer of more than 4 GB - 1 bytes at once answers paramErr.
  virtual OSErr TransferChunks(void* buffer, UInt64 first, UInt32 count, UInt32* outMoved,
                               UInt32 chunkSize, bool write);
  virtual UInt32 GetChunkSize();
  // A size of 0 is taken as 1.
  virtual void SetChunkSize(UInt32 chunkSize);
  virtual OSErr ReadChunks(void* buffer, UInt64 first, UInt32 count, UInt32* outMoved,
                           UInt32 chunkSize);
  virtual OSErr WriteChunks(const void* buffer, UInt64 first, UInt32 count, UInt32* outMoved,
                            UInt32 chunkSize);
  virtual OSErr ReadChunksHere(void* buffer, UInt32 count, UInt32* outMoved, UInt32 chunkSize);
  virtual OSErr WriteChunksHere(const void* buffer, UInt32 count, UInt32* outMoved,
                                UInt32 chunkSize);
  // Whole chunks in the length.
  virtual UInt64 GetChunkCount();
  virtual OSErr SetChunkCount(UInt64 count);
  virtual UInt64 GetChunkPosition();
  virtual OSErr SetChunkPosition(UInt64 chunk);

 protected:
  ZIO* NewCopy() override;

  UInt64 BytesToChunks(UInt64 bytes) const {
    return fShift >= 0 ? bytes >> fShift : bytes / fChunkSize;
  }

  UInt32 fChunkSize;
  int fShift;  // log2 of the chunk size when it is a power of two, else -1
};

class ZChunkedIORef : public TSharedRef<ZChunkedIO> {
 public:
  ZChunkedIORef(ZIO* proxy, UInt32 chunkSize)
      : TSharedRef<ZChunkedIO>(new ZChunkedIO(proxy, chunkSize), false) {}
};
