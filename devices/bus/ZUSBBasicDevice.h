// A USB mass storage device. ID word bytes: 0, 0, USB bus number, USB
// address, so that no two devices plugged in at one time share it.
#pragma once

#include "devices/ZBasicDevice.h"

class ZBasicDeviceList;

class ZUSBBasicDevice : public ZBasicDevice {
 public:
  ZUSBBasicDevice(UInt32 idWord, io_object_t object);
  ~ZUSBBasicDevice() override;

  static OSErr Create(ZBasicDevice** outDevice, UInt32 idWord, io_object_t object);
  static OSErr AddAllToList(ZBasicDeviceList* list, DiscoveryCallback callback);
  static bool MatchesKind(io_object_t object, DeviceAddress* address);

  OSErr Clone(ZBlockedDevice** outDevice) override;
  void GetLocationString(Str255 location) override;
  UInt32 BusQuery() override { return 0; }
  OSErr BusOperation() override { return kDeviceErrNotSupportedByBus; }
  bool GetDeviceAddress(DeviceAddress* address) override;
  OSErr Prepare() override;
  SInt32 CheckReady(bool refreshState) override;
  virtual OSErr Open();

  SInt16 GetNumber() const { return fNumber; }

 private:
  void ProbeTransferSize();

  SInt16 fNumber;
};
