// The list of devices a program shows: it holds one reference on every
// device it stores. A list is rebuilt, never updated.
#pragma once

#include "devices/ZBasicDevice.h"
#include "foundation/ZSharedObjectArray.h"

class ZBasicDeviceList : public ZSharedObjectArray<ZBasicDevice> {
 public:
  ZBasicDeviceList() {}
  ~ZBasicDeviceList() override;
  static OSErr Create(ZBasicDeviceList** outList);
};
