#include "devices/VolumeFormatCodes.h"

#include "foundation/VolumeQueries.h"

OSErr GetVolumeSignature(FSVolumeRefNum vRefNum, UInt16* signature) {
  if (signature == nullptr) return paramErr;
  *signature = 0;
  // The volume information carries the signature of the volume the File
  // Manager serves, also for an HFS Plus volume inside an HFS wrapper, so no
  // master directory block needs reading.
  FSVolumeInfo info{};
  OSErr err = FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoFSInfo, &info, nullptr, nullptr);
  if (err == noErr && info.filesystemID == 0) *signature = info.signature;
  return err;
}

OSType GetVolumeFormatCode(FSVolumeRefNum vRefNum) {
  if (!IsLocalVolume(vRefNum)) return kVolumeFormatOther;
  UInt16 signature = 0;
  if (GetVolumeSignature(vRefNum, &signature) != noErr) return kVolumeFormatOther;
  if (signature == kHFSSigWord) return kVolumeFormatCodeHFS;
  if (signature == kHFSPlusSigWord) return kVolumeFormatCodeHFSPlus;
  return kVolumeFormatOther;
}
