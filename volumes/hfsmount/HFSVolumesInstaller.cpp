// Joins the HFS back-end to the File Manager's volume list and to the POSIX
// seam in every program that links it: the build forces this file in
// through its anchor symbol.
#include "platform/files/VolumeList.h"
#include "platform/posix/PosixRoute.h"
#include "volumes/hfsmount/HFSVolumeRegistry.h"
#include "volumes/hfsmount/HFSVolumeRoute.h"

extern "C" {
int halvik_hfs_volumes_anchor = 0;
}

namespace {

void SynchronizeHFSVolumes() { HFSVolumeRegistry::Instance().Synchronize(); }

struct Installer {
  Installer() {
    VolumeList::AddSynchronizer(SynchronizeHFSVolumes);
    static HFSVolumeRoute* route = new HFSVolumeRoute;  // never destroyed: used until exit
    seam::AddRoute(route);
  }
};

Installer gInstaller;

}  // namespace
