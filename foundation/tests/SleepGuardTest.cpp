/*
 * Checks a guard that holds power settings at 0, meaning never, and puts the saved values back
 * when it ends. Apply writes the three settings, the guard begins and ends, and Current reads them
 * back for comparison as one value. The end restores all three or none, depending on whether one
 * was changed in between. Guard and settings outlive a single test, so the fixture resets the
 * guard before and after each one.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "foundation/SleepGuard.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using Settings = std::array<int, 3>;  // display dim, disk spin-down, system sleep

Settings Current() { return {GetDisplayDimMinutes(), GetDiskSpinDownMinutes(), GetSystemSleepMinutes()}; }

// Values are narrowed to UInt8 and pass through the real setters, so they must stay within 0 to 60
// to be read back unchanged.
void Apply(const Settings& s) {
  SetDisplayDimMinutes(UInt8(s[0]));
  SetDiskSpinDownMinutes(UInt8(s[1]));
  SetSystemSleepMinutes(UInt8(s[2]));
}

class SleepGuardTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSleepGuard(); }
  void TearDown() override {
    ResetSleepGuard();
    // One test switches power management off. It is switched on again here, even if that test
    // stopped early.
    SetPowerManagementAvailable(true);
  }
  testsupport::ScopedPlatformRoot fRoot;
};

}  // namespace

TEST_F(SleepGuardTest, SettersCapAtSixtyMinutes) {
  // A value over the limit is stored as 60 and reported as a success, not refused.
  EXPECT_EQ(SetSystemSleepMinutes(90), kIOReturnSuccess);
  EXPECT_EQ(GetSystemSleepMinutes(), 60);
  SetDiskSpinDownMinutes(60);
  EXPECT_EQ(GetDiskSpinDownMinutes(), 60);
}

TEST_F(SleepGuardTest, RestoresAllSettingsWhenTheUserChangedNone) {
  struct Case {
    // `during` is what the guard should hold. With dimming allowed the display keeps its 10
    // minutes and only the other two become 0.
    Settings before;
    bool allowDim;
    Settings during;
  } cases[] = {
      {{10, 10, 30}, false, {0, 0, 0}},
      {{10, 10, 30}, true, {10, 0, 0}},
      {{0, 10, 0}, false, {0, 0, 0}},  // settings already "never" stay so
  };
  for (const Case& c : cases) {
    ResetSleepGuard();
    Apply(c.before);
    BeginSleepGuard(c.allowDim);
    EXPECT_EQ(Current(), c.during);
    EndSleepGuard();
    EXPECT_EQ(Current(), c.before);
    EndSleepGuard();  // not active: nothing happens
    EXPECT_EQ(Current(), c.before);
  }
}

TEST_F(SleepGuardTest, RestoresNothingWhenTheUserChangedASetting) {
  struct Case {
    const char* what;
    std::function<void()> userChange;
    // The two settings the user did not touch stay at the guard's 0: after a sleep change to 5 the
    // result is 0, 0, 5, not 10, 10, 5.
    Settings after;
  } cases[] = {
      {"sleep", [] { SetSystemSleepMinutes(5); }, {0, 0, 5}},
      {"spin-down", [] { SetDiskSpinDownMinutes(3); }, {0, 3, 0}},
      {"dim", [] { SetDisplayDimMinutes(7); }, {7, 0, 0}},
  };
  for (const Case& c : cases) {
    ResetSleepGuard();
    Apply({10, 10, 30});
    BeginSleepGuard(false);
    c.userChange();
    EndSleepGuard();
    EXPECT_EQ(Current(), c.after) << c.what;
    // The guard ended all the same.
    SetDisplayDimMinutes(1);
    // A guard still active could write the display setting again here. The 1 set just before must
    // survive.
    EndSleepGuard();
    EXPECT_EQ(GetDisplayDimMinutes(), 1) << c.what;
  }
}

TEST_F(SleepGuardTest, SecondBeginOnlyChangesTheDisplay) {
  Apply({10, 10, 30});
  BeginSleepGuard(false);
  BeginSleepGuard(true);  // dimming allowed now: the saved setting returns
  EXPECT_EQ(Current(), (Settings{10, 0, 0}));
  BeginSleepGuard(true);
  EXPECT_EQ(Current(), (Settings{10, 0, 0}));
  EndSleepGuard();  // one End ends the guard
  EXPECT_EQ(Current(), (Settings{10, 10, 30}));

  // The opposite order: the display is turned to 0 only by the second begin, yet its 10 minutes
  // must come back at the end.
  BeginSleepGuard(true);
  BeginSleepGuard(false);
  EXPECT_EQ(Current(), (Settings{0, 0, 0}));
  EndSleepGuard();
  EXPECT_EQ(Current(), (Settings{10, 10, 30}));
}

TEST_F(SleepGuardTest, WithoutConnectionNothingChanges) {
  Apply({10, 10, 30});
  ResetSleepGuard();
  SetPowerManagementAvailable(false);
  EXPECT_EQ(GetPowerManagementConnection(), MACH_PORT_NULL);
  // Without a connection the getters answer 0, which does not mean that the stored settings are
  // lost.
  EXPECT_EQ(Current(), (Settings{0, 0, 0}));
  EXPECT_EQ(SetSystemSleepMinutes(1), 0);
  BeginSleepGuard(false);
  EndSleepGuard();
  SetPowerManagementAvailable(true);
  // The stored values show that neither the setter nor the guard wrote anything while the
  // connection was away.
  EXPECT_EQ(Current(), (Settings{10, 10, 30}));
}
