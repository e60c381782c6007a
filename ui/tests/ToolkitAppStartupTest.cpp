// The support bundle call of the shared start-up: one call of a real shared
// object that is unloaded afterwards, a missing bundle, an executable found
// by the bundle's name, and bundles whose folders others could have written.
// Then the shared order, and the alert that ends a program whose privileged
// components are missing.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/ZFileUnlocker.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/ZAppStartup.h"

namespace {

int LinesIn(const std::string& path) {
  std::ifstream in(path);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

class ToolkitAppStartup : public ::testing::Test {
 protected:
  testsupport::TempDir fRoot;
  std::string fLog;

  void SetUp() override {
    SetPlatformRootOverride(fRoot.path());
    fLog = fRoot.path() + "/calls.log";
    ::setenv("HALVIK_TEST_CDSUPPORT_LOG", fLog.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("HALVIK_TEST_CDSUPPORT_LOG");
    SetPlatformRootOverride("");
  }

  // The bundle with its executable (named in Info.plist when `named`);
  // every folder from Library down is 0755. Answers the executable's path.
  std::string Install(bool named) {
    const std::string bundle = CDSupportBundlePath();
    testsupport::MakeDirs(bundle + "/Contents/MacOS");
    const std::string executable = bundle + "/Contents/MacOS/" + (named ? "Support" : "HalvikCDSupport");
    testsupport::WriteFile(executable, testsupport::ReadFile(HALVIK_TEST_CDSUPPORT));
    if (named)
      testsupport::WriteFile(bundle + "/Contents/Info.plist",
                             "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                             "<key>CFBundleExecutable</key><string>Support</string></dict></plist>");
    for (std::string at = executable; at.size() > fRoot.path().size() + 1; at.erase(at.rfind('/')))
      ::chmod(at.c_str(), at == executable ? 0644 : 0755);
    return executable;
  }
};

TEST_F(ToolkitAppStartup, CallsTheEntryOnceAndUnloads) {
  for (bool named : {true, false}) {
    SCOPED_TRACE(named ? "named in Info.plist" : "named after the bundle");
    ::unlink(fLog.c_str());
    const std::string executable = Install(named);
    EXPECT_TRUE(RunCDSupport());
    EXPECT_EQ(LinesIn(fLog), 1);
    EXPECT_EQ(dlopen(executable.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);  // nothing of it stays
  }
}

TEST_F(ToolkitAppStartup, MissingBundleOrEntryIsHarmless) {
  EXPECT_FALSE(RunCDSupport());  // nothing installed
  const std::string bundle = CDSupportBundlePath();
  testsupport::MakeDirs(bundle + "/Contents/MacOS");
  EXPECT_TRUE(RunCDSupport());  // a bundle without its executable
  // An executable that is not a shared object.
  testsupport::WriteFile(bundle + "/Contents/MacOS/HalvikCDSupport", std::string("not code"));
  EXPECT_TRUE(RunCDSupport());
  EXPECT_EQ(LinesIn(fLog), 0);
}

TEST_F(ToolkitAppStartup, RefusesCodeOthersCouldHaveWritten) {
  const std::string executable = Install(true);
  const std::string library = fRoot.path() + "/Library";
  struct Case {
    std::string path;
    mode_t mode;
  };
  const Case cases[] = {
      {executable, 0666},
      {CDSupportBundlePath() + "/Contents/MacOS", 0777},
      {CDSupportBundlePath(), 0775},
      {library + "/Application Support", 01777},  // sticky does not help
      {library, 0757},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    struct stat st;
    ASSERT_EQ(::stat(c.path.c_str(), &st), 0);
    ::chmod(c.path.c_str(), c.mode);
    EXPECT_FALSE(RunCDSupport());
    ::chmod(c.path.c_str(), st.st_mode & 07777);
  }
  EXPECT_EQ(LinesIn(fLog), 0);
  // The same bundle with its folders put right runs.
  EXPECT_TRUE(RunCDSupport());
  EXPECT_EQ(LinesIn(fLog), 1);
}

TEST_F(ToolkitAppStartup, RefusesALinkOnTheWay) {
  const std::string executable = Install(true);
  const std::string moved = fRoot.path() + "/elsewhere.so";
  ASSERT_EQ(::rename(executable.c_str(), moved.c_str()), 0);
  ASSERT_EQ(::symlink(moved.c_str(), executable.c_str()), 0);
  EXPECT_FALSE(RunCDSupport());
  EXPECT_EQ(LinesIn(fLog), 0);
}

TEST_F(ToolkitAppStartup, TrustedPathStaysInsideTheTop) {
  const std::string top = fRoot.path() + "/Library";
  testsupport::MakeDirs(top + "/a");
  ::chmod(top.c_str(), 0755);
  ::chmod((top + "/a").c_str(), 0755);
  EXPECT_TRUE(IsTrustedCodePath(top + "/a", top));
  EXPECT_FALSE(IsTrustedCodePath(top + "x/a", top));
  EXPECT_FALSE(IsTrustedCodePath(fRoot.path() + "/a", top));
  EXPECT_FALSE(IsTrustedCodePath(top + "/missing", top));
}

// What the shared start-up did, step by step: each entry names the step
// and how many support calls the log held then.
std::vector<std::string> gSteps;
std::string gLog;
bool gComplete = true;

void Note(const std::string& step) {
  gSteps.push_back(step + " " + std::to_string(LinesIn(gLog)) + (IsRegisteredAppearanceClient() ? " toolbox" : ""));
}

class StepApp : public LApplication {
 public:
  StepApp() { Note("construct"); }
  ~StepApp() override { Note("delete"); }
  void Run() override { Note("run"); }
};

struct QuitNow : std::runtime_error {
  QuitNow() : std::runtime_error("quit") {}
};

TEST_F(ToolkitAppStartup, RunsTheSharedOrder) {
  uitest::Session session;
  Install(true);
  gLog = fLog;
  SetQuitHandler([] { throw QuitNow(); });
  struct Case {
    bool checkFirst, complete;
    std::vector<std::string> steps;
  };
  const Case cases[] = {
      {false, true, {"check 0 toolbox", "construct 1 toolbox", "before 1 toolbox", "run 1 toolbox", "delete 1 toolbox"}},
      {true, true, {"check 0", "construct 1 toolbox", "before 1 toolbox", "run 1 toolbox", "delete 1 toolbox"}},
      // A failed check leaves through its alert before anything else.
      {true, false, {"check 0"}},
      {false, false, {"check 0 toolbox"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "first " << c.checkFirst << " complete " << c.complete);
    ::unlink(fLog.c_str());
    UnregisterAppearanceClient();
    gSteps.clear();
    gComplete = c.complete;
    SuiteStartup startup;
    startup.checkInstallationFirst = c.checkFirst;
    startup.isInstallationComplete = [] {
      Note("check");
      return gComplete;
    };
    startup.makeApplication = []() -> LApplication* { return new StepApp; };
    startup.beforeRun = [](LApplication* app) { Note(app == LApplication::GetApplication() ? "before" : "other"); };
    int status = -1;
    try {
      status = RunSuiteProgram(startup);
    } catch (const QuitNow&) {
    }
    EXPECT_EQ(gSteps, c.steps);
    EXPECT_EQ(status, c.complete ? 0 : -1);
  }
  // An unusable platform root ends the program before any step.
  gSteps.clear();
  SetPlatformRootOverride("relative/root");
  SuiteStartup startup;
  startup.isInstallationComplete = [] {
    Note("check");
    return true;
  };
  startup.makeApplication = []() -> LApplication* { return new StepApp; };
  EXPECT_EQ(RunSuiteProgram(startup), 1);
  EXPECT_TRUE(gSteps.empty());
  SetQuitHandler(nullptr);
  SetFileUnlockerHelperCalls(nullptr);
}

bool gGateOpen = true;

// A refusal (a path the program cannot use) ends the program after the
// installation check, before the application object; a gate with words
// for the refused user ends it after asking; both in a stop alert, with
// status 1 and the alert's text handed back for standard error. A gate
// without words keeps its silent way out.
TEST_F(ToolkitAppStartup, RefusalsAreShownAndEndTheProgramWith1) {
  uitest::Session session;
  Install(true);
  gLog = fLog;
  struct Case {
    std::string refusal;
    bool gateOpen, gateWords;
    std::vector<std::string> steps;
    int status;
    std::string said;
  };
  const std::vector<std::string> built = {"check 0 toolbox", "construct 1 toolbox", "gate 1 toolbox"};
  auto with = [&](std::vector<std::string> tail) {
    std::vector<std::string> steps = built;
    steps.insert(steps.end(), tail.begin(), tail.end());
    return steps;
  };
  const Case cases[] = {
      {"wipe: /x: no such file or folder", true, true, {"check 0 toolbox"}, 1, "wipe: /x: no such file or folder"},
      {"", false, true, with({"delete 1 toolbox"}), 1, "no right"},
      {"", false, false, with({"delete 1 toolbox"}), 0, ""},
      {"", true, true, with({"run 1 toolbox", "delete 1 toolbox"}), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "refusal '" << c.refusal << "' gate " << c.gateOpen);
    ::unlink(fLog.c_str());
    UnregisterAppearanceClient();
    gSteps.clear();
    gGateOpen = c.gateOpen;
    size_t alerts = 0;
    SetModalDialogShownHook([&](DialogRef d) { alerts += GetWindowKind(GetDialogWindow(d)) == dialogKind; });
    SuiteStartup startup;
    startup.isInstallationComplete = [] {
      Note("check");
      return true;
    };
    startup.makeApplication = []() -> LApplication* { return new StepApp; };
    startup.gate = [](LApplication*) {
      Note("gate");
      return gGateOpen;
    };
    if (c.gateWords) startup.gateRefusal = [] { return std::string("no right"); };
    startup.refusal = c.refusal;
    std::string said;
    testing::internal::CaptureStderr();
    const int status = RunSuiteProgram(startup, &said);
    (void)testing::internal::GetCapturedStderr();
    SetModalDialogShownHook(nullptr);
    EXPECT_EQ(gSteps, c.steps);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(said, c.said);
    EXPECT_EQ(alerts, c.said.empty() ? 0u : 1u);
  }
  SetFileUnlockerHelperCalls(nullptr);
}


TEST(MissingComponentsAlert, TheAlertShowsTheStringsAndTheProgramLeaves) {
  ClearShownAlerts();
  SetAlertsEchoToStandardError(false);
  SetQuitHandler([] { throw std::runtime_error("quit"); });
  EXPECT_THROW(ShowMissingComponentsAlertAndQuit(), std::runtime_error);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ(ShownAlerts()[0].alertID, kMissingComponentsStrings);
  EXPECT_EQ(ShownAlerts()[0].kind, AlertKind::kStop);
  SetQuitHandler(nullptr);
  SetAlertsEchoToStandardError(true);
}

// With no front end the alert still appears as an alert window, and its
// text goes to standard error.
TEST(MissingComponentsAlert, TheAlertIsAWindowInAHeadlessSession) {
  ClearShownAlerts();
  SetQuitHandler([] { throw std::runtime_error("quit"); });
  bool window = false;
  SetModalDialogShownHook([&](DialogRef d) {
    window = IsWindowVisible(GetDialogWindow(d)) && GetWindowKind(GetDialogWindow(d)) == dialogKind;
  });
  testing::internal::CaptureStderr();
  EXPECT_THROW(ShowMissingComponentsAlertAndQuit(), std::runtime_error);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(window);
  ASSERT_EQ(ShownAlerts().size(), 1u);
  EXPECT_EQ("[stop alert " + std::to_string(kMissingComponentsStrings) + "] " + ShownAlerts()[0].text + "\n", err);
  SetModalDialogShownHook(nullptr);
  SetQuitHandler(nullptr);
  ClearShownAlerts();
}

}  // namespace
