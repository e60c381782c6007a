// What a row of the volume browser keeps about its mounted volume: the
// extended volume information (or the classic one with sizes computed from
// the block counts where the File Manager has no large-volume support) and
// the volume's partition object.
#pragma once

#include "platform/files/FilesParamBlocks.h"

class ZPartitionDriver;

class QXVolumeInfo {
 public:
  // Reads the information of the mounted volume; a failure leaves the
  // object without information and without a partition.
  explicit QXVolumeInfo(SInt16 vRefNum);
  ~QXVolumeInfo();
  QXVolumeInfo(const QXVolumeInfo&) = delete;
  QXVolumeInfo& operator=(const QXVolumeInfo&) = delete;

  // Reads it again (after a rename or a change of size).
  OSErr Refresh();

  SInt16 GetVRefNum() const { return fVRefNum; }
  Boolean HasInfo() const { return fHasInfo; }
  const XVolumeParam& GetInfo() const { return fInfo; }
  // The drive information is not 0.
  Boolean IsOnline() const { return fHasInfo && fInfo.ioVDrvInfo != 0; }
  UInt16 GetSignature() const { return fHasInfo ? fInfo.ioVSigWord : UInt16(0); }
  Boolean IsHFSPlus() const { return GetSignature() == 0x482B; }  // 'H+'
  UInt64 GetTotalBytes() const { return fHasInfo ? fInfo.ioVTotalBytes : 0; }
  UInt64 GetFreeBytes() const { return fHasInfo ? fInfo.ioVFreeBytes : 0; }
  // Not retained for the caller; null without one.
  ZPartitionDriver* GetPartition() const { return fPartition; }

  // Whether the File Manager reports large-volume support (Gestalt 'fs  '
  // bit 5), asked once; tests reset it.
  static Boolean HasExtendedVolumeInfo();
  static void ForgetExtendedVolumeInfo();

 private:
  void ReleasePartition();

  SInt16 fVRefNum;
  XVolumeParam fInfo{};
  Boolean fHasInfo = false;
  ZPartitionDriver* fPartition = nullptr;
};
