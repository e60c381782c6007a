// The volumes of the shared mount table that the File Manager serves
// through this back-end: every HFS or HFS Plus volume the suite mounted
// joins the File Manager's list (with a volume reference number) as soon
// as the process looks, and leaves it once it is unmounted. A volume the
// process cannot read joins nothing, but its mount point stays claimed:
// paths under it are errors, never the host's folder underneath. The table
// is re-read only when it was replaced, or after a look that found a volume
// it could not serve (its lock held long by another user's program, a
// medium not readable yet): that volume is looked at again a second later,
// then at twice the wait each time it still fails, up to half a minute.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/disks/DiskTableWatch.h"
#include "platform/files/FilesTypes.h"
#include "volumes/hfsmount/HFSFileVolume.h"

class HFSVolumeRegistry {
 public:
  static HFSVolumeRegistry& Instance();

  // Brings the File Manager's list in step with the table.
  void Synchronize();
  // The mounted volume whose mount point holds an absolute path, and the
  // path below it ("" for the mount point itself).
  bool FindByPath(const std::string& path, std::shared_ptr<HFSFileVolume>* volume, std::string* relative);
  // A path at or under the mount point of a volume of the table, whether
  // this program can serve the volume or not.
  bool ClaimsPath(const std::string& path);
  bool ServesPath(const char* path);

 private:
  HFSVolumeRegistry() = default;

  struct Known {
    std::string from;
    std::string on;
    UInt64 generation = 0;
    FSVolumeRefNum refNum = 0;
    std::shared_ptr<HFSFileVolume> volume;  // null for a volume this program cannot serve
  };
  std::recursive_mutex fMutex;
  std::vector<Known> fKnown;
  std::vector<std::string> fMountPoints;  // of every HFS volume in the table
  DiskTableWatch fTableWatch;
  // When the volumes not served at the last look are looked at again; none
  // while every volume of the table is served.
  std::chrono::steady_clock::time_point fLookAgainAt{};
  std::chrono::seconds fLookAgainAfter{1};
  bool fLookAgain = false;
};
