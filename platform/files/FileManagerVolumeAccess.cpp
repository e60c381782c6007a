// The extended volume information and the AppleShare-style folder access
// call, over the File Manager's other calls.
#include <unistd.h>

#include <cstring>

#include "platform/files/FileRefs.h"
#include "platform/files/Files.h"
#include "platform/posix/GroupMembership.h"

// Gathers the answer from two calls: PBHGetVInfoSync picks the volume and supplies the classic
// fields, then FSGetVolumeInfo adds the byte totals. On an error from either, ioResult is set and
// the numeric fields of pb stay as they were.
OSErr PBXGetVolInfoSync(XVolumeParamPtr pb) {
  HParamBlockRec h{};
  HVolumeParam& v = h.volumeParam;
  // The name buffer is shared with the inner block, so PBHGetVInfoSync reads and writes the
  // caller's buffer directly and no copy back is needed.
  v.ioNamePtr = pb->ioNamePtr;
  v.ioVRefNum = pb->ioVRefNum;
  v.ioVolIndex = pb->ioVolIndex;
  OSErr err = PBHGetVInfoSync(&h);
  FSVolumeInfo info{};
  // Uses the reference number the first call returned, with index 0, so both calls describe the
  // same volume even if the caller chose it by index or name.
  if (!err) err = FSGetVolumeInfo(v.ioVRefNum, 0, nullptr, kFSVolInfoSizes, &info, nullptr, nullptr);
  if (err) {
    pb->ioResult = err;
    return err;
  }
  pb->ioVRefNum = v.ioVRefNum;
  pb->ioXVersion = 0;
  pb->ioVCrDate = v.ioVCrDate;
  pb->ioVLsMod = v.ioVLsMod;
  pb->ioVAtrb = v.ioVAtrb;
  pb->ioVNmFls = v.ioVNmFls;
  pb->ioVBitMap = UInt16(v.ioVBitMap);
  pb->ioAllocPtr = UInt16(v.ioAllocPtr);
  pb->ioVNmAlBlks = v.ioVNmAlBlks;
  pb->ioVAlBlkSiz = v.ioVAlBlkSiz;
  pb->ioVClpSiz = v.ioVClpSiz;
  pb->ioAlBlSt = v.ioAlBlSt;
  pb->ioVNxtCNID = v.ioVNxtCNID;
  pb->ioVFrBlk = v.ioVFrBlk;
  pb->ioVSigWord = v.ioVSigWord;
  pb->ioVDrvInfo = v.ioVDrvInfo;
  pb->ioVDRefNum = v.ioVDRefNum;
  pb->ioVFSID = v.ioVFSID;
  pb->ioVBkUp = v.ioVBkUp;
  pb->ioVSeqNum = UInt16(v.ioVSeqNum);
  pb->ioVWrCnt = v.ioVWrCnt;
  pb->ioVFilCnt = v.ioVFilCnt;
  pb->ioVDirCnt = v.ioVDirCnt;
  std::memcpy(pb->ioVFndrInfo, v.ioVFndrInfo, sizeof pb->ioVFndrInfo);
  // Taken from the volume information, because multiplying the 16-bit block counts by the block
  // size would lose the part rounded off.
  pb->ioVTotalBytes = info.totalBytes;
  pb->ioVFreeBytes = info.freeBytes;
  pb->ioResult = noErr;
  return noErr;
}

namespace {

// The rights of one class of users (read, write and search bits of a mode).
UInt32 RightsOf(UInt32 bits) {
  // Looks at single bits, so callers may pass a shifted mode without masking it: octal 750 shifted
  // by 3 is 75, and its low digit 5 gives the group's rights.
  UInt32 rights = 0;
  if (bits & 4) rights |= kAccessRightsSeeFolders | kAccessRightsSeeFiles;
  if (bits & 2) rights |= kAccessRightsMakeChanges;
  return rights;
}

}  // namespace

OSErr PBHGetDirAccessSync(HParmBlkPtr hpb) {
  AccessParam& p = hpb->accessParam;
  NodeRef item;
  OSErr err = ResolveClassicName(p.ioVRefNum, p.ioDirID, p.ioNamePtr, &item, nullptr, nullptr);
  FSCatalogInfo info{};
  if (!err) err = GetNodeInfo(item, kFSCatInfoNodeFlags | kFSCatInfoPermissions, &info, nullptr, nullptr);
  if (!err && !(info.nodeFlags & kFSNodeIsDirectoryMask)) err = dirNFErr;
  if (!err && !item.volume->KeepsAccessPrivileges()) err = paramErr;
  if (err) {
    p.ioResult = err;
    return err;
  }
  UInt32 owner = info.permissions[0], group = info.permissions[1], mode = info.permissions[2] & 0xFFFF;
  // One byte per class, from the lowest: owner, group, everyone. Mode 750 gives the owner seeing
  // and changing, the group seeing, and everyone else nothing. The shift binds tighter than the
  // bitwise or.
  UInt32 access = RightsOf(mode >> 6) | RightsOf(mode >> 3) << 8 | RightsOf(mode) << 16;
  uid_t me = ::geteuid();
  UInt32 mine;
  // The first class that fits decides, as in POSIX permission checks. With mode 570 the owner can
  // see but not change, even if also in the group. User 0 gets full rights whatever the mode.
  if (me == 0)
    mine = kAccessRightsSeeFolders | kAccessRightsSeeFiles | kAccessRightsMakeChanges;
  else if (me == owner)
    mine = RightsOf(mode >> 6);
  else if (CallerIsInGroup(gid_t(group)))
    mine = RightsOf(mode >> 3);
  else
    mine = RightsOf(mode);
  // The caller's own rights fill the top byte, and the owner flag is added to the same word
  // afterwards.
  access |= mine << 24;
  if (me == owner) access |= kAccessRightsCallerIsOwner;
  p.ioACOwnerID = SInt32(owner);
  p.ioACGroupID = SInt32(group);
  p.ioACAccess = SInt32(access);
  p.ioACUser = SInt8(info.userPrivileges);
  p.ioResult = noErr;
  return noErr;
}
