// One open fork as a back-end serves it. Positions are absolute; the File
// Manager keeps each fork's mark itself.
#pragma once

#include <cstddef>

#include "platform/toolbox/ToolboxTypes.h"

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
  // Adds at least `bytes` to the fork's physical length without changing
  // its logical length. `flags` are FSAllocateFork's (contiguous, all or
  // nothing); with `atVolumeOffset` the space is taken at byte
  // `volumeOffset` of the volume when it is free there. *allocated: the
  // bytes added (also when the volume ran out, dskFulErr). Back-ends that
  // allocate only as they write answer kForkAllocationUnsupported.
  virtual OSErr Allocate(UInt64 bytes, UInt16 flags, bool atVolumeOffset, UInt64 volumeOffset, UInt64* allocated) {
    (void)bytes, (void)flags, (void)atVolumeOffset, (void)volumeOffset;
    *allocated = 0;
    return kForkAllocationUnsupported;
  }
  static constexpr OSErr kForkAllocationUnsupported = -4;  // unimpErr
};
