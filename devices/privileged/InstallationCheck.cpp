/*
 * Checks owner and mode bits of the installed components through a replaceable stat function. A
 * file that cannot be examined counts as failing.
 */
#include "devices/privileged/InstallationCheck.h"

#include <unistd.h>

#include <string>

#include "platform/helper/HelperWire.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

bool PassesMask(const InstallationStat& statFunction, const std::string& path, mode_t mask, mode_t wanted) {
  struct stat st;
  if (statFunction(path.c_str(), &st) != 0) return false;
  return st.st_uid == 0 && (st.st_mode & mask) == wanted;
}

}  // namespace

bool IsInstallationCompleteWith(const InstallationStat& statFunction, uid_t effectiveUser) {
  // Mode 0644 leaves 0400 under this mask and passes; 0664 leaves 0420 and fails.
  if (!PassesMask(statFunction, PlatformPath(kPrivateFsExtensionExecutable), 07422, 0400)) return false;
  if (effectiveUser == 0) return true;
  // Mode 04755 passes, as owner write lies outside the mask.
  return PassesMask(statFunction, PlatformPath(kHelperToolPath), 04555, 04555);
}

bool IsInstallationComplete() {
  return IsInstallationCompleteWith([](const char* path, struct stat* st) { return seam::stat(path, st); },
                                    geteuid());
}
