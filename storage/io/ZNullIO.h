// A store without data: empty, fixed length, and a sink for writes once
// the caller makes it writable.
#pragma once

#include "storage/io/ZIO.h"

class ZNullIO : public ZIO {
 public:
  OSErr GetInfo(OSType selector, IOInfo* answer) override;
  UInt64 GetLength() override;
  OSErr SetLength(UInt64 length) override;
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override;
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;

 protected:
  ZIO* NewCopy() override;
};
