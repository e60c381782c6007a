// Joins the HFS back-end to the File Manager's volume list, to the POSIX
// seam, to Disk Arbitration's check before a mount and to the helper tool
// for the volumes' locks, in every program that links it: the build forces
// this file in through its anchor symbol.
#include <errno.h>

#include "devices/privileged/HelperClient.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/MountedVolumeLock.h"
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

// A volume's lock is root's: a program of another user who may use the
// volume's disk has it from the helper tool.
int OpenVolumeLockThroughHelper(const std::string& path, int accessMode, int* fd) {
  return HelperOpenFile(path.c_str(), accessMode, fd) == 0 ? 0 : EACCES;
}

struct Installer {
  Installer() {
    VolumeList::AddSynchronizer(SynchronizeHFSVolumes);
    VolumeList::AddPathClaim(ClaimsHFSPath);
    DiskArbSetVolumeCheck(CheckHFSVolume);
    MountedVolumeLock::SetOpener(OpenVolumeLockThroughHelper);
    static HFSVolumeRoute* route = new HFSVolumeRoute;  // never destroyed: used until exit
    seam::AddRoute(route);
  }
};

Installer gInstaller;

}  // namespace
