// Holder of a partition driver's byte store made for a volume ID and
// registry entry, or over a device object. A store that cannot be made
// leaves the holder null.
#pragma once

#include <new>

#include "devices/ZDiskDriverIO.h"

class ZDiskDriverIORef : public TSharedRef<ZDiskDriverIO> {
 public:
  ZDiskDriverIORef(UInt32 volumeID, io_object_t object)
      : TSharedRef<ZDiskDriverIO>(new (std::nothrow) ZDiskDriverIO(volumeID, object), false) {}
  explicit ZDiskDriverIORef(ZBlockedDevice* device)
      : TSharedRef<ZDiskDriverIO>(new (std::nothrow) ZDiskDriverIO(device), false) {}
};
