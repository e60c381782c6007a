// Volumes the search tests run on, written by other programs.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/fixtures/TestSupport.h"

namespace searchtest {

// An hformat volume: Letter and Memo in the root, Archive holding Old
// Letter and another Letter, Archive:Deep holding Letters (a folder); types
// and creators set by hattrib, Memo invisible.
inline std::string MakeHfsVolume(const testsupport::TempDir& dir) {
  const std::string volume = dir / "hfs.img";
  testsupport::WriteFile(volume, std::vector<uint8_t>(4u << 20, 0));
  const std::string script =
      "hformat -l Sample " + volume + " >/dev/null && hmount " + volume + " >/dev/null && echo data > " +
      dir.path() + "/f && hcopy " + dir.path() + "/f :Letter && hcopy " + dir.path() +
      "/f :Memo && hmkdir :Archive && hcopy " + dir.path() + "/f ':Archive:Old Letter' && hcopy " + dir.path() +
      "/f :Archive:Letter && hmkdir :Archive:Deep && hmkdir :Archive:Deep:Letters && hattrib -t TEXT -c ttxt :Letter"
      " && hattrib -t TEXT -c ttxt ':Archive:Old Letter' && hattrib -t PICT -c ttxt :Archive:Letter"
      " && hattrib -t TEXT -c RWkv :Memo && hattrib +i :Memo; humount";
  EXPECT_EQ(testsupport::Run({"env", "HOME=" + dir.path(), "sh", "-c", script}).exitCode, 0);
  return volume;
}

}  // namespace searchtest
