// User notifications shown in the terminal: the program takes the terminal
// for the time of the alert (a standard alert of its level, with the first
// check box under its texts), and gives it back as it found it.
#pragma once

#include "platform/ui/UserNotification.h"

namespace terminal {

class TerminalUserNotificationPresenter : public UserNotificationPresenter {
 public:
  // The terminal's descriptors (standard input and output by default).
  explicit TerminalUserNotificationPresenter(int inFd = 0, int outFd = 1) : fIn(inFd), fOut(outFd) {}
  // Without a terminal, the headless presenter's answer.
  CFOptionFlags Present(const UserNotificationContent& content) override;

 private:
  int fIn, fOut;
};

}  // namespace terminal
