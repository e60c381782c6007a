/*
 * Builds the lists of mounted volumes and disk devices, then takes a snapshot of each chosen
 * volume. Both lists have to be built before SnapshotVolumes, which works through the volume list
 * and drops each volume it rejects or attempts. Volumes rejected on the way add a reason to a
 * shared list, from which NoVolumeReason makes one text. An error from a snapshot is logged, then
 * either passed over or allowed to end the run.
 */
#include "snapshot/SnapshotLists.h"

#include <cstring>
#include <memory>

#include "devices/DeviceDiscovery.h"
#include "devices/MountedVolumeIterator.h"
#include "devices/ZPartitionDriver.h"
#include "formats/BTreeFormat.h"
#include "foundation/PascalStrings.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/text/ShownText.h"
#include "snapshot/VolumeSnapshot.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

SnapshotLists* gCurrent = nullptr;

constexpr UInt32 kListGrowth = 4;
constexpr UInt16 kSoftwareLockBit = 0x8000;
// Names are compared on at most their first 63 characters.
constexpr size_t kMatchedNameLength = 63;

}  // namespace

// A failed Create is not reported here; the build methods test the pointers and return memFullErr.
SnapshotLists::SnapshotLists() : fVolumes(nullptr), fDevices(nullptr) {
  (void)ZSharedObjectArray<ZMacFsVolume>::Create(kListGrowth, 0, &fVolumes);
  (void)ZBasicDeviceList::Create(&fDevices);
  gCurrent = this;
}

// The volumes' devices are closed while the list still holds the volumes. gCurrent is cleared only
// if it still names this object, so a later instance stays registered.
SnapshotLists::~SnapshotLists() {
  if (fVolumes) {
    for (UInt32 i = 0; i < fVolumes->GetCount(); ++i)
      if (ZMacFsVolume* volume = fVolumes->ValueAt(i)) volume->CloseDevice();
  }
  delete fVolumes;
  delete fDevices;
  if (gCurrent == this) gCurrent = nullptr;
}

SnapshotLists* SnapshotLists::Current() { return gCurrent; }

// A volume that cannot be used is noted and skipped. An error from GetVolumeAttributes or
// AppendValue ends the whole build instead, and the volumes already added stay in the list.
OSErr SnapshotLists::BuildVolumeList() {
  if (fVolumes == nullptr) return memFullErr;
  MountedVolumeIterator iterator;
  ZPartitionDriver* raw = nullptr;
  while (iterator.Next(&raw)) {
    // The identifier object is closed and let go after use.
    std::unique_ptr<ZPartitionDriver, void (*)(ZPartitionDriver*)> driver(raw, [](ZPartitionDriver* d) {
      d->Close();
      d->Release();
    });
    SInt16 vRefNum = 0;
    if (driver->GetVRefNum(&vRefNum) != noErr) {
      fLeftOut.push_back("a mounted volume the File Manager does not serve");
      continue;
    }
    FSVolumeInfo info{};
    HFSUniStr255 name{};
    // Only a successful call that reports the lock leaves the volume out; if the call fails, the
    // volume goes on to the later checks.
    if (FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoFlags, &info, &name, nullptr) == noErr &&
        (info.flags & kFSVolFlagHardwareLockedMask)) {
      fLeftOut.push_back("'" + ShownUTF8(name) + "' is mounted read-only");
      continue;
    }
    ZMacFsVolume* volume = ZMacFsVolume::CreateForDevice(driver.get(), true);
    if (volume == nullptr) {
      fLeftOut.push_back("a mounted volume holds no HFS or HFS Plus volume this tool can open");
      continue;
    }
    TSharedRef<ZMacFsVolume> hold(volume, false);
    UInt16 attributes = 0;
    if (OSErr err = volume->GetVolumeAttributes(&attributes)) return err;
    if (attributes & kSoftwareLockBit) {
      LeftOut(volume, "is software-locked");
      continue;
    }
    if (OSErr err = fVolumes->AppendValue(volume)) return err;
  }
  return noErr;
}

OSErr SnapshotLists::BuildDeviceList() {
  if (fDevices == nullptr) return memFullErr;
  // A bus that fails hides only its own devices (their volumes are left
  // out, saying why), never the later buses' ones.
  (void)AddEveryDevice(fDevices, DiskImages::kIncluded);
  return noErr;
}

// SnapshotOneVolume turns these errors into noErr after logging them, so the run goes on to the
// next volume. The B-tree errors are tested as a range, so their constants must stay in numeric
// order between the two ends.
bool SnapshotLists::IsIgnorable(OSErr error) {
  switch (error) {
    case -34:  // disk full
    case -35:  // no such volume
    case -44:  // write-protected
    case -46:  // volume locked
    case -47:  // file busy
    case -56:  // no such drive
    case -57:  // not a Macintosh disk
    case -61:  // write permission refused
    case 18501:  // volume file too fragmented
      return true;
    default:
      // The volume's own trees are damaged: that volume alone is skipped.
      return error >= kBTreeErrTooManyNodes && error <= kBTreeErrDesktopCreator;
  }
}

// The first matching pattern decides, and null patterns are passed over. A name that cannot be
// read is matched as an empty string.
bool SnapshotLists::Matches(ZMacFsVolume* volume, int patternCount, char* const* patterns) {
  char name[kMatchedNameLength + 1] = {};
  Str255 pascal;
  if (volume->GetName(pascal) == noErr) {
    const size_t length = pascal[0] < kMatchedNameLength ? pascal[0] : kMatchedNameLength;
    std::memcpy(name, pascal + 1, length);
  }
  char path[256] = {};
  (void)volume->GetMountPath(path);
  for (int i = 0; i < patternCount; ++i) {
    const char* pattern = patterns[i];
    if (pattern == nullptr) continue;
    const char* subject = pattern[0] == '/' ? path : name;
    if (MatchWildcard(subject, pattern, false)) return true;
  }
  return false;
}

void SnapshotLists::LeftOut(ZMacFsVolume* volume, const char* why) {
  Str255 name;
  std::string shown = "<unknown>";
  if (volume->GetName(name) == noErr) shown = ShownText(name);
  fLeftOut.push_back("'" + shown + "' " + why);
}

// Two entries come out as: 'A' is software-locked; 'B' is mounted read-only.
std::string SnapshotLists::NoVolumeReason() const {
  if (fLeftOut.empty()) return "no HFS or HFS Plus volume is mounted";
  std::string reason;
  for (const std::string& item : fLeftOut) reason += (reason.empty() ? "" : "; ") + item;
  return reason;
}

// The device is closed first, while the list still holds the volume. Later volumes move down one
// place, so a caller walking the list must not advance its index after a drop.
void SnapshotLists::Drop(UInt32 index) {
  if (ZMacFsVolume* volume = fVolumes->ValueAt(index)) volume->CloseDevice();
  fVolumes->RemoveAt(index);
}

bool SnapshotLists::IsOnListedDevice(ZMacFsVolume* volume) {
  // Only whether a device was found matters here, so the reference is given back at once.
  ZBasicDevice* device = FindDeviceOfVolume(volume, fDevices);
  const bool found = device != nullptr;
  if (device) device->Release();
  // No raw device stays open between volumes.
  for (UInt32 i = 0; i < fDevices->GetCount(); ++i)
    if (ZBasicDevice* listed = fDevices->ValueAt(i)) listed->CloseAllFiles();
  return found;
}

// Unmounted volumes stay in the list, and a further pass looks at them again. With A mounted and B
// not, the first pass attempts and drops A and keeps B. If B is mounted by the second pass it is
// attempted; if not, that pass attempts nothing and the loop ends. Each pass that leads to another
// has dropped at least one volume, so the passes cannot go on for ever.
int SnapshotLists::SnapshotVolumes(int patternCount, char* const* patterns) {
  if (fVolumes == nullptr) return kFatalError;
  int result = kNoVolumeChosen;
  bool deviceFilter = true;
  for (;;) {
    // Both flags belong to one pass: the repeat ends once a pass attempts nothing.
    bool attempted = false;
    bool sawUnmounted = false;
    UInt32 index = 0;
    while (index < fVolumes->GetCount()) {
      ZMacFsVolume* volume = fVolumes->ValueAt(index);
      if (deviceFilter && !IsOnListedDevice(volume)) {
        // A volume that fills its disk is on it too, as the partition the disk presents.
        LeftOut(volume, "lies on no disk this tool lists");
        Drop(index);
        continue;
      }
      if (!volume->IsMounted()) {
        volume->CloseDevice();
        sawUnmounted = true;
        ++index;
        continue;
      }
      if (patternCount > 0 && !Matches(volume, patternCount, patterns)) {
        LeftOut(volume, "is not named on the command line");
        Drop(index);
        continue;
      }
      attempted = true;
      // Set before the snapshot runs, so a volume that fails with an ignorable error still counts
      // as attempted.
      result = kAttempted;
      if (SnapshotOneVolume(volume) != noErr) return kFatalError;
      Drop(index);
    }
    if (!(attempted && sawUnmounted)) break;
    // Volumes still in the list passed the device check in the first pass, so it is not repeated.
    deviceFilter = false;
  }
  return result;
}

// Disabled snapshots count as success and are not logged here. A cancel is not logged either, but
// it is returned and stops the run. Other errors are logged first: -61 then becomes noErr and the
// run continues, while -36 is returned and SnapshotVolumes ends with kFatalError.
OSErr SnapshotLists::SnapshotOneVolume(ZMacFsVolume* volume) {
  VolumeSnapshot snapshot(volume, fDevices);
  OSErr result = snapshot.Run();
  if (result == VolumeSnapshot::kSnapshotsDisabledErr) return noErr;
  if (result == noErr || result == userCanceledErr) return result;
  snapshot.LogError(result);
  return IsIgnorable(result) ? OSErr(noErr) : result;
}
