/*
 * Keeps the state common to block devices, with no entry and zero geometry at first, and one
 * reference on the registry entry.
 */
#include "devices/ZBlockedDevice.h"

#include "devices/DeviceInfo.h"

ZBlockedDevice::ZBlockedDevice()
    : fIDWord(0), fIOObject(0), fBlockCount(0), fBlockSize(0), fLocked(false), fDeviceKind(0) {}

ZBlockedDevice::ZBlockedDevice(const ZBlockedDevice& source)
    : ZSharedObject(source),
      fIDWord(source.fIDWord),
      fIOObject(source.fIOObject),
      fBlockCount(source.fBlockCount),
      fBlockSize(source.fBlockSize),
      fLocked(source.fLocked),
      fDeviceKind(source.fDeviceKind) {
  // Both objects now name the same entry and each destructor releases it, so the copy needs its
  // own retain.
  RetainIOObject(fIOObject);
}

ZBlockedDevice::~ZBlockedDevice() { ReleaseIOObject(fIOObject); }

void ZBlockedDevice::SetIOObject(io_object_t object) { AssignIOObject(&fIOObject, object); }

OSErr ZBlockedDevice::Synchronize() { return noErr; }

void ZBlockedDevice::WillReadBlocks(UInt64, UInt64) {}
