/*
 * Gives command-line programs their shared answers at startup: help and version output, argument
 * checks, and the wording of refusals. The member functions print and hand back a value meant as
 * an exit status, while the free functions print nothing and leave reporting to the caller. The
 * two problem checks return an empty string when nothing is wrong, so their text can be passed on
 * to Fail or UsageError.
 */
#include "platform/system/ProgramFrontDoor.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "platform/system/AdminPolicy.h"
#include "platform/toolbox/PlatformRoot.h"

// Returns -1 when the program should carry on, otherwise the status to end with. Only the first
// argument is looked at, so "--help" after a file name is not answered here.
int ProgramFrontDoor::AnswerHelpOrVersion(int argc, char** argv) const {
  if (argc < 2 || argv[1] == nullptr) return -1;
  const std::string first = argv[1];
  if (first == "--help") {
    std::fputs(usage, stdout);
    return 0;
  }
  if (first == "--version") {
    std::printf("%s version %s\n", name, version ? version : kSuiteVersion);
    return 0;
  }
  return -1;
}

int ProgramFrontDoor::UsageError(const std::string& why) const {
  if (!why.empty()) std::fprintf(stderr, "%s: %s\n", name, why.c_str());
  std::fputs(usage, stderr);
  return kExitUsage;
}

int ProgramFrontDoor::Fail(const std::string& message, int status) const {
  std::fprintf(stderr, "%s: %s\n", name, message.c_str());
  return status;
}

// A lone "-" is not an option, but "-5" is.
bool LooksLikeOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

// Accepts 1 to `most`; on false `*value` is left untouched. With `most` 100, "007" gives 7, while
// "0", "101" and "+5" fail. The digit check comes first because strtoull itself would take signs
// and leading blanks.
bool WholeNumberArgument(const std::string& text, unsigned long most, unsigned long* value) {
  // Nineteen digits at most: no value past what the type holds.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long n = std::strtoull(text.c_str(), nullptr, 10);
  if (n == 0 || n > most) return false;
  *value = static_cast<unsigned long>(n);
  return true;
}

namespace {

// The seam answers with Darwin's numbers.
std::string ErrorWords(int darwinErrno) {
  switch (darwinErrno) {
    case darwin::kENOENT: return "no such file or folder";
    case darwin::kEACCES:
    case darwin::kEPERM: return "permission denied";
    case darwin::kENOTDIR: return "a part of the path is not a folder";
    case darwin::kELOOP: return "too many symbolic links";
    case darwin::kENAMETOOLONG: return "the name is too long";
    // strerror knows only the host's numbers, hence the conversion back.
    default: return strerror(LinuxErrnoFromDarwin(darwinErrno));
  }
}

}  // namespace

std::string PathProblem(const std::string& path, bool folderAllowed) {
  if (path.empty()) return "an empty path names nothing";
  struct stat st;
  if (seam::stat(path.c_str(), &st) != 0) return ErrorWords(errno);
  // Folders return before the access check, so an allowed folder may still prove unreadable.
  if (S_ISDIR(st.st_mode)) {
    if (!folderAllowed) return "it is a folder";
    return std::string();
  }
  if (!S_ISREG(st.st_mode)) return "it is a device or other special file, not a file";
  if (seam::access(path.c_str(), R_OK) != 0) return ErrorWords(errno);
  return std::string();
}

std::string RightRefusalText(const std::string& what, const std::string& right) {
  return "you do not have the right to use " + what + " (" + right + "); an administrator grants it in " +
         PlatformPath(kSystemPolicyPath) + " with the line \"right " + right +
         " everyone\", or by adding you to the group \"" + AdminGroupName() + "\"";
}

std::string TerminalProblem(bool haveTerminal, int columns, int rows, int minColumns, int minRows) {
  const std::string need = std::to_string(minColumns) + " x " + std::to_string(minRows);
  if (!haveTerminal)
    return "needs a terminal of at least " + need + " (standard input and output are not a terminal)";
  // Either dimension alone can fail: 79 x 40 is refused when 80 x 24 is needed.
  if (columns < minColumns || rows < minRows)
    return "the terminal is " + std::to_string(columns) + " x " + std::to_string(rows) + "; it needs at least " +
           need;
  return std::string();
}
