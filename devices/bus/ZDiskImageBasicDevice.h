// A disk image attached by the system. ID word: the image's unit number.
#pragma once

#include "devices/ZBasicDevice.h"

class ZBasicDeviceList;

class ZDiskImageBasicDevice : public ZBasicDevice {
 public:
  ZDiskImageBasicDevice(UInt32 idWord, io_object_t object);
  ~ZDiskImageBasicDevice() override;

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
  // The bus-specific number the device info window shows: the disk's
  // number once prepared (0 as constructed, and for a disk with no node).
  UInt16 GetNumber() const { return fSpare; }

 private:
  UInt16 fSpare;
};
