// Installs the disk layer's seam routes in every program that links the
// layer: the build forces this file in through its anchor symbol.
#include "platform/disks/DiskNodeRoute.h"
#include "platform/disks/PrivateFsRoute.h"

extern "C" {
int halvik_disk_routes_anchor = 0;
}

namespace {

struct Installer {
  Installer() {
    static DiskNodeRoute* nodes = new DiskNodeRoute;     // never destroyed: used until exit
    static PrivateFsRoute* folder = new PrivateFsRoute;
    seam::AddRoute(nodes);
    seam::AddRoute(folder);
  }
};

Installer gInstaller;

}  // namespace
