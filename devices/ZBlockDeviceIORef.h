// Holder of a block device store made by the factory for a device.
#pragma once

#include "devices/ZBlockDeviceIO.h"

class ZBlockDeviceIORef {
 public:
  // Null for a device of a kind without a store class.
  explicit ZBlockDeviceIORef(ZBlockedDevice* device);
  ~ZBlockDeviceIORef();
  ZBlockDeviceIORef(const ZBlockDeviceIORef&) = delete;
  ZBlockDeviceIORef& operator=(const ZBlockDeviceIORef&) = delete;

  // Keeps the held store when it reads this device; else the factory's store.
  void SetDevice(ZBlockedDevice* device);
  ZBlockDeviceIO* Get() const { return fIO; }
  ZBlockDeviceIO* operator->() const { return fIO; }
  operator ZBlockDeviceIO*() const { return fIO; }

 private:
  ZBlockDeviceIO* fIO;
};
