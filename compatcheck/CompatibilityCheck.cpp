/*
 * Decides whether the running kernel release is newer than both the supported limit and the
 * release accepted earlier, and if so shows an alert through which an administrator can accept it.
 * RunCompatibilityCheck drives this: release numbers are compared as plain integers, then one
 * alert is shown on a terminal, or one after each awaited log-in when detached. A showing fills
 * its CompatibilityAlert in a fixed order, message, check box title, dictionary, because the
 * dictionary is built from the other two. The accepted release is written only after a tick.
 */
#include "compatcheck/CompatibilityCheck.h"

#include <fcntl.h>
#include <unistd.h>

#include "compatcheck/ConsoleLoginWait.h"
#include "platform/posix/PosixSeam.h"
#include "platform/system/AdminPolicy.h"
#include "platform/system/CFBundle.h"
#include "platform/system/Sysctl.h"
#include "platform/system/SystemLog.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/UserNotification.h"

namespace {

const char* const kHeader = "Halvik Utilities";
const char* const kDetected = "Halvik Utilities has detected a new version of Mac OS X.";
const char* const kUpdate = "You may need to update your installed Halvik Utilities or Halvik Pellandra components.";
const char* const kAdministrators =
    "Updates for the newer version are listed on the support page of the Halvik Solutions web site.";
const char* const kConsult = "Please consult your System Administrator.";
const char* const kDontShow = "Don't show this alert again";

// The English text through the program bundle's localisation.
CFStringRef Localized(const char* english) {
  CFStringRef key = CFStringCreateWithCString(nullptr, english, kCFStringEncodingUTF8);
  if (key == nullptr) return nullptr;
  // The key doubles as the default value, so a text with no translation comes back in English. The
  // caller owns the result.
  CFStringRef text = CFBundleCopyLocalizedString(CFBundleGetMainBundle(), key, key, nullptr);
  CFRelease(key);
  return text;
}

}  // namespace

// Each digit shifts the value one hexadecimal place, and missing parts are padded so that short
// and full strings compare: "6.6.2" gives 0x662, "6.6" gives 0x66 and then 0x660, "7" gives 0x700.
// A third dot ends the walk, other characters are skipped, and the mask keeps only the last four
// digits.
UInt16 ReleaseNumberFromString(const char* text, size_t length) {
  unsigned value = 0;
  int separators = 0;
  for (size_t i = 0; i < length && text[i] != '\0' && separators < 3; ++i) {
    const char c = text[i];
    if (c == '.') {
      ++separators;
    } else if (c >= '0' && c <= '9') {
      value = (value * 16 + unsigned(c - '0')) & 0xFFFF;
    }
  }
  if (separators == 1) value <<= 4;
  else if (separators == 0) value <<= 8;
  return UInt16(value & 0xFFFF);
}

UInt16 GetDarwinVersion() {
  char release[32];
  size_t length = sizeof release;
  int name[] = {CTL_KERN, KERN_OSRELEASE};
  // The fallback lies below the supported limit, so a failed query counts as compatible and no
  // alert appears.
  if (sysctl(name, 2, release, &length, nullptr, 0) != 0) return kFallbackRelease;
  // The answered length counts the terminating NUL: end the string within
  // the buffer even when the release fills it.
  release[std::min(length, sizeof release - 1)] = '\0';
  return ReleaseNumberFromString(release, sizeof release);
}

UInt16 ReadAcceptedVersion() {
  const int fd = seam::open(PlatformPath(kAcceptedVersionPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  UInt8 bytes[2];
  const ssize_t n = seam::read(fd, bytes, sizeof bytes);
  seam::close(fd);
  // A read error (-1), an empty file (0) and a one-byte file all end here. The 0 returned is below
  // any release that gets as far as the comparison, so nothing counts as accepted.
  if (n != ssize_t(sizeof bytes)) return 0;
  return UInt16(bytes[0] << 8 | bytes[1]);
}

void WriteAcceptedVersion(UInt16 release) {
  const std::string path = PlatformPath(kAcceptedVersionPath);
  // Opening without O_CREAT first tells an existing file, whose mode is kept, from a missing one,
  // whose mode must be set. With O_EXCL the create fails, and nothing is written, if the file
  // appears in between.
  int fd = seam::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0 && errno == darwin::kENOENT) {
    fd = seam::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
    // The umask would leave the admin group unable to write it.
    if (fd >= 0) seam::fchmod(fd, 0664);
  }
  if (fd < 0) return;
  const gid_t group = AdminGroupID();
  // A uid of -1 leaves the owner unchanged.
  if (group != gid_t(-1)) seam::fchown(fd, uid_t(-1), group);
  const UInt8 bytes[2] = {UInt8(release >> 8), UInt8(release)};
  seam::pwrite(fd, bytes, sizeof bytes, 0);
  seam::close(fd);
}

void CompatibilityAlert::Release() {
  for (CFTypeRef* object : {reinterpret_cast<CFTypeRef*>(&message), reinterpret_cast<CFTypeRef*>(&checkBoxTitle),
                            reinterpret_cast<CFTypeRef*>(&dictionary)}) {
    // Clearing each slot as it is released lets the destructor run after an explicit call without
    // releasing twice.
    if (*object != nullptr) CFRelease(*object);
    *object = nullptr;
  }
}

CFArrayRef BuildCompatibilityMessage(bool admin) {
  CFStringRef first = Localized(kDetected);
  if (first == nullptr) return nullptr;
  CFMutableArrayRef message = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  CFArrayAppendValue(message, first);
  CFRelease(first);
  // Only the first text is essential; one of these that cannot be made is left out. The array
  // retains what it is given, so each local reference is dropped at once.
  for (const char* english : {"  ", kUpdate, "\n\n", admin ? kAdministrators : kConsult, "\n"}) {
    CFStringRef text = Localized(english);
    if (text == nullptr) continue;
    CFArrayAppendValue(message, text);
    CFRelease(text);
  }
  return message;
}

CFDictionaryRef BuildCompatibilityAlertDictionary(const CompatibilityAlert& alert) {
  if (alert.message == nullptr) return nullptr;
  CFStringRef header = CFStringCreateWithCString(nullptr, kHeader, kCFStringEncodingUTF8);
  const void* keys[3] = {kCFUserNotificationAlertHeaderKey, kCFUserNotificationAlertMessageKey,
                         kCFUserNotificationCheckBoxTitlesKey};
  const void* values[3] = {header, alert.message, alert.checkBoxTitle};
  // The check box pair comes last so that a count of 2 drops it when there is no title, keeping a
  // null value out of the dictionary.
  CFDictionaryRef dictionary = CFDictionaryCreate(nullptr, keys, values, alert.checkBoxTitle != nullptr ? 3 : 2,
                                                  &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFRelease(header);
  return dictionary;
}

// Expects a fresh alert with only release and admin set, since the three object pointers are
// overwritten without being released. On an early return the alert still owns what was made so
// far, and its destructor frees it.
bool ShowCompatibilityAlert(CompatibilityAlert& alert) {
  alert.message = BuildCompatibilityMessage(alert.admin);
  if (alert.message == nullptr) return false;
  if (alert.admin) alert.checkBoxTitle = Localized(kDontShow);
  alert.dictionary = BuildCompatibilityAlertDictionary(alert);
  if (alert.dictionary == nullptr) return false;
  SInt32 error = 0;
  CFUserNotificationRef notification =
      CFUserNotificationCreate(nullptr, 0, kCFUserNotificationCautionAlertLevel, &error, alert.dictionary);
  if (notification == nullptr) return false;
  CFOptionFlags response = 0;
  // A timeout of 0 waits for the answer without limit.
  const SInt32 answered = CFUserNotificationReceiveResponse(notification, 0, &response);
  CFRelease(notification);
  return alert.admin && answered == 0 && (response & CFUserNotificationCheckBoxChecked(0)) != 0;
}

int RunCompatibilityCheck(bool onTerminal) {
  SystemLogOpen(kCompatibilityLogIdentity, LOG_PID, LOG_USER);
  const UInt16 release = GetDarwinVersion();
  if (release <= kSupportedReleaseLimit) {
    SystemLogFormat(LOG_INFO, "OS version %04X compatible.", release);
    SystemLogClose();
    return 0;
  }
  const UInt16 accepted = ReadAcceptedVersion();
  if (release <= accepted) {
    SystemLogFormat(LOG_INFO, "OS version %04X accepted as okay.", release);
    SystemLogClose();
    return 0;
  }
  // Logs the larger of the accepted release and the limit: with nothing accepted that is 0662,
  // with 0x670 accepted it is 0670.
  SystemLogFormat(LOG_INFO, "Wanted OS version %04X, got version %04X.",
                  accepted > kSupportedReleaseLimit - 1 ? accepted : kSupportedReleaseLimit, release);
  bool ticked = false;
  if (onTerminal) {
    // The log-in this waits for has just happened in this terminal: one
    // showing, and the program ends either way.
    const uid_t uid = ::getuid();
    CompatibilityAlert alert;
    alert.release = release;
    alert.admin = uid == 0 || IsUserInAdminGroup(uid);
    ticked = ShowCompatibilityAlert(alert);
  } else {
    // Detaching precedes the sleeper, so the store connection and run loop source belong to the
    // process that goes on to wait.
    SystemDaemon(0, 0);
    PJSleeper sleeper;
    // Only a tick ends this loop, and a user who is not an administrator cannot give one, so the
    // wait then resumes for the next log-in. The sleeper is kept across rounds while each round
    // gets its own alert.
    for (;;) {
      CompatibilityAlert alert;
      alert.admin = sleeper.AwaitLogin();
      alert.release = release;
      if (ShowCompatibilityAlert(alert)) {
        ticked = true;
        break;
      }
    }
  }
  if (ticked) {
    WriteAcceptedVersion(release);
    SystemLogFormat(LOG_INFO, "Accepted OS version %04X.", release);
  }
  SystemLogClose();
  return 0;
}
