// Walks the registry entries of one bus and creates an opened device for
// each entry the device-information module can read. A device whose
// opening fails is skipped, so one bad drive never hides the drives after
// it.
#pragma once

#include "devices/ZBasicDevice.h"

class ZDeviceIterator {
 public:
  explicit ZDeviceIterator(UInt8 flags) : fIterator(0), fSpare(0), fFlags(flags) {}
  virtual ~ZDeviceIterator();
  ZDeviceIterator(const ZDeviceIterator&) = delete;
  ZDeviceIterator& operator=(const ZDeviceIterator&) = delete;

  // The next device (the caller owns it); false at the end of the bus.
  virtual bool Next(ZBasicDevice** outDevice) = 0;

 protected:
  typedef SInt32 (*Stepper)(io_iterator_t, io_iterator_t*, io_object_t*);
  // The next entry the device-information module could read, or 0. The
  // entry stays the module's: a device made from it retains it.
  io_object_t NextEntry(Stepper step);

  io_iterator_t fIterator;
  io_object_t fSpare;
  UInt8 fFlags;
};
