#include "wipe/engine/WipeDevice.h"

#include <cerrno>
#include <memory>
#include <new>
#include <string>

#include "devices/DeviceInfo.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZPartitionDriver.h"
#include "foundation/ErrnoToOSErr.h"
#include "foundation/MemoryUtilities.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/MountTable.h"
#include "platform/posix/PosixSeam.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeProgress.h"
#include "wipe/engine/WipeWait.h"
#include "wipe/engine/YBAppState.h"
#include "wipe/engine/YBPrefs.h"
#include "wipe/engine/YBSecureWiper.h"

namespace {

// The disk number of a device of the disk namespace, 0 when it has none.
int DiskNumberOf(ZBasicDevice* device) {
  int disk = 0, partition = 0;
  if (!DiskNamespace::ParseBSDName(device->GetBSDName(), &disk, &partition) || partition != 0) return 0;
  return disk;
}

bool IsFrom(const MountedFileSystem& m, int disk) {
  int d = 0, partition = 0;
  bool raw = false;
  return DiskNamespace::ParseNodePath(m.f_mntfromname, &d, &partition, &raw) && d == disk;
}

// Whether anything is mounted from the disk or one of its partitions; with
// `systemOnly`, only file systems the system mounted (not the suite's own
// volumes, which the wipe unmounts itself).
bool MountedFrom(int disk, bool systemOnly) {
  const std::vector<MountedFileSystem> own = ListSimulatedMounts();
  for (const MountedFileSystem& m : ListMountedFileSystems()) {
    if (!IsFrom(m, disk)) continue;
    if (!systemOnly) return true;
    bool suites = false;
    for (const MountedFileSystem& o : own) suites |= o.f_mntfromname == m.f_mntfromname && o.f_mntonname == m.f_mntonname;
    if (!suites) return true;
  }
  return false;
}

// Claims a Linux block device under the disk for the length of the wipe:
// the system refuses the claim (EBUSY) while it has a file system of the
// device mounted (its own start-up disk, the running program's disk) or
// another holder, and mounts nothing from it while the claim stands.
class ExclusiveClaim {
 public:
  ~ExclusiveClaim() {
    if (fDescriptor >= 0) seam::close(fDescriptor);
  }
  // 0, or the errno of a refused claim; disks of image files need none.
  int Take(int disk) {
    for (const DiskRecord& record : DiskNamespace::Disks()) {
      if (record.number != disk || record.kind != DiskRecord::Kind::kBlock) continue;
      fDescriptor = seam::open(record.backing.c_str(), O_RDONLY | O_EXCL | O_CLOEXEC);
      return fDescriptor >= 0 ? 0 : errno;
    }
    return 0;
  }

 private:
  int fDescriptor = -1;
};

// Unmounts the device's volumes; false when one of them stays. The map's
// volumes are collected whether mounted or not: one that nothing is mounted
// from (nsvErr) is no reason to refuse.
bool UnmountVolumesOf(ZBasicDevice* device) {
  bool all = true;
  for (ZPartitionDriver* driver : CollectDevicePartitionDrivers(device)) {
    driver->Close();
    // A wiped device has nothing to mount again: no remount is registered.
    const OSErr err = driver->Unmount(WipeWaitCallback, false);
    if (err != noErr && err != nsvErr) all = false;
    driver->Release();
  }
  return all;
}

}  // namespace

std::vector<ZPartitionDriver*> CollectDevicePartitionDrivers(ZBasicDevice* device) {
  std::vector<ZPartitionDriver*> drivers;
  // The map read afresh, each record looking for its mounted volume, whose
  // driver is then bound to the record's entry of this device.
  ZMacFsVolume::InstallPartitionVolumeFactory();
  device->Refresh();
  ZSharedObjectArray<ZPartitionVolume>* volumes = GetMountedVolumes(device);
  if (volumes == nullptr) return drivers;
  for (UInt32 i = 0; i < volumes->GetCount(); i++) {
    if (ZPartitionDriver* driver = volumes->ValueAt(i)->GetPartitionDriver()) {
      driver->Retain();
      drivers.push_back(driver);
    }
  }
  delete volumes;
  return drivers;
}

UInt64 DeviceWipeMaximum(UInt64 blockCount, bool secure) { return secure ? 3 * blockCount : blockCount; }

OSErr WipeDevice(ZBasicDevice* device, YBObject* deviceObject) {
  YBAppState* state = YBAppState::Current();
  const bool secure = state && state->SecureDefault();
  struct BeingWiped {
    YBAppState* state;
    explicit BeingWiped(YBAppState* s, YBObject* object) : state(s) {
      if (state) state->SetObjectBeingWiped(object);
    }
    ~BeingWiped() {
      if (state) state->SetObjectBeingWiped(nullptr);
    }
  } beingWiped(state, deviceObject);
  WipeProgress* made = nullptr;
  if (OSErr err = CreateProgressWindow(deviceObject, false, &made)) return err;
  std::unique_ptr<WipeProgress> window(made);
  if (YBPrefs* prefs = CurrentWipePrefs()) prefs->Close();

  if (device->IsLocked() || DeviceInfoIsReadOnly(device->GetIOObject())) return wPrErr;
  const int disk = DiskNumberOf(device);
  ExclusiveClaim claim;
  if (disk != 0) {
    const int refused = claim.Take(disk);
    if (refused == darwin::kEBUSY) return ShowInUseAlert();
    if (refused != 0) return ErrnoToOSErr(refused);
    // What the system mounted is not the wipe's to unmount; the suite's
    // volumes stay mounted too when the device is in use anyway.
    if (MountedFrom(disk, true)) return ShowInUseAlert();
  }
  if (!UnmountVolumesOf(device)) return ShowInUseAlert();
  if (disk != 0 && MountedFrom(disk, false)) return ShowInUseAlert();

  ZBlockDeviceIO* raw = nullptr;
  if (OSErr err = ZBlockDeviceIO::CreateForDevice(device, &raw)) return err;
  ZIORef store;
  store.Adopt(raw);
  if (OSErr err = window->SetMaximum(DeviceWipeMaximum(raw->GetBlockCount(), secure))) return err;
  const OSErr err = WipeWholeStore(raw, window.get(), UInt32(raw->GetBlockSize()), secure);
  if (err == userCanceledErr) ReportWipeStopped(deviceObject, *window);
  return err;
}
