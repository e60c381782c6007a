/*
 * Builds and keeps the list of disks the program offers. A refresh of a stale list discovers the
 * devices, adds the mounted volumes, adds the partitions that are not mounted, drops entries with
 * a repeated volume number, tells the hook, and then closes the device files it opened. The order
 * matters: partitions are located on the device list, and the earlier of two duplicates stays.
 * Hooks, busy flag and special volume numbers are file-wide, so they are shared by every registry.
 * Two free functions find a partition map's entry spacing and turn a volume name into a Pascal
 * string.
 */
#include "recovery/app/JMDiskRegistry.h"

#include "recovery/engine/JmSnapshotSearch.h"

#include <algorithm>
#include <vector>

#include "devices/DeviceDiscovery.h"
#include "devices/DeviceInfo.h"
#include "devices/MountedVolumeIterator.h"
#include "devices/VolumeID.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZPartitionDriver.h"
#include "foundation/ZBusyCursorHost.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/text/CFString.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JmScavenge.h"
#include "platform/text/ShownText.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

DiskRegistryHooks sHooks;
bool sListBusy = false;
// Zero means none. It can match no volume, because AddMountedVolumes skips volume number 0 before
// comparing.
SInt16 sStartupVRefNum = 0;
SInt16 sProgramVRefNum = 0;

// Clears the flag at the end instead of restoring it, so these guards must not be nested: an inner
// one would end the outer one's protection early.
struct ListBusy {
  ListBusy() { sListBusy = true; }
  ~ListBusy() { sListBusy = false; }
};

// A device found: the busy cursor's next frame when one is due.
void SpinBusyCursor() { ZBusyCursorHost::Get().Spin(); }

bool Closing() { return sHooks.closing != nullptr && sHooks.closing(); }
bool Busy() { return sHooks.busy != nullptr && sHooks.busy(); }

// Software lock from the volume's own header (master directory block or
// volume header at byte 1024 of the volume).
bool OnDiskSoftwareLock(ZMacFsVolume* volume) {
  UInt8 block[512];
  // A header that cannot be read counts as unlocked. The attributes are 32 bits wide in the volume
  // header and 16 in the master directory block, hence the two reads.
  if (auto* plus = dynamic_cast<ZHFSPlusVolume*>(volume)) {
    if (plus->ReadVolumeHeader(block, false) != noErr) return false;
    return (GetBE32(block + kVHAttributes) & kVolumeSoftwareLockMask) != 0;
  }
  if (auto* hfs = dynamic_cast<ZHFSVolume*>(volume)) {
    if (hfs->ReadMasterDirectoryBlock(block, false) != noErr) return false;
    return (GetBE16(block + kMDBAtrb) & kVolumeSoftwareLockMask) != 0;
  }
  return false;
}

}  // namespace

// The entry keeps its own reference to both, for as long as any shared pointer holds it. Either
// may be null.
JMDisk::JMDisk(ZMacFsVolume* volume, ZBasicDevice* device) : fVolume(volume), fDevice(device) {
  if (fVolume) fVolume->Retain();
  if (fDevice) fDevice->Retain();
}

JMDisk::~JMDisk() {
  // The search retains the volume: it goes first.
  delete fSnapshotSearch;
  if (fVolume) fVolume->Release();
  if (fDevice) fDevice->Release();
}

JMFauxVolume* JMDisk::GetFauxVolume() { return dynamic_cast<JMFauxVolume*>(fVolume); }

void JMDisk::GetShownName(Str255 out) const {
  HFSUniStr255 unicode{};
  // The stored name stands in when the volume is missing, fails to give its name or gives an empty
  // one.
  if (fVolume == nullptr || fVolume->GetUnicodeName(&unicode) != noErr || unicode.length == 0) unicode = fName;
  VolumeNameToPString(unicode, out);
}

SInt16 JMDisk::GetVRefNum() const { return fVolume != nullptr ? fVolume->GetVRefNum() : SInt16(0); }

// Joins a hardware and a software lock. The hardware answer comes from the first source there is:
// the driver, else the device, else the mounted volume's attributes. If the driver's status call
// fails, hardware stays false and the device is not asked.
bool JMDisk::CheckWriteProtected() {
  if (fVolume == nullptr) return false;
  ZPartitionDriver* driver = fVolume->GetPartitionDriver();
  bool hardware = false;
  bool software = false;
  UInt16 attributes = 0;
  // The attributes count only if both tests pass; otherwise the software lock is read from the
  // disk.
  const bool mounted = fVolume->GetVRefNum() != 0 && fVolume->GetVolumeAttributes(&attributes) == noErr;
  if (driver != nullptr) {
    UInt8 status[4] = {0, 0, 0, 0};
    // A volume mounted read-only for its damage is no locked one: the
    // scan unmounts it before anything is written.
    if (driver->GetDriveStatus(status) == noErr)
      hardware = (status[1] & 0x80) != 0 || ((status[0] & 0x80) != 0 && !driver->IsReadOnlyForDamage());
  } else if (fDevice != nullptr) {
    hardware = fDevice->GetIOObject() != 0 && DeviceInfoIsReadOnly(fDevice->GetIOObject());
  } else if (mounted) {
    hardware = (attributes & kVolumeHardwareLockMask) != 0;
  }
  software = mounted ? (attributes & kVolumeSoftwareLockMask) != 0 : OnDiskSoftwareLock(fVolume);
  const bool locked = hardware || software;
  // Replaces whatever state was set before, startup or program volume included. An unlocked result
  // leaves the state alone, so callers set theirs first.
  if (locked) fState = kDiskWriteProtected;
  return locked;
}

JMDiskRegistry::JMDiskRegistry() = default;

JMDiskRegistry::~JMDiskRegistry() {
  CloseAllVolumes();
  ClearList();
  delete fDevices;
}

void JMDiskRegistry::SetHooks(const DiskRegistryHooks& hooks) { sHooks = hooks; }
bool JMDiskRegistry::IsListBusy() { return sListBusy; }
void JMDiskRegistry::SetSpecialVolumes(SInt16 startupVRefNum, SInt16 programVRefNum) {
  sStartupVRefNum = startupVRefNum;
  sProgramVRefNum = programVRefNum;
}

void JMDiskRegistry::MarkStale() {
  if (!Closing()) fStale = true;
}

void JMDiskRegistry::RefreshIfNeeded(bool quiet) {
  // A refresh turned away here leaves the stale mark set, so a later call still does it.
  if (Closing() || Busy() || !fStale || sListBusy) return;
  fQuiet = quiet;
  // Cleared before the rebuild, so that a MarkStale arriving during its event steps survives for
  // the next refresh.
  fStale = false;
  ClearList();
  (void)Rebuild();
}

void JMDiskRegistry::ClearList() {
  ListBusy busy;
  // The entries live on while a table row still holds them.
  fList.clear();
}

OSErr JMDiskRegistry::Rebuild() {
  OSErr err = noErr;
  {
    // The scope ends before the hook runs, so a refresh asked for by the hook is not refused as
    // busy.
    ListBusy busy;
    err = BuildDeviceList();
    if (err == noErr) err = AddMountedVolumes();
    if (err == noErr) err = AddUnmountedPartitions();
    RemoveDuplicates();
  }
  if (sHooks.listChanged) sHooks.listChanged();
  CloseAllVolumes();
  return err;
}

OSErr JMDiskRegistry::BuildDeviceList() {
  delete fDevices;
  // Create may fail, and CloseAllVolumes and the destructor must then find null, not the deleted
  // list.
  fDevices = nullptr;
  StBusyCursor busy(kScanCursorID, true, JmScavenge::kCursorFrameTicks);
  ZBasicDeviceList* list = nullptr;
  if (OSErr err = ZBasicDeviceList::Create(&list)) return err;
  fDevices = list;
  (void)AddEveryDevice(fDevices, DiskImages::kIncluded, &SpinBusyCursor);
  // What AddEveryDevice returns is dropped, so only a failed Create stops the rebuild.
  return noErr;
}

void JMDiskRegistry::Append(std::shared_ptr<JMDisk> disk) { fList.push_back(std::move(disk)); }

OSErr JMDiskRegistry::AddMountedVolumes() {
  StBusyCursor busy(kScanCursorID, true, JmScavenge::kCursorFrameTicks);
  MountedVolumeIterator iterator;
  ZPartitionDriver* raw = nullptr;
  SInt16 previous = 0;
  bool appended = false;
  while (iterator.Next(&raw)) {
    TSharedRef<ZPartitionDriver> driver(raw, false);
    SInt16 vRefNum = 0;
    // Catches repeats only in a row: of 5, 5, 7, 5 the second is skipped and the last passes,
    // which leaves it to RemoveDuplicates.
    if (driver->GetVRefNum(&vRefNum) != noErr || vRefNum == 0 || vRefNum == previous) continue;
    previous = vRefNum;
    TSharedRef<ZMacFsVolume> volume(JmCreateFauxVolume(driver.Get(), true), false);
    if (volume.Get() == nullptr) continue;
    SInt16 mapIndex = 0;
    TSharedRef<ZBasicDevice> device(
        fDevices ? LocatePartitionOnDevices(driver.Get(), fDevices, volume.Get(), &mapIndex, true) : nullptr, false);
    auto disk = std::make_shared<JMDisk>(volume.Get(), device.Get());
    if (device.Get() != nullptr) disk->SetMapIndex(mapIndex);
    HFSUniStr255 name{};
    if (volume->GetUnicodeName(&name) == noErr) disk->SetName(name);
    disk->SetMounted(true);
    if (vRefNum == sStartupVRefNum) {
      disk->SetState(kDiskStartupVolume);
      if (disk->CheckWriteProtected() && sHooks.startupLocked) sHooks.startupLocked();
    } else if (vRefNum == sProgramVRefNum) {
      disk->SetState(kDiskProgramVolume);
      (void)disk->CheckWriteProtected();
    } else {
      (void)disk->CheckWriteProtected();
    }
    // A volume whose device was not located is still listed; only a located device that is not
    // ready drops it. The startup lock has been reported by then either way.
    if (device.Get() != nullptr && !device->IsReady(false)) continue;
    Append(std::move(disk));
    appended = true;
  }
  if (appended) BroadcastMessage(msg_DiskListChanged, this);
  return noErr;
}

OSErr JMDiskRegistry::AddUnmountedPartitions() {
  if (fDevices == nullptr) return noErr;
  OSErr result = noErr;
  bool contributed = false;
  for (UInt32 d = 0; d < fDevices->GetCount(); ++d) {
    ZBasicDevice* device = fDevices->ValueAt(d);
    if (device == nullptr) continue;
    // The event step runs with the list marked busy, so a refresh it triggers returns at once and
    // cannot delete the devices being walked.
    if (!fQuiet && sHooks.eventStep) sHooks.eventStep();
    for (const SInt16 mapIndex : UnmountedPartitionIndexes(device)) {
      ZBlockDeviceIO* io = nullptr;
      if (OSErr err = ZBlockDeviceIO::CreateForDevice(device, &io)) {
        // One partition's failure does not end the walk; the last error is what the caller gets.
        result = err;
        continue;
      }
      // Opened only to see whether it can be.
      io->Release();
      TSharedRef<ZPartitionDriver> driver(new ZPartitionDriver(PartitionAddress(device, mapIndex), mapIndex), false);
      // An HFS partition that holds no volume any more (zeroed, overwritten)
      // is listed all the same: its scan says that nothing was found.
      TSharedRef<ZMacFsVolume> volume(JmCreateFauxVolume(driver.Get(), true), false);
      if (volume.Get() != nullptr) volume->SetDevice(driver.Get());
      auto disk = std::make_shared<JMDisk>(volume.Get(), device);
      disk->SetPartition(mapIndex);
      (void)disk->CheckWriteProtected();
      if (!device->IsReady(false)) continue;
      Append(std::move(disk));
      contributed = true;
    }
    if (contributed) BroadcastMessage(msg_DiskListChanged, this);
  }
  return result;
}

void JMDiskRegistry::RemoveDuplicates() {
  for (size_t i = 0; i < fList.size(); ++i) {
    const SInt16 vRefNum = fList[i]->GetVRefNum();
    // Unmounted entries all have number 0 and would otherwise collapse into one.
    if (vRefNum == 0) continue;
    for (size_t j = i + 1; j < fList.size();) {
      if (fList[j]->GetVRefNum() == vRefNum) {
        // The next entry moves into place j, so j stays.
        fList.erase(fList.begin() + std::ptrdiff_t(j));
        BroadcastMessage(msg_DiskListChanged, this);
      } else {
        ++j;
      }
    }
  }
}

void JMDiskRegistry::CloseAllVolumes() {
  for (const auto& disk : fList)
    if (ZMacFsVolume* volume = disk->GetVolume()) volume->CloseDevice();
  if (fDevices == nullptr) return;
  for (UInt32 d = 0; d < fDevices->GetCount(); ++d)
    if (ZBasicDevice* device = fDevices->ValueAt(d)) device->CloseAllFiles();
}

// Returns the distance in bytes between map entries, or 0 when no consistent map is found or a
// read fails. With a descriptor size of 2048, entry 1 is sought in sector 1, then in sector 2048 /
// 512 = 4.
UInt32 GetPartitionMapBlockSize(ZBlockedDevice& device) {
  UInt8 block[512];
  auto readSector = [&](UInt64 sector) { return device.ReadSector512(block, sector) == noErr; };
  if (!readSector(0)) return 0;
  const UInt32 descriptorSize = GetBE16(block + kDDBlkSize);
  if (descriptorSize == 512) return 512;
  if (descriptorSize == 0 || descriptorSize % 512 != 0) return 0;
  // Entries the device can hold at the smallest spacing; a count from the
  // disk never drives the walk past them.
  const UInt64 bytes = UInt64(device.GetBlockCount()) * UInt64(std::max<SInt32>(device.GetBlockSize(), 0));
  // A device of unknown size gets a fixed bound instead.
  const UInt64 capacity = bytes != 0 ? bytes / 512 : 0xFFFF;
  UInt32 spacing = 512;
  if (!readSector(1)) return 0;
  if (!IsMapEntry(block)) {
    if (!readSector(descriptorSize / 512) || !IsMapEntry(block)) return 0;
    spacing = descriptorSize;
  }
  UInt64 entryCount = MapEntryCount(block);
  for (UInt64 i = 2; i < entryCount; ++i) {
    if (i > capacity) return 0;
    if (!readSector(UInt64(spacing) * i / 512)) return 0;
    if (IsMapEntry(block)) continue;
    // The walk has already switched to the wide spacing, so it restarts at most once.
    if (spacing != 512) return 0;
    // The entries lie at the descriptor's block size: again from entry 1.
    spacing = descriptorSize;
    if (!readSector(spacing / 512) || !IsMapEntry(block)) return 0;
    entryCount = MapEntryCount(block);
    // The loop's increment makes this 2, which at 2048 bytes is sector 8.
    i = 1;
  }
  return spacing;
}

void VolumeNameToPString(const HFSUniStr255& name, Str255 out) {
  const std::u16string shown =
      ShownText(std::u16string_view(reinterpret_cast<const char16_t*>(name.unicode), std::min<UInt16>(name.length, 255)));
  out[0] = 0;
  for (const char16_t c : shown) {
    // Stays for a character without a single Mac Roman byte of 0x80 or above; é becomes 0x8E.
    UInt8 byte = '?';
    if (c < 0x80) {
      byte = UInt8(c);
    } else {
      const UniChar unit = c;
      CFStringRef one = CFStringCreateWithCharacters(nullptr, &unit, 1);
      Str255 converted;
      if (one != nullptr && CFStringGetPascalString(one, converted, sizeof converted, kCFStringEncodingMacRoman) &&
          converted[0] == 1 && converted[1] >= 0x80)
        byte = converted[1];
      if (one != nullptr) CFRelease(one);
    }
    // The length byte grows first and then serves as the index, so the string is valid after each
    // character.
    out[++out[0]] = byte;
  }
}
