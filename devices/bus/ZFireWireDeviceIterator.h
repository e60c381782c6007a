// The FireWire storage units of the registry.
#pragma once

#include "devices/ZDeviceIterator.h"

class ZFireWireDeviceIterator : public ZDeviceIterator {
 public:
  explicit ZFireWireDeviceIterator(UInt8 flags);
  bool Next(ZBasicDevice** outDevice) override;
};
