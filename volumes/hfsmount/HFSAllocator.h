// The allocation bitmap of a mounted volume in memory: one bit per
// allocation block, most significant bit first, worked on through
// foundation's bit maps. It finds and marks free runs and remembers which
// bytes changed, so that the volume writes only those back.
#pragma once

#include <functional>
#include <vector>

#include "volumes/hfsmount/HFSCatalogEntry.h"

class HFSAllocator {
 public:
  // Takes the bitmap's bytes (at least (totalBlocks + 7) / 8 of them).
  void Load(std::vector<UInt8> bytes, UInt32 totalBlocks);
  bool IsLoaded() const { return fLoaded; }
  void Unload() { fLoaded = false; }

  UInt32 TotalBlocks() const { return fTotal; }
  bool IsUsed(UInt32 block) const;
  UInt32 CountFree() const;
  // The free blocks in a row from `block` (0 when it is used), at most `limit`.
  UInt32 FreeRunAt(UInt32 block, UInt32 limit) const;

  // Finds `count` blocks and marks them used, appending their runs. With an
  // `exact` start, the free run there is taken first; `near` is where the
  // search for the rest begins. `contiguous` wants one run. dskFulErr
  // (nothing marked) when they cannot be found.
  OSErr Allocate(UInt32 count, UInt32 near, bool contiguous, const UInt32* exact, std::vector<HFSExtent>* runs);
  void MarkUsed(UInt32 first, UInt32 count);
  void MarkFree(UInt32 first, UInt32 count);

  // Writes what changed since the volume's bitmap was last written. A
  // block must be marked used on the medium before anything that refers
  // to it, and marked free only after nothing does: without `frees` only
  // newly used blocks are written (blocks freed since stay marked).
  OSErr Publish(bool frees, const std::function<OSErr(UInt32 offset, const UInt8* bytes, UInt32 count)>& write);
  const UInt8* Bytes() const { return fBytes.data(); }
  size_t ByteCount() const { return fBytes.size(); }

 private:
  // A free run of at least `count` blocks from `from` on (wrapping); false when none.
  bool FindRun(UInt32 count, UInt32 from, UInt32* start) const;
  void NoteChange(UInt32 first, UInt32 count);

  std::vector<UInt8> fBytes;
  std::vector<UInt8> fOnMedium;  // the bitmap as last written or read
  UInt32 fTotal = 0;
  bool fLoaded = false;
  UInt32 fChangedFirst = 0;
  UInt32 fChangedEnd = 0;
};
