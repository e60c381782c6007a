// A whole-volume check of our own for HFS and HFS Plus volumes, read straight
// from the image's bytes (not through the volume models the programs use):
// every block marked used belongs to exactly one fork, special file or
// reserved area and every owned block is marked; every fork's extents lie
// inside the volume, do not overlap and cover its length; the header's
// counts agree with the bitmap and the catalog; every catalog record's
// fields are in their valid ranges (an HFS file's reserved fields zero) and
// every item has its thread; on HFS Plus every node a B-tree's map holds
// free is erased (zeros throughout).
#pragma once

#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

namespace hfstest {

struct VolumeCheckReport {
  std::vector<std::string> problems;  // every other problem
  UInt32 unownedBlocks = 0;           // marked used, owned by nothing
  // HFS files whose records' reserved fields are not zero. hfsutils writes
  // the first allocation blocks there itself: its volumes are checked
  // without them (SoundButReservedFields).
  std::vector<UInt32> reservedFields;
  UInt32 files = 0;
  UInt32 folders = 0;  // the root included
  UInt32 usedBlocks = 0;
  bool ok() const { return SoundButReservedFields() && reservedFields.empty(); }
  bool SoundButReservedFields() const { return problems.empty() && unownedBlocks == 0; }
  // The problems, one a line (at most the first 40).
  std::string Text() const;
};

// The volume that starts `volumeOffset` bytes into the image (an HFS Plus
// volume inside a wrapper: give the embedded volume's offset). `now` bounds
// the dates (seconds since 1904); 0 takes the current time.
VolumeCheckReport CheckVolume(const std::vector<UInt8>& image, UInt64 volumeOffset, UInt32 now = 0);
VolumeCheckReport CheckVolumeFile(const std::string& image, UInt64 volumeOffset);

}  // namespace hfstest
