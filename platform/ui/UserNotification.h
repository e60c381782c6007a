// User notifications: an alert shown for a program that has no windows of
// its own (a background check), whose answer it waits for.
//
// The notification is shown when its answer is asked for, by the presenter
// in place: a test's recorder, the terminal front end's (an alert window in
// the terminal) when a program registered one, else the headless presenter,
// which logs the text, writes it to the session terminal adopted for it (if
// any), and answers the default button with no box ticked.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/text/CFDictionary.h"
#include "platform/text/CFString.h"

typedef struct __CFUserNotification* CFUserNotificationRef;

enum : CFOptionFlags {
  kCFUserNotificationStopAlertLevel = 0,
  kCFUserNotificationNoteAlertLevel = 1,
  kCFUserNotificationCautionAlertLevel = 2,
  kCFUserNotificationPlainAlertLevel = 3,
};
enum : CFOptionFlags {
  kCFUserNotificationDefaultResponse = 0,
  kCFUserNotificationAlternateResponse = 1,
  kCFUserNotificationOtherResponse = 2,
  kCFUserNotificationCancelResponse = 3,
};
constexpr CFOptionFlags CFUserNotificationCheckBoxChecked(CFIndex i) { return CFOptionFlags(1) << (8 + i); }

// Dictionary keys. The message may be a string or an array of strings (put
// together in order); the check-box titles a string or an array.
extern const CFStringRef kCFUserNotificationAlertHeaderKey;
extern const CFStringRef kCFUserNotificationAlertMessageKey;
extern const CFStringRef kCFUserNotificationDefaultButtonTitleKey;
extern const CFStringRef kCFUserNotificationAlternateButtonTitleKey;
extern const CFStringRef kCFUserNotificationOtherButtonTitleKey;
extern const CFStringRef kCFUserNotificationCheckBoxTitlesKey;

// Null with *error -1 when there is no dictionary or it holds no header and
// no message; else *error 0.
CFUserNotificationRef CFUserNotificationCreate(CFAllocatorRef allocator, CFTimeInterval timeout, CFOptionFlags flags,
                                               SInt32* error, CFDictionaryRef dictionary);
// Shows the notification (once) and answers 0 with the response: the
// button in the low bits, CFUserNotificationCheckBoxChecked(i) for each
// ticked box. -1 for a null notification.
SInt32 CFUserNotificationReceiveResponse(CFUserNotificationRef notification, CFTimeInterval timeout,
                                         CFOptionFlags* responseFlags);

// What a presenter shows, in UTF-8.
struct UserNotificationContent {
  CFOptionFlags level = kCFUserNotificationPlainAlertLevel;
  std::string header;
  std::string message;
  std::string defaultButton;  // "OK" when the dictionary names none
  std::string alternateButton;
  std::string otherButton;
  std::vector<std::string> checkBoxTitles;
};

class UserNotificationPresenter {
 public:
  virtual ~UserNotificationPresenter() = default;
  // The response flags, as CFUserNotificationReceiveResponse answers them.
  virtual CFOptionFlags Present(const UserNotificationContent& content) = 0;
};

// The presenter in place of every other (tests); null takes it away.
void SetUserNotificationPresenter(UserNotificationPresenter* presenter);
// The terminal front end's presenter, used when no test presenter is set.
void SetTerminalUserNotificationPresenter(UserNotificationPresenter* presenter);

// The session terminal the headless presenter writes to, as the user who
// owns it: a terminal device under /dev/tty* or /dev/pts/, reached without
// following links, owned by `uid`. Answers 0, or the errno (host numbering)
// of why it cannot be used; an empty path forgets the terminal.
int AdoptUserNotificationTerminal(const std::string& ttyPath, uid_t uid, gid_t gid);

// What the headless presenter does: logs the text, writes it to the adopted
// terminal, and answers the default button.
CFOptionFlags PresentUserNotificationHeadless(const UserNotificationContent& content);

// The headless presenter's text for a notification: header, message and
// the buttons, as written to a terminal.
std::string UserNotificationText(const UserNotificationContent& content);

// A presenter for tests: records what it was shown and answers the next
// scripted response (the default button when the script is empty).
class RecordingUserNotificationPresenter : public UserNotificationPresenter {
 public:
  CFOptionFlags Present(const UserNotificationContent& content) override;
  std::vector<UserNotificationContent> shown;
  std::vector<CFOptionFlags> answers;
};
