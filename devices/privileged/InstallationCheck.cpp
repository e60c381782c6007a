#include "devices/privileged/InstallationCheck.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/helper/HelperWire.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/Alerts.h"

namespace {

std::function<void()> gQuit;

bool PassesMask(const InstallationStat& statFunction, const std::string& path, mode_t mask, mode_t wanted) {
  struct stat st;
  if (statFunction(path.c_str(), &st) != 0) return false;
  return st.st_uid == 0 && (st.st_mode & mask) == wanted;
}

// Item `index` (from 1) of a string list resource; empty when missing.
void GetIndexedString(Str255 out, SInt16 listID, int index) {
  out[0] = 0;
  Handle h = GetResource('STR#', listID);
  if (h == nullptr || *h == nullptr) return;
  long size = GetHandleSize(h);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(*h);
  if (size < 2) return;
  int count = (p[0] << 8) | p[1];
  long at = 2;
  for (int i = 1; i <= count && at < size; ++i) {
    int length = p[at];
    if (at + 1 + length > size) return;
    if (i == index) {
      out[0] = UInt8(length);
      std::memcpy(out + 1, p + at + 1, size_t(length));
      return;
    }
    at += 1 + length;
  }
}

}  // namespace

bool IsInstallationCompleteWith(const InstallationStat& statFunction, uid_t effectiveUser) {
  if (!PassesMask(statFunction, PlatformPath(kPrivateFsExtensionExecutable), 07422, 0400)) return false;
  if (effectiveUser == 0) return true;
  return PassesMask(statFunction, PlatformPath(kHelperToolPath), 04555, 04555);
}

bool IsInstallationComplete() {
  return IsInstallationCompleteWith([](const char* path, struct stat* st) { return seam::stat(path, st); },
                                    geteuid());
}

void ShowMissingComponentsAlertAndQuit() {
  Str255 message, explanation, button;
  GetIndexedString(message, kMissingComponentsStrings, 1);
  GetIndexedString(explanation, kMissingComponentsStrings, 2);
  GetIndexedString(button, kMissingComponentsStrings, 3);
  ParamText(message, explanation, button, nullptr);
  SetAlertText(kMissingComponentsStrings, "^0\n^1");
  ShowPlatformAlert(kMissingComponentsStrings, AlertKind::kStop);
  if (gQuit) gQuit();
  ::_exit(1);
}

void SetQuitHandler(std::function<void()> handler) { gQuit = std::move(handler); }
