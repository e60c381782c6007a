/*
 * Shows a user notification as a standard alert in the terminal and turns the outcome into
 * response flags. Present starts a front end on the two descriptors, builds the alert from the
 * content's strings and runs it. It then releases the strings and stops the front end.
 */
#include "platform/ui/terminal/TerminalUserNotification.h"

#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"

namespace terminal {

namespace {

// Only the low two bits choose the type, so other flags in the level do not disturb it.
AlertType TypeOfLevel(CFOptionFlags level) {
  switch (level & 3) {
    case kCFUserNotificationStopAlertLevel: return kAlertStopAlert;
    case kCFUserNotificationNoteAlertLevel: return kAlertNoteAlert;
    case kCFUserNotificationCautionAlertLevel: return kAlertCautionAlert;
    default: return kAlertPlainAlert;
  }
}

// Null stands for an absent text; any other result is the caller's to release.
CFStringRef Text(const std::string& utf8) { return utf8.empty() ? nullptr : CFStringCreateWithUTF8(utf8); }

}  // namespace

CFOptionFlags TerminalUserNotificationPresenter::Present(const UserNotificationContent& content) {
  TerminalFrontEnd front;
  if (!front.Start(fIn, fOut)) return PresentUserNotificationHeadless(content);
  CFStringRef header = Text(content.header);
  // The alert's text engine breaks lines at returns.
  std::string lines = content.message;
  for (char& c : lines)
    if (c == '\n') c = '\r';
  CFStringRef message = Text(lines);
  CFStringRef box = content.checkBoxTitles.empty() ? nullptr : Text(content.checkBoxTitles.front());
  CFStringRef ok = Text(content.defaultButton);
  AlertStdCFStringAlertParamRec param;
  GetStandardAlertDefaultParams(&param, kStdCFStringAlertVersionOne);
  if (ok != nullptr) param.defaultText = ok;
  DialogRef alert = nullptr;
  CFOptionFlags response = kCFUserNotificationDefaultResponse;
  // Without a header the message takes the first text's place and the second stays null.
  if (CreateStandardAlertWithCheckBox(TypeOfLevel(content.level), header ? header : message, header ? message : nullptr,
                                      box, &param, &alert) == noErr) {
    DialogItemIndex item = 0;
    Boolean checked = false;
    RunStandardAlertWithCheckBox(alert, nullptr, &item, &checked);
    if (checked && box != nullptr) response |= CFUserNotificationCheckBoxChecked(0);
  }
  // The strings are released only now because param refers to ok until the alert is done.
  for (CFStringRef s : {header, message, box, ok})
    if (s != nullptr) CFRelease(s);
  front.Stop();
  return response;
}

}  // namespace terminal
