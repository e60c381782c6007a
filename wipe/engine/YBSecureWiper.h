// The secure wipers: three passes by the pass rule of WipePatterns.h over
// a whole store (YBSecureWiper) or over a volume's free allocation blocks
// (YBSecureAlBlkWiper). Both share one ZIOWiper, a virtual base, so the
// free-block walk fills its buffer by the secure pass rule. A plain
// ZIOWiper or ZIOAllocBlkWiper (one pass of zeros) stands in for them when
// a wipe is not secure, with the program's byte count (YBCountingWiper).
#pragma once

#include "volumes/hfs/ZIOAllocBlkWiper.h"
#include "volumes/hfs/ZIOWiper.h"

// What the program's wipers add to the library's: the bytes each write
// moved reach the progress window too. On its own, one pass of zeros (a
// wipe that is not secure).
class YBCountingWiper : public virtual ZIOWiper {
 public:
  OSErr Progress(UInt64 bytes) override;
};

class YBSecureWiper : public YBCountingWiper {
 public:
  static constexpr SInt32 kPassCount = 3;

  // The base WipeAll once for each pass index 0 to 2 (each pass flushed);
  // the first error stops.
  OSErr WipeAll() override;
  // By pass index: 0 the first-pass pattern (read with the buffer size as
  // its limit), 1 the complement of the buffer, 2 the user pattern.
  OSErr FillBuffer() override;

  SInt32 GetPassIndex() const { return fPassIndex; }

 protected:
  SInt32 fPassIndex = 0;
};

class YBSecureAlBlkWiper : public ZIOAllocBlkWiper, public YBSecureWiper {
 public:
  // The free-block walk once for each pass index; the first error stops.
  OSErr WipeFreeBlocks() override;
  OSErr FillBuffer() override { return YBSecureWiper::FillBuffer(); }
};

// The free-block walk with one pass of zeros, its bytes counted.
class YBCountingAlBlkWiper : public ZIOAllocBlkWiper, public YBCountingWiper {};

// Overwrites the whole store by the pass rule (three secure passes, or one
// of zeros) with a wiper that lives for this wipe only: the buffer as large
// as memory allows, progress in units of `unit` bytes. The Memory
// Manager's error when no wiper or buffer can be had.
OSErr WipeWholeStore(ZIO* store, ZProgress* progress, UInt32 unit, bool secure);
