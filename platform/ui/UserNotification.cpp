/*
 * Builds user notifications from a dictionary and gets an answer for them. Creating one only
 * collects its texts; the first request for a response hands them to a presenter, and the answer
 * is stored in the notification. The presenter set for the process comes first, then the terminal
 * one, then a headless fallback that logs the text, writes it to the adopted terminal if there is
 * one, and answers the default button. The presenters and the adopted terminal are process-wide
 * and must be set before the response is asked for.
 */
#include "platform/ui/UserNotification.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "platform/system/SystemLog.h"
#include "platform/text/CFArray.h"

namespace {

CFStringRef ConstantString(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

UserNotificationPresenter* gPresenter = nullptr;
UserNotificationPresenter* gTerminalPresenter = nullptr;

// An empty path means that no terminal is adopted; the ids of -1 are mere placeholders until then.
struct AdoptedTerminal {
  std::string path;
  uid_t uid = uid_t(-1);
  gid_t gid = gid_t(-1);
} gTerminal;

std::string Text(CFTypeRef value) {
  std::string text;
  if (value != nullptr && CFGetTypeID(value) == kCFStringTypeID) CFStringCopyUTF8(CFStringRef(value), &text);
  return text;
}

// A string, or the strings of an array in order.
std::vector<std::string> Strings(CFTypeRef value) {
  std::vector<std::string> strings;
  if (value == nullptr) return strings;
  if (CFGetTypeID(value) == kCFStringTypeID) {
    strings.push_back(Text(value));
  } else if (CFGetTypeID(value) == kCFArrayTypeID) {
    const CFArrayRef array = CFArrayRef(value);
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
      const CFTypeRef item = CFArrayGetValueAtIndex(array, i);
      if (item != nullptr && CFGetTypeID(item) == kCFStringTypeID) strings.push_back(Text(item));
    }
  }
  return strings;
}

bool IsTerminalPath(const std::string& path) {
  // Dot components are refused first, because "/dev/pts/../x" would pass the prefix test below and
  // yet name something elsewhere.
  if (path.find("/../") != std::string::npos || path.find("/./") != std::string::npos) return false;
  // The prefix is 9 characters long, so a name has to follow it: "/dev/pts/3" passes, "/dev/pts/"
  // does not.
  if (path.rfind("/dev/pts/", 0) == 0) return path.size() > 9;
  // Bare "/dev/tty" is 8 characters and is refused, "/dev/tty1" passes. The search starts after
  // "/dev/", so any further slash refuses the path.
  return path.rfind("/dev/tty", 0) == 0 && path.size() > 8 && path.find('/', 5) == std::string::npos;
}

// The terminal, opened write-only without becoming the controlling terminal
// and without following links, when it is still a terminal of `uid`.
int OpenTerminal(const AdoptedTerminal& t) {
  // O_NONBLOCK keeps a stalled terminal from holding up the child, and with it the parent that
  // waits for it.
  const int fd = ::open(t.path.c_str(), O_WRONLY | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st{};
  // The checks use the open descriptor, not the path, since the name may have passed to another
  // user's session after it was adopted. isatty also rules out character devices that are no
  // terminals.
  if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || st.st_uid != t.uid || !::isatty(fd)) {
    ::close(fd);
    errno = EPERM;
    return -1;
  }
  return fd;
}

// Writes the text to the adopted terminal from a child that runs as the
// terminal's user, so that root's rights never reach it.
void WriteToTerminal(const std::string& text) {
  if (gTerminal.path.empty()) return;
  const AdoptedTerminal t = gTerminal;
  const pid_t pid = ::fork();
  if (pid < 0) return;
  if (pid == 0) {
    if (::geteuid() != t.uid) {
      // The order matters: once setuid has given up root, the groups can no longer be changed. If
      // any step fails, the child ends before it opens the terminal.
      if (::setgroups(0, nullptr) != 0 || ::setgid(t.gid) != 0 || ::setuid(t.uid) != 0) ::_exit(1);
    }
    const int fd = OpenTerminal(t);
    // _exit leaves out the exit handlers and stdio buffers inherited from the parent, which would
    // otherwise run or be written twice.
    if (fd < 0) ::_exit(1);
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      // A full terminal (EAGAIN) ends the loop too, so the rest of the text is dropped instead of
      // waited for.
      if (n <= 0) break;
      done += size_t(n);
    }
    ::_exit(done == text.size() ? 0 : 1);
  }
  int status = 0;
  // Reaps the child so that no zombie stays behind, and starts again when a signal interrupts the
  // wait. The status is not used: a failed write does not reach the caller.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

class HeadlessPresenter : public UserNotificationPresenter {
 public:
  CFOptionFlags Present(const UserNotificationContent& content) override {
    return PresentUserNotificationHeadless(content);
  }
};

}  // namespace

const CFStringRef kCFUserNotificationAlertHeaderKey = ConstantString("AlertHeader");
const CFStringRef kCFUserNotificationAlertMessageKey = ConstantString("AlertMessage");
const CFStringRef kCFUserNotificationDefaultButtonTitleKey = ConstantString("DefaultButtonTitle");
const CFStringRef kCFUserNotificationAlternateButtonTitleKey = ConstantString("AlternateButtonTitle");
const CFStringRef kCFUserNotificationOtherButtonTitleKey = ConstantString("OtherButtonTitle");
const CFStringRef kCFUserNotificationCheckBoxTitlesKey = ConstantString("CheckBoxTitles");

struct __CFUserNotification : __CFType {
  UserNotificationContent content;
  // Once set, response is final and the presenter is not asked again.
  bool answered = false;
  CFOptionFlags response = kCFUserNotificationDefaultResponse;
};

CFUserNotificationRef CFUserNotificationCreate(CFAllocatorRef, CFTimeInterval, CFOptionFlags flags, SInt32* error,
                                               CFDictionaryRef dictionary) {
  // Failure is set first, so each early return below reports it; only the end of the function
  // changes it to 0.
  if (error != nullptr) *error = -1;
  if (dictionary == nullptr) return nullptr;
  UserNotificationContent content;
  // The low two bits carry the alert level: flags of 5 give level 1.
  content.level = flags & 3;
  content.header = Text(CFDictionaryGetValue(dictionary, kCFUserNotificationAlertHeaderKey));
  // The parts of an array are joined with nothing between them, so any spaces must be in the parts
  // themselves.
  for (const std::string& part : Strings(CFDictionaryGetValue(dictionary, kCFUserNotificationAlertMessageKey)))
    content.message += part;
  // With neither header nor message there is nothing to show, and no notification is made.
  if (content.header.empty() && content.message.empty()) return nullptr;
  content.defaultButton = Text(CFDictionaryGetValue(dictionary, kCFUserNotificationDefaultButtonTitleKey));
  if (content.defaultButton.empty()) content.defaultButton = "OK";
  content.alternateButton = Text(CFDictionaryGetValue(dictionary, kCFUserNotificationAlternateButtonTitleKey));
  content.otherButton = Text(CFDictionaryGetValue(dictionary, kCFUserNotificationOtherButtonTitleKey));
  content.checkBoxTitles = Strings(CFDictionaryGetValue(dictionary, kCFUserNotificationCheckBoxTitlesKey));
  auto* notification = new __CFUserNotification;
  CFNoteObjectCreated();
  notification->content = std::move(content);
  if (error != nullptr) *error = 0;
  return notification;
}

SInt32 CFUserNotificationReceiveResponse(CFUserNotificationRef notification, CFTimeInterval,
                                         CFOptionFlags* responseFlags) {
  if (notification == nullptr) return -1;
  if (!notification->answered) {
    // Chosen when the answer is needed, not at creation, so a presenter set in between still
    // counts.
    UserNotificationPresenter* presenter = gPresenter != nullptr ? gPresenter : gTerminalPresenter;
    HeadlessPresenter headless;
    if (presenter == nullptr) presenter = &headless;
    notification->response = presenter->Present(notification->content);
    notification->answered = true;
  }
  if (responseFlags != nullptr) *responseFlags = notification->response;
  return 0;
}

CFOptionFlags PresentUserNotificationHeadless(const UserNotificationContent& content) {
  SystemLogLine(LOG_INFO, content.header.empty() ? content.message : content.header + ": " + content.message);
  // The leading line break moves off whatever line the user's cursor is on.
  WriteToTerminal("\r\n" + UserNotificationText(content));
  return kCFUserNotificationDefaultResponse;
}

// Only the pointer is kept: the presenter must stay alive until another one, or null, replaces it.
void SetUserNotificationPresenter(UserNotificationPresenter* presenter) { gPresenter = presenter; }
void SetTerminalUserNotificationPresenter(UserNotificationPresenter* presenter) { gTerminalPresenter = presenter; }

int AdoptUserNotificationTerminal(const std::string& ttyPath, uid_t uid, gid_t gid) {
  if (ttyPath.empty()) {
    gTerminal = AdoptedTerminal{};
    return 0;
  }
  if (!IsTerminalPath(ttyPath)) return ENOTTY;
  struct stat st{};
  // lstat does not follow a symbolic link, so a link to a terminal fails the device test below.
  // OpenTerminal checks type and owner again at every write.
  if (::lstat(ttyPath.c_str(), &st) != 0) return errno;
  if (!S_ISCHR(st.st_mode)) return ENOTTY;
  if (st.st_uid != uid) return EPERM;
  gTerminal = AdoptedTerminal{ttyPath, uid, gid};
  return 0;
}

// Header "A", message "b" and button "OK" give "A", an empty line, "b" and "[OK]". Of the buttons
// only the default one is written, as it is the one the headless answer takes.
std::string UserNotificationText(const UserNotificationContent& content) {
  std::string text;
  if (!content.header.empty()) text += content.header + "\r\n\r\n";
  // The message's own line ends become the terminal's.
  for (char c : content.message) {
    // A bare newline may only move the cursor down when the terminal is in raw mode; the return
    // takes it back to the left edge.
    if (c == '\n') text += "\r\n";
    else text += c;
  }
  text += "\r\n";
  for (const std::string& title : content.checkBoxTitles) text += "[ ] " + title + "\r\n";
  text += "[" + content.defaultButton + "]\r\n";
  return text;
}

// Prepared answers are used up from the front, one for each call; when none is left the default
// response is given. The content is recorded either way.
CFOptionFlags RecordingUserNotificationPresenter::Present(const UserNotificationContent& content) {
  shown.push_back(content);
  if (answers.empty()) return kCFUserNotificationDefaultResponse;
  const CFOptionFlags answer = answers.front();
  answers.erase(answers.begin());
  return answer;
}
