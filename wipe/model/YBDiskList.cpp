/*
 * Keeps the mounted HFS and HFS Plus volumes as disk objects, along with the devices they lie on.
 * Rebuild sets aside the disks still held, such as by a wipe task, deletes the others, finds the
 * devices afresh and passes each mounted volume to AddVolume, which reuses a held disk or makes a
 * new one. Listeners hear of each disk as it is appended and of the rebuild at its end. Positions
 * count from 1, and 0 means none.
 */
#include "wipe/model/YBDiskList.h"

#include <algorithm>
#include <memory>

#include "devices/DeviceDiscovery.h"
#include "devices/MountedVolumeIterator.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/VolumeLocation.h"
#include "devices/ZPartitionDriver.h"
#include "foundation/ZBusyCursorHost.h"
#include "platform/text/RelString.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBObject.h"

namespace {

// The watch ('acur' 22800), a frame every 12 ticks.
constexpr SInt16 kDiskListCursorID = 22800;
constexpr UInt32 kDiskListCursorFrameTicks = 12;

void SpinBusyCursor() { ZBusyCursorHost::Get().Spin(); }

}  // namespace

YBDiskList::YBDiskList(LModelObject* container) : fContainer(container) {}

YBDiskList::~YBDiskList() {
  for (YBDisk* disk : fDisks) Discard(disk);
  if (fDevices != nullptr) {
    // The devices' files are closed before the list that leads to them goes.
    for (UInt32 i = 0; i < fDevices->GetCount(); ++i)
      if (ZBasicDevice* device = fDevices->ValueAt(i)) device->CloseAllFiles();
    delete fDevices;
  }
}

// A held disk may still be used by a pending task that points to it, so it is made temporary
// instead of deleted.
void YBDiskList::Discard(YBDisk* disk) {
  if (disk->IsHeld())
    disk->MakeTemporary();
  else
    delete disk;
}

OSErr YBDiskList::Create(YBDiskList** ioList, LModelObject* container) {
  auto* list = new (std::nothrow) YBDiskList(container);
  if (list == nullptr) return memFullErr;
  // The old list goes once the new one is allocated, so running out of memory leaves it untouched.
  // When Rebuild fails, the caller still has the new list, with whatever it gathered.
  delete *ioList;
  *ioList = list;
  return list->Rebuild();
}

OSErr YBDiskList::Rebuild() {
  // Held disks move to fCarried, so their addresses stay valid for their holders while the list is
  // rebuilt.
  fCarried.clear();
  for (YBDisk* disk : fDisks) {
    if (disk->IsHeld())
      fCarried.push_back(disk);
    else
      delete disk;
  }
  fDisks.clear();
  OSErr err = noErr;
  if (fDevices != nullptr) {
    for (UInt32 i = 0; i < fDevices->GetCount(); ++i)
      if (ZBasicDevice* device = fDevices->ValueAt(i)) device->CloseAllFiles();
    delete fDevices;
    // Cleared so that a creation that fails without setting it leaves no pointer to delete a
    // second time.
    fDevices = nullptr;
  }
  // A watch turns while the drives are found, a frame per drive, and while
  // the volumes are opened.
  StBusyCursor cursor(kDiskListCursorID, true, kDiskListCursorFrameTicks);
  err = ZBasicDeviceList::Create(&fDevices);
  if (err == noErr) {
    (void)AddEveryDevice(fDevices, DiskImages::kIncluded, &SpinBusyCursor);
    MountedVolumeIterator iterator;
    ZPartitionDriver* raw = nullptr;
    // The first error ends the walk, but the disks added so far stay, and the steps after the loop
    // still run.
    while (err == noErr && iterator.Next(&raw)) {
      // Closes and releases the driver at the end of each turn, also when AddVolume fails.
      std::unique_ptr<ZPartitionDriver, void (*)(ZPartitionDriver*)> driver(raw, [](ZPartitionDriver* d) {
        d->Close();
        d->Release();
      });
      SpinBusyCursor();
      err = AddVolume(driver.get(), nullptr);
    }
  }
  // Held objects whose volume is gone live on outside the list until let go.
  for (YBDisk* disk : fCarried)
    if (std::find(fDisks.begin(), fDisks.end(), disk) == fDisks.end()) Discard(disk);
  fCarried.clear();
  if (YBAppState* state = YBAppState::Current()) state->SetVolumeCount(Count());
  BroadcastMessage(msg_DisksRebuilt, nullptr);
  return err;
}

OSErr YBDiskList::AddVolume(ZPartitionDriver* driver, YBDisk** outDisk) {
  if (outDisk) *outDisk = nullptr;
  SInt16 vRefNum = 0;
  const bool mounted = driver->GetVRefNum(&vRefNum) == noErr && vRefNum != 0;
  // A held object of the same mounted volume carries over.
  if (mounted) {
    // Matched by volume reference number. The search of fDisks keeps a disk from being listed
    // twice if the same volume turns up again.
    for (YBDisk* disk : fCarried) {
      if (disk->GetVRefNum() == vRefNum &&
          std::find(fDisks.begin(), fDisks.end(), disk) == fDisks.end()) {
        // Its name or lock may have changed meanwhile.
        (void)disk->Refresh();
        Append(disk);
        if (outDisk) *outDisk = disk;
        return noErr;
      }
    }
  }
  ZMacFsVolume* volume = ZMacFsVolume::CreateForDevice(driver, true);
  if (volume == nullptr) return noErr;  // not an HFS or HFS Plus volume
  // Bound to its device's map entry, so that a wipe can unmount and mount
  // the volume again.
  YBDisk::Place place;
  // Without a device found, the place keeps its default. The device returned is released here,
  // once its location is read.
  if (ZBasicDevice* device = FindDeviceOfVolume(volume, fDevices)) {
    place = LocationOfVolume(volume->GetPartitionDriver() != nullptr ? volume->GetPartitionDriver() : driver, device);
    device->Release();
  }
  Str255 name = {0};
  (void)volume->GetName(name);
  auto* disk = new (std::nothrow) YBDisk(fContainer, name, volume);
  volume->Release();
  if (disk == nullptr) return memFullErr;
  // Set up and placed before Append, whose broadcast lets listeners ask for the disk at once.
  disk->SetUp();
  disk->SetPlace(place);
  Append(disk);
  if (outDisk) *outDisk = disk;
  return noErr;
}

void YBDiskList::Append(YBDisk* disk) {
  fDisks.push_back(disk);
  // The size after the push is the new disk's position, 1 for the first. The message carries a
  // pointer to this local, valid just during the broadcast.
  SInt32 position = SInt32(fDisks.size());
  BroadcastMessage(msg_DiskAdded, &position);
}

YBDisk* YBDiskList::DiskAt(UInt32 position) const {
  // Zero is refused first, since position - 1 would wrap around.
  if (position == 0 || position > fDisks.size()) return nullptr;
  return fDisks[position - 1];
}

YBDisk* YBDiskList::FindByName(ConstStr255Param name) const {
  // Ignores case but tells accents apart; of two volumes with the same name, the earlier one is
  // found.
  for (YBDisk* disk : fDisks)
    if (EqualString(disk->GetName(), name, false, true)) return disk;
  return nullptr;
}

YBDisk* YBDiskList::FindByVRefNum(SInt16 vRefNum) const {
  // Zero stands for not mounted, so it must not match a disk without a reference number.
  if (vRefNum == 0) return nullptr;
  for (YBDisk* disk : fDisks)
    if (disk->GetVRefNum() == vRefNum) return disk;
  return nullptr;
}

// The inverse of DiskAt: the first disk gives 1, and a disk not in the list gives 0.
UInt32 YBDiskList::IndexOf(const YBDisk* disk) const {
  for (size_t i = 0; i < fDisks.size(); ++i)
    if (fDisks[i] == disk) return UInt32(i + 1);
  return 0;
}
