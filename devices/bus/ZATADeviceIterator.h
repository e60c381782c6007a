// The ATA and ATAPI drives of the registry.
#pragma once

#include "devices/ZDeviceIterator.h"

class ZATADeviceIterator : public ZDeviceIterator {
 public:
  explicit ZATADeviceIterator(UInt8 flags);
  bool Next(ZBasicDevice** outDevice) override;
};
