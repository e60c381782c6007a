// getfsstat as the suite sees it: the kernel's mounts (from
// /proc/self/mountinfo, with Linux sources shown by their namespace names
// where a namespace disk holds them) followed by the volumes the suite
// mounted itself (the shared table).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct MountedFileSystem {
  std::string f_mntfromname;
  std::string f_mntonname;
  std::string f_fstypename;
  uint64_t f_fsid = 0;
  uint32_t f_flags = 0;  // 0x1 read-only
};

std::vector<MountedFileSystem> ListMountedFileSystems();
// The BSD call's shape: with a null buffer the number of mounted file
// systems; otherwise up to `bufCount` records are filled and their number
// answered. `flags` (wait or not) changes nothing: the lists are read now.
int getfsstat(MountedFileSystem* buf, int bufCount, int flags);
// Only the suite's own mounts (the shared table).
std::vector<MountedFileSystem> ListSimulatedMounts();
// The entry mounted from a node ("/dev/disk2s3"), if any.
bool FindMountFrom(const std::string& from, MountedFileSystem* out);
