/*
 * Each case raises the same two-line alert by a different call and checks the window, standard
 * error and the record. A hook looks at the dialog while it is up, since the window list is
 * expected to be empty once the call returns. The hook, the event queue, the windows and the
 * record outlive the test, so it resets them.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/events/EventQueue.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/core/Windows.h"

namespace {

struct Seen {
  int count = 0;
  bool visible = false;
  SInt16 kind = 0;
  std::string glyphs;
};

// The suite's text alerts, and classic alerts without an 'ALRT', become
// alert windows even with nobody to answer them, and still go to standard
// error, once.
TEST(DialogsPlatformAlerts, HeadlessAlertsAreWindowsAndGoToStandardError) {
  ResetEventQueue();
  ResetWindows();
  ClearShownAlerts();
  SetAlertText(30010, "^0\n^1");
  struct Case {
    const char* name;
    bool classic;
    const char* stderrText;
    const char* glyphs;
  } cases[] = {
      {"text alert", false, "[caution alert 30010] Disk full\nTry again\n", "Disk full\nTry again\nOK"},
      {"classic alert without a template", true, "[stop alert 30010] Disk full\nTry again\n", "Disk full\nTry again\nOK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Seen seen;
    // The hook holds a reference to this pass's seen, so it must be replaced or removed before an
    // alert is shown outside the pass.
    SetModalDialogShownHook([&](DialogRef d) {
      ++seen.count;
      seen.visible = IsWindowVisible(GetDialogWindow(d));
      seen.kind = GetWindowKind(GetDialogWindow(d));
      seen.glyphs = GlyphTextInRect(GetDialogPort(d), Rect{0, 60, 100, 416});
    });
    // The literals are split because D is a hex digit: \x09D would be read as one escape. 9 is the
    // length of each text.
    ParamText(reinterpret_cast<ConstStr255Param>("\x09" "Disk full"), reinterpret_cast<ConstStr255Param>("\x09" "Try again"),
              nullptr, nullptr);
    testing::internal::CaptureStderr();
    const DialogItemIndex item = c.classic ? StopAlert(30010, nullptr) : ShowPlatformAlert(30010, AlertKind::kCaution);
    EXPECT_EQ(c.stderrText, testing::internal::GetCapturedStderr());
    EXPECT_EQ(1, item);
    EXPECT_EQ(1, seen.count);
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(dialogKind, seen.kind);
    EXPECT_EQ(c.glyphs, seen.glyphs);
    EXPECT_EQ(nullptr, GetWindowList());
  }
  // The record keeps both cases, so index 1 is the classic alert.
  ASSERT_EQ(2u, ShownAlerts().size());
  EXPECT_EQ(AlertKind::kStop, ShownAlerts()[1].kind);
  EXPECT_EQ("Disk full\nTry again", ShownAlerts()[1].text);
  SetModalDialogShownHook(nullptr);
  ClearShownAlerts();
  ResetWindows();
}

}  // namespace
