// What every program of the suite answers at its front door, in one place:
// --help and --version as its first argument, an option it does not know,
// a path it cannot use, a user without the right to run it. Messages start
// with the program's name and name their subject.
#pragma once

#include <string>

// The exit status of a command line the program does not understand.
constexpr int kExitUsage = 64;
// The suite's version, for programs without one of their own.
constexpr const char* kSuiteVersion = "1.0";

struct ProgramFrontDoor {
  const char* name;   // as the user types it
  const char* usage;  // the whole usage text, its lines ending in '\n'
  const char* version = nullptr;  // null: the suite's

  // "--help" (the usage on standard output) or "--version" as the first
  // argument: answered, and the exit status (0) returned; otherwise -1.
  int AnswerHelpOrVersion(int argc, char** argv) const;
  // "name: why" when there is a why, then the usage, on standard error;
  // answers kExitUsage.
  int UsageError(const std::string& why = std::string()) const;
  // "name: message" on standard error; answers `status`.
  int Fail(const std::string& message, int status = 1) const;
};

// Whether an argument is an option ("-x", "--xx"), as opposed to a path.
bool LooksLikeOption(const std::string& argument);
// An option's value that is a whole number from 1 to `most`: decimal digits
// only (no sign or space); false for anything else.
bool WholeNumberArgument(const std::string& text, unsigned long most, unsigned long* value);

// Why `path` cannot be read as the program's input, in words ("no such file
// or folder", "permission denied", ...); empty when it can. Folders pass
// when `folderAllowed`; devices and other special files never do.
std::string PathProblem(const std::string& path, bool folderAllowed);

// The words for a user refused a right: who may, and how an administrator
// grants it (the policy file under the platform root).
std::string RightRefusalText(const std::string& what, const std::string& right);

// No terminal, or one smaller than `minColumns` x `minRows`: the words that
// say what is needed; empty when the program can draw its screen.
std::string TerminalProblem(bool haveTerminal, int columns, int rows, int minColumns, int minRows);
