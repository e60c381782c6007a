// What the volume and free-space wipes share about a volume's partition
// driver: its device block size, and the cancel check it asks between the
// chunks of a long transfer.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZPartitionDriver;
class ZProgress;

// A mount that did not show in time: the volume may still appear, so the
// wipes do not report it.
constexpr OSErr kMountTimedOutErr = -60;

// The device block size the driver finds (512 without a driver).
UInt32 DeviceBlockSize(ZPartitionDriver* driver);

// The driver asks the progress object for a cancel while this lives.
class DriverCancelCheck {
 public:
  DriverCancelCheck(ZPartitionDriver* driver, ZProgress* progress);
  ~DriverCancelCheck();
  DriverCancelCheck(const DriverCancelCheck&) = delete;
  DriverCancelCheck& operator=(const DriverCancelCheck&) = delete;

 private:
  ZPartitionDriver* fDriver;
};
