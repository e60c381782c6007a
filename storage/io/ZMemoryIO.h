// A store whose bytes live in memory; subclasses supply the storage. New
// memory stores are writable and empty. A memory store holds at most 2 GB.
#pragma once

#include "storage/io/ZIO.h"

class ZMemoryIO : public ZIO {
 public:
  ZMemoryIO();

  OSErr Clone(ZIO** outIO, bool deep) override;
  UInt64 GetLength() override;
  OSErr SetLength(UInt64 length) override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;

  // Address of the first byte, null without storage.
  virtual void* GetDataPtr() = 0;
  virtual UInt32 GetCapacity() = 0;
  // Makes room for at least `size` bytes.
  virtual OSErr Reserve(UInt32 size) = 0;

  static constexpr UInt64 kMaxLength = 0x80000000ULL;

 protected:
  UInt32 fLength;
};
