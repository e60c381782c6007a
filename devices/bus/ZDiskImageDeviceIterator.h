// The attached disk images of the registry. An image whose device cannot
// be opened is handed out as a null device, which the caller skips.
#pragma once

#include "devices/ZDeviceIterator.h"

class ZDiskImageDeviceIterator : public ZDeviceIterator {
 public:
  explicit ZDiskImageDeviceIterator(UInt8 flags);
  bool Next(ZBasicDevice** outDevice) override;
};
