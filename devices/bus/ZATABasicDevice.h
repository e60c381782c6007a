// An ATA or ATAPI drive. ID word bytes: 0, 0, unit number, bus number.
#pragma once

#include "devices/ZBasicDevice.h"

// Declares the ATA device class, whose objects come opened from Create or CreateFromDevice, while
// Clone gives a plain copy of the current state.
class ZBasicDeviceList;

class ZATABasicDevice : public ZBasicDevice {
 public:
  ZATABasicDevice(UInt32 idWord, io_object_t object, UInt32 flags);
  ZATABasicDevice(const ZATABasicDevice& source);
  ~ZATABasicDevice() override;

  static OSErr Create(ZBasicDevice** outDevice, UInt32 idWord, io_object_t object, UInt32 flags);
  static OSErr CreateFromDevice(ZBasicDevice** outDevice, ZATABasicDevice* existing);
  static OSErr AddAllToList(ZBasicDeviceList* list, DiscoveryCallback callback);
  static bool MatchesKind(io_object_t object, DeviceAddress* address);

  OSErr Clone(ZBlockedDevice** outDevice) override;
  void GetLocationString(Str255 location) override;
  UInt32 BusQuery() override { return 0; }
  OSErr BusOperation() override { return kDeviceErrNotSupportedByBus; }
  bool GetDeviceAddress(DeviceAddress* address) override;
  OSErr Prepare() override;
  SInt32 CheckReady(bool refreshState) override;
  bool IsIDBefore(UInt32 idWord, io_object_t object) override;
  // Relies on the registry object set by the constructor; when it fails, the creating functions
  // release the device and hand out null.
  virtual OSErr Open();
  virtual SInt16 GetBusNumber();
  virtual SInt16 GetUnitNumber();

  bool IsATAPI() const { return fATAPI; }

 private:
  UInt32 fFlags;
  // Set once Open has seen an ATAPI drive; it also records that this object owes fIOObject two
  // releases.
  bool fATAPI;
};
