// The mounted HFS and HFS Plus volumes, each once, as partition drivers:
// volumes of other file systems and the private file system's own mount
// are passed over.
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

class ZPartitionDriver;

class MountedVolumeIterator {
 public:
  explicit MountedVolumeIterator(UInt8 flags = 0) : fIndex(0), fFlags(flags) {}
  // A new driver for the next volume (the caller owns it); false at the end.
  bool Next(ZPartitionDriver** outDriver);

 private:
  std::vector<SInt16> fReturned;
  UInt32 fIndex;
  UInt8 fFlags;
};
