#include "platform/system/PowerSettingsFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/toolbox/PlatformRoot.h"

namespace {

bool StoredType(unsigned long type) {
  return (type >= kPMMinutesToDim && type <= kPMMinutesToSleep) || type == kSpindownDisabledSetting;
}

std::map<unsigned long, unsigned long> Defaults() {
  return {{kPMMinutesToDim, kDefaultDisplayDimMinutes},
          {kPMMinutesToSpinDown, kDefaultDiskSpinDownMinutes},
          {kPMMinutesToSleep, kDefaultSystemSleepMinutes}};
}

// Lines "<type> <minutes>"; anything else is ignored.
void ParseSettings(const std::string& text, std::map<unsigned long, unsigned long>* settings) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    unsigned long type = 0, minutes = 0;
    char extra = 0;
    if (std::sscanf(line.c_str(), "%lu %lu %c", &type, &minutes, &extra) == 2 && StoredType(type) &&
        minutes <= 0xFFFFFFFFul)
      (*settings)[type] = minutes;
  }
}

std::string ReadAll(int fd) {
  std::string text;
  char buf[512];
  ssize_t n;
  while ((n = pread(fd, buf, sizeof buf, off_t(text.size()))) > 0 && text.size() < 4096)
    text.append(buf, size_t(n));
  return text;
}

IOReturn ResultOf(int err) {
  return err == EACCES || err == EPERM || err == EROFS ? kIOReturnNotPrivileged : kIOReturnError;
}

}  // namespace

std::map<unsigned long, unsigned long> ReadPowerSettings() {
  auto settings = Defaults();
  // No lock: a writer puts a whole new file in place, so a reader sees the
  // old settings or the new ones. The file is every user's to read, so any
  // user could hold a lock on it against root.
  int fd = open(PlatformPath(kPowerSettingsPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ParseSettings(ReadAll(fd), &settings);
    close(fd);
  }
  return settings;
}

IOReturn StorePowerSetting(unsigned long type, unsigned long value) {
  for (const char* folder : {"/etc", "/etc/halvik"}) mkdir(PlatformPath(folder).c_str(), 0755);
  const std::string path = PlatformPath(kPowerSettingsPath);
  // Read, change and write back in turn, so that two programs changing
  // different settings do not lose either change; the turns are taken on a
  // lock file only the writers may open.
  int lock = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0) return ResultOf(errno);
  while (flock(lock, LOCK_EX) != 0 && errno == EINTR) {
  }
  auto settings = Defaults();
  if (int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    ParseSettings(ReadAll(fd), &settings);
    close(fd);
  }
  settings[type] = value;
  std::string text;
  for (const auto& [t, minutes] : settings) text += std::to_string(t) + " " + std::to_string(minutes) + "\n";
  // Written beside the file and renamed over it: readers take no lock.
  std::string temporary = path + ".XXXXXX";
  int fd = mkostemp(temporary.data(), O_CLOEXEC);
  IOReturn result = kIOReturnSuccess;
  if (fd < 0) {
    result = ResultOf(errno);
  } else {
    if (fchmod(fd, 0644) != 0 || pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()) ||
        fsync(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0)
      result = ResultOf(errno);
    close(fd);
    if (result != kIOReturnSuccess) unlink(temporary.c_str());
  }
  close(lock);
  return result;
}

void SetSpindownDisable(Boolean setDisable) { (void)StorePowerSetting(kSpindownDisabledSetting, setDisable ? 1 : 0); }

Boolean IsSpindownDisabled() { return ReadPowerSettings()[kSpindownDisabledSetting] != 0; }
