// A volume whose only old copies of a deleted folder's records lie inside
// its snapshot volume files: our formatter's HFS Plus volume on the one
// partition of an Apple-partitioned image (the tool snapshots partitions),
// filled
// through the File Manager, saved by the snapshot tool (run in this
// process under a private platform root with the suite installed), then a
// folder with files deleted, the volume unmounted, every free catalog node
// zeroed and the catalog header zeroed.
//
// The snapshot tool runs as root only: callers skip otherwise.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "recovery/engine/tests/support/ScanFixtures.h"

namespace scanfix {

struct SnapshotSkipVolume {
  FixtureVolume volume;  // geometry and layout only: no listing
  // The deleted folder and its files, and items that stay.
  UInt32 deletedFolderID = 0;
  std::vector<UInt32> deletedFileIDs;
  std::vector<UInt32> keptIDs;
  std::map<UInt32, std::u16string> names;
  // Where each snapshot volume file's header lies: byte offsets in the
  // image, and the files' extents in allocation blocks.
  std::vector<UInt64> snapshotHeaders;
  std::vector<std::vector<ListedExtent>> snapshotExtents;
};

// One run of the snapshot tool in this process: the log kept quiet, the
// device records forgotten around it and the private file system unloaded
// after it. Volumes to save are mounted while it lives.
class SnapshotToolRun {
 public:
  SnapshotToolRun();
  ~SnapshotToolRun();
  SnapshotToolRun(const SnapshotToolRun&) = delete;
  SnapshotToolRun& operator=(const SnapshotToolRun&) = delete;
  // The tool's exit status.
  int Run();
};

// Installs the suite (with the tool's helper) under the private platform
// root; false when not root or there is no private root.
bool InstallSuiteForSnapshots(std::string* problem);

// Makes the volume (`volumeBytes` bytes in a sparse image file in `folder`).
// Needs root and a private platform root held by the caller.
bool MakeSnapshotSkipVolume(const std::string& folder, UInt64 volumeBytes, SnapshotSkipVolume* out,
                            std::string* problem);

// Zeroes the first KwVolumeHeader::kSize bytes of each snapshot volume file.
bool WipeSnapshotHeaders(const SnapshotSkipVolume& volume, std::string* problem);

// The acceptance check shared by the fast and the slow test: a whole-volume
// scan (prompt 2013 answered OK, the scan-past-count preference off) keeps
// the kept items and does not bring the deleted folder or its files back;
// after the snapshot files' headers are wiped the same scan does. Each scan
// leaves the image as it was and its trees sound. Adds test failures.
void ExpectSnapshotFilesSkipped(const SnapshotSkipVolume& volume);

}  // namespace scanfix
