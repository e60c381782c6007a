// Joins the HFS back-end to the File Manager's volume list, to the POSIX
// seam and to Disk Arbitration's check before a mount, in every program
// that links it: the build forces this file in through its anchor symbol.
#include <errno.h>

#include "platform/disks/DiskArbitration.h"
#include "platform/files/VolumeList.h"
#include "platform/posix/PosixRoute.h"
#include "volumes/hfsmount/HFSVolumeEngine.h"
#include "volumes/hfsmount/HFSVolumeRegistry.h"
#include "volumes/hfsmount/HFSVolumeRoute.h"

extern "C" {
int halvik_hfs_volumes_anchor = 0;
}

namespace {

void SynchronizeHFSVolumes() { HFSVolumeRegistry::Instance().Synchronize(); }

// The host back-end never serves a mount point's folder underneath.
bool ClaimsHFSPath(const std::string& path) { return HFSVolumeRegistry::Instance().ClaimsPath(path); }

// A volume is mounted only when this back-end can serve it.
int CheckHFSVolume(const std::string& from, bool* writable, std::string* problem) {
  OSErr err = HFSVolumeEngine::Check(from, writable, problem);
  if (err == noErr) return 0;
  // Not EINVAL: that says the node holds no volume at all.
  return err == nsvErr ? ENXIO : EIO;
}

struct Installer {
  Installer() {
    VolumeList::AddSynchronizer(SynchronizeHFSVolumes);
    VolumeList::AddPathClaim(ClaimsHFSPath);
    DiskArbSetVolumeCheck(CheckHFSVolume);
    static HFSVolumeRoute* route = new HFSVolumeRoute;  // never destroyed: used until exit
    seam::AddRoute(route);
  }
};

Installer gInstaller;

}  // namespace
