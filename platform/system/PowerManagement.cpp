#include "platform/system/PowerManagement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "platform/toolbox/PlatformRoot.h"

namespace {

constexpr io_connect_t kConnection = 1;
bool gAvailable = true;

bool ValidType(unsigned long type) { return type >= kPMMinutesToDim && type <= kPMMinutesToSleep; }

// The Power Manager's spin-down switch shares the settings file: one more
// line, "100 1" while some program keeps the disks spinning.
constexpr unsigned long kSpindownDisabledSetting = 100;

bool StoredType(unsigned long type) { return ValidType(type) || type == kSpindownDisabledSetting; }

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

std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
  return line;
}

}  // namespace

kern_return_t IOMasterPort(mach_port_t, mach_port_t* masterPort) {
  if (masterPort == nullptr) return kIOReturnBadArgument;
  *masterPort = 1;
  return kIOReturnSuccess;
}

io_connect_t IOPMFindPowerManagement(mach_port_t masterPort) {
  return gAvailable && masterPort != MACH_PORT_NULL ? kConnection : MACH_PORT_NULL;
}

namespace {

std::map<unsigned long, unsigned long> ReadSettings() {
  auto settings = Defaults();
  int fd = open(PlatformPath(kPowerSettingsPath).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    flock(fd, LOCK_SH);
    ParseSettings(ReadAll(fd), &settings);
    close(fd);
  }
  return settings;
}

IOReturn StoreSetting(unsigned long type, unsigned long value) {
  for (const char* folder : {"/etc", "/etc/halvik"}) mkdir(PlatformPath(folder).c_str(), 0755);
  int fd = open(PlatformPath(kPowerSettingsPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return ResultOf(errno);
  // Read, change and write back under the lock, so that two programs
  // changing different settings do not lose either change.
  flock(fd, LOCK_EX);
  auto settings = Defaults();
  ParseSettings(ReadAll(fd), &settings);
  settings[type] = value;
  std::string text;
  for (const auto& [t, minutes] : settings) text += std::to_string(t) + " " + std::to_string(minutes) + "\n";
  IOReturn result = kIOReturnSuccess;
  if (ftruncate(fd, 0) != 0 || pwrite(fd, text.data(), text.size(), 0) != ssize_t(text.size()))
    result = ResultOf(errno);
  close(fd);
  return result;
}

}  // namespace

IOReturn IOPMGetAggressiveness(io_connect_t connection, unsigned long type, unsigned long* aggressiveness) {
  if (connection != kConnection || !ValidType(type) || aggressiveness == nullptr) return kIOReturnBadArgument;
  *aggressiveness = ReadSettings()[type];
  return kIOReturnSuccess;
}

IOReturn IOPMSetAggressiveness(io_connect_t connection, unsigned long type, unsigned long aggressiveness) {
  if (connection != kConnection || !ValidType(type) || aggressiveness > 0xFFFFFFFFul)
    return kIOReturnBadArgument;
  return StoreSetting(type, aggressiveness);
}

void SetSpindownDisable(Boolean setDisable) { (void)StoreSetting(kSpindownDisabledSetting, setDisable ? 1 : 0); }

Boolean IsSpindownDisabled() { return ReadSettings()[kSpindownDisabledSetting] != 0; }

OSErr BatteryStatus(UInt8* status, UInt8* power) {
  bool hasBattery = false, hasMains = false, mainsOnline = false, discharging = false;
  int capacity = -1;
  std::string folder = PlatformPath("/sys/class/power_supply");
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* d = readdir(dir)) {
      if (d->d_name[0] == '.') continue;
      std::string supply = folder + "/" + d->d_name;
      std::string type = ReadLine(supply + "/type");
      if (type == "Mains") {
        hasMains = true;
        if (ReadLine(supply + "/online") == "1") mainsOnline = true;
      } else if (type == "Battery") {
        hasBattery = true;
        if (ReadLine(supply + "/status") == "Discharging") discharging = true;
        std::string cap = ReadLine(supply + "/capacity");
        char* end = nullptr;
        long value = std::strtol(cap.c_str(), &end, 10);
        if (!cap.empty() && *end == 0 && value >= 0 && value <= 100 && capacity < 0) capacity = int(value);
      }
    }
    closedir(dir);
  }
  // Without a mains supply listed, the battery's own status tells.
  bool onBattery = hasBattery && (hasMains ? !mainsOnline : discharging);
  if (status) *status = onBattery ? 0 : kBatteryChargerConnected;
  if (power) *power = UInt8(capacity < 0 ? 255 : capacity * 255 / 100);
  return noErr;
}

void SetPowerManagementAvailable(bool available) { gAvailable = available; }
