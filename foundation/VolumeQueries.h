// Questions about mounted volumes.
#pragma once

#include "platform/files/Files.h"

// True when the volume names no server address, and also when its
// parameters cannot be read.
Boolean IsLocalVolume(FSVolumeRefNum vRefNum);
