#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/toolbox/tests/support/DrivenClock.h"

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

// Setting the tick count (as every test session does at its start) moves
// no date, whatever ticks the real clock had counted: a process older than
// the count set once read dates 2.27 years ahead.
TEST(Clock, SettingTheTicksKeepsTheDrivenDate) {
  testsupport::DrivenClock clock;
  for (const UInt32 ticks : {0u, 1000u, 0xFFFFFF00u, 5u}) {
    SetDrivenDateTime(3000000000u);
    AdvanceTicks(6030);  // 100.5 seconds
    SetDrivenTicks(ticks);
    EXPECT_EQ(TickCount(), ticks);
    EXPECT_EQ(CurrentDateTime1904(), 3000000100u) << ticks;
    AdvanceTicks(30);  // the half second kept makes the next second
    EXPECT_EQ(CurrentDateTime1904(), 3000000101u) << ticks;
  }
}

// The guard puts the clock back: real after a scope that drove a real
// clock, and an outer driven date kept going past an inner one's setting.
TEST(Clock, TheGuardPutsTheClockBack) {
  ASSERT_FALSE(IsClockDriven());
  {
    testsupport::DrivenClock outer;
    SetDrivenTicks(1000);
    SetDrivenDateTime(3000000000u);
    {
      testsupport::DrivenClock inner;
      SetDrivenDateTime(100);
      AdvanceTicks(120);
    }
    EXPECT_TRUE(IsClockDriven());
    EXPECT_EQ(CurrentDateTime1904(), 3000000002u);
  }
  EXPECT_FALSE(IsClockDriven());
  const UInt32 real = UnixToMacLocalTime(SInt64(std::time(nullptr)));
  EXPECT_LE(CurrentDateTime1904() - real + 1, 2u) << "the real date after the guard";
}

TEST(Clock, MacEpochConversionsRoundTrip) {
  // 2001-01-01 00:00:00 UTC.
  SInt64 unix = 978307200;
  UInt32 mac = UnixToMacLocalTime(unix);
  EXPECT_EQ(MacLocalTimeToUnix(mac), unix);
}

// Local time in zones east and west of UTC, and across a summer-time
// change, comes back as the UTC count of the same moment.
TEST(Clock, LocalTimeToUTCUsesTheZoneOffsetOfThatMoment) {
  const char* saved = getenv("TZ");
  const std::string before = saved ? saved : "";
  struct Case {
    const char* zone;
    SInt64 unix;
    long offset;
  } cases[] = {
      {"UTC0", 978307200, 0},
      {"JST-9", 978307200, 9 * 3600},
      {"EST5EDT,M3.2.0,M11.1.0", 978307200, -5 * 3600},     // January: standard time
      {"EST5EDT,M3.2.0,M11.1.0", 994000000, -4 * 3600},     // July: summer time
  };
  for (const Case& c : cases) {
    setenv("TZ", c.zone, 1);
    tzset();
    const UInt32 local = UInt32(c.unix + c.offset + SInt64(kMacEpochOffset));
    UInt32 utc = 0;
    EXPECT_EQ(ConvertLocalTimeToUTC(local, &utc), noErr) << c.zone;
    EXPECT_EQ(utc, UInt32(c.unix + SInt64(kMacEpochOffset))) << c.zone;
  }
  EXPECT_EQ(ConvertLocalTimeToUTC(0, nullptr), paramErr);
  if (saved) setenv("TZ", before.c_str(), 1);
  else unsetenv("TZ");
  tzset();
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

TEST(PlatformRoot, OnlyAnAbsoluteExistingFolderOrNoneIsUsable) {
  char folder[] = "/tmp/platform-root-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string file = std::string(folder) + "/file";
  FILE* f = fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fclose(f);
  struct Case {
    const char* root;  // null: unset
    const char* problem;  // a part of the message, null when usable
  } cases[] = {
      {nullptr, nullptr},
      {"", nullptr},
      {folder, nullptr},
      {"relative/root", "not an absolute path: \"relative/root\""},
      {".", "not an absolute path"},
      {"/nonexistent-platform-root", "names no folder: /nonexistent-platform-root"},
      {file.c_str(), "is not a folder"},
  };
  for (const Case& c : cases) {
    if (c.root)
      setenv("HALVIK_ROOT", c.root, 1);
    else
      unsetenv("HALVIK_ROOT");
    const std::string problem = PlatformRootProblem();
    if (c.problem == nullptr) {
      EXPECT_EQ(problem, "") << (c.root ? c.root : "(unset)");
    } else {
      EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
      EXPECT_EQ(problem.compare(0, 11, "HALVIK_ROOT"), 0) << problem;
    }
  }
  unsetenv("HALVIK_ROOT");
  unlink(file.c_str());
  rmdir(folder);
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

TEST(Gestalt, IconServicesLargeVolumesAndContextualMenus) {
  ResetGestaltTable();
  long v = 0;
  ASSERT_EQ(Gestalt('icon', &v), noErr);
  EXPECT_EQ(v, 1L << 4);
  ASSERT_EQ(Gestalt('fs  ', &v), noErr);
  EXPECT_EQ(v, 1L << 5);
  // Contextual menus only once the menu layer offers them, across a reset.
  EXPECT_EQ(Gestalt('cmnu', &v), gestaltUndefSelectorErr);
  SetContextualMenusPresent(true);
  ResetGestaltTable();
  ASSERT_EQ(Gestalt('cmnu', &v), noErr);
  EXPECT_EQ(v, 1L << gestaltContextualMenuTrapAvailable);
  SetContextualMenusPresent(false);
  EXPECT_EQ(Gestalt('cmnu', &v), gestaltUndefSelectorErr);
}
