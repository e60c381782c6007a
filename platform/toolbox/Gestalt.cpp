#include "Gestalt.h"

#include <unistd.h>

#include <map>

namespace {
std::map<OSType, long>& Table() {
  static std::map<OSType, long> table;
  static bool filled = false;
  if (!filled) {
    filled = true;
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) table['ram '] = pages * pageSize;
    table['ppcf'] = 0;  // no vector unit: results never depend on it
  }
  return table;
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
void ResetGestaltTable() {
  Table().clear();
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGE_SIZE);
  if (pages > 0 && pageSize > 0) Table()['ram '] = pages * pageSize;
  Table()['ppcf'] = 0;
}
