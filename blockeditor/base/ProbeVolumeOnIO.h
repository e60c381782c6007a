// Opens the HFS or HFS Plus volume held by any I/O (a device, a partition,
// a snapshot file) with its catalog and extents trees, and answers its
// geometry in 512-byte sectors. An HFS wrapper opens as HFS: its own
// header is the one at byte 1024.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

class ZIO;
class ZIOBTree;
class ZMacFsVolume;

struct QXVolumeProbe {
  ZIOBTree* catalogTree = nullptr;  // the volume's own
  ZIOBTree* extentsTree = nullptr;
  Boolean isHFS = false;
  UInt32 sectorsPerBlock = 0;  // never 0 when the probe succeeded
  UInt32 firstBlockSector = 0;
  UInt32 blockCount = 0;
  ZMacFsVolume* volume = nullptr;  // the caller releases it
};

// The error of the first failing step (positioning, reading, cloning,
// opening the volume); a header whose allocation block size is 0 or no
// multiple of 512, or whose blocks run past the I/O, fails to open
// (badMDBErr). Throws 'asrt' for a signature that is neither 'BD' nor 'H+',
// and the error of a tree that cannot be opened or of restoring the I/O's
// position. The outputs are cleared first and stay clear on a failure.
OSErr ProbeVolumeOnIO(ZIO* io, QXVolumeProbe* probe);
