#include "ui/ZWindowedMain.h"

#include <cstdio>
#include <vector>

#include "platform/events/AESocketTransport.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/system/CFBundle.h"
#include "platform/system/ProcessManager.h"
#include "platform/text/ShownText.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/core/ScriptedAnswers.h"
#include "platform/ui/terminal/TerminalControl.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"

namespace {

// Whether the File Manager serves `path` from an HFS or HFS Plus volume
// that the suite mounted (not from a host file system).
bool OnSuiteVolume(const std::string& path) {
  FSRef ref;
  if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) != noErr) return false;
  FSCatalogInfo info{};
  if (FSGetCatalogInfo(&ref, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr) != noErr) return false;
  XVolumeParam pb{};
  pb.ioVRefNum = info.volume;
  return PBXGetVolInfoSync(&pb) == noErr && pb.ioVFSID == 0;
}

}  // namespace

std::string CommandLinePathProblem(const std::string& path, PathRule rule) {
  std::string problem = PathProblem(path, true);
  if (!problem.empty()) return problem;
  if (rule == PathRule::kOnSuiteVolume && !OnSuiteVolume(path))
    return "it is not on an HFS or HFS Plus volume of the suite (attach its disk with hdiutil attach)";
  return std::string();
}

int RunWindowedMain(const WindowedMain& main, SuiteStartup startup, int argc, char** argv) {
  const ProgramFrontDoor& door = main.door;
  if (int answered = door.AnswerHelpOrVersion(argc, argv); answered >= 0) return answered;
  std::vector<std::string> paths;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && LooksLikeOption(argument)) {
      if (main.takeOption == nullptr || !main.takeOption(argument))
        return door.UsageError("unknown option " + argument);
    } else {
      paths.push_back(argument);
    }
  }
  // The process table and the terminal's claim lie under the platform root:
  // with a root that cannot be used the start-up only reports it.
  if (!PlatformRootProblem().empty()) return RunSuiteProgram(startup);

  // A program given a file of answers runs without a person, and so
  // without a terminal.
  const bool haveTerminal = terminal::IsTerminal(0, 1);
  if (haveTerminal || !scriptedanswers::Active()) {
    const terminal::TerminalSize size = haveTerminal ? terminal::QuerySize(1) : terminal::TerminalSize{};
    const std::string problem =
        TerminalProblem(haveTerminal, size.columns, size.rows, terminal::kMinColumns, terminal::kMinRows);
    if (!problem.empty()) return door.Fail(problem);
  }
  for (const std::string& path : paths) {
    const std::string problem = CommandLinePathProblem(path, main.paths);
    if (problem.empty()) continue;
    // Said again on standard error: a name from a disk never drives the terminal.
    startup.refusal = std::string(door.name) + ": " + ShownText(path) + ": " + problem;
    paths.clear();
    break;
  }

  RegisterMainBundleProcess();
  ClaimTerminal();
  AEStartSocketTransport();
  AEQueueFirstHighLevelEvent(paths);
  std::string said;
  int status;
  {
    terminal::TerminalFrontEnd front;
    // Without a terminal the quit signals still end it by its own quit.
    if (!front.Start(0, 1)) front.WatchQuitSignals();
    status = RunSuiteProgram(startup, &said);
    front.Stop();
  }
  if (!said.empty()) std::fprintf(stderr, "%s\n", said.c_str());
  // A road of answers that could not be followed to its end failed.
  if (status == 0 && scriptedanswers::EndedEarly()) status = 1;
  return status;
}
