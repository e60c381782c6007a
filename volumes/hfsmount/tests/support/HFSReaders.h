// After a model run: what the independent readers and the volume's own
// header and bitmap say about the image, against the model.
#pragma once

#include <set>
#include <string>

#include "volumes/hfsmount/tests/support/HFSModel.h"

namespace hfstest {

// The header's counts and the bitmap, read from an image.
struct VolumeFacts {
  bool plus = false;
  UInt64 volumeOffset = 0;  // of an HFS Plus volume inside a wrapper
  UInt32 blockSize = 0;
  UInt32 totalBlocks = 0;
  UInt32 freeBlocks = 0;  // as the header says
  std::set<UInt32> freeInBitmap;
  UInt32 fileCount = 0;
  UInt32 folderCount = 0;
  UInt32 specialBlocks = 0;  // of the extents, catalog (and attributes, allocation) files
  UInt32 catalogBlocks = 0;
  UInt32 extentsRecords = 0;  // leaf records of the extents overflow tree
  UInt32 catalogDepth = 0;
};
bool ReadVolumeFacts(const std::string& image, VolumeFacts* facts);

// Adds failures for every difference: names and bytes as sleuthkit (HFS
// Plus) or hfsutils (HFS) read them, the bitmap and free count against
// blkls and fsstat or hvol, the header's counts, and every block in use
// belonging to a file, a special file or the volume's reserved blocks.
// `reserved`: blocks in use right after formatting that no special file holds.
// Sleuthkit reads resource forks one file per run: `resourceChecks` says
// how many files' resource forks it compares (hfsutils compares all).
void ExpectReadersAgree(const std::string& image, const VolumeModel& model, UInt32 reserved,
                        size_t resourceChecks = ~size_t(0));
// Blocks in use after formatting that belong to no special file.
UInt32 ReservedBlocks(const std::string& image);

}  // namespace hfstest
