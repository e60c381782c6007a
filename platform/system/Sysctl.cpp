#include "platform/system/Sysctl.h"

#include <errno.h>

#include <cstring>

#include "platform/toolbox/Gestalt.h"

std::string KernelReleaseForSystemVersion(long systemVersion) {
  // 'sysv' holds one hexadecimal digit each for minor and fix.
  const long minor = (systemVersion >> 4) & 0xF;
  const long fix = systemVersion & 0xF;
  return std::to_string(minor + 4) + "." + std::to_string(fix) + ".0";
}

int sysctl(int* name, u_int namelen, void* oldp, size_t* oldlenp, void* newp, size_t newlen) {
  if (name == nullptr || namelen < 2) {
    errno = EINVAL;
    return -1;
  }
  if (name[0] != CTL_KERN || name[1] != KERN_OSRELEASE || namelen != 2) {
    errno = ENOENT;
    return -1;
  }
  if (newp != nullptr || newlen != 0) {
    errno = EPERM;
    return -1;
  }
  long systemVersion = 0;
  if (Gestalt('sysv', &systemVersion) != noErr) systemVersion = kDefaultSystemVersion;
  const std::string release = KernelReleaseForSystemVersion(systemVersion);
  const size_t size = release.size() + 1;
  if (oldlenp == nullptr) {
    errno = EINVAL;
    return -1;
  }
  if (oldp == nullptr) {
    *oldlenp = size;
    return 0;
  }
  if (*oldlenp < size) {
    errno = ENOMEM;
    return -1;
  }
  std::memcpy(oldp, release.c_str(), size);
  *oldlenp = size;
  return 0;
}
