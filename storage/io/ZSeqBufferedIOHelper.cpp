/*
 * Holds the one block of memory behind a buffered store, owned or borrowed, and leaves it empty at
 * position 0 whenever the block is dropped or replaced.
 */
#include "storage/io/ZSeqBufferedIOHelper.h"

#include <cstdlib>

ZSeqBufferedIOHelper::ZSeqBufferedIOHelper()
    : fBuffer(nullptr), fCapacity(0), fOwns(false), fMode(kReading), fStart(0), fValid(0) {}

ZSeqBufferedIOHelper::~ZSeqBufferedIOHelper() { Drop(); }

void ZSeqBufferedIOHelper::Drop() {
  if (fOwns && fBuffer) std::free(fBuffer);  // working buffers come from the process heap
  fBuffer = nullptr;
  fOwns = false;
  fCapacity = 0;
  Empty();
}

void ZSeqBufferedIOHelper::Take(void* memory, UInt32 capacity, bool owns) {
  // Taking the block already held must not free it first; only its capacity and ownership change.
  if (memory != fBuffer) Drop();
  fBuffer = memory;
  fCapacity = memory ? capacity : 0;
  fOwns = memory && owns;
  Empty();
}
