// One open fork as a back-end serves it. Positions are absolute; the File
// Manager keeps each fork's mark itself.
#pragma once

#include <cstddef>

#include "ToolboxTypes.h"

class ForkAccess {
 public:
  virtual ~ForkAccess() = default;
  // Reads up to `count` bytes at `offset`; fewer at the end of the fork (no error).
  virtual OSErr Read(UInt64 offset, size_t count, void* buffer, size_t* actual) = 0;
  // Writes `count` bytes at `offset`, extending the fork as needed.
  virtual OSErr Write(UInt64 offset, size_t count, const void* buffer, size_t* actual) = 0;
  virtual OSErr GetSize(UInt64* size) = 0;
  virtual OSErr SetSize(UInt64 size) = 0;
  virtual OSErr GetPhysicalSize(UInt64* size) = 0;
  virtual OSErr Flush() = 0;
};
