#include "platform/toolbox/PlatformRoot.h"

#include <cstdlib>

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
