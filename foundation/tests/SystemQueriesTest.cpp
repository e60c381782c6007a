/*
 * Checks questions about the running system: its release and features, battery power, other
 * processes and the application's version text. The answers come from a Gestalt table, from files
 * under a private root folder, from real child processes and from a resource file made for the
 * test. Some answers are kept after the first question, so a test that changes the source must
 * also reset the caches before it can see the change. The fixture resets both table and caches
 * around each test.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/SystemQueries.h"
#include "foundation/tests/support/AppResourceFile.h"
#include "platform/resources/ResourceManager.h"
#include "platform/system/PowerManagement.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/MemoryManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

std::string OutText(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// A child process that registers itself and runs until it is ended.
class RegisteredChild {
 public:
  RegisteredChild(OSType signature, OSType type) {
    // The child reports over this pipe once it has registered, so the constructor returns only
    // when a lookup can find it.
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe");
    fPid = fork();
    if (fPid == 0) {
      close(ready[0]);
      char ok = RegisterCurrentProcess(signature, type, "child") == noErr ? 'y' : 'n';
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      // The child must stay in this loop: leaving it would run the rest of the test a second time
      // in the copied process.
      for (;;) pause();
    }
    close(ready[1]);
    char ok = 0;
    // The parent's write end is closed by now, so a child that died gives an end of file here and
    // a failure instead of a hang.
    if (read(ready[0], &ok, 1) != 1 || ok != 'y') ADD_FAILURE() << "child did not register";
    close(ready[0]);
  }
  ~RegisteredChild() { End(); }
  // Ends the child, which cannot unregister.
  void End() {
    // Makes a second call harmless, as when the destructor runs after an explicit End.
    if (fPid <= 0) return;
    kill(fPid, SIGKILL);
    // Waiting removes the dead child from the process table, so the lookups that follow no longer
    // find even a zombie under its number.
    waitpid(fPid, nullptr, 0);
    fPid = -1;
  }
  pid_t pid() const { return fPid; }

 private:
  pid_t fPid = -1;
};

class SystemQueriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGestaltTable();
    ResetSystemQueryCaches();
  }
  void TearDown() override {
    ResetGestaltTable();
    ResetSystemQueryCaches();
  }
  testsupport::ScopedPlatformRoot fRoot;
};

}  // namespace

TEST_F(SystemQueriesTest, GestaltAnswersAreKeptOnceAsked) {
  ResetGestaltTable();  // with the private root: the default release
  EXPECT_EQ(GetSystemVersion(), UInt32(kDefaultSystemVersion));
  EXPECT_FALSE(IsRunningInClassic());
  EXPECT_TRUE(HasAliasManager());
  EXPECT_TRUE(HasFindFolder());
  EXPECT_TRUE(IsVirtualMemoryOn());
  EXPECT_TRUE(HasPowerManager());
  EXPECT_FALSE(HasAppleTalk());
  EXPECT_GT(GetAppearanceVersion(), 0x0100u);
  EXPECT_FALSE(HasAltiVec());

  // Changed answers are not seen by the kept ones, but are by the others.
  SetGestaltValue('bbox', 1);
  SetGestaltValue('alis', 0);
  SetGestaltValue('ppcf', 0x10);
  // The value is not 0, yet AppleTalk counts as absent because the low byte is. Later 0x101 turns
  // the answer to true.
  SetGestaltValue('atlk', 0x100);  // low byte 0
  RemoveGestaltValue('powr');
  EXPECT_FALSE(IsRunningInClassic());
  EXPECT_TRUE(HasAliasManager());
  EXPECT_FALSE(HasAltiVec());
  EXPECT_FALSE(HasAppleTalk());
  // The Power Manager answer changes at once, without a cache reset, so this question is asked
  // anew each time.
  EXPECT_FALSE(HasPowerManager());
  ResetSystemQueryCaches();
  EXPECT_TRUE(IsRunningInClassic());
  EXPECT_FALSE(HasAliasManager());
  EXPECT_TRUE(HasAltiVec());
  SetGestaltValue('atlk', 0x101);
  EXPECT_TRUE(HasAppleTalk());

  // Appearance: 'apvr' first, else the presence bit of 'appr'.
  struct {
    // Bit 0 of 'appr' is the presence bit: 3 has it and gives 0x0100, while 2 lacks it and gives
    // 0. A known 'apvr' is returned as it is.
    long apvr, appr;  // -1: selector missing
    UInt32 version;
  } appearance[] = {{0x0114, 1, 0x0114}, {-1, 3, 0x0100}, {-1, 2, 0}, {-1, -1, 0}};
  for (const auto& a : appearance) {
    ResetSystemQueryCaches();
    a.apvr < 0 ? RemoveGestaltValue('apvr') : SetGestaltValue('apvr', a.apvr);
    a.appr < 0 ? RemoveGestaltValue('appr') : SetGestaltValue('appr', a.appr);
    EXPECT_EQ(GetAppearanceVersion(), a.version) << a.apvr << " " << a.appr;
  }

  // The release is kept only once it is not 0.
  ResetSystemQueryCaches();
  RemoveGestaltValue('sysv');
  // A missing selector gives 0. That is not kept, so the 0x1028 set next is seen without a reset,
  // while the later 0x1049 is not.
  EXPECT_EQ(GetSystemVersion(), 0u);
  SetGestaltValue('sysv', 0x1028);
  EXPECT_EQ(GetSystemVersion(), 0x1028u);
  SetGestaltValue('sysv', 0x1049);
  EXPECT_EQ(GetSystemVersion(), 0x1028u);
}

TEST_F(SystemQueriesTest, SystemReleaseComesFromTheSetting) {
  struct {
    const char* setting;
    // Two decimal digits for the major number, then one each for minor and fix. In "10.4.11" the
    // 11 does not fit one digit and becomes 9, giving 0x1049. A hexadecimal setting is taken as
    // written, and unreadable text falls back to the default.
    long version;
  } cases[] = {
      {"10.4.11\n", 0x1049},  // one digit each for minor and fix
      {"10.2", 0x1020},
      {"9.2.2", 0x0922},
      {"0x1028", 0x1028},
      {"ten", kDefaultSystemVersion},
      {"", kDefaultSystemVersion},
  };
  fRoot.MakeDir("/etc/halvik");
  for (const auto& c : cases) {
    testsupport::WriteFile(fRoot.path() + kSystemVersionSettingPath, std::string(c.setting));
    // Each setting is picked up only after the table is reset.
    ResetGestaltTable();
    long v = 0;
    ASSERT_EQ(Gestalt('sysv', &v), noErr);
    EXPECT_EQ(v, c.version) << c.setting;
  }
}

TEST_F(SystemQueriesTest, VersionTexts) {
  struct {
    // From the top: a byte for the major number, a digit each for minor and fix, a stage byte and
    // a revision byte. 0x01006002 gives 1.0, stage 0x60 writes "b" and the revision follows, so
    // "1.0b2". Stages 0x20 and 0x40 write "d" and "a". Others, such as 0x80 or 0x50, add no suffix
    // and hide the revision. A fix of 0 is left out.
    UInt32 version;
    char separator;
    const char* text;
  } cases[] = {
      {0x01006002, '.', "1.0b2"},  {0x01028000, '.', "1.0.2"},   {0x10300000, '.', "10.3"},
      {0x10398000, '.', "10.3.9"}, {0x02106012, '.', "2.1b12"},  {0x01002001, '.', "1.0d1"},
      {0x01104005, '-', "1-1a5"},  {0x01005003, '.', "1.0"},     {0x0A000000, '.', "10.0"},
      {0x0102FFFF, '.', "1.0.2"},
  };
  for (const auto& c : cases) {
    Str255 out;
    FormatNumVersion(c.version, out, UInt8(c.separator));
    EXPECT_EQ(OutText(out), c.text) << std::hex << c.version;
  }
}

TEST_F(SystemQueriesTest, BatteryPowerNeedsPowerManagerAndADischargingBattery) {
  std::string bat = fRoot.MakeDir("/sys/class/power_supply/BAT0");
  testsupport::WriteFile(bat + "/type", std::string("Battery\n"));
  testsupport::WriteFile(bat + "/status", std::string("Discharging\n"));
  EXPECT_TRUE(IsOnBatteryPower());
  // The battery files still say discharging, so the answer turns to false through the missing
  // selector alone.
  RemoveGestaltValue('powr');
  EXPECT_FALSE(IsOnBatteryPower());
  SetGestaltValue('powr', 1);
  testsupport::WriteFile(bat + "/status", std::string("Charging\n"));
  EXPECT_FALSE(IsOnBatteryPower());
}

TEST_F(SystemQueriesTest, ProcessLookupBySignatureAndType) {
  ProcessSerialNumber psn = {0, 0};
  EXPECT_FALSE(FindProcessBySignature('HvkW', 'APPL', &psn));
  // Started before the two matching children, so a lookup that compared only the creator would
  // return this one.
  RegisteredChild other('HvkW', 'appe');  // same creator, other type
  usleep(20000);                          // distinct start times
  RegisteredChild first('HvkW', 'APPL');
  usleep(20000);
  RegisteredChild second('HvkW', 'APPL');
  EXPECT_TRUE(FindProcessBySignature('HvkW', 'APPL', &psn));
  // The earlier of two matching processes is returned, and the low half of the serial number holds
  // its process id. The pauses above keep the start times apart.
  EXPECT_EQ(psn.lowLongOfPSN, UInt32(first.pid()));
  EXPECT_TRUE(FindProcessBySignature('HvkW', 'appe', nullptr));
  EXPECT_FALSE(IsHhggExtensionRunning());

  first.End();
  // The ended child never took itself off the register, so the lookup has to notice that it is
  // gone and go on to the second.
  EXPECT_TRUE(FindProcessBySignature('HvkW', 'APPL', &psn));
  EXPECT_EQ(psn.lowLongOfPSN, UInt32(second.pid()));
  second.End();
  EXPECT_FALSE(FindProcessBySignature('HvkW', 'APPL', &psn));

  RegisteredChild extension('hhgg', 'INIT');
  EXPECT_TRUE(IsHhggExtensionRunning());
  extension.End();
  EXPECT_FALSE(IsHhggExtensionRunning());
}

TEST_F(SystemQueriesTest, AppVersionString) {
  testsupport::TempDir dir;
  testsupport::AppResourceFile app(dir / "App.rsrc");
  UseResFile(app.ref());
  Str255 out;
  // There is no version resource yet, and the result is an empty string rather than an untouched
  // buffer.
  GetAppVersionString(out);
  EXPECT_EQ(OutText(out), "");
  struct {
    std::string shortText;
    // The resource is cut to this many bytes, and -1 leaves it whole. The text's length byte
    // follows 6 bytes of number and region code, so size 10 leaves room for 3 characters, "1.0".
    // Size 6 holds no text, and the number 0x02106003 is formatted as "2.1b3" instead. Size 3 does
    // not even hold the 4-byte number.
    long size;
    const char* text;
  } cases[] = {
      {"1.0 final", -1, "1.0 final"},
      {"", -1, "2.1b3"},
      {"ignored", 6, "2.1b3"},     // no room for the string
      {"1.0 final", 10, "1.0"},    // the string's bytes that are there
      {"x", 3, ""},                // too short for the number
  };
  for (const auto& c : cases) {
    // The same resource number is used in every round, so the previous resource must go first.
    app.RemoveVers(1);
    app.AddVers(1, 0x02106003, c.shortText, c.size);
    GetAppVersionString(out);
    EXPECT_EQ(OutText(out), c.text) << c.shortText << " " << c.size;
  }
}
