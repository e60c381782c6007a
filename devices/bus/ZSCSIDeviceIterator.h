// The SCSI devices of the registry, of one peripheral type or any (-1).
#pragma once

#include "devices/ZDeviceIterator.h"

class ZSCSIDeviceIterator : public ZDeviceIterator {
 public:
  ZSCSIDeviceIterator(UInt8 flags, SInt16 wantedType);
  bool Next(ZBasicDevice** outDevice) override;

 private:
  SInt16 fWantedType;
};
