/*
 * Opens the program's own resource file once and remembers it through the low-memory application
 * reference number, where -1 means none is recorded yet.
 */
#include "platform/resources/ApplicationResources.h"

#include <unistd.h>

#include <string>

#include "platform/resources/ResourceManager.h"

namespace {

std::string RunningExecutable() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  // readlink adds no terminating zero, so the length has to come from n.
  return std::string(path, size_t(n));
}

}  // namespace

SInt16 OpenApplicationResourceFile(const char* executablePath) {
  if (LMGetCurApRefNum() != -1) return LMGetCurApRefNum();
  std::string executable = executablePath ? executablePath : RunningExecutable();
  if (executable.empty()) return -1;
  const std::string path = executable + ".rsrc";
  SInt16 ref = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdPerm);
  // Recorded only on success, so a later call tries again after a failure.
  if (ref != -1) LMSetCurApRefNum(ref);
  return ref;
}
