/*
 * Tests the key state query and the startup check that decides whether the application may run.
 * The check is driven through a replaced Gestalt table and version resources in a temporary
 * application file, and its outcome is read from its result and the log of shown alerts. Gestalt
 * values, cached answers and keyboard state are shared by the process, so the fixture resets them
 * before and after each test.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/tests/support/AppResourceFile.h"
#include "foundation/ui/StartupCheck.h"
#include "platform/events/EventModifiers.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/ui/Alerts.h"
#include "tests/fixtures/TestSupport.h"

namespace {

class StartupCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGestaltTable();
    ResetSystemQueryCaches();
    ClearKeyboardState();
  }
  void TearDown() override {
    ResetGestaltTable();
    ResetSystemQueryCaches();
    ClearKeyboardState();
  }
  testsupport::ScopedPlatformRoot fRoot;
};

}  // namespace

TEST_F(StartupCheckTest, KeysFromTheCurrentEvent) {
  SetCurrentEventModifiers(cmdKey);
  // Key 45 is held directly, while 55, the Command key, is down only through the event's
  // modifiers; both sources must count.
  SetKeyHeld(45, true);
  EXPECT_TRUE(IsKeyDown(55));
  EXPECT_FALSE(IsKeyDown(56));
  EXPECT_TRUE(IsKeyDown(45));
  EXPECT_FALSE(IsKeyDown(44));
  // 183 lies outside the 128 keys of the map and must not wrap round to 55, which is down.
  EXPECT_FALSE(IsKeyDown(55 + 128));
}

TEST_F(StartupCheckTest, StartupCheckShowsTheRightAlert) {
  SetAlertsEchoToStandardError(false);
  testsupport::TempDir dir;
  testsupport::AppResourceFile app(dir / "App.rsrc");
  // The version packs its stage into the third byte: 01 00 60 02 reads as 1.0b2, the text each
  // alert must contain.
  app.AddVers(1, 0x01006002, "");
  // Resources 255 and 256 bound the accepted system versions. The cases show the lower bound,
  // 10.2, as allowed and the upper, 10.4, as refused.
  app.AddVers(255, 0x10200000, "");
  app.AddVers(256, 0x10400000, "");
  // Another file current before the check, and after it.
  testsupport::AppResourceFile other(dir / "Other.rsrc");
  LMSetCurApRefNum(app.ref());
  // The check has to find the version resources in the application's file although another one is
  // current, and must leave that other file current.
  UseResFile(other.ref());

  struct {
    long sysv;
    bool classic;
    bool dropHigh;
    bool mayRun;
    SInt16 alert;
    const char* text;
  } cases[] = {
      {0x1039, false, false, true, 0, nullptr},
      {0x1020, false, false, true, 0, nullptr},
      {0x1040, false, false, false, kOSVersionAlertID, "10.4.0"},
      {0x1019, false, false, false, kOSVersionAlertID, "10.1.9"},
      {0x1039, true, false, false, kClassicAlertID, nullptr},
      {0x1039, false, true, false, kOSVersionAlertID, "10.3.9"},
  };
  for (const auto& c : cases) {
    ResetGestaltTable();
    // Without this the answer cached for the previous case could hide the new Gestalt values.
    ResetSystemQueryCaches();
    ClearShownAlerts();
    SetGestaltValue('sysv', c.sysv);
    // The version in this case is within the bounds, so the Classic alert can come only from this
    // value.
    if (c.classic) SetGestaltValue('bbox', 1);
    // Nothing puts the resource back, so the case that drops it has to stay last. Without the
    // upper bound even 10.3.9 is refused.
    if (c.dropHigh) app.RemoveVers(256);
    EXPECT_EQ(CheckStartupEnvironment(), c.mayRun) << std::hex << c.sysv;
    EXPECT_EQ(CurResFile(), other.ref());
    if (c.alert == 0) {
      EXPECT_TRUE(ShownAlerts().empty());
      continue;
    }
    ASSERT_EQ(ShownAlerts().size(), 1u);
    EXPECT_EQ(ShownAlerts()[0].alertID, c.alert);
    EXPECT_EQ(ShownAlerts()[0].kind, AlertKind::kStop);
    const std::string& text = ShownAlerts()[0].text;
    EXPECT_NE(text.find("1.0b2"), std::string::npos) << text;
    if (c.text) {
      // The system version is shown in dotted form: 0x1019 must appear as 10.1.9.
      EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
  }
  ClearShownAlerts();
  SetAlertsEchoToStandardError(true);
}
