// QELCompatibilityCheck: run by a log-in shell's hook on its terminal, where
// its alert is shown, or started without a terminal, when it waits for
// console log-ins itself.
#include <unistd.h>

#include "compatcheck/CompatibilityCheck.h"
#include "platform/system/ProgramFrontDoor.h"
#include "platform/ui/terminal/TerminalControl.h"
#include "platform/ui/terminal/TerminalUserNotification.h"

namespace {

const ProgramFrontDoor kDoor{"QELCompatibilityCheck",
                             "usage: QELCompatibilityCheck\n"
                             "  On a terminal: warns once when the running system is newer than the suite supports.\n"
                             "  Without one: waits for console log-ins and warns each user once.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (int answered = kDoor.AnswerHelpOrVersion(argc, argv); answered >= 0) return answered;
  if (argc > 1)
    return kDoor.UsageError(std::string(LooksLikeOption(argv[1]) ? "unknown option " : "it takes no argument: ") +
                            argv[1]);
  const bool onTerminal = ::isatty(0) && ::isatty(1);
  // Without a terminal it waits for console log-ins: that road needs none.
  if (onTerminal) {
    const terminal::TerminalSize size = terminal::QuerySize(1);
    const std::string problem =
        TerminalProblem(true, size.columns, size.rows, terminal::kMinColumns, terminal::kMinRows);
    if (!problem.empty()) return kDoor.Fail(problem);
  }
  terminal::TerminalUserNotificationPresenter presenter;
  if (onTerminal) SetTerminalUserNotificationPresenter(&presenter);
  const int result = RunCompatibilityCheck(onTerminal);
  SetTerminalUserNotificationPresenter(nullptr);
  return result;
}
