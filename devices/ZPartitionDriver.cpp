#include "devices/ZPartitionDriver.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "devices/DeviceInfo.h"
#include "devices/PartitionMapEntry.h"
#include "devices/VolumeID.h"
#include "devices/ZBasicDevice.h"
#include "devices/privileged/HelperClient.h"
#include "devices/privileged/PrivateFsClient.h"
#include "foundation/ErrnoToOSErr.h"
#include "foundation/MemoryUtilities.h"
#include "foundation/ZProgress.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/MountTable.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/io/ZIO.h"

namespace {

// A transfer moves in one piece, or in pieces of this size between the
// checks of a progress object.
constexpr UInt64 kProgressPiece = 1048576;
constexpr UInt32 kUnmountPollTicks = 30;  // half a second between the tests of an unmount
constexpr SInt32 kHelperNoSuchToken = 22;

double gWaitInterval = 0.01;

void ResetWaitInterval() { gWaitInterval = 0.01; }

void Wait(MountWaitCallback callback) {
  if (callback)
    callback();
  else
    ZPartitionDriver::DefaultWaitCallback();
}

bool Elapsed(UInt32 start) { return TickCount() - start >= ZPartitionDriver::kWaitTicks; }

void CopyBSDName(char* target, const char* source) {
  size_t n = strnlen(source, kDeviceBSDNameSize - 1);
  std::memcpy(target, source, n);
  target[n] = 0;
}

}  // namespace

double ZPartitionDriver::WaitInterval() { return gWaitInterval; }

void ZPartitionDriver::DefaultWaitCallback() {
  // There are no cooperative threads or run-loop sources to serve here: the
  // wait is the interval, on the clock that tests drive.
  unsigned long ticks = std::max<unsigned long>(1, (unsigned long)(gWaitInterval * 60.0 + 0.5));
  Delay(ticks, nullptr);
  if (gWaitInterval < 1.0) gWaitInterval *= 2;
}

bool VolumeQueryTrue(ZPartitionDriver*) { return true; }
bool VolumeQueryFalse() { return false; }
bool VolumeIDQueryFalse(DeviceAddress) { return false; }

// --- Construction -----------------------------------------------------------

void ZPartitionDriver::Init() {
  fBlockSize = 512;
  fDeviceKind = kBlockedDeviceKindPartition;
  fDeviceBlockSize = 512;
  fProgress = nullptr;
  std::memset(fBSDName, 0, sizeof fBSDName);
  fOpenFlags = 0;
  fMapIndex = 0;
  fProbed = false;
  fRemountToken = 0;
}

ZPartitionDriver::ZPartitionDriver() { Init(); }

ZPartitionDriver::ZPartitionDriver(DeviceAddress address, SInt16 mapIndex) {
  Init();
  fMapIndex = mapIndex;
  SetVolumeID(address);
}

ZPartitionDriver::ZPartitionDriver(const ZPartitionDriver& source) : ZBlockedDevice(source) {
  Init();
  std::memcpy(fBSDName, source.fBSDName, sizeof fBSDName);
  fPath = source.fPath;
  fOpenFlags = source.fOpenFlags;
  fRemountToken = source.fRemountToken;
  fMapIndex = source.fMapIndex;
  fDeviceBlockSize = source.fDeviceBlockSize;
  // The duplicate is the same node: a raw one keeps its block rule.
  fNode.Duplicate(source.fNode);
}

ZPartitionDriver::~ZPartitionDriver() { Close(); }

OSErr ZPartitionDriver::Clone(ZBlockedDevice** outDevice) {
  *outDevice = nullptr;
  ZPartitionDriver* copy = new (std::nothrow) ZPartitionDriver(*this);
  if (copy == nullptr) return MemErrorOrFull();
  *outDevice = copy;
  return noErr;
}

// --- Binding ----------------------------------------------------------------

void ZPartitionDriver::SetKindAndRefNum(UInt8 kind, SInt16 vRefNum) {
  fIDWord = MakeVolumeIDWord(kind, VolumeIDMapIndex(fIDWord), vRefNum);
}

void ZPartitionDriver::SetVolumeID(DeviceAddress address) {
  // The mounted volume is looked for once, for its private path and its lock.
  MountedVolume mounted;
  bool found = FindMountedVolume(address, &mounted) == noErr;
  char path[256];
  if (PrivateFsEnsureLoaded() == noErr && found && MakePrivateVolumePath(mounted, "whole", path) == noErr)
    fPath = path;
  else
    fPath.clear();

  // A name found for another device or map entry would be wrong now.
  if (address.ioObject != fIOObject || VolumeIDMapIndex(address.idWord) != VolumeIDMapIndex(fIDWord))
    std::memset(fBSDName, 0, sizeof fBSDName);
  SetIOObject(address.ioObject);
  fIDWord = address.idWord;
  Close();
  fOpenFlags = 0;

  UInt8 kind = VolumeIDKind(fIDWord);
  if (kind < kVolumeIDMountedAlt || kind > kVolumeIDPartitionAlt) {
    fIDWord = MakeVolumeIDWord(kVolumeIDPartition, UInt8(fMapIndex), 0);
    kind = kVolumeIDPartition;
    found = FindMountedVolume(GetAddress(), &mounted) == noErr;
  }
  RefreshBSDName();
  std::string sizeNode =
      kind < kVolumeIDPartition ? fPath : fBSDName[0] ? DeviceNode::BlockPath(fBSDName) : std::string();

  if (found) {
    FSVolumeInfo info{};
    fLocked = FSGetVolumeInfo(mounted.vRefNum, 0, nullptr, kFSVolInfoFlags, &info, nullptr, nullptr) == noErr &&
              (info.flags & kFSVolFlagHardwareLockedMask) != 0;
  } else {
    fLocked = IsHardwareLocked();
  }

  static bool sDiskArbitrationReady = false;
  if (!sDiskArbitrationReady) {
    sDiskArbitrationReady = true;
    if (geteuid() == 0) DiskArbInit();
  }

  UInt64 size = 0;
  struct stat st;
  if (!sizeNode.empty() && seam::stat(sizeNode.c_str(), &st) == 0 && st.st_size > 0) size = UInt64(st.st_size);
  if (size == 0 && !sizeNode.empty()) size = ProbeNodeSize(sizeNode);
  fBlockCount = size / 512;
}

// The size of a node that stat does not tell: single-byte reads at 2^31,
// 2^32, ... while they succeed, then bisection between the last success
// and the first failure.
UInt64 ZPartitionDriver::ProbeNodeSize(const std::string& path) {
  DeviceNode node;
  if (node.OpenPath(path, O_RDONLY) != 0) return 0;
  auto readable = [&node](UInt64 at) {
    UInt8 byte;
    return node.ReadAt(at, &byte, 1) == 1;
  };
  UInt64 low = 0, high = UInt64(1) << 31;
  while (readable(high) && high < (UInt64(1) << 62)) {
    low = high;
    high <<= 1;
  }
  while (low + 512 < high) {
    UInt64 mid = low + (high - low) / 2;
    if (readable(mid))
      low = mid;
    else
      high = mid;
  }
  return high & ~UInt64(511);
}

void ZPartitionDriver::RefreshBSDName() {
  if (fIOObject == 0) {
    // A volume named by its reference number alone: the node it is mounted
    // from now, so that writes and unmounts reach its partition, and none
    // once it is gone (a name kept past the unmount could by then be
    // another disk's, and a mount would take that disk).
    fBSDName[0] = 0;
    if (VolumeIDRefNum(fIDWord) != 0) (void)GetMountedVolumeNodeName(GetAddress(), fBSDName);
    return;
  }
  if (fBSDName[0] != 0) return;
  UInt8 mapIndex = VolumeIDMapIndex(fIDWord);
  char name[kDeviceBSDNameSize] = {};
  if (DeviceInfoGetPartitionBSDName(fIOObject, mapIndex, name) != 0 || name[0] == 0) return;
  // A map entry without a node is answered with the whole disk's name: a
  // driver of one partition must never reach the whole disk.
  char whole[kDeviceBSDNameSize] = {};
  if (mapIndex != 0 && DeviceInfoGetBSDName(fIOObject, whole, 0) == 0 && std::strcmp(whole, name) == 0) return;
  CopyBSDName(fBSDName, name);
}

void ZPartitionDriver::AttachToDevice(SInt16 mapIndex, ZBasicDevice* device) {
  DeviceAddress deviceAddress;
  device->GetDeviceAddress(&deviceAddress);
  DeviceAddress current = GetAddress();
  RetainIOObject(current.ioObject);  // RebindVolumeID releases the one it is given
  DeviceAddress rebound = RebindVolumeID(current, mapIndex, deviceAddress.ioObject);
  if (rebound.ioObject != fIOObject || VolumeIDMapIndex(rebound.idWord) != VolumeIDMapIndex(fIDWord))
    std::memset(fBSDName, 0, sizeof fBSDName);
  SetIOObject(rebound.ioObject);
  ReleaseIOObject(rebound.ioObject);
  fIDWord = rebound.idWord;
  fMapIndex = mapIndex;
}

// --- Opening ----------------------------------------------------------------

SInt32 ZPartitionDriver::Open(int flags) {
  if (fNode.IsOpen() && (flags == fOpenFlags || (fOpenFlags & O_ACCMODE) == O_RDWR)) return 0;
  Close();
  fOpenFlags = flags;
  if ((flags & O_ACCMODE) == O_RDONLY && IsMounted() && !fPath.empty() && fNode.OpenPath(fPath, flags) == 0)
    return 0;
  RefreshBSDName();
  return fNode.Open(fBSDName, flags);
}

void ZPartitionDriver::Close() { fNode.Close(); }

// The first of 512, 1024, 2048 and 4096 bytes that reads from the start: a
// raw node reads whole device blocks only.
void ZPartitionDriver::ProbeDeviceBlockSize() {
  RefreshBSDName();
  if (fBSDName[0] == 0) return;
  DeviceNode node;
  fDeviceBlockSize = 0;
  if (node.Open(fBSDName, O_RDONLY) == 0) {
    static UInt8 scratch[4096];
    for (SInt32 size : {512, 1024, 2048, 4096}) {
      if (size % node.GetTransferUnit() == 0 && node.ReadAt(0, scratch, size_t(size)) >= 0) {
        fDeviceBlockSize = size;
        break;
      }
    }
  }
  if (fDeviceBlockSize == 0) fDeviceBlockSize = 512;
  fProbed = true;
}

// --- Transfers --------------------------------------------------------------

OSErr ZPartitionDriver::ReadSector512(void* buffer, UInt64 sector) { return ReadBlocks(buffer, sector, 1, nullptr); }

OSErr ZPartitionDriver::ReadBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) {
  return Transfer(buffer, firstBlock, count, outDone, false);
}

OSErr ZPartitionDriver::WriteBlocks(const void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) {
  return Transfer(const_cast<void*>(buffer), firstBlock, count, outDone, true);
}

OSErr ZPartitionDriver::DoReadBlocks(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) {
  return ZPartitionDriver::ReadBlocks(buffer, firstBlock, count, outDone);
}

OSErr ZPartitionDriver::DoWriteBlocks(const void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone) {
  return ZPartitionDriver::WriteBlocks(buffer, firstBlock, count, outDone);
}

OSErr ZPartitionDriver::GetByteCount(UInt64* bytes) {
  *bytes = fBlockCount * 512;
  return noErr;
}

OSErr ZPartitionDriver::Transfer(void* buffer, UInt64 firstBlock, UInt32 count, UInt32* outDone, bool write) {
  UInt32 done = 0;
  auto finish = [&](OSErr err) {
    if (outDone) *outDone = done;
    return err;
  };
  if (!fProbed) ProbeDeviceBlockSize();
  if (firstBlock > fBlockCount || count > fBlockCount - firstBlock) return finish(kIOErrBeyondDevice);
  if (SInt32 status = Open(write ? O_RDWR : O_RDONLY)) return finish(ErrnoToOSErr(status));

  // The node's whole-block rule is the node's own: a partial device block
  // is read (and for a write patched and written back) by the node.
  UInt8* bytes = static_cast<UInt8*>(buffer);
  UInt64 position = firstBlock * 512;
  UInt64 remaining = UInt64(count) * 512;
  UInt64 movedTotal = 0;
  while (remaining > 0) {
    size_t length = size_t(fProgress ? std::min(remaining, kProgressPiece) : remaining);
    ssize_t n = write ? fNode.WriteAt(position, bytes, length) : fNode.ReadAt(position, bytes, length);
    if (n < 0) return finish(ErrnoToOSErr(errno));
    if (n == 0) return finish(eofErr);
    UInt64 moved = UInt64(n);
    movedTotal += moved;
    done = UInt32(movedTotal / 512);
    bytes += moved;
    position += moved;
    remaining -= moved;
    if (remaining > 0 && fProgress) {
      if (OSErr err = fProgress->Check()) return finish(err);
      // The check runs the program's events, and one of them may have
      // closed this driver's node (a disk list built again closes every
      // node of its devices): the rest goes through a node opened again.
      if (SInt32 status = Open(write ? O_RDWR : O_RDONLY)) return finish(ErrnoToOSErr(status));
    }
  }
  return finish(noErr);
}

// --- Mounting ---------------------------------------------------------------

OSErr ZPartitionDriver::Mount(MountWaitCallback callback, bool readOnly) {
  Close();
  RefreshBSDName();
  OSErr err;
  if (geteuid() == 0) {
    TouchMountMarker(fBSDName);
    // Read-only is a hold of this process's work: should it end without
    // mounting the volume again, the disk layer does so.
    const int answer = readOnly ? DiskArbRequestMountHeldReadOnly(fBSDName) : DiskArbRequestMount_auto(fBSDName, false);
    err = answer != 0 ? ioErr : noErr;
  } else if (readOnly) {
    err = ErrnoToOSErr(HelperMountDisk(fBSDName, true));
  } else if (fRemountToken != 0) {
    SInt32 status = HelperRunDeferred(fRemountToken);
    fRemountToken = 0;
    if (status == kHelperNoSuchToken) status = HelperMountDisk(fBSDName);
    err = ErrnoToOSErr(status);
  } else {
    err = ErrnoToOSErr(HelperMountDisk(fBSDName));
  }
  if (err != noErr) return err;

  SetKindAndRefNum(kVolumeIDMounting, VolumeIDRefNum(fIDWord));
  ResetWaitInterval();
  UInt32 start = TickCount();
  bool mounted;
  for (;;) {
    Wait(callback);
    mounted = IsMounted();
    if (mounted || Elapsed(start)) break;
  }
  SInt16 vRefNum = 0;
  if (mounted) {
    ResetWaitInterval();
    start = TickCount();
    for (;;) {
      Wait(callback);
      vRefNum = VolumeIDToVRefNum(GetAddress());
      if (vRefNum != 0 || Elapsed(start)) break;
    }
  }
  if (vRefNum == 0) {
    SetKindAndRefNum(kVolumeIDPartition, 0);
    return badMDBErr;
  }
  SetKindAndRefNum(kVolumeIDMounted, vRefNum);
  char path[256];
  if (MakePrivateVolumePath(GetAddress(), "whole", path) == noErr)
    fPath = path;
  else
    fPath.clear();
  return noErr;
}

OSErr ZPartitionDriver::Unmount(MountWaitCallback callback, bool registerRemount) {
  return UnmountOrEject(callback, registerRemount, false);
}

OSErr ZPartitionDriver::Eject(MountWaitCallback callback) { return UnmountOrEject(callback, false, true); }

bool ZPartitionDriver::StillPresent(bool* mountPointStands, bool* volumeStands, bool* nodeStands,
                                    const std::string& mountPoint, UInt64 fsID, SInt16 oldRefNum, bool eject) {
  if (*mountPointStands) {
    *mountPointStands = false;
    for (const MountedFileSystem& m : ListMountedFileSystems())
      if (m.f_mntonname == mountPoint && m.f_fsid == fsID) *mountPointStands = true;
  }
  if (*volumeStands)
    *volumeStands = oldRefNum != 0 && FSGetVolumeInfo(oldRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr,
                                                      nullptr) == noErr;
  if (*nodeStands) {
    struct stat st;
    *nodeStands = eject && seam::stat(DeviceNode::RawPath(fBSDName).c_str(), &st) == 0;
  }
  return *mountPointStands || *volumeStands || *nodeStands;
}

OSErr ZPartitionDriver::UnmountOrEject(MountWaitCallback callback, bool registerRemount, bool eject) {
  UInt32 oldID = fIDWord;
  SInt16 oldRefNum = VolumeIDRefNum(fIDWord);
  Close();
  SetKindAndRefNum(kVolumeIDPartition, 0);
  auto fail = [&](OSErr err) {
    fIDWord = MakeVolumeIDWord(VolumeIDKind(oldID), VolumeIDMapIndex(fIDWord), VolumeIDRefNum(oldID));
    return err;
  };

  char mountPoint[90];
  UInt64 fsID = 0;
  if (OSErr err = GetMountInfo(mountPoint, &fsID)) return fail(err);

  // The all-volumes flag only with an eject: a plain unmount leaves the
  // disk's other volumes mounted. A volume to be mounted again stays held
  // in the disk layer, which mounts it again should this process end first.
  const int holdFlag = registerRemount && !eject ? kDiskArbHoldFlag : 0;
  OSErr err;
  if (geteuid() == 0) {
    int answer = eject ? DiskArbUnmountAndEjectRequest_async_auto(fBSDName, kDiskArbUnmountAllFlag)
                       : DiskArbUnmountRequest_async_auto(fBSDName, holdFlag);
    err = answer != 0 ? ioErr : noErr;
  } else {
    SInt32 status = eject ? HelperUnmountAndEjectDisk(fBSDName, kDiskArbUnmountAllFlag)
                          : HelperUnmountDisk(fBSDName, holdFlag);
    if (status == 0 && !eject && registerRemount) {
      SInt32 token = 0;
      status = HelperDeferMountDisk(fBSDName, &token);
      fRemountToken = token;
    }
    err = ErrnoToOSErr(status);
  }
  if (err != noErr) return fail(err);

  ResetWaitInterval();
  UInt32 start = TickCount();
  bool mountPointStands = true, volumeStands = true, nodeStands = true;
  // Looked at before the first wait: a request the disk layer carried out
  // at once costs no half second.
  while (StillPresent(&mountPointStands, &volumeStands, &nodeStands, mountPoint, fsID, oldRefNum, eject)) {
    if (Elapsed(start)) return fail(fBsyErr);
    Delay(kUnmountPollTicks, nullptr);
    Wait(callback);
  }
  return noErr;
}

bool ZPartitionDriver::IsMounted() {
  UInt8 kind = VolumeIDKind(fIDWord);
  if (kind != kVolumeIDMounted && kind != kVolumeIDMounting) return false;
  if (fIOObject == 0) return true;
  RefreshBSDName();
  if (fBSDName[0] == 0) return false;
  MountedFileSystem m;
  return FindMountFrom(DeviceNode::BlockPath(fBSDName), &m);
}

OSErr ZPartitionDriver::GetMountInfo(char mountPoint[90], UInt64* fsID) {
  // A driver bound to its map entry afresh has no node name yet.
  RefreshBSDName();
  if (fBSDName[0] == 0) return nsvErr;
  std::string from = DeviceNode::BlockPath(fBSDName);
  for (const MountedFileSystem& m : ListMountedFileSystems()) {
    if (m.f_mntfromname != from) continue;
    size_t n = std::min<size_t>(m.f_mntonname.size(), 89);
    std::memcpy(mountPoint, m.f_mntonname.data(), n);
    mountPoint[n] = 0;
    if (fsID) *fsID = m.f_fsid;
    return noErr;
  }
  return nsvErr;
}

// --- Queries ----------------------------------------------------------------

bool ZPartitionDriver::IsOnDevice(DeviceAddress device) const { return device.ioObject == fIOObject; }

bool ZPartitionDriver::IsEjectable() { return DeviceInfoIsEjectable(fIOObject); }

OSErr ZPartitionDriver::GetVRefNum(SInt16* vRefNum) const {
  *vRefNum = VolumeIDRefNum(fIDWord);
  return noErr;
}

OSErr ZPartitionDriver::GetFileSystemID(UInt16* fsID) {
  FSVolumeInfo info{};
  *fsID = 0;
  if (GetVolumeInfoByID(GetAddress(), 0, nullptr, kFSVolInfoFSInfo, &info, nullptr, nullptr) == noErr)
    *fsID = info.filesystemID;
  return noErr;
}

bool ZPartitionDriver::IsHardwareLocked() {
  FSVolumeInfo info{};
  return GetVolumeInfoByID(GetAddress(), 0, nullptr, kFSVolInfoFlags, &info, nullptr, nullptr) == noErr &&
         (info.flags & kFSVolFlagHardwareLockedMask) != 0;
}

bool ZPartitionDriver::IsReadOnlyForDamage() {
  MountedVolume volume;
  return FindMountedVolume(GetAddress(), &volume) == noErr && DiskArbReadOnlyForDamage(volume.mountPoint);
}

OSErr ZPartitionDriver::GetDriveStatus(UInt8 status[4]) {
  std::memset(status, 0, 4);
  if (fIOObject != 0 && DeviceInfoIsReadOnly(fIOObject)) status[1] |= 0x80;
  if (IsHardwareLocked()) status[0] |= 0x80;
  if (fIOObject != 0 && !DeviceInfoIsPresent(fIOObject, 0)) status[1] = 0;
  UInt8 kind = VolumeIDKind(fIDWord);
  if (kind == kVolumeIDMountedAlt || kind == kVolumeIDMounted || kind == kVolumeIDPartition) status[1] |= 0x01;
  if (!IsEjectable()) status[1] |= 0x08;
  status[3] |= 0x80;
  return noErr;
}

OSErr ZPartitionDriver::GetDeviceProductName(Str255 product) {
  DeviceInfoGetProductName(fIOObject, 0, product);
  return noErr;
}

OSErr ZPartitionDriver::GetDriverName(Str255 name) {
  name[0] = 0;
  return noErr;
}

OSErr ZPartitionDriver::GetPartitionLocation(UInt32* idWord, UInt64* startBytes, SInt16* mapIndex,
                                             SInt16* vRefNum) {
  if (idWord) *idWord = fIDWord;
  if (mapIndex) *mapIndex = VolumeIDMapIndex(fIDWord);
  if (vRefNum) *vRefNum = VolumeIDRefNum(fIDWord);
  if (startBytes == nullptr) return noErr;
  char name[kDeviceBSDNameSize] = {};
  if (GetVolumeIDDeviceName(GetAddress(), name, 0) != noErr || name[0] == 0) return noErr;
  DeviceNode node;
  if (node.Open(name, O_RDONLY) != 0) return noErr;
  UInt64 start;
  if (LocateMapEntryStart(node, VolumeIDMapIndex(fIDWord), &start) == noErr) *startBytes = start;
  return noErr;
}

bool ZPartitionDriver::IsUnpartitioned() {
  UInt64 start = 0;
  SInt16 index = 0;
  GetPartitionLocation(nullptr, &start, &index, nullptr);
  return (start == 0 && index == 0) || index >= 64;
}

OSErr ZPartitionDriver::Synchronize() {
  if (fNode.IsOpen() && (fOpenFlags & O_ACCMODE) == O_RDWR)
    return fNode.Synchronize() == 0 ? OSErr(noErr) : ErrnoToOSErr(errno);
  // Written through a descriptor closed since: any read-write one of the
  // partition's node reaches the same medium.
  RefreshBSDName();
  DeviceNode node;
  if (fBSDName[0] == 0 || node.OpenPath(DeviceNode::RawPath(fBSDName), O_RDWR) != 0) return noErr;
  return node.Synchronize() == 0 ? OSErr(noErr) : ErrnoToOSErr(errno);
}
