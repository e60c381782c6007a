// A FireWire storage unit. ID word: the unit's FireWire node number (0 refused).
#pragma once

#include "devices/ZBasicDevice.h"

class ZBasicDeviceList;

class ZFireWireBasicDevice : public ZBasicDevice {
 public:
  ZFireWireBasicDevice(UInt32 idWord, io_object_t object);
  ~ZFireWireBasicDevice() override;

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
  // The bus-specific number the device info window shows.
  SInt16 GetNumber() const { return fNumber; }

 private:
  OSErr OpenUnit();

  SInt16 fNumber;
};
