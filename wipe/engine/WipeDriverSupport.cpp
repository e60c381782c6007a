/*
 * Lets the wipes run without a partition driver: the block size then falls back to one HFS sector,
 * as it does for a smaller probed size, and no cancel check is registered.
 */
#include "wipe/engine/WipeDriverSupport.h"

#include "devices/ZPartitionDriver.h"
#include "formats/HFSFormat.h"

UInt32 DeviceBlockSize(ZPartitionDriver* driver) {
  if (driver == nullptr) return kHFSSectorSize;
  driver->ProbeDeviceBlockSize();
  const SInt32 size = driver->GetDeviceBlockSize();
  return size >= SInt32(kHFSSectorSize) ? UInt32(size) : kHFSSectorSize;
}

DriverCancelCheck::DriverCancelCheck(ZPartitionDriver* driver, ZProgress* progress) : fDriver(driver) {
  if (fDriver) fDriver->SetProgress(progress);
}

DriverCancelCheck::~DriverCancelCheck() {
  if (fDriver) fDriver->SetProgress(nullptr);
}
