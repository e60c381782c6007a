/*
 * Checks the power settings and the battery status against files below a scoped platform root.
 * Settings go through a connection from IOPMFindPowerManagement into one settings file, where
 * edits from outside count at the next read and which also holds the spin-down switch. Battery
 * status is worked out from power supply folders laid out as in Linux's sysfs. One test needs root
 * and sets another user's lock against a writer in a child process.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/system/PowerManagement.h"
#include "tests/fixtures/NobodyLockHolder.h"
#include "tests/fixtures/TestSupport.h"

namespace {
io_connect_t Connect() {
  mach_port_t master = MACH_PORT_NULL;
  EXPECT_EQ(IOMasterPort(MACH_PORT_NULL, &master), kIOReturnSuccess);
  return IOPMFindPowerManagement(master);
}

// Starts from a value that no test expects, so a call that leaves the output alone is noticed.
unsigned long Get(io_connect_t c, unsigned long type) {
  unsigned long v = 12345;
  EXPECT_EQ(IOPMGetAggressiveness(c, type, &v), kIOReturnSuccess);
  return v;
}
}  // namespace

TEST(PowerManagement, SettingsPersistUnderThePlatformRoot) {
  testsupport::ScopedPlatformRoot root;
  io_connect_t c = Connect();
  ASSERT_NE(c, MACH_PORT_NULL);
  EXPECT_EQ(Get(c, kPMMinutesToDim), kDefaultDisplayDimMinutes);
  EXPECT_EQ(Get(c, kPMMinutesToSpinDown), kDefaultDiskSpinDownMinutes);
  EXPECT_EQ(Get(c, kPMMinutesToSleep), kDefaultSystemSleepMinutes);

  // Zero is a setting of its own: it reads back as 0 and is not taken for a missing value.
  EXPECT_EQ(IOPMSetAggressiveness(c, kPMMinutesToSleep, 0), kIOReturnSuccess);
  EXPECT_EQ(IOPMSetAggressiveness(c, kPMMinutesToDim, 3), kIOReturnSuccess);
  EXPECT_EQ(Get(c, kPMMinutesToSleep), 0u);
  EXPECT_EQ(Get(c, kPMMinutesToDim), 3u);
  EXPECT_EQ(Get(c, kPMMinutesToSpinDown), kDefaultDiskSpinDownMinutes);
  // Another program (or the user) edits the file.
  testsupport::WriteFile(root.path() + kPowerSettingsPath, std::string("2 45\nnonsense\n9 9\n"));
  // The line "2 45" sets the spin-down time, while the unreadable line and the one for type 9 are
  // passed over. Sleep was 0 before, but the new file has no line for it, so it is back at its
  // default.
  EXPECT_EQ(Get(c, kPMMinutesToSpinDown), 45u);
  EXPECT_EQ(Get(c, kPMMinutesToSleep), kDefaultSystemSleepMinutes);

  unsigned long v;
  EXPECT_EQ(IOPMGetAggressiveness(c, 4, &v), kIOReturnBadArgument);
  EXPECT_EQ(IOPMSetAggressiveness(MACH_PORT_NULL, kPMMinutesToDim, 1), kIOReturnBadArgument);

  SetPowerManagementAvailable(false);
  EXPECT_EQ(Connect(), MACH_PORT_NULL);
  // Availability outlives this test's objects, so it is put back for the tests that follow.
  SetPowerManagementAvailable(true);
}

// The settings file is every user's to read. A user holding a lock of it,
// or of what root's writers take turns on, keeps root from neither reading
// nor changing the settings: root's calls run in a child, within a bound
// far above their time, lest a lock held against them hang the test.
TEST(PowerManagement, NoOtherUserHoldsTheSettingsAgainstRoot) {
  if (!testsupport::IsRoot() || !testsupport::HaveProgram("setpriv") || !testsupport::HaveProgram("flock"))
    GTEST_SKIP() << "needs root, setpriv and flock";
  testsupport::ScopedPlatformRoot root;
  ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);  // nobody reaches the settings
  io_connect_t c = Connect();
  ASSERT_EQ(IOPMSetAggressiveness(c, kPMMinutesToDim, 3), kIOReturnSuccess);

  const std::string settings = root.path() + kPowerSettingsPath;
  testsupport::NobodyLockHolder reader(settings);
  EXPECT_TRUE(reader.Holds());  // he may read it, so lock it
  // Here the lock must fail: whoever held this file could keep root's writers waiting.
  testsupport::NobodyLockHolder writers(settings + ".lock");
  EXPECT_FALSE(writers.Holds());
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(120);
    // The parent wrote 3, so reading 4 proves the child's own write. If a lock blocks it, SIGALRM
    // ends the child and WIFEXITED is false in the parent.
    const bool done =
        IOPMSetAggressiveness(c, kPMMinutesToDim, 4) == kIOReturnSuccess && Get(c, kPMMinutesToDim) == 4u;
    ::_exit(done ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  struct stat st;
  ASSERT_EQ(::stat(settings.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(PowerManagement, BatteryStatusFromThePowerSupplies) {
  struct Supply {
    const char* name;
    const char* type;
    const char* online;    // Mains
    const char* status;    // Battery
    const char* capacity;  // Battery
  };
  // Capacity is scaled from percent to 0..255 and cut to a whole number: 40 gives 40 * 255 / 100 =
  // 102, and 50 gives 127. In the Full case a capacity that is no number gives 255. Without a
  // battery the answer is a connected charger at 255, even with the mains offline.
  struct Case {
    std::vector<Supply> supplies;
    bool charger;
    UInt8 power;
  } cases[] = {
      {{}, true, 255},
      {{{"AC", "Mains", "1", nullptr, nullptr}, {"BAT0", "Battery", nullptr, "Charging", "40"}}, true, 102},
      {{{"AC", "Mains", "0", nullptr, nullptr}, {"BAT0", "Battery", nullptr, "Unknown", "100"}}, false, 255},
      {{{"BAT1", "Battery", nullptr, "Discharging", "50"}}, false, 127},
      {{{"BAT1", "Battery", nullptr, "Full", "bad"}}, true, 255},
      {{{"AC", "Mains", "0", nullptr, nullptr}}, true, 255},  // no battery
  };
  for (const Case& c : cases) {
    testsupport::ScopedPlatformRoot root;
    for (const Supply& s : c.supplies) {
      std::string dir = root.MakeDir(std::string("/sys/class/power_supply/") + s.name);
      testsupport::WriteFile(dir + "/type", std::string(s.type) + "\n");
      // A null field writes no file, so each supply has only the attributes of its type.
      if (s.online) testsupport::WriteFile(dir + "/online", std::string(s.online) + "\n");
      if (s.status) testsupport::WriteFile(dir + "/status", std::string(s.status) + "\n");
      if (s.capacity) testsupport::WriteFile(dir + "/capacity", std::string(s.capacity) + "\n");
    }
    UInt8 status = 0xEE, power = 0;
    ASSERT_EQ(BatteryStatus(&status, &power), noErr);
    EXPECT_EQ((status & kBatteryChargerConnected) != 0, c.charger) << c.supplies.size();
    EXPECT_EQ(power, c.power) << c.supplies.size();
  }
}

TEST(PowerManagement, SpinDownSwitchSharesTheSettingsFile) {
  testsupport::ScopedPlatformRoot root;
  mach_port_t master = 0;
  ASSERT_EQ(IOMasterPort(0, &master), kIOReturnSuccess);
  io_connect_t pm = IOPMFindPowerManagement(master);
  EXPECT_FALSE(IsSpindownDisabled());
  SetSpindownDisable(true);
  EXPECT_TRUE(IsSpindownDisabled());
  // Changing a sleep setting keeps the switch, and the switch the setting.
  ASSERT_EQ(IOPMSetAggressiveness(pm, kPMMinutesToSleep, 45), kIOReturnSuccess);
  EXPECT_TRUE(IsSpindownDisabled());
  // This write comes after the 45 was stored, so it is the one that must carry it along.
  SetSpindownDisable(false);
  unsigned long minutes = 0;
  ASSERT_EQ(IOPMGetAggressiveness(pm, kPMMinutesToSleep, &minutes), kIOReturnSuccess);
  EXPECT_EQ(minutes, 45ul);
  EXPECT_FALSE(IsSpindownDisabled());
  // The switch is no aggressiveness type of its own.
  EXPECT_EQ(IOPMGetAggressiveness(pm, 100, &minutes), kIOReturnBadArgument);
}
