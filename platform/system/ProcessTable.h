// Internals shared by the Process Manager's files: the registration folder,
// what /proc says of a process, terminal claims and the launch context a
// program inherits from its launcher.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

namespace processtable {

std::string TableFolder();
OSErr ErrnoToResult(int err);
void Log(const std::string& line);

struct ProcessFacts {
  unsigned long long startTime = 0;  // clock ticks after boot; tells a reused pid apart
  uid_t uid = 0;
  int tty = 0;  // the controlling terminal's device number, 0 for none
};
// False when the process does not run (or is a zombie).
bool ReadProcess(pid_t pid, ProcessFacts* facts);

// The terminal's owner: the newest valid claim on it. False when nobody
// running holds one.
bool TerminalOwner(int tty, pid_t* pid);
// Records `pid` (with its start time) as the owner of the terminal.
OSErr WriteClaim(int tty, pid_t pid, unsigned long long startTime);
// Removes this user's claim on the terminal when it names `pid`.
void RemoveClaim(int tty, pid_t pid);

// What the launcher handed down through the environment, taken once.
struct LaunchContext {
  pid_t launcher = 0;
  unsigned long long launcherStart = 0;
  int parametersFd = -1;
  int terminalWaitFd = -1;
};
LaunchContext& TakeLaunchContext();

constexpr const char* kLauncherVariable = "HALVIK_LAUNCHER";
constexpr const char* kParametersVariable = "HALVIK_LAUNCH_PARAMETERS";
constexpr const char* kTerminalWaitVariable = "HALVIK_TERMINAL_WAIT";

// The program file of this process, as registered.
std::string ProgramFile();

}  // namespace processtable
