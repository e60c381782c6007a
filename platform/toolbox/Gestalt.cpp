#include "platform/toolbox/Gestalt.h"

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <map>
#include <string>

#include "platform/toolbox/PlatformRoot.h"

namespace {
bool gContextualMenus = false;

void FillDefaults(std::map<OSType, long>& table);

std::map<OSType, long>& Table() {
  static std::map<OSType, long> table;
  static bool filled = false;
  if (!filled) {
    filled = true;
    FillDefaults(table);
  }
  return table;
}

// One BCD digit, values above 9 held at 9.
long BCDDigit(long v) { return v > 9 ? 9 : v; }

// "10.3.9" (major.minor[.fix]) or a hexadecimal value "0x1039".
bool ParseSystemVersion(const std::string& text, long* version) {
  size_t i = 0;
  while (i < text.size() && std::isspace(UInt8(text[i]))) ++i;
  if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    i += 2;
    long v = 0;
    size_t digits = 0;
    for (; i < text.size() && std::isxdigit(UInt8(text[i])) && digits < 4; ++i, ++digits) {
      char c = char(std::tolower(UInt8(text[i])));
      v = v * 16 + (std::isdigit(UInt8(c)) ? c - '0' : c - 'a' + 10);
    }
    if (digits == 0) return false;
    *version = v;
    return true;
  }
  long parts[3] = {0, 0, 0};
  int count = 0;
  while (count < 3) {
    size_t start = i;
    long v = 0;
    for (; i < text.size() && std::isdigit(UInt8(text[i])) && i - start < 3; ++i) v = v * 10 + (text[i] - '0');
    if (i == start) return false;
    parts[count++] = v;
    if (i < text.size() && text[i] == '.') {
      ++i;
      continue;
    }
    break;
  }
  if (count < 2 || parts[0] > 99) return false;
  *version = ((parts[0] / 10) << 12) | ((parts[0] % 10) << 8) | (BCDDigit(parts[1]) << 4) |
             BCDDigit(parts[2]);
  return true;
}

// The system release the suite reports, from its setting file.
long SystemVersionSetting() {
  std::ifstream in(PlatformPath(kSystemVersionSettingPath));
  std::string line;
  long version = 0;
  if (in && std::getline(in, line) && ParseSystemVersion(line, &version)) return version;
  return kDefaultSystemVersion;
}

void FillDefaults(std::map<OSType, long>& table) {
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) table['ram '] = pages * pageSize;
  table['ppcf'] = 0;  // no vector unit: results never depend on it
  table['sysv'] = SystemVersionSetting();
  table['alis'] = 1;     // Alias Manager present
  table['fold'] = 1;     // FindFolder present
  table['vm  '] = 1;     // virtual memory on
  table['powr'] = 1;     // Power Manager present (a model: see PowerManagement.h)
  table['appr'] = 1;     // Appearance Manager present, not in compatibility mode
  table['apvr'] = 0x0110;
  table['icon'] = 1L << gestaltIconUtilitiesHasIconServices;  // Icon Services of the drawing canvas
  table['fs  '] = 1L << gestaltFSSupports2TBVols;
  if (gContextualMenus) table['cmnu'] = 1L << gestaltContextualMenuTrapAvailable;
  // No 'bbox' (no Classic environment) and no 'atlk' (no AppleTalk).
}
}  // namespace

OSErr Gestalt(OSType selector, long* response) {
  auto& t = Table();
  auto it = t.find(selector);
  if (it == t.end()) return gestaltUndefSelectorErr;
  if (response) *response = it->second;
  return noErr;
}

void SetGestaltValue(OSType selector, long value) { Table()[selector] = value; }
void RemoveGestaltValue(OSType selector) { Table().erase(selector); }
void SetContextualMenusPresent(bool present) {
  gContextualMenus = present;
  if (present)
    Table()['cmnu'] = 1L << gestaltContextualMenuTrapAvailable;
  else
    Table().erase('cmnu');
}

void ResetGestaltTable() {
  Table().clear();
  FillDefaults(Table());
}
