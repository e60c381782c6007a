// Scoped holder of one reference to a block device.
#pragma once

#include "devices/ZBlockedDevice.h"

class ZBlockedDeviceRef : public TSharedRef<ZBlockedDevice> {
 public:
  explicit ZBlockedDeviceRef(ZBlockedDevice* device = nullptr, bool retain = true)
      : TSharedRef<ZBlockedDevice>(device, retain) {}
  // Takes over a reference the caller owns (a device fresh from Create or Clone).
  void Adopt(ZBlockedDevice* device) {
    Assign(device);
    if (device) device->Release();
  }
};
