#include "devices/ZPartitionDriver.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "devices/DeviceInfo.h"
#include "devices/NodeAccess.h"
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

constexpr SInt32 kRawTransferSize = 32768;
constexpr SInt32 kPrivateFileTransferSize = 1048576;
constexpr SInt32 kBlockNodeTransferSize = 512;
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
  fDescriptor = -1;
  fOpenFlags = 0;
  fTransferSize = 0;
  fMapIndex = 0;
  fRawNode = false;
  fProbed = false;
  fRemountToken = 0;
  fBounceBuffer = nullptr;
  fBounceSize = 0;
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
  fTransferSize = source.fTransferSize;
  fRemountToken = source.fRemountToken;
  fMapIndex = source.fMapIndex;
  fDeviceBlockSize = source.fDeviceBlockSize;
  if (source.fDescriptor != -1) {
    fDescriptor = seam::dup(source.fDescriptor);
    // The duplicate is the same node: a raw one keeps its block rule.
    if (fDescriptor != -1) fRawNode = source.fRawNode;
  }
}

ZPartitionDriver::~ZPartitionDriver() {
  Close();
  if (fBounceBuffer) DisposePtr(Ptr(fBounceBuffer));
}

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
  char path[256];
  if (PrivateFsEnsureLoaded() == noErr && MakePrivateVolumePath(address, "whole", path) == noErr)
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
  }
  RefreshBSDName();
  std::string sizeNode = kind < kVolumeIDPartition ? fPath : fBSDName[0] ? BlockNodePath(fBSDName) : std::string();

  fLocked = IsHardwareLocked();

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
UInt64 ZPartitionDriver::ProbeNodeSize(const std::string& node) {
  int fd = -1;
  if (OpenNodeOrAskHelper(node, O_RDONLY, &fd) != 0) return 0;
  auto readable = [fd](UInt64 at) {
    UInt8 byte;
    return seam::pread(fd, &byte, 1, off_t(at)) == 1;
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
  seam::close(fd);
  return high & ~UInt64(511);
}

void ZPartitionDriver::RefreshBSDName() {
  if (fBSDName[0] != 0 || fIOObject == 0) return;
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
  if (fDescriptor != -1 && (flags == fOpenFlags || (fOpenFlags & O_ACCMODE) == O_RDWR)) return 0;
  Close();
  fTransferSize = kRawTransferSize;
  fOpenFlags = flags;
  if ((flags & O_ACCMODE) == O_RDONLY && IsMounted() && !fPath.empty()) {
    fDescriptor = seam::open(fPath.c_str(), flags);
    if (fDescriptor != -1) {
      fRawNode = false;
      fTransferSize = kPrivateFileTransferSize;
      return 0;
    }
  }
  RefreshBSDName();
  fRawNode = true;
  SInt32 status = OpenNodeOrAskHelper(RawNodePath(fBSDName), flags, &fDescriptor);
  if (status == 0) return 0;
  fRawNode = false;
  fTransferSize = kBlockNodeTransferSize;
  status = OpenNodeOrAskHelper(BlockNodePath(fBSDName), flags, &fDescriptor);
  if (status != 0) fDescriptor = -1;
  return status;
}

void ZPartitionDriver::Close() { CloseNode(&fDescriptor); }

void ZPartitionDriver::ProbeDeviceBlockSize() {
  RefreshBSDName();
  if (fBSDName[0] == 0) return;
  int fd = -1;
  if (OpenNodeOrAskHelper(RawNodePath(fBSDName), O_RDONLY, &fd) != 0 &&
      OpenNodeOrAskHelper(BlockNodePath(fBSDName), O_RDONLY, &fd) != 0)
    fd = -1;
  if (fd != -1) {
    fDeviceBlockSize = 0;
    static UInt8 scratch[4096];
    for (SInt32 size : {512, 1024, 2048, 4096}) {
      if (seam::pread(fd, scratch, size_t(size), 0) >= 0) {
        fDeviceBlockSize = size;
        break;
      }
    }
    seam::close(fd);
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

// A transfer through the device blocks that hold [position, position + length).
// A write reads those blocks first and writes nothing when they cannot all be read.
OSErr ZPartitionDriver::Bounce(UInt64 position, UInt8* buffer, UInt32 length, bool write, UInt32* moved) {
  *moved = 0;
  UInt64 unit = UInt64(fDeviceBlockSize);
  UInt64 start = position - position % unit;
  UInt64 end = position + length;
  end += (unit - end % unit) % unit;
  UInt32 alignedLength = UInt32(end - start);
  UInt32 offset = UInt32(position - start);
  if (fBounceBuffer == nullptr || fBounceSize != alignedLength) {
    if (fBounceBuffer) DisposePtr(Ptr(fBounceBuffer));
    fBounceSize = 0;
    fBounceBuffer = reinterpret_cast<UInt8*>(NewPtr(Size(alignedLength)));
    if (fBounceBuffer == nullptr) return MemErrorOrFull();
    fBounceSize = alignedLength;
  }
  ssize_t got = seam::pread(fDescriptor, fBounceBuffer, alignedLength, off_t(start));
  if (got < 0) return ErrnoToOSErr(errno);
  if (!write) {
    if (UInt64(got) <= offset) return eofErr;
    *moved = UInt32(std::min<UInt64>(UInt64(got) - offset, length));
    std::memcpy(buffer, fBounceBuffer + offset, *moved);
    return noErr;
  }
  // Every block written back must hold what the device holds now.
  if (UInt64(got) != alignedLength) return eofErr;
  std::memcpy(fBounceBuffer + offset, buffer, length);
  ssize_t put = seam::pwrite(fDescriptor, fBounceBuffer, alignedLength, off_t(start));
  if (put < 0) return ErrnoToOSErr(errno);
  if (UInt64(put) <= offset) return eofErr;
  *moved = UInt32(std::min<UInt64>(UInt64(put) - offset, length));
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

  UInt8* bytes = static_cast<UInt8*>(buffer);
  UInt64 position = firstBlock * 512;
  UInt64 remaining = UInt64(count) * 512;
  UInt64 movedTotal = 0;
  bool bounce = fRawNode && fDeviceBlockSize != 512 && fDeviceBlockSize != 0;
  while (remaining > 0) {
    UInt32 length = UInt32(std::min<UInt64>(remaining, UInt64(fTransferSize)));
    UInt32 moved = 0;
    if (bounce) {
      if (OSErr err = Bounce(position, bytes, length, write, &moved)) return finish(err);
    } else {
      ssize_t n = write ? seam::pwrite(fDescriptor, bytes, length, off_t(position))
                        : seam::pread(fDescriptor, bytes, length, off_t(position));
      if (n < 0) return finish(ErrnoToOSErr(errno));
      moved = UInt32(n);
    }
    if (moved == 0) return finish(eofErr);
    movedTotal += moved;
    done = UInt32(movedTotal / 512);
    bytes += moved;
    position += moved;
    remaining -= moved;
    if (remaining > 0 && fProgress) {
      if (OSErr err = fProgress->Check()) return finish(err);
    }
  }
  return finish(noErr);
}

// --- Mounting ---------------------------------------------------------------

OSErr ZPartitionDriver::Mount(MountWaitCallback callback) {
  Close();
  RefreshBSDName();
  OSErr err;
  if (geteuid() == 0) {
    TouchMountMarker(fBSDName);
    err = DiskArbRequestMount_auto(fBSDName) != 0 ? ioErr : noErr;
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
    *nodeStands = eject && seam::stat(RawNodePath(fBSDName).c_str(), &st) == 0;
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

  OSErr err;
  if (geteuid() == 0) {
    int answer = eject ? DiskArbUnmountAndEjectRequest_async_auto(fBSDName, kDiskArbUnmountAllFlag)
                       : DiskArbUnmountRequest_async_auto(fBSDName, kDiskArbUnmountAllFlag);
    err = answer != 0 ? ioErr : noErr;
  } else {
    SInt32 status = eject ? HelperUnmountAndEjectDisk(fBSDName, kDiskArbUnmountAllFlag)
                          : HelperUnmountDisk(fBSDName, kDiskArbUnmountAllFlag);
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
  for (;;) {
    Delay(kUnmountPollTicks, nullptr);
    Wait(callback);
    if (!StillPresent(&mountPointStands, &volumeStands, &nodeStands, mountPoint, fsID, oldRefNum, eject)) break;
    if (Elapsed(start)) return fail(fBsyErr);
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
  return FindMountFrom(BlockNodePath(fBSDName), &m);
}

OSErr ZPartitionDriver::GetMountInfo(char mountPoint[90], UInt64* fsID) {
  if (fBSDName[0] == 0) return nsvErr;
  std::string from = BlockNodePath(fBSDName);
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
  int fd = -1;
  if (OpenNodeOrAskHelper(RawNodePath(name), O_RDONLY, &fd) != 0 &&
      OpenNodeOrAskHelper(BlockNodePath(name), O_RDONLY, &fd) != 0)
    return noErr;
  UInt64 start;
  if (LocateMapEntryStart(fd, VolumeIDMapIndex(fIDWord), &start) == noErr) *startBytes = start;
  seam::close(fd);
  return noErr;
}

bool ZPartitionDriver::IsUnpartitioned() {
  UInt64 start = 0;
  SInt16 index = 0;
  GetPartitionLocation(nullptr, &start, &index, nullptr);
  return (start == 0 && index == 0) || index >= 64;
}

OSErr ZPartitionDriver::Synchronize() {
  if (fDescriptor != -1 && (fOpenFlags & O_ACCMODE) == O_RDWR)
    return seam::fdatasync(fDescriptor) == 0 ? OSErr(noErr) : ErrnoToOSErr(errno);
  // Written through a descriptor closed since: any read-write one of the
  // partition's node reaches the same medium.
  RefreshBSDName();
  int fd = -1;
  if (fBSDName[0] == 0 || OpenNodeOrAskHelper(RawNodePath(fBSDName), O_RDWR, &fd) != 0) return noErr;
  OSErr err = seam::fdatasync(fd) == 0 ? OSErr(noErr) : ErrnoToOSErr(errno);
  seam::close(fd);
  return err;
}
