/*
 * Models the power-management connection, the sleep settings and the battery state. A caller gets
 * a master port, trades it for the connection and passes that to the get and set calls, which
 * check their arguments and leave storage to the shared settings file. BatteryStatus needs no
 * connection: it reads the kernel's power supply folder afresh on each call.
 */
#include "platform/system/PowerManagement.h"

#include <dirent.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/system/PowerSettingsFile.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

constexpr io_connect_t kConnection = 1;
bool gAvailable = true;

// Keeps out the spin-down switch, type 100, which shares the settings file but is not an
// aggressiveness type.
bool ValidType(unsigned long type) { return type >= kPMMinutesToDim && type <= kPMMinutesToSleep; }

// A file that cannot be read gives an empty line, which matches none of the values compared below.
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

IOReturn IOPMGetAggressiveness(io_connect_t connection, unsigned long type, unsigned long* aggressiveness) {
  if (connection != kConnection || !ValidType(type) || aggressiveness == nullptr) return kIOReturnBadArgument;
  *aggressiveness = ReadPowerSettings()[type];
  return kIOReturnSuccess;
}

IOReturn IOPMSetAggressiveness(io_connect_t connection, unsigned long type, unsigned long aggressiveness) {
  // The settings parser ignores larger values, so one stored here would read back as the default.
  if (connection != kConnection || !ValidType(type) || aggressiveness > 0xFFFFFFFFul)
    return kIOReturnBadArgument;
  return StorePowerSetting(type, aggressiveness);
}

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
        // The first battery with a valid percentage sets the charge; later ones only add to the
        // discharging state.
        if (!cap.empty() && *end == 0 && value >= 0 && value <= 100 && capacity < 0) capacity = int(value);
      }
    }
    closedir(dir);
  }
  // Without a mains supply listed, the battery's own status tells.
  bool onBattery = hasBattery && (hasMains ? !mainsOnline : discharging);
  if (status) *status = onBattery ? 0 : kBatteryChargerConnected;
  // Integer division rounds down: 50 percent gives 50 * 255 / 100 = 127, and 100 percent gives
  // 255.
  if (power) *power = UInt8(capacity < 0 ? 255 : capacity * 255 / 100);
  return noErr;
}

void SetPowerManagementAvailable(bool available) { gAvailable = available; }
