// Mounted volumes: which there are, and questions about one.
#pragma once

#include "platform/files/Files.h"

// True when the volume names no server address, and also when its
// parameters cannot be read.
Boolean IsLocalVolume(FSVolumeRefNum vRefNum);

// The reference numbers of volumes 1 to n; *found becomes how many exist.
// The error of the first missing volume, 0 when all n exist.
OSErr GetMountedVolumeRefNums(UInt16 n, FSVolumeRefNum* refNums, UInt16* found);
