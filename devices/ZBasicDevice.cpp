/*
 * Moves blocks between memory and a whole disk through one DeviceNode, and runs eject, unmount and
 * map refresh over the partition records. Transfers, read hints and flushes all go through
 * OpenRawNode, which reuses an open node when its mode suffices; afterwards the node is closed
 * unless fKeepOpen or a holder keeps it. The records lead to volumes and from there to their
 * drivers, which are bound to this device before they are asked to act. A null fPartitions means
 * there are no records, and the loops over them then have nothing to do.
 */
#include "devices/ZBasicDevice.h"

#include <errno.h>
#include <fcntl.h>

#include <cstring>

#include "devices/VolumeID.h"
#include "devices/ZBasicPartition.h"
#include "devices/ZPartitionDriver.h"
#include "devices/ZPartitionVolume.h"
#include "foundation/ErrnoToOSErr.h"
#include "foundation/MemoryUtilities.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// A null source and a failed allocation both give null. The copy has 256 bytes, enough for the
// longest Pascal string, though only the length byte and its characters are filled.
StringPtr DuplicateString(ConstStringPtr s) {
  if (s == nullptr) return nullptr;
  StringPtr copy = reinterpret_cast<StringPtr>(NewPtr(256));
  if (copy) std::memcpy(copy, s, size_t(s[0]) + 1);
  return copy;
}

}  // namespace

ZBasicDevice::ZBasicDevice()
    : fReady(false),
      fEjectable(false),
      fMapEntryCount(0),
      fPartitionCount(0),
      fInterleave(0),
      fIsCD(false),
      fNoAppleMap(false),
      fVendor(nullptr),
      fProduct(nullptr),
      fRevision(nullptr),
      fDisplayName(nullptr),
      fPartitions(nullptr),
      fBlockBuffer(nullptr),
      fTransferBlocks(0),
      fMapPresent(false),
      fMapBlockSize(0),
      fKeepOpen(false),
      fOpenMode(0),
      fBlockNodeUsed(false),
      fNodeHolders(0),
      fBusy(false) {
  std::memset(fBSDName, 0, sizeof fBSDName);
}

// The copy has its own strings, block buffer and descriptor, since each destructor frees what its
// object holds. It starts with no node holders: those counted in the source will release the
// source, and nothing would lower a copied count here.
ZBasicDevice::ZBasicDevice(const ZBasicDevice& source)
    : ZBlockedDevice(source),
      fReady(source.fReady),
      fEjectable(source.fEjectable),
      fMapEntryCount(source.fMapEntryCount),
      fPartitionCount(source.fPartitionCount),
      fInterleave(source.fInterleave),
      fIsCD(source.fIsCD),
      fNoAppleMap(source.fNoAppleMap),
      fVendor(DuplicateString(source.fVendor)),
      fProduct(DuplicateString(source.fProduct)),
      fRevision(DuplicateString(source.fRevision)),
      fDisplayName(DuplicateString(source.fDisplayName)),
      fPartitions(nullptr),
      fBlockBuffer(nullptr),
      fTransferBlocks(source.fTransferBlocks),
      fMapPresent(source.fMapPresent),
      fMapBlockSize(source.fMapBlockSize),
      fKeepOpen(source.fKeepOpen),
      fOpenMode(source.fOpenMode),
      fBlockNodeUsed(source.fBlockNodeUsed),
      fNodeHolders(0),
      fBusy(false) {
  std::memcpy(fBSDName, source.fBSDName, sizeof fBSDName);
  // A failed allocation leaves null here; AllocateBlockBuffer tries again when ReadSector512 needs
  // the buffer.
  if (fBlockSize > 0) fBlockBuffer = reinterpret_cast<UInt8*>(NewPtr(Size(fBlockSize)));
  fNode.Duplicate(source.fNode);
}

ZBasicDevice::~ZBasicDevice() {
  // Must come before ForgetPartitions, because it walks the records to reach the volumes whose
  // devices it closes.
  CloseAllFiles();
  ForgetPartitions();
  if (fBlockBuffer) DisposePtr(Ptr(fBlockBuffer));
  DisposeString(&fVendor);
  DisposeString(&fProduct);
  DisposeString(&fRevision);
  DisposeString(&fDisplayName);
}

StringPtr ZBasicDevice::NewString(UInt8 room) {
  StringPtr s = reinterpret_cast<StringPtr>(NewPtr(Size(room) + 1));
  if (s) s[0] = 0;
  return s;
}

void ZBasicDevice::DisposeString(StringPtr* s) {
  if (*s) DisposePtr(Ptr(*s));
  *s = nullptr;
}

// The old name is gone even when the new one cannot be allocated. A null name clears it and
// answers false.
bool ZBasicDevice::SetDisplayName(ConstStr255Param name) {
  DisposeString(&fDisplayName);
  fDisplayName = DuplicateString(name);
  return fDisplayName != nullptr;
}

OSErr ZBasicDevice::AllocateBlockBuffer() {
  if (fBlockBuffer) return noErr;
  if (fBlockSize <= 0) return paramErr;
  fBlockBuffer = reinterpret_cast<UInt8*>(NewPtr(Size(fBlockSize)));
  return fBlockBuffer ? OSErr(noErr) : MemErrorOrFull();
}

// *allocated tells whether the read was tried: it stays false with a bad block size or no memory.
// Blocks of 2048 bytes take a buffer of 204800.
OSErr ZBasicDevice::TryHundredBlockRead(bool* allocated) {
  *allocated = false;
  if (fBlockSize <= 0) return paramErr;
  Ptr buffer = NewPtr(Size(fBlockSize) * 100);
  if (buffer == nullptr) return memFullErr;
  *allocated = true;
  OSErr err = ReadBlocks(buffer, 0, 100, nullptr);
  DisposePtr(buffer);
  return err;
}

// --- Raw node access ----------------------------------------------------------

OSErr ZBasicDevice::OpenRawNode(int mode, int* fd, bool* blockNodeUsed) {
  // A read-write node serves reads too, so reuse is refused only when a write finds a node opened
  // read-only. If that node is being kept open, it is closed first, together with the devices of
  // the partition volumes.
  if (fNode.IsOpen()) {
    if (mode == O_RDONLY || fOpenMode == O_RDWR) {
      *fd = fNode.GetDescriptor();
      *blockNodeUsed = fBlockNodeUsed;
      return noErr;
    }
    if (KeepsNodeOpen()) CloseAllFiles();
  }
  // The name is looked up from the device's address only while fBSDName is empty; later opens use
  // the stored one.
  if (fBSDName[0] == 0) GetVolumeIDDeviceName(GetAddress(), fBSDName, SInt16(fDeviceKind));

  SInt32 status = fNode.Open(fBSDName, mode);
  fBlockNodeUsed = status == 0 && !fNode.IsRawPath();
  fOpenMode = mode;
  *fd = fNode.GetDescriptor();
  *blockNodeUsed = fBlockNodeUsed;
  return ErrnoToOSErr(status);
}

// The count stops at 0, so a surplus call cannot wrap the unsigned value and keep the node open
// for good. The last holder's leaving closes the node unless fKeepOpen is set.
void ZBasicDevice::RemoveNodeHolder() {
  if (fNodeHolders > 0) --fNodeHolders;
  if (!KeepsNodeOpen()) fNode.Close();
}

// A short transfer answers eofErr, yet *outDone still counts the whole blocks moved: with
// 2048-byte blocks, 4 requested and 5000 of 8192 bytes moved, it is 2. A failed read or write
// counts as 0 bytes and so also ends as eofErr; other errors come from opening the node.
OSErr ZBasicDevice::TransferBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone, bool write) {
  if (outDone) *outDone = 0;
  int fd = -1;
  bool blockNode = false;
  if (OSErr err = OpenRawNode(write ? O_RDWR : O_RDONLY, &fd, &blockNode)) return err;

  const UInt64 blockSize = UInt64(fBlockSize > 0 ? fBlockSize : 512);
  const UInt64 total = UInt64(count) * blockSize;
  ssize_t n = write ? fNode.WriteAt(firstBlock * blockSize, buffer, size_t(total))
                    : fNode.ReadAt(firstBlock * blockSize, buffer, size_t(total));
  const UInt64 moved = n > 0 ? UInt64(n) : 0;
  if (!KeepsNodeOpen()) fNode.Close();
  if (outDone) *outDone = UInt32(moved / blockSize);
  return moved == total ? OSErr(noErr) : OSErr(eofErr);
}

OSErr ZBasicDevice::ReadBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) {
  return TransferBlocks(buffer, firstBlock, count, outDone, false);
}

OSErr ZBasicDevice::WriteBlocks(const void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) {
  return TransferBlocks(const_cast<void*>(buffer), firstBlock, count, outDone, true);
}

// On disks with larger blocks the whole block is read into fBlockBuffer and the sector copied out
// of it. With 2048-byte blocks there are 4 sectors to a block, so sector 7 lies in block 1 at byte
// (7 - 4) * 512 = 1536.
OSErr ZBasicDevice::ReadSector512(void* buffer, UInt64 sector) {
  if (fBlockSize == 512) return ReadBlocks(buffer, sector, 1, nullptr);
  if (fBlockSize < 512) return paramErr;
  if (OSErr err = AllocateBlockBuffer()) return err;
  UInt64 perBlock = UInt64(fBlockSize) / 512;
  UInt64 block = sector / perBlock;
  OSErr err = ReadBlocks(fBlockBuffer, block, 1, nullptr);
  if (err == noErr) std::memcpy(buffer, fBlockBuffer + (sector - block * perBlock) * 512, 512);
  return err;
}

void ZBasicDevice::CloseAllFiles() {
  fNode.Close();
  if (fPartitions == nullptr) return;
  for (UInt32 i = 0; i < fPartitions->GetCount(); ++i)
    if (ZPartitionVolume* volume = fPartitions->ValueAt(i)->GetVolume()) volume->CloseDevice();
}

bool ZBasicDevice::AnyPartitionMarked() const {
  if (fPartitions == nullptr) return false;
  for (UInt32 i = 0; i < fPartitions->GetCount(); ++i)
    if (fPartitions->ValueAt(i)->IsSetMember()) return true;
  return false;
}

// ForgetPartitions zeroes the block count, block size and lock, so they are saved first and put
// back before the map is read. It leaves the partition and entry counts alone; they are cleared
// here so that the map is read afresh.
OSErr ZBasicDevice::Refresh() {
  const UInt64 blockCount = fBlockCount;
  const SInt32 blockSize = fBlockSize;
  const bool locked = fLocked;
  ForgetPartitions();
  fBlockCount = blockCount;
  fBlockSize = blockSize;
  fLocked = locked;
  fPartitionCount = 0;
  fMapEntryCount = 0;
  return ReadPartitionMap(true);
}

void ZBasicDevice::ForgetPartitions() {
  if (fPartitions) {
    fPartitions->DeleteAll();
    delete fPartitions;
    fPartitions = nullptr;
  }
  fBlockCount = 0;
  fBlockSize = 0;
  fLocked = false;
}

// --- Whole-device actions -------------------------------------------------------

OSErr ZBasicDevice::Eject() {
  if (fPartitions == nullptr) return noErr;
  DeviceAddress address;
  GetDeviceAddress(&address);
  for (UInt32 i = 0; i < fPartitions->GetCount(); ++i) {
    ZBasicPartition* record = fPartitions->ValueAt(i);
    ZPartitionVolume* volume = record->GetVolume();
    if (volume == nullptr) continue;
    ZPartitionDriver* driver = volume->GetPartitionDriver();
    // The first record with a volume decides: if that volume has no driver, later records are not
    // tried.
    if (driver == nullptr) return noErr;
    if (!driver->IsOnDevice(address)) driver->AttachToDevice(record->GetMapIndex(), this);
    return driver->Eject(nullptr);
  }
  return noErr;
}

OSErr ZBasicDevice::UnmountAll() {
  if (fPartitions == nullptr) return noErr;
  DeviceAddress address;
  GetDeviceAddress(&address);
  for (UInt32 i = 0; i < fPartitions->GetCount(); ++i) {
    ZBasicPartition* record = fPartitions->ValueAt(i);
    ZPartitionVolume* volume = record->GetVolume();
    ZPartitionDriver* driver = volume ? volume->GetPartitionDriver() : nullptr;
    if (driver == nullptr) continue;
    if (!driver->IsOnDevice(address)) driver->AttachToDevice(record->GetMapIndex(), this);
    // Asked only after the driver is bound to this device. On an error, volumes already unmounted
    // stay so; nothing here mounts them again.
    if (driver->IsMounted())
      if (OSErr err = driver->Unmount(nullptr, true)) return err;
  }
  return noErr;
}

// The answer is the fReady field, not the result of CheckReady, so a bus that does not set the
// field leaves the earlier answer standing.
bool ZBasicDevice::IsReady(bool refreshState) {
  CheckReady(refreshState);
  return fReady;
}

bool ZBasicDevice::IsStripeSetMember() {
  if (fPartitions == nullptr) return false;
  for (UInt32 i = 0; i < fPartitions->GetCount(); ++i)
    if (fPartitions->ValueAt(i)->IsSetMember()) return true;
  return false;
}

bool ZBasicDevice::IsAppleRAIDMember() { return DeviceInfoIsAppleRAID(fIOObject); }

// Orders by ID word alone and ignores the registry object; a bus can override this with an order
// of its own.
bool ZBasicDevice::IsIDBefore(UInt32 idWord, io_object_t) { return fIDWord < idWord; }

bool ZBasicDevice::IsSameDevice(ZBasicDevice* other) {
  return fDeviceKind == other->fDeviceKind && fIDWord == other->fIDWord;
}

bool ZBasicDevice::IsBefore(ZBasicDevice* other) {
  if (fDeviceKind != other->fDeviceKind) return fDeviceKind < other->fDeviceKind;
  return IsIDBefore(other->fIDWord, other->fIOObject);
}

// Unlike IsSameDevice, this needs the registry object to match as well. Equal ID words with
// different objects go to IsIDBefore, whose version here answers false.
bool ZBasicDevice::IsBeforeOrSame(ZBasicDevice* other) {
  if (fDeviceKind != other->fDeviceKind) return fDeviceKind < other->fDeviceKind;
  if (fIDWord == other->fIDWord && fIOObject == other->fIOObject) return true;
  return IsIDBefore(other->fIDWord, other->fIOObject);
}

// For example, 0x0E000005 is split into major 14 and minor 5.
bool ContainsBSDDevice(ZBasicDevice* device, SInt32 bsdDevice) {
  return DeviceHasBSDNumber(device->GetIOObject(), (bsdDevice >> 24) & 0xFF, bsdDevice & 0xFFFF);
}

OSErr LookUpPartitionRecord(ZBasicDevice* device, SInt16 mapIndex, UInt8 out[8]) {
  std::memset(out, 0, 8);
  DeviceAddress address;
  device->GetDeviceAddress(&address);
  if (ZObjectArray<ZBasicPartition>* records = device->GetPartitions())
    for (UInt32 i = 0; i < records->GetCount(); ++i)
      if (records->ValueAt(i)->GetMapIndex() == mapIndex) break;
  return 25432;  // no caller relies on a record from here
}

void ZBasicDevice::WillReadBlocks(UInt64 firstBlock, UInt64 count) {
  int fd = -1;
  bool blockNode = false;
  const UInt64 blockSize = UInt64(fBlockSize > 0 ? fBlockSize : 512);
  UInt64 offset = 0, length = 0;
  // The call is only a hint, so an empty range, one whose byte offset or length overflows 64 bits,
  // or a node that will not open is dropped without an error.
  if (count == 0 || __builtin_mul_overflow(firstBlock, blockSize, &offset) ||
      __builtin_mul_overflow(count, blockSize, &length))
    return;
  if (OpenRawNode(O_RDONLY, &fd, &blockNode) != noErr) return;
  fNode.WillRead(offset, length);
  if (!KeepsNodeOpen()) fNode.Close();
}

OSErr ZBasicDevice::Synchronize() {
  // Any read-write descriptor of the node flushes what the device holds.
  int fd = -1;
  bool blockNode = false;
  if (OpenRawNode(O_RDWR, &fd, &blockNode) != noErr) return noErr;  // nothing written through it
  // errno is read before the node is closed, since closing could change it.
  OSErr err = fNode.Synchronize() == 0 ? OSErr(noErr) : ErrnoToOSErr(errno);
  if (!KeepsNodeOpen()) fNode.Close();
  return err;
}

// The array is created at the first volume found, so null can mean no records, no volumes or no
// memory for the array.
ZSharedObjectArray<ZPartitionVolume>* GetMountedVolumes(ZBasicDevice* device) {
  if (device->GetPartitions() == nullptr) device->ReadPartitionMap(true);
  ZObjectArray<ZBasicPartition>* records = device->GetPartitions();
  if (records == nullptr) return nullptr;
  ZSharedObjectArray<ZPartitionVolume>* volumes = nullptr;
  DeviceAddress address;
  device->GetDeviceAddress(&address);
  for (UInt32 i = 0; i < records->GetCount(); ++i) {
    ZBasicPartition* record = records->ValueAt(i);
    ZPartitionVolume* volume = record->GetVolume();
    if (volume == nullptr) continue;
    if (ZPartitionDriver* driver = volume->GetPartitionDriver())
      if (!driver->IsOnDevice(address)) driver->AttachToDevice(record->GetMapIndex(), device);
    if (volumes == nullptr && ZSharedObjectArray<ZPartitionVolume>::Create(4, 0, &volumes) != noErr) return nullptr;
    volumes->AppendValue(volume);
  }
  if (volumes) volumes->Compact();
  return volumes;
}
