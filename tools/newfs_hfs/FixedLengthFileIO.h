// A descriptor store whose length comes from elsewhere. Nodes of the disk
// namespace, like raw devices, report no size through fstat or a seek to
// their end; the disk layer knows it, and this store answers it.
#pragma once

#include "storage/io/ZBSDFileIO.h"

class FixedLengthFileIO : public ZBSDFileIO {
 public:
  FixedLengthFileIO(int descriptor, bool owns, UInt64 length);

  UInt64 GetLength() override;
  // A device does not change its length.
  OSErr SetLength(UInt64 length) override;

 protected:
  ZIO* NewCopy() override;

 private:
  UInt64 fLength;
};
