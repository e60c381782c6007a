// QELCompatibilityCheck: run by a log-in shell's hook on its terminal, where
// its alert is shown, or started without a terminal, when it waits for
// console log-ins itself.
#include <unistd.h>

#include "compatcheck/CompatibilityCheck.h"
#include "platform/ui/terminal/TerminalUserNotification.h"

int main() {
  const bool onTerminal = ::isatty(0) && ::isatty(1);
  terminal::TerminalUserNotificationPresenter presenter;
  if (onTerminal) SetTerminalUserNotificationPresenter(&presenter);
  const int result = RunCompatibilityCheck(onTerminal);
  SetTerminalUserNotificationPresenter(nullptr);
  return result;
}
