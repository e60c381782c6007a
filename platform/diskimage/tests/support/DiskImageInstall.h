// Installs the built disk-image framework, with the preview plug-in in its
// plug-ins folder, into a test's platform root. A link to the build tree's
// bundle (laid out as installed) rather than a copy: every test of a
// process then loads the same libraries.
#pragma once

#include <string>

#include "tests/fixtures/TestSupport.h"

inline std::string BuiltDiskImageFramework() {
  return std::string(HALVIK_BINARY_DIR) + "/PrivateFrameworks/DiskImages.framework";
}

inline bool InstallDiskImageFramework(const std::string& root) {
  std::string folder = root + "/System/Library/PrivateFrameworks";
  testsupport::MakeDirs(folder);
  return testsupport::Run({"ln", "-sfn", BuiltDiskImageFramework(), folder + "/DiskImages.framework"}).exitCode == 0;
}

// The framework and our hdiutil where a preview's attach finds them under
// the root, as the install step lays them out.
inline bool InstallPreviewDiskTools(const std::string& root) {
  if (!InstallDiskImageFramework(root)) return false;
  testsupport::MakeDirs(root + "/usr/bin");
  const std::string built = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
  return testsupport::Run({"ln", "-s", built, root + "/usr/bin/hdiutil"}).exitCode == 0;
}
