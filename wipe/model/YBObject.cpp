/*
 * Holds the state behind what the program can wipe: names, the way from an item to its volume, and
 * what a volume row shows. A file or folder has no volume pointer; it climbs its containers to the
 * nearest YBDisk and takes the reference number from there, 0 standing for not mounted. YBDisk and
 * YBDevice keep a reference on their volume or device for as long as they live. For a volume,
 * SetUp reads everything once and Refresh reads again what can change while it stays mounted. The
 * last functions adapt callbacks that take a YBObject to the engine's WipeSubject types.
 */
#include "wipe/model/YBObject.h"

#include <cstring>
#include <utility>

#include "devices/ZBasicDevice.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/Folders.h"
#include "platform/files/VolumeList.h"
#include "platform/system/ProcessManager.h"
#include "platform/text/RelString.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/engine/WipeProgress.h"

namespace {

// The volume that holds the System Folder; 0 when none is known.
FSVolumeRefNum StartupVolume() {
  FSVolumeRefNum vRefNum = 0;
  SInt32 dirID = 0;
  if (FindFolder(kOnSystemDisk, kSystemFolderType, false, &vRefNum, &dirID) == noErr) return vRefNum;
  VolumeList::Entry entry;
  // Reached only when FindFolder fails; the volume list then gives its own answer.
  return VolumeList::Instance().SystemVolume(&entry) ? entry.refNum : FSVolumeRefNum(0);
}

// The volume of the running program's file; 0 when it cannot be told.
FSVolumeRefNum ProgramVolume() {
  ProcessSerialNumber psn{0, kCurrentProcess};
  FSRef ref;
  FSCatalogInfo info{};
  if (GetProcessBundleLocation(&psn, &ref) != noErr ||
      FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr) != noErr)
    return 0;
  return info.volume;
}

}  // namespace

YBObject::YBObject(LModelObject* container, DescType kind, ConstStr255Param name)
    : ZModelObject(container, kind), fName{0}, fCancelled(false) {
  SetName(name);
}

StringPtr YBObject::GetModelName(Str255 outModelName) const {
  // Copies the length byte and the characters, so the caller's buffer needs room for a full 256
  // bytes.
  std::memcpy(outModelName, fName, size_t(fName[0]) + 1);
  return outModelName;
}

void YBObject::SetName(ConstStr255Param name) {
  fName[0] = 0;
  if (name) std::memcpy(fName, name, size_t(name[0]) + 1);
}

YBHFSObject::YBHFSObject(LModelObject* container, DescType kind, ConstStr255Param name, UInt32 parentID,
                         UInt32 ownID)
    : YBObject(container, kind, name), fParentID(parentID), fOwnID(ownID) {}

YBDisk* YBHFSObject::GetDisk() const {
  for (LModelObject* up = GetSuperModel(); up != nullptr; up = up->GetSuperModel()) {
    // The nearest HFS container answers for the rest of the chain, and YBDisk ends it by returning
    // itself. Containers of other classes are stepped over.
    if (auto* item = dynamic_cast<YBHFSObject*>(up)) return item->GetDisk();
  }
  return nullptr;
}

FSVolumeRefNum YBHFSObject::GetVRefNum() const {
  YBDisk* disk = GetDisk();
  if (disk == nullptr || disk->GetVolume() == nullptr) return 0;
  return disk->GetVolume()->GetVRefNum();
}

YBFile::YBFile(LModelObject* container, ConstStr255Param name, UInt32 parentID)
    : YBHFSObject(container, kWipeKindFile, name, parentID, 0) {}

YBFolder::YBFolder(LModelObject* container, ConstStr255Param name, UInt32 parentID, UInt32 ownID)
    : YBHFSObject(container, kWipeKindFolder, name, parentID, ownID) {}

// ioDrDirID carries the parent's ID into the call and the folder's own ID out of it. The name goes
// in as a copy because the call may write to that buffer. A failed lookup, or a record that is not
// a folder, leaves 0, so the next call tries again.
UInt32 YBFolder::GetOwnID() {
  if (fOwnID != 0) return fOwnID;
  Str255 name;
  std::memcpy(name, fName, size_t(fName[0]) + 1);
  CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = GetVRefNum();
  pb.dirInfo.ioDrDirID = SInt32(fParentID);
  if (PBGetCatInfoSync(&pb) == noErr && (pb.dirInfo.ioFlAttrib & 0x10)) fOwnID = UInt32(pb.dirInfo.ioDrDirID);
  return fOwnID;
}

YBDisk::YBDisk(LModelObject* container, ConstStr255Param name, ZMacFsVolume* volume)
    : YBHFSObject(container, kWipeKindDisk, name, kRootParentID, kRootFolderID), fVolume(volume) {
  if (fVolume) fVolume->Retain();
}

YBDisk::~YBDisk() {
  if (fVolume) fVolume->Release();
}

void YBDisk::SetUp() {
  (void)Refresh();
  const FSVolumeRefNum vRefNum = GetVRefNum();
  // Both helpers return 0 for unknown; without the test for 0 an unmounted volume would match an
  // unknown startup volume.
  fStartup = vRefNum != 0 && vRefNum == StartupVolume();
  fProgramVolume = vRefNum != 0 && vRefNum == ProgramVolume();
  ZPartitionDriver* driver = fVolume != nullptr ? fVolume->GetPartitionDriver() : nullptr;
  fEjectable = driver != nullptr && driver->IsEjectable();
}

bool YBDisk::Refresh() {
  if (fVolume == nullptr) return false;
  Identity identity;
  UInt32 modified = 0;
  (void)fVolume->GetDates(&identity.created, &modified);
  identity.sectors = fVolume->GetSectorCount();
  identity.plus = fVolume->IsHFSPlus();
  fIdentity = identity;
  // The drive's lock: the volume's hardware lock or the medium's write
  // protection.
  bool locked = false;
  if (ZPartitionDriver* driver = fVolume->GetPartitionDriver()) {
    UInt8 status[4] = {0, 0, 0, 0};
    // A drive that fails to answer counts as unlocked.
    locked = driver->GetDriveStatus(status) == noErr && ((status[0] & 0x80) != 0 || (status[1] & 0x80) != 0);
  } else {
    FSVolumeInfo info{};
    locked = FSGetVolumeInfo(GetVRefNum(), 0, nullptr, kFSVolInfoFlags, &info, nullptr, nullptr) == noErr &&
             (info.flags & kFSVolFlagHardwareLockedMask) != 0;
  }
  Str255 name = {0};
  const bool named = fVolume->GetName(name) == noErr && name[0] != 0;
  // Compared before SetName overwrites the old name. A change from "Data" to "DATA" is stored but
  // not reported.
  const bool renamed = named && !EqualString(name, fName, false, true);
  if (named) SetName(name);
  const bool relocked = locked != fLocked;
  fLocked = locked;
  return renamed || relocked;
}

YBDevice::YBDevice(LModelObject* container, DescType kind, ConstStr255Param name, ZBasicDevice* device)
    : YBObject(container, kind, name), fDevice(device) {
  if (fDevice) fDevice->Retain();
}

YBDevice::~YBDevice() {
  if (fDevice) fDevice->Release();
}

void SetProgressWindowFactory(YBProgressWindowFactory factory) {
  // An empty callback must not be wrapped: the lambda around it would make a factory that looks
  // set and throws when called.
  if (!factory) return SetProgressWindowFactory(nullptr);
  ProgressWindowFactory engine = [factory = std::move(factory)](WipeSubject* object, bool freeSpace,
                                                                  WipeProgress** outWindow) {
    return factory(static_cast<YBObject*>(object), freeSpace, outWindow);
  };
  SetProgressWindowFactory(std::move(engine));
}

void SetProgressWindowFactory(std::nullptr_t) { SetProgressWindowFactory(ProgressWindowFactory()); }

void SetWipeStopReporter(YBWipeStopReporter reporter) {
  WipeStopReporter engine;
  if (reporter) {
    engine = [reporter = std::move(reporter)](WipeSubject* object, const WipeProgress& window) {
      reporter(static_cast<YBObject*>(object), window);
    };
  }
  SetWipeStopReporter(std::move(engine));
}
