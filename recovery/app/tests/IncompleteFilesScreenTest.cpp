// What a person sees at 80 x 24 when a scan brings files back incomplete:
// the recovery program in a pseudo-terminal (standard error the same
// terminal), read through a terminal emulator library, on an HFS volume of
// hformat's whose extents file is zeroed. Return scans the volume (Return
// again to read every block, as its headers no longer say where the
// catalog lies); the comparison window marks each fragmented file with the
// bytes it kept of those it was to hold, the options window counts them, and nothing the
// program writes to standard error reaches the drawn screen: the lines
// naming the incomplete files land in the program's log and come on the
// terminal once the screen is given back at quit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/ui/terminal/TerminalControl.h"
#include "platform/ui/terminal/tests/PtyProgram.h"
#include "platform/ui/terminal/tests/VtermScreen.h"
#include "recovery/app/tests/RecoveryTestSupport.h"
#include "recovery/engine/tests/support/ScanFixtures.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

using namespace scanfix;

constexpr int kColumns = 80, kRows = 24;
constexpr const char* kLogged = "incomplete file(s) in the rebuilt volume";

// Sets an environment variable for the programs started meanwhile.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : fName(name) {
    if (const char* old = std::getenv(name)) fOld = old, fHad = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (fHad) setenv(fName, fOld.c_str(), 1);
    else unsetenv(fName);
  }

 private:
  const char* fName;
  std::string fOld;
  bool fHad = false;
};

TEST(IncompleteFilesScreen, TheComparisonMarksThemAndNothingStrayReachesTheScreen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root (the installed suite's checks)";
  std::string missing, problem;
  if (!CanMake(VolumeSource::kHformat, &missing)) GTEST_SKIP() << "needs " << missing;
  testsupport::TempDir dir("incomplete-screen");
  FixtureVolume made, damaged;
  {
    testsupport::ScopedPlatformRoot fixtureRoot;
    ASSERT_TRUE(MakeFixtureVolume(VolumeSource::kHformat, dir.path(), &made, &problem)) << problem;
  }
  ASSERT_TRUE(PutInPartitionMap(made, dir / "damaged.img", &damaged, &problem)) << problem;
  DamageReport report;
  ASSERT_TRUE(ApplyDamage(damaged, Damage::kExtentsFileZeroed, &report, &problem)) << problem;
  // The files whose extents went with the extents file.
  std::vector<const ListedItem*> cut;
  for (const ListedItem& item : made.items)
    if (item.kind == kListedFile && item.data.extents.size() > kHFSExtentRecordCount) cut.push_back(&item);
  ASSERT_FALSE(cut.empty()) << "the fixture holds a fragmented file";

  const std::string root = dir / "root";
  ASSERT_TRUE(recoverytest::InstallSuite(root));
  ScopedVariable platformRoot("HALVIK_ROOT", root);
  const std::string hdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
  const testsupport::RunResult attached = testsupport::Run({hdiutil, "attach", "-nomount", damaged.image});
  ASSERT_EQ(attached.exitCode, 0) << attached.err;
  const std::string disk = attached.out.substr(0, attached.out.find_first_of("\t\n"));
  struct Detach {
    std::string hdiutil, disk;
    ~Detach() { testsupport::Run({hdiutil, "detach", disk}); }
  } detach{hdiutil, disk};

  const std::string program = root + "/Applications/Halvik Utilities/Morrowby/Morrowby";
  ptytest::PtyProgram pty(program.c_str(), kColumns, kRows, "xterm-256color", true);
  ASSERT_GT(pty.pid, 0);
  vterm_test::Screen screen(kColumns, kRows);
  pty.tap = [&screen](const std::string& bytes) { screen.Feed(bytes); };
  auto shows = [&](const std::string& text) { return screen.Text().find(text) != std::string::npos; };
  auto until = [&](const std::function<bool()>& done) {
    for (int i = 0; i < 6 && !done(); ++i) pty.ReadUntil(done);  // a scan may take longer than one wait
    return done();
  };

  const std::string volume = Printable(made.items.at(0).name);
  ASSERT_TRUE(until([&] { return shows(volume); })) << volume << "\n" << screen.Text();
  pty.Send("\r");  // Return scans the selected volume
  // With the extents file the catalog's place may be lost too: the scan
  // asks to read every block, and Return agrees.
  ASSERT_TRUE(until([&] { return shows("whole volume?") || shows("Differences"); })) << screen.Text();
  if (shows("whole volume?")) pty.Send("\r");
  ASSERT_TRUE(until([&] { return shows("Differences") && shows("incomplete: data"); })) << screen.Text();
  // Each cut file's row: its path (shortened in the middle), then the mark.
  for (const ListedItem* file : cut) {
    const std::string mark = "/" + Printable(file->name) + " incomplete: data ";
    const std::string sizes = " of " + std::to_string(file->data.logicalSize) + " bytes";
    bool marked = false;
    for (int row = 0; row < kRows && !marked; ++row) {
      const std::string text = screen.Row(row);
      const size_t at = text.find(mark);
      marked = at != std::string::npos && text.find(sizes, at) != std::string::npos;
    }
    EXPECT_TRUE(marked) << mark << "..." << sizes << "\n" << screen.Text();
  }
  EXPECT_FALSE(shows(kLogged)) << screen.Text();
  pty.Send("\r");  // the comparison's OK: the options
  // The window's title can reach the screen before its texts do.
  const std::string note = "Incomplete files in the rebuild: " + std::to_string(cut.size());
  ASSERT_TRUE(until([&] { return shows("Rebuilt Preview") && shows(note); })) << screen.Text();
  EXPECT_FALSE(shows(kLogged)) << screen.Text();
  EXPECT_EQ(screen.Unreadable(), "");

  pty.Send("\x1bq");  // Alt-Q: the preview goes, the program quits
  const int status = pty.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Written while the screen was drawn: only in the log, and on the
  // terminal once the screen was given back.
  const size_t left = pty.output.rfind(terminal::LeaveSequence());
  ASSERT_NE(left, std::string::npos);
  EXPECT_EQ(pty.output.find(kLogged), pty.output.find(kLogged, left)) << "written across the screen";
  EXPECT_NE(pty.output.find(kLogged, left), std::string::npos) << "not repeated at quit";
  const std::vector<uint8_t> log = testsupport::ReadFile(terminal::ProgramLogPath("Morrowby"));
  EXPECT_NE(std::string(log.begin(), log.end()).find(kLogged), std::string::npos);
}

}  // namespace
