// Volumes the search tests run on, written by other programs, and the
// session the results window needs.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/search/QXSearchResultsDialog.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/ui/core/LTableView.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace searchtest {

// An hformat volume: Letter and Memo in the root, Archive holding Old
// Letter and another Letter, Archive:Deep holding Letters (a folder); types
// and creators set by hattrib, Memo invisible; "été notes" in the root, its
// name in Mac OS Roman bytes.
inline std::string MakeHfsVolume(const testsupport::TempDir& dir) {
  const std::string volume = dir / "hfs.img";
  testsupport::WriteFile(volume, std::vector<uint8_t>(4u << 20, 0));
  const std::string script =
      "hformat -l Sample " + volume + " >/dev/null && hmount " + volume + " >/dev/null && echo data > " +
      dir.path() + "/f && hcopy " + dir.path() + "/f :Letter && hcopy " + dir.path() +
      "/f :Memo && hmkdir :Archive && hcopy " + dir.path() + "/f ':Archive:Old Letter' && hcopy " + dir.path() +
      "/f :Archive:Letter && hmkdir :Archive:Deep && hmkdir :Archive:Deep:Letters && hattrib -t TEXT -c ttxt :Letter"
      " && hattrib -t TEXT -c ttxt ':Archive:Old Letter' && hattrib -t PICT -c ttxt :Archive:Letter"
      " && hattrib -t TEXT -c RWkv :Memo && hattrib +i :Memo && hcopy " + dir.path() + "/f ':\x8Et\x8E notes'; humount";
  EXPECT_EQ(testsupport::Run({"env", "HOME=" + dir.path(), "sh", "-c", script}).exitCode, 0);
  return volume;
}

// xorriso's HFS Plus volume of the folder `tree`, taken out of its
// partition map into `volume`. False when xorriso fails or no HFS
// partition is found.
inline bool XorrisoVolume(const testsupport::TempDir& dir, const std::string& tree, const std::string& volume) {
  const std::string iso = dir / "plus.iso";
  if (testsupport::RunTool({"xorriso", "-as", "mkisofs", "-quiet", "-hfsplus", "-apm-block-size", "2048", "-V",
                            "Sample", "-o", iso, tree})
          .exitCode != 0)
    return false;
  const std::vector<uint8_t> image = testsupport::ReadFile(iso);
  UInt64 start = 0;
  for (UInt32 i = 1; i < 8 && start == 0 && (i + 1) * 2048 <= image.size(); ++i) {
    const uint8_t* entry = image.data() + i * 2048;
    if (std::string(reinterpret_cast<const char*>(entry + 48), 9) == "Apple_HFS") start = UInt64(GetBE32(entry + 8)) * 2048;
  }
  if (start == 0 || start >= image.size()) return false;
  testsupport::WriteFile(volume, std::vector<uint8_t>(image.begin() + long(start), image.end()));
  return true;
}

// The classes and resources of the results window, in a session.
inline LApplication* StartResultsSession(uitest::Session& session) {
  RegisterToolkitClasses();
  RegisterAllTextClasses();
  RegisterTableClasses();
  RegisterSearchResultsClasses();
  session.UseResources(editortest::ProgramResourceText());
  return session.MakeApplication();
}

}  // namespace searchtest
