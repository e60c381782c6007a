// The USB mass storage devices of the registry.
#pragma once

#include "devices/ZDeviceIterator.h"

class ZUSBDeviceIterator : public ZDeviceIterator {
 public:
  explicit ZUSBDeviceIterator(UInt8 flags);
  bool Next(ZBasicDevice** outDevice) override;
};
