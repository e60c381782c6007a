/*
 * Asks the File Manager about mounted volumes: whether one is served from another machine, and
 * which reference numbers the first n have.
 */
#include "foundation/VolumeQueries.h"

Boolean IsLocalVolume(FSVolumeRefNum vRefNum) {
  // The volume parameters as the older 32-byte request asks for them.
  GetVolParmsInfoBuffer parms{};
  HParamBlockRec pb{};
  pb.ioParam.ioVRefNum = vRefNum;
  pb.ioParam.ioBuffer = reinterpret_cast<Ptr>(&parms);
  pb.ioParam.ioReqCount = 32;
  if (PBHGetVolParmsSync(&pb) != noErr) return true;
  return parms.vMServerAdr == 0;
}

OSErr GetMountedVolumeRefNums(UInt16 n, FSVolumeRefNum* refNums, UInt16* found) {
  if (!refNums || !found) return paramErr;
  *found = 0;
  for (UInt16 i = 1; i <= n; ++i) {
    FSVolumeRefNum vRefNum = 0;
    // Indexes start at 1 and the loop stops at the first error, leaving *found at the count stored
    // so far.
    if (OSErr err = FSGetVolumeInfo(kFSInvalidVolumeRefNum, i, &vRefNum, kFSVolInfoNone, nullptr, nullptr, nullptr))
      return err;
    refNums[i - 1] = vRefNum;
    *found = i;
  }
  return noErr;
}
