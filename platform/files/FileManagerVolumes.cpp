// Volume information and flushing.
#include <cstring>

#include "platform/files/FileRefs.h"
#include "platform/files/Files.h"
#include "platform/files/ForkTable.h"
#include "platform/files/SpecNames.h"
#include "platform/files/VolumeList.h"
#include "platform/toolbox/Clock.h"

namespace {

// A zero date means no date was set and has to stay 0; converting it would give the local time of
// some real moment.
UInt32 VolumeLocalSeconds(const UTCDateTime& d) {
  if (IsZeroUTCDateTime(d)) return 0;
  return UnixToMacLocalTime(UTCDateTimeToUnix(d));
}

// An index above 0 wins over the reference number. Without an index, reference number 0 stands for
// the system volume.
bool FindVolume(FSVolumeRefNum vRefNum, size_t index, VolumeList::Entry* entry) {
  VolumeList& list = VolumeList::Instance();
  if (index > 0) return list.ByIndex(index, entry);
  if (vRefNum == 0) return list.SystemVolume(entry);
  return list.ByRefNum(vRefNum, entry);
}

// Adds two flags the volume itself does not supply here: whether it is the system volume, and
// whether the fork table has at least one open fork on it, for which asking for the first entry is
// enough.
OSErr VolumeInfoOf(const VolumeList::Entry& e, FSVolumeInfo* info) {
  if (OSErr err = e.volume->GetVolumeInfo(kFSVolInfoGettableInfo, info)) return err;
  VolumeList::Entry system;
  if (VolumeList::Instance().SystemVolume(&system) && system.refNum == e.refNum)
    info->flags |= kFSVolFlagDefaultVolumeMask;
  if (ForkTable::Instance().ByIndex(1, e.refNum)) info->flags |= kFSVolFlagFilesOpenMask;
  return noErr;
}

// A stable non-zero number standing for the server of a network volume.
SInt32 ServerAddress(const std::string& mountPath) {
  // A 32-bit FNV-1a hash of the mount path, relying on unsigned wraparound. The same path gives
  // the same number each time.
  UInt32 h = 2166136261u;
  for (unsigned char c : mountPath) h = (h ^ c) * 16777619u;
  // Setting the lowest bit rules out 0, the value PBHGetVolParmsSync reports for volumes that are
  // not on a network.
  return SInt32(h | 1);
}

}  // namespace

OSErr FSGetVolumeInfo(FSVolumeRefNum volume, ItemCount volumeIndex, FSVolumeRefNum* actualVolume,
                      FSVolumeInfoBitmap whichInfo, FSVolumeInfo* info, HFSUniStr255* volumeName,
                      FSRef* rootDirectory) {
  VolumeList::Entry e;
  // The invalid reference number matters only without an index, since FindVolume ignores the
  // number when an index is given.
  if (volumeIndex == 0 && volume == kFSInvalidVolumeRefNum) return nsvErr;
  if (!FindVolume(volume, volumeIndex, &e)) return nsvErr;
  if (actualVolume) *actualVolume = e.refNum;
  // The bitmap serves as a yes or no: any non-zero value fills the whole structure. It is built in
  // a local copy, so an error leaves the caller's info unchanged.
  if (whichInfo && info) {
    FSVolumeInfo all{};
    if (OSErr err = VolumeInfoOf(e, &all)) return err;
    *info = all;
  }
  if (volumeName) ToHFSUniStr255(e.volume->Name(), volumeName);
  if (rootDirectory) {
    NodeRef root{e.volume, e.refNum, e.serial, fsRtDirID};
    MakeFSRef(root, fsRtDirID, rootDirectory);
  }
  return noErr;
}

// The name is ignored; the volume is found by number, with 0 flushing the system volume.
OSErr FlushVol(ConstStr63Param /*volName*/, FSVolumeRefNum vRefNum) {
  VolumeList::Entry e;
  if (!FindVolume(vRefNum, 0, &e)) return nsvErr;
  return e.volume->Flush();
}

OSErr PBHGetVInfoSync(HParmBlkPtr pb) {
  HVolumeParam& p = pb->volumeParam;
  VolumeList::Entry e;
  bool found = false;
  // A positive index counts through the volumes, a negative one asks for the name in ioNamePtr,
  // and 0 uses the reference number. A negative index with a null or empty name also falls back to
  // the reference number.
  if (p.ioVolIndex > 0) {
    found = FindVolume(0, size_t(p.ioVolIndex), &e);
  } else if (p.ioVolIndex < 0 && p.ioNamePtr && p.ioNamePtr[0]) {
    // By name: "Name:" or "Name".
    size_t n = p.ioNamePtr[0];
    if (p.ioNamePtr[n] == ':') --n;
    std::u16string wanted = SpecNameToCatalogName(p.ioNamePtr + 1, n);
    // Testing found before ByIndex matters: once a name matches, the list is not asked again, so e
    // still holds the matching volume.
    for (size_t i = 1; !found && VolumeList::Instance().ByIndex(i, &e); ++i) found = e.volume->Name() == wanted;
  } else {
    found = FindVolume(p.ioVRefNum, 0, &e);
  }
  if (!found) {
    p.ioResult = nsvErr;
    return nsvErr;
  }
  FSVolumeInfo info{};
  if (OSErr err = VolumeInfoOf(e, &info)) {
    p.ioResult = err;
    return err;
  }
  if (p.ioNamePtr) {
    // Volume names of this call fit a Str27.
    Str63 name;
    CatalogNameToSpecName(e.volume->Name(), fsRtDirID, name);
    // A 40-character name is cut to its first 27, so the copy below writes at most 28 bytes. The
    // buffer is overwritten even when it held the name to search for.
    if (name[0] > 27) name[0] = 27;
    std::memcpy(p.ioNamePtr, name, size_t(name[0]) + 1);
  }
  p.ioVRefNum = e.refNum;
  p.ioVCrDate = VolumeLocalSeconds(info.createDate);
  p.ioVLsMod = VolumeLocalSeconds(info.modifyDate);
  p.ioVBkUp = VolumeLocalSeconds(info.backupDate);
  p.ioVAtrb = SInt16(info.flags & (kFSVolFlagHardwareLockedMask | kFSVolFlagSoftwareLockedMask));
  p.ioVNmFls = 0;
  p.ioVBitMap = 0;
  p.ioAllocPtr = 0;
  // Block counts here are 16-bit: report bigger blocks on bigger volumes.
  UInt64 blockSize = info.blockSize ? info.blockSize : 512;
  while (info.totalBytes / blockSize > 0xFFFF) blockSize *= 2;
  // Doubling stops once the count fits 16 bits. For 1 GiB in 4096-byte blocks the count goes
  // 262144, 131072, 65536, 32768, so the reported size is 32768. Total and free counts both use
  // this size and round down.
  p.ioVAlBlkSiz = UInt32(blockSize);
  p.ioVNmAlBlks = UInt16(info.totalBytes / blockSize);
  p.ioVFrBlk = UInt16(info.freeBytes / blockSize);
  p.ioVClpSiz = info.dataClumpSize;
  p.ioAlBlSt = 0;
  p.ioVNxtCNID = info.nextCatalogID;
  p.ioVSigWord = info.signature;
  p.ioVDrvInfo = SInt16(info.driveNumber);
  p.ioVDRefNum = info.driverRefNum;
  p.ioVFSID = SInt16(info.filesystemID);
  p.ioVSeqNum = 0;
  p.ioVWrCnt = 0;
  p.ioVFilCnt = info.fileCount;
  p.ioVDirCnt = info.folderCount;
  std::memset(p.ioVFndrInfo, 0, sizeof p.ioVFndrInfo);
  p.ioResult = noErr;
  return noErr;
}

OSErr PBHGetVolParmsSync(HParmBlkPtr pb) {
  IOParam& p = pb->ioParam;
  // Zeroed before any check, so a failed call reports no bytes delivered.
  p.ioActCount = 0;
  VolumeList::Entry e;
  if (!FindVolume(p.ioVRefNum, 0, &e)) {
    p.ioResult = nsvErr;
    return nsvErr;
  }
  if (!p.ioBuffer || p.ioReqCount < 0) {
    p.ioResult = paramErr;
    return paramErr;
  }
  GetVolParmsInfoBuffer parms{};
  parms.vMVersion = 3;
  parms.vMAttrib = 0;
  if (e.volume->HasPersistentIDs()) parms.vMAttrib |= SInt32(1) << kVolParmsHasFileIDsBit;
  if (e.mountID >= 0) parms.vMAttrib |= SInt32(1) << kVolParmsNoVolumeRenameBit;
  parms.vMServerAdr = e.volume->IsNetworkVolume() ? ServerAddress(e.mountPath) : 0;
  parms.vMVolumeGrade = 0;
  parms.vMMaxNameLength = 255;
  // A caller with a shorter buffer gets just the leading part of the structure, and ioActCount
  // tells how much. A longer request is cut to the structure's size.
  size_t n = size_t(p.ioReqCount) < sizeof parms ? size_t(p.ioReqCount) : sizeof parms;
  std::memcpy(p.ioBuffer, &parms, n);
  p.ioActCount = SInt32(n);
  p.ioResult = noErr;
  return noErr;
}
