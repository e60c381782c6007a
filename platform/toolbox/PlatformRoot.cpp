#include "platform/toolbox/PlatformRoot.h"

#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {
bool gOverridden = false;
std::string gOverride;

std::string Trimmed(std::string root) {
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root;
}
}  // namespace

void SetPlatformRootOverride(const std::string& root) {
  gOverridden = !root.empty();
  gOverride = Trimmed(root);
}

std::string PlatformRoot() {
  if (gOverridden) return gOverride;
  const char* env = std::getenv("HALVIK_ROOT");
  if (env == nullptr) return std::string();
  return Trimmed(env);
}

std::string PlatformPath(std::string_view systemPath) {
  std::string root = PlatformRoot();
  if (systemPath.empty() || systemPath.front() != '/') root += '/';
  root.append(systemPath);
  return root;
}

std::string RealUserFolder(std::string_view below) {
  struct passwd pw;
  struct passwd* found = nullptr;
  char buffer[4096];
  std::string home = "/";
  if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir && *found->pw_dir)
    home = found->pw_dir;
  if (home.size() > 1 && home.back() == '/') home.pop_back();
  return PlatformPath(home == "/" ? std::string(below) : home + std::string(below));
}

std::string PlatformRootProblem() {
  std::string root = PlatformRoot();
  if (root.empty()) return std::string();
  const char* name = gOverridden ? "the platform root" : "HALVIK_ROOT";
  if (root[0] != '/') return std::string(name) + " is not an absolute path: \"" + root + "\"";
  struct stat st;
  if (::stat(root.c_str(), &st) != 0)
    return std::string(name) + " names no folder: " + root + " (" + std::strerror(errno) + ")";
  if (!S_ISDIR(st.st_mode)) return std::string(name) + " is not a folder: " + root;
  return std::string();
}
