/*
 * Serves one HFS volume by holding a reference-counted byte store and the device beneath it, and
 * putting each question to one of the two. The device is found by walking from the store down to
 * its base, or is handed in by a caller. Name, dates, counts and geometry pass through one helper
 * that asks the device layer by the device's address; flushing, attributes and the mount path
 * first turn that address into a volume reference number. Mounting and unmounting work only when
 * the device is a partition driver.
 */
#include "volumes/hfs/ZVolume.h"

#include "devices/VolumeID.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZDiskDriverIO.h"
#include "foundation/FileSpecsAndNames.h"
#include "foundation/MemoryUtilities.h"
#include "foundation/UnicodeNames.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/text/TextEncodingConverter.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/io/ZIO.h"

namespace {

// The partition driver of a disk-driver store at the bottom of a chain.
ZPartitionDriver* DriverUnder(ZIO* store) {
  if (store == nullptr) return nullptr;
  // Either cast can give null: the base may be another kind of store, or its device another kind
  // of device. The result is not retained, so whoever keeps it must do that.
  auto* base = dynamic_cast<ZDiskDriverIO*>(store->GetBaseStore());
  return base ? dynamic_cast<ZPartitionDriver*>(base->GetDevice()) : nullptr;
}

}  // namespace

ZVolume::ZVolume() : fIO(nullptr), fDevice(nullptr), fStateWord(0) {}

ZVolume::~ZVolume() {
  if (fIO) fIO->Release();
  if (fDevice) fDevice->Release();
}

void ZVolume::TakeStore(ZIO* store, ZBlockedDevice* device) {
  // Retained before the old store is released: if both are the same object, the other order could
  // drop its last reference.
  if (store) store->Retain();
  if (fIO) fIO->Release();
  fIO = store;
  // When no driver turns up either, the device held so far stays. SetIO differs here: it drops the
  // old device in that case.
  if (device == nullptr) device = DriverUnder(store);
  if (device) SetDevice(device);
}

UInt64 ZVolume::GetSectorCount() {
  if (auto* driver = GetPartitionDriver()) {
    UInt64 bytes = 0;
    driver->GetByteCount(&bytes);
    return bytes / 512;
  }
  // Widened to 64 bits before multiplying, as a device of 4 GB or more would overflow 32 bits. For
  // example, 1,000 blocks of 2,048 bytes make 4,000 sectors.
  if (fDevice) return fDevice->GetBlockCount() * UInt64(fDevice->GetBlockSize()) / 512;
  if (fIO) return fIO->GetLength() / 512;
  return 0;
}

UInt32 ZVolume::GetSectorSize() { return 512; }

bool ZVolume::IsMounted() {
  auto* driver = GetPartitionDriver();
  return driver != nullptr && driver->IsMounted();
}

OSErr ZVolume::Mount(bool, bool, MountWaitCallback callback) {
  auto* driver = GetPartitionDriver();
  if (driver == nullptr) return nsDrvErr;
  return driver->Mount(callback);
}

OSErr ZVolume::Unmount(bool, bool, MountWaitCallback callback, bool registerRemount) {
  // Cleared before the driver is looked up, so it is reset even when the call ends in nsDrvErr.
  fStateWord = 0;
  auto* driver = GetPartitionDriver();
  if (driver == nullptr) return nsDrvErr;
  return driver->Unmount(callback, registerRemount);
}

OSErr ZVolume::Flush() {
  SInt16 vRefNum = GetVRefNum();
  // A volume without a reference number has nothing to flush, which counts as success.
  return vRefNum != 0 ? FlushVol(nullptr, vRefNum) : OSErr(noErr);
}

SInt16 ZVolume::GetVRefNum() {
  if (fDevice == nullptr) return 0;
  return VolumeIDToVRefNum(fDevice->GetAddress());
}

ZIO* ZVolume::GetIO() { return fIO; }

void ZVolume::SetIO(ZIO* store) {
  // The old pair is released only after the new one is retained and stored, so passing the store
  // already held is harmless.
  ZIO* oldStore = fIO;
  ZBlockedDevice* oldDevice = fDevice;
  fDevice = nullptr;
  if (ZPartitionDriver* driver = DriverUnder(store)) {
    driver->Retain();
    fDevice = driver;
  }
  if (store) store->Retain();
  fIO = store;
  if (oldStore) oldStore->Release();
  if (oldDevice) oldDevice->Release();
}

ZPartitionDriver* ZVolume::GetPartitionDriver() { return dynamic_cast<ZPartitionDriver*>(fDevice); }

void ZVolume::SetDevice(ZBlockedDevice* device) {
  // A null argument is ignored, so this can replace the device but not remove it.
  if (device == nullptr || device == fDevice) return;
  device->Retain();
  if (fDevice) fDevice->Release();
  fDevice = device;
}

void ZVolume::CloseDevice() {
  // Closing keeps both references; they go when replaced or in the destructor.
  if (auto* driver = GetPartitionDriver()) driver->Close();
  if (fIO == nullptr) return;
  if (auto* base = dynamic_cast<ZBlockDeviceIO*>(fIO->GetBaseStore())) base->Close();
}

OSErr ZVolume::GetDeviceVolumeInfo(FSVolumeInfoBitmap which, FSVolumeInfo* info, HFSUniStr255* name) {
  if (fDevice == nullptr) return nsDrvErr;
  *info = FSVolumeInfo{};
  return GetVolumeInfoByID(fDevice->GetAddress(), 0, nullptr, which, info, name, nullptr);
}

OSErr ZVolume::GetBlessedFolder(UInt32* folderID) {
  *folderID = 0;
  FSVolumeInfo info;
  if (OSErr err = GetDeviceVolumeInfo(kFSVolInfoFinderInfo, &info, nullptr)) return err;
  *folderID = GetBE32(info.finderInfo);
  return noErr;
}

OSErr ZVolume::GetName(Str255 name) {
  name[0] = 0;
  FSVolumeInfo info;
  HFSUniStr255 unicode{};
  if (OSErr err = GetDeviceVolumeInfo(kFSVolInfoNone, &info, &unicode)) {
    // The device layer knows no such volume any more (unmounted behind our
    // back, or its device detached): it is off line, and its header must
    // not be read for a name it no longer has.
    return err == nsvErr ? OSErr(volOffLinErr) : err;
  }
  return OSErr(UnicodeToPascalName(&unicode, name, kTextEncodingMacRoman, false, 0));
}

OSErr ZVolume::GetUnicodeName(HFSUniStr255* name) {
  name->length = 0;
  FSVolumeInfo info;
  return GetDeviceVolumeInfo(kFSVolInfoNone, &info, name);
}

OSErr ZVolume::CopyNameString(CFStringRef* name) {
  *name = nullptr;
  HFSUniStr255 unicode{};
  // Goes through the virtual GetUnicodeName, so an override there changes this string too.
  if (OSErr err = GetUnicodeName(&unicode)) return err;
  *name = CFStringCreateWithCharacters(nullptr, unicode.unicode, unicode.length);
  return *name ? OSErr(noErr) : MemErrorOrFull();
}

OSErr ZVolume::GetDates(UInt32* created, UInt32* modified) {
  *created = *modified = 0;
  FSVolumeInfo info;
  if (OSErr err = GetDeviceVolumeInfo(kFSVolInfoCreateDate | kFSVolInfoModDate, &info, nullptr)) return err;
  *created = info.createDate.lowSeconds;
  *modified = info.modifyDate.lowSeconds;
  return noErr;
}

OSErr ZVolume::GetFileCount(UInt32* count) {
  *count = 0;
  FSVolumeInfo info;
  if (OSErr err = GetDeviceVolumeInfo(kFSVolInfoFileCount, &info, nullptr)) return err;
  *count = info.fileCount;
  return noErr;
}

OSErr ZVolume::GetFolderCount(UInt32* count) {
  *count = 0;
  FSVolumeInfo info;
  if (OSErr err = GetDeviceVolumeInfo(kFSVolInfoDirCount, &info, nullptr)) return err;
  *count = info.folderCount;
  return noErr;
}

OSErr ZVolume::GetGeometry(UInt32* blockSize, UInt64* firstSector, UInt32* totalBlocks, UInt32* freeBlocks) {
  FSVolumeInfo info;
  if (OSErr err = GetDeviceVolumeInfo(kFSVolInfoBlocks | kFSVolInfoSizes, &info, nullptr)) return err;
  UInt32 start = 0;
  // fDevice cannot be null here, since the query above would have returned nsDrvErr. The outputs
  // are written only after both queries succeed, so a failure leaves the caller's values as they
  // were.
  if (OSErr err = GetHFSAllocationStart(fDevice->GetAddress(), &start)) return err;
  if (blockSize) *blockSize = info.blockSize;
  if (firstSector) *firstSector = start;
  if (totalBlocks) *totalBlocks = info.totalBlocks;
  if (freeBlocks) *freeBlocks = info.freeBlocks;
  return noErr;
}

OSErr ZVolume::GetVolumeAttributes(UInt16* attributes) {
  *attributes = 0;
  SInt16 vRefNum = GetVRefNum();
  if (vRefNum == 0) return nsvErr;
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = vRefNum;
  // Index 0 selects the volume by ioVRefNum instead of by its place in the list of mounted
  // volumes.
  pb.volumeParam.ioVolIndex = 0;
  if (OSErr err = PBHGetVInfoSync(&pb)) return err;
  *attributes = UInt16(pb.volumeParam.ioVAtrb);
  return noErr;
}

OSErr ZVolume::GetMountPath(char path[256]) {
  path[0] = 0;
  SInt16 vRefNum = GetVRefNum();
  if (vRefNum == 0) return nsDrvErr;
  FSRef root;
  if (OSErr err = FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root)) return err;
  return OSErr(FSRefMakePath(&root, reinterpret_cast<UInt8*>(path), 256));
}
