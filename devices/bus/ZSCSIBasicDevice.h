// A SCSI device. ID word bytes: 0, bus number, target (unit) number, LUN.
#pragma once

#include "devices/ZBasicDevice.h"

class ZBasicDeviceList;

class ZSCSIBasicDevice : public ZBasicDevice {
 public:
  // Creation flags: bit 1 resolves a bus byte of 0xFF, bit 0 asks for the
  // first block to be read when the device is prepared.
  ZSCSIBasicDevice(UInt32 idWord, io_object_t object, UInt32 flags);
  ZSCSIBasicDevice(const ZSCSIBasicDevice& source);
  ~ZSCSIBasicDevice() override;

  // `wantedType` -1 takes any peripheral type. 27003 when no device of
  // that type answers, -56 when the bus cannot be resolved.
  static OSErr Create(ZBasicDevice** outDevice, UInt32 idWord, io_object_t object, UInt32 flags,
                      SInt16 wantedType);
  static OSErr CreateFromDevice(ZBasicDevice** outDevice, ZSCSIBasicDevice* existing);
  static OSErr AddAllToList(ZBasicDeviceList* list, SInt16 wantedType, DiscoveryCallback callback);
  static bool MatchesKind(io_object_t object, DeviceAddress* address);

  OSErr Clone(ZBlockedDevice** outDevice) override;
  void GetLocationString(Str255 location) override;
  UInt32 BusQuery() override { return 0; }
  OSErr BusOperation() override { return kDeviceErrNotSupportedByBus; }
  bool GetDeviceAddress(DeviceAddress* address) override;
  OSErr Prepare() override;
  SInt32 CheckReady(bool refreshState) override;
  virtual OSErr Open(bool* present, SInt16 wantedType);

  // The numbers of the device get-info window; none are asked of the device.
  UInt32 GetInfoNumber(SInt16 /*selector*/) { return 0; }
  SInt16 GetPeripheralType() const { return fPeripheralType; }
  UInt32 GetFlags() const { return fFlags; }

 private:
  UInt32 fFlags;
  SInt16 fPeripheralType;
};
