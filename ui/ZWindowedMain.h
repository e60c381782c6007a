// The front door the windowed programs share: --help, --version and unknown
// options answered before anything starts; no terminal, or one too small,
// said in one line; paths from the command line checked, a path the
// program cannot use shown in an alert in place of the first window and
// repeated on standard error once the screen is restored. Then the shared
// start-up (ZAppStartup.h) runs in the terminal, with the paths as the
// program's first high-level event.
#pragma once

#include <string>

#include "platform/system/ProgramFrontDoor.h"
#include "ui/ZAppStartup.h"

enum class PathRule {
  kFileOrFolder,     // any file or folder the program can read
  kOnSuiteVolume,    // a file or folder on an HFS volume the suite mounted
};

struct WindowedMain {
  ProgramFrontDoor door;
  PathRule paths = PathRule::kFileOrFolder;
  // The program's own options besides paths: true when `option` is one
  // (it is then taken and not passed on as a path).
  bool (*takeOption)(const std::string& option) = nullptr;
};

// Why `path` cannot be used under `rule`, in words; empty when it can.
std::string CommandLinePathProblem(const std::string& path, PathRule rule);

// The whole of a windowed program's main after its own set-up: answers the
// exit status.
int RunWindowedMain(const WindowedMain& main, SuiteStartup startup, int argc, char** argv);
