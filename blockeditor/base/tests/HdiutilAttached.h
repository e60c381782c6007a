// An image attached (and its volume mounted) by the suite's hdiutil under
// the test's platform root: its disk and the File Manager's volume. It is
// detached when it goes, unless a test detached it already.
#pragma once

#include <string>

#include "platform/files/Files.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace editortest {

inline const std::string& Hdiutil() {
  static const std::string path = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
  return path;
}

struct HdiutilAttached {
  explicit HdiutilAttached(const std::string& image) {
    testsupport::RunResult run = testsupport::Run({Hdiutil(), "attach", image});
    output = run.out + run.err;
    if (run.exitCode != 0) return;
    // "/dev/diskN<TAB>...<TAB>/Volumes/Name"
    disk = run.out.substr(0, run.out.find('\t'));
    vRefNum = hfstest::VolumeAt(testsupport::FirstMountPoint(run.out));
    if (vRefNum != 0) (void)FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root);
  }
  ~HdiutilAttached() { (void)Detach(); }
  HdiutilAttached(const HdiutilAttached&) = delete;
  HdiutilAttached& operator=(const HdiutilAttached&) = delete;

  bool Detach() {
    if (disk.empty()) return false;
    const bool detached = testsupport::Run({Hdiutil(), "detach", disk}).exitCode == 0;
    if (detached) disk.clear();
    return detached;
  }

  std::string output, disk;
  FSVolumeRefNum vRefNum = 0;
  FSRef root{};
};

}  // namespace editortest
