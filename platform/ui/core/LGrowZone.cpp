/*
 * Keeps a block of memory allocated as a reserve; whenever there is none, because the first
 * allocation failed or UseReserve freed it, the object idles and retries the allocation until one
 * succeeds.
 */
#include "platform/ui/core/LGrowZone.h"

#include "platform/toolbox/MemoryManager.h"

LGrowZone* LGrowZone::sGrowZone = nullptr;

LGrowZone::LGrowZone(Size reserveSize) : fReserveSize(reserveSize > 0 ? reserveSize : 0) {
  fReserve = NewPtr(fReserveSize);
  sGrowZone = this;
  if (!fReserve) StartIdling();
}

LGrowZone::~LGrowZone() {
  if (fReserve) DisposePtr(fReserve);
  if (sGrowZone == this) sGrowZone = nullptr;
}

Size LGrowZone::UseReserve() {
  if (!fReserve) return 0;
  DisposePtr(fReserve);
  fReserve = nullptr;
  StartIdling();
  return fReserveSize;
}

void LGrowZone::SpendTime(const EventRecord&) {
  if (!fReserve) fReserve = NewPtr(fReserveSize);
  if (fReserve) StopIdling();
}
