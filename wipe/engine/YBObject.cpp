/*
 * Ties a model object to what a wipe works on: a file or folder, a volume or a device. Files and
 * folders keep their name and IDs and reach the volume by climbing the model to their disk. Disks
 * and devices retain the volume or device they are given until they are destroyed.
 */
#include "wipe/engine/YBObject.h"

#include <cstring>

#include "devices/ZBasicDevice.h"
#include "platform/files/FilesParamBlocks.h"
#include "volumes/hfs/ZMacFsVolume.h"

YBObject::YBObject(LModelObject* container, DescType kind, ConstStr255Param name)
    : ZModelObject(container, kind), fName{0}, fCancelled(false) {
  SetName(name);
}

StringPtr YBObject::GetModelName(Str255 outModelName) const {
  std::memcpy(outModelName, fName, size_t(fName[0]) + 1);
  return outModelName;
}

// The copy takes the length byte and the characters, so a name of 5 moves 6 bytes. Null gives the
// empty name.
void YBObject::SetName(ConstStr255Param name) {
  fName[0] = 0;
  if (name) std::memcpy(fName, name, size_t(name[0]) + 1);
}

YBHFSObject::YBHFSObject(LModelObject* container, DescType kind, ConstStr255Param name, UInt32 parentID,
                         UInt32 ownID)
    : YBObject(container, kind, name), fParentID(parentID), fOwnID(ownID) {}

YBDisk* YBHFSObject::GetDisk() const {
  // The nearest HFS ancestor's answer is final, even null; other ancestors are passed over.
  for (LModelObject* up = GetSuperModel(); up != nullptr; up = up->GetSuperModel()) {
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

// A known ID is kept; 0 means not looked up or not found, so a failed lookup is tried again on the
// next call.
UInt32 YBFolder::GetOwnID() {
  if (fOwnID != 0) return fOwnID;
  Str255 name;
  std::memcpy(name, fName, size_t(fName[0]) + 1);
  CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = GetVRefNum();
  pb.dirInfo.ioDrDirID = SInt32(fParentID);
  // Bit 0x10 marks a directory; a file of that name leaves the ID at 0.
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

YBDevice::YBDevice(LModelObject* container, DescType kind, ConstStr255Param name, ZBasicDevice* device)
    : YBObject(container, kind, name), fDevice(device) {
  if (fDevice) fDevice->Retain();
}

YBDevice::~YBDevice() {
  if (fDevice) fDevice->Release();
}
