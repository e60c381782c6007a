// What the recovery program's tests share: its resources as the program has
// them (rez text for a test session), a small sample disk, and the suite
// installed from the build under a private root.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/TestSupport.h"
#include "tools/sampledisk/SampleDisk.h"

namespace recoverytest {

inline std::string ProgramResourceText() { return testsupport::ProgramResourceText("recovery"); }

// The sample disk at 24 MB (an 8 MB HFS volume, the HFS Plus one the rest);
// its two volumes go to *plus and *hfs.
inline void MakeSmallSampleDisk(const std::string& path, SampleVolume* plus, SampleVolume* hfs) {
  SampleDiskOptions options;
  options.diskBytes = 24ull << 20;
  options.hfsBytes = 8ull << 20;
  std::vector<SampleVolume> volumes;
  std::string problem;
  ASSERT_EQ(MakeSampleDisk(path, options, &volumes, &problem), noErr) << problem;
  for (const SampleVolume& v : volumes) *(v.hfsPlus ? plus : hfs) = v;
}

// Installs the suite from the build under `root` (the programs' own
// installation checks pass only for root's files); false when the
// install step failed.
inline bool InstallSuite(const std::string& root) {
  const testsupport::RunResult r = testsupport::Run(
      {"bash", std::string(HALVIK_SOURCE_DIR) + "/scripts/install-suite.sh", HALVIK_BINARY_DIR, root});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  return r.exitCode == 0;
}

}  // namespace recoverytest
