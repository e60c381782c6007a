// A descriptor disposed of at the end of its scope.
#pragma once

#include "platform/events/AppleEvents.h"

struct StAEDesc {
  AEDesc d;
  StAEDesc() { AEInitializeDesc(&d); }
  ~StAEDesc() { AEDisposeDesc(&d); }
  StAEDesc(const StAEDesc&) = delete;
  StAEDesc& operator=(const StAEDesc&) = delete;
};
