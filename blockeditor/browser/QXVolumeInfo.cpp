/*
 * Reads a mounted volume's information into one record, whichever File Manager call the system
 * offers, and holds the volume's partition object beside it. Refresh first clears the old state,
 * then fills the record, and looks up the partition only once that has succeeded. The constructor
 * runs it once, and the destructor gives the partition back. The answer on large-volume support is
 * shared between objects until it is forgotten.
 */
#include "blockeditor/browser/QXVolumeInfo.h"

#include "blockeditor/base/QXEditorUtilities.h"
#include "devices/ZPartitionDriver.h"
#include "platform/toolbox/Gestalt.h"

namespace {

// -1 not asked yet.
int sExtended = -1;

}  // namespace

Boolean QXVolumeInfo::HasExtendedVolumeInfo() {
  if (sExtended < 0) {
    long response = 0;
    // A failed Gestalt call counts as no support and is stored as 0, so it is not asked again.
    sExtended = Gestalt(FourCC("fs  "), &response) == noErr && (response & (1L << gestaltFSSupports2TBVols)) != 0;
  }
  return sExtended == 1;
}

void QXVolumeInfo::ForgetExtendedVolumeInfo() { sExtended = -1; }

QXVolumeInfo::QXVolumeInfo(SInt16 vRefNum) : fVRefNum(vRefNum) { (void)Refresh(); }

QXVolumeInfo::~QXVolumeInfo() { ReleasePartition(); }

void QXVolumeInfo::ReleasePartition() {
  if (fPartition != nullptr) fPartition->Release();
  fPartition = nullptr;
}

OSErr QXVolumeInfo::Refresh() {
  fInfo = XVolumeParam{};
  fHasInfo = false;
  ReleasePartition();
  OSErr err = noErr;
  if (HasExtendedVolumeInfo()) {
    fInfo.ioVRefNum = fVRefNum;
    err = PBXGetVolInfoSync(&fInfo);
  } else {
    HParamBlockRec pb{};
    pb.volumeParam.ioVRefNum = fVRefNum;
    err = PBHGetVInfoSync(&pb);
    if (err == noErr) {
      const HVolumeParam& v = pb.volumeParam;
      fInfo.ioVRefNum = v.ioVRefNum;
      fInfo.ioVCrDate = v.ioVCrDate;
      fInfo.ioVLsMod = v.ioVLsMod;
      fInfo.ioVAtrb = v.ioVAtrb;
      fInfo.ioVNmFls = v.ioVNmFls;
      fInfo.ioVBitMap = UInt16(v.ioVBitMap);
      fInfo.ioAllocPtr = UInt16(v.ioAllocPtr);
      fInfo.ioVNmAlBlks = v.ioVNmAlBlks;
      fInfo.ioVAlBlkSiz = v.ioVAlBlkSiz;
      fInfo.ioVClpSiz = v.ioVClpSiz;
      fInfo.ioAlBlSt = v.ioAlBlSt;
      fInfo.ioVNxtCNID = v.ioVNxtCNID;
      fInfo.ioVFrBlk = v.ioVFrBlk;
      fInfo.ioVSigWord = v.ioVSigWord;
      fInfo.ioVDrvInfo = v.ioVDrvInfo;
      fInfo.ioVDRefNum = v.ioVDRefNum;
      fInfo.ioVFSID = v.ioVFSID;
      fInfo.ioVBkUp = v.ioVBkUp;
      fInfo.ioVSeqNum = UInt16(v.ioVSeqNum);
      fInfo.ioVWrCnt = v.ioVWrCnt;
      fInfo.ioVFilCnt = v.ioVFilCnt;
      fInfo.ioVDirCnt = v.ioVDirCnt;
      for (int k = 0; k < 8; ++k) fInfo.ioVFndrInfo[k] = v.ioVFndrInfo[k];
      // Widened before multiplying, since a product of 4 GB or more would wrap in 32 bits:
      // 2,000,000 blocks of 4,096 bytes make 8,192,000,000.
      fInfo.ioVTotalBytes = UInt64(v.ioVNmAlBlks) * v.ioVAlBlkSiz;
      fInfo.ioVFreeBytes = UInt64(v.ioVFrBlk) * v.ioVAlBlkSiz;
    }
  }
  if (err != noErr) {
    fInfo = XVolumeParam{};
    return err;
  }
  fHasInfo = true;
  ZPartitionDriver* partition = nullptr;
  // A volume without a partition object still counts as read, so GetPartition can be null after
  // noErr.
  if (GetPartitionOfMountedVolume(fVRefNum, &partition) == 0) fPartition = partition;
  return noErr;
}
