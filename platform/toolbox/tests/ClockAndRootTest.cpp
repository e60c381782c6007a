#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/PlatformRoot.h"

TEST(Clock, DrivenTicksMoveOnlyWhenAdvanced) {
  DriveClock(true);
  SetDrivenTicks(1000);
  SetDrivenDateTime(3000000000u);
  EXPECT_EQ(TickCount(), 1000u);
  unsigned long final = 0;
  Delay(30, &final);
  EXPECT_EQ(final, 1030u);
  AdvanceTicks(600);
  unsigned long secs = 0;
  GetDateTime(&secs);
  EXPECT_EQ(secs, 3000000000u + 630 / 60);
  DriveClock(false);
}

TEST(Clock, MacEpochConversionsRoundTrip) {
  // 2001-01-01 00:00:00 UTC.
  SInt64 unix = 978307200;
  UInt32 mac = UnixToMacLocalTime(unix);
  EXPECT_EQ(MacLocalTimeToUnix(mac), unix);
}

TEST(PlatformRoot, PrefixesSystemPaths) {
  setenv("HALVIK_ROOT", "/tmp/rootx/", 1);
  EXPECT_EQ(PlatformPath("/etc/halvik/policy"), "/tmp/rootx/etc/halvik/policy");
  unsetenv("HALVIK_ROOT");
  EXPECT_EQ(PlatformPath("/etc/halvik/policy"), "/etc/halvik/policy");
  SetPlatformRootOverride("/srv/r");
  setenv("HALVIK_ROOT", "/ignored", 1);
  EXPECT_EQ(PlatformPath("/tmp"), "/srv/r/tmp");
  SetPlatformRootOverride("");
  unsetenv("HALVIK_ROOT");
}

TEST(Gestalt, TableAnswersAndUnknownSelectors) {
  long v = 0;
  EXPECT_EQ(Gestalt('ram ', &v), noErr);
  EXPECT_GT(v, 0);
  EXPECT_EQ(Gestalt('zzzz', &v), gestaltUndefSelectorErr);
  SetGestaltValue('zzzz', 7);
  EXPECT_EQ(Gestalt('zzzz', &v), noErr);
  EXPECT_EQ(v, 7);
  ResetGestaltTable();
  EXPECT_EQ(Gestalt('zzzz', &v), gestaltUndefSelectorErr);
}
