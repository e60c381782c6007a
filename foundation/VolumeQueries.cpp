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
