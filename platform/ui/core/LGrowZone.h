// A reserve of memory held back for hard times: when an allocation fails,
// the program gives the reserve up (UseReserve) so that it can still save
// and warn the user; the reserve is taken again (as an idler) once memory
// allows. One grow zone at a time is the program's.
#pragma once

#include "platform/ui/core/LPeriodical.h"

class LGrowZone : public LPeriodical {
 public:
  explicit LGrowZone(Size reserveSize);
  ~LGrowZone() override;

  static LGrowZone* GetGrowZone() { return sGrowZone; }

  // Frees the reserve; answers the bytes freed (0 when already used).
  Size UseReserve();
  bool MemoryIsLow() const { return fReserve == nullptr; }
  Size GetReserveSize() const { return fReserveSize; }

  // Takes the reserve again when it was used.
  void SpendTime(const EventRecord& event) override;

 private:
  Size fReserveSize;
  Ptr fReserve = nullptr;
  static LGrowZone* sGrowZone;
};
