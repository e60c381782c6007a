/*
 * Answers questions about the running system, mostly through Gestalt, and builds version texts as
 * Pascal strings. Most answers pass through a small cache that asks at the first call and repeats
 * the result; the Power Manager, AppleTalk, battery and process queries ask afresh each time. The
 * version formatters build on one another: digits and stage are made separately and joined, and
 * the application's text falls back on them when its resource has no short string.
 */
#include "foundation/SystemQueries.h"

#include <cstring>

#include "foundation/PascalStrings.h"
#include "platform/resources/ResourceManager.h"
#include "platform/system/PowerManagement.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// An answer asked once and kept.
struct Cached {
  // Kept apart from the value because 0 is a valid answer: a "no" must not be asked for again.
  bool asked = false;
  UInt32 value = 0;
};

struct Caches {
  Cached classic, aliasManager, findFolder, virtualMemory, systemVersion, appearance, altiVec;
};
Caches gCaches;

// The Gestalt answer, or 0 when the selector fails.
long GestaltOrZero(OSType selector) {
  long response = 0;
  return Gestalt(selector, &response) == noErr ? response : 0;
}

template <typename Ask>
UInt32 Once(Cached& cache, Ask ask) {
  if (!cache.asked) {
    cache.value = ask();
    cache.asked = true;
  }
  return cache.value;
}

void AppendChar(StringPtr target, UInt8 c) {
  // A Pascal string's length byte ends at 255; further characters are dropped, since another
  // increment would wrap the length to 0.
  if (target[0] < 255) target[++target[0]] = c;
}

// A number below 100 in decimal.
void AppendDecimal(StringPtr target, unsigned value) {
  // 12 gives "12" and 5 gives "5", without a leading zero.
  if (value >= 10) AppendChar(target, UInt8('0' + value / 10 % 10));
  AppendChar(target, UInt8('0' + value % 10));
}

}  // namespace

UInt32 GetSystemVersion() {
  Cached& c = gCaches.systemVersion;
  // Does not use Once, which would keep a failed answer; here a 0 leads to a new query on the next
  // call.
  if (c.value == 0) c.value = UInt32(GestaltOrZero('sysv'));
  return c.value;
}

Boolean IsRunningInClassic() {
  return Once(gCaches.classic, [] { return UInt32(GestaltOrZero('bbox') != 0); }) != 0;
}

Boolean HasAliasManager() {
  return Once(gCaches.aliasManager, [] { return UInt32(GestaltOrZero('alis') & 1); }) != 0;
}

Boolean HasFindFolder() {
  return Once(gCaches.findFolder, [] { return UInt32(GestaltOrZero('fold') & 1); }) != 0;
}

Boolean IsVirtualMemoryOn() {
  return Once(gCaches.virtualMemory, [] { return UInt32(GestaltOrZero('vm  ') & 1); }) != 0;
}

Boolean HasPowerManager() { return (GestaltOrZero('powr') & 1) != 0; }

Boolean HasAppleTalk() { return (GestaltOrZero('atlk') & 0xFF) != 0; }

UInt32 GetAppearanceVersion() {
  return Once(gCaches.appearance, [] {
    long response = 0;
    // 'apvr' gives the version itself. Where that selector fails, bit 0 of 'appr' tells only that
    // the manager is there, which is reported as 0x0100.
    if (Gestalt('apvr', &response) == noErr) return UInt32(response);
    if (Gestalt('appr', &response) == noErr && (response & 1)) return UInt32(0x0100);
    return UInt32(0);
  });
}

Boolean HasAltiVec() {
  // Bit 4 of the processor features stands for the vector instructions: a response of 0x10 gives
  // 1.
  return Once(gCaches.altiVec, [] { return UInt32((GestaltOrZero('ppcf') >> 4) & 1); }) != 0;
}

Boolean IsOnBatteryPower() {
  if (!HasPowerManager()) return false;
  UInt8 status = 0, power = 0;
  if (BatteryStatus(&status, &power) != noErr) return false;
  return (status & kBatteryChargerConnected) == 0;
}

Boolean FindProcessBySignature(OSType creator, OSType type, ProcessSerialNumber* psn) {
  // kNoProcess makes GetNextProcess start at the head of the process list.
  ProcessSerialNumber at = {0, kNoProcess};
  while (GetNextProcess(&at) == noErr) {
    ProcessInfoRec info;
    std::memset(&info, 0, sizeof info);
    // The length must be set before the call. The zeroed record also leaves the name and file
    // pointers null, so those two are not filled in.
    info.processInfoLength = sizeof info;
    // A process may quit between the two calls; it is passed over and the search goes on.
    if (GetProcessInformation(&at, &info) != noErr) continue;
    if (info.processSignature == creator && info.processType == type) {
      if (psn) *psn = at;
      return true;
    }
  }
  return false;
}

Boolean IsHhggExtensionRunning() { return FindProcessBySignature('hhgg', 'INIT', nullptr); }

void FormatVersionDigits(UInt16 digits, StringPtr target, UInt8 separator) {
  target[0] = 0;
  UInt8 major = UInt8(digits >> 8);
  // The major version is BCD, so its halves are written as separate digits: 0x10 gives "10", where
  // a plain decimal conversion would give "16".
  if (major >= 0x10) {
    AppendChar(target, UInt8('0' + (major >> 4)));
    AppendChar(target, UInt8('0' + (major & 15)));
  } else {
    AppendDecimal(target, major);
  }
  AppendChar(target, separator);
  AppendDecimal(target, (digits >> 4) & 15);
  // A fix level of 0 is left out with its separator: 0x1030 gives "10.3" and 0x1039 "10.3.9".
  if (digits & 15) {
    AppendChar(target, separator);
    AppendDecimal(target, digits & 15);
  }
}

void FormatVersionStage(UInt16 stage, StringPtr target) {
  target[0] = 0;
  UInt8 letter;
  switch (stage >> 8) {
    case 0x20: letter = 'd'; break;
    case 0x40: letter = 'a'; break;
    case 0x60: letter = 'b'; break;
    // Includes the final stage, 0x80. The target was emptied above, so no suffix results.
    default: return;
  }
  AppendChar(target, letter);
  UInt8 revision = UInt8(stage);
  // The tens digit is written only when it is not 0, the ones digit in any case: 0x12 gives "12",
  // 0x02 "2" and 0x00 "0".
  if (revision >> 4) AppendChar(target, UInt8('0' + (revision >> 4)));
  AppendChar(target, UInt8('0' + (revision & 15)));
}

void FormatNumVersion(UInt32 version, StringPtr target, UInt8 separator) {
  Str255 stage;
  FormatVersionDigits(UInt16(version >> 16), target, separator);
  // The stage needs its own buffer because FormatVersionStage empties its target, which would wipe
  // out the digits.
  FormatVersionStage(UInt16(version), stage);
  AppendPascalString(stage, target);
}

void GetAppVersionString(StringPtr target) {
  target[0] = 0;
  // The handle belongs to the Resource Manager, so it is not disposed of here.
  Handle h = Get1Resource('vers', 1);
  if (h == nullptr || *h == nullptr) return;
  Size size = GetHandleSize(h);
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  if (size < 4) return;
  // numeric version (4), country code (2), short version string
  if (size > 6 && p[6] != 0) {
    Size length = p[6];
    // The length byte may claim more than the block holds: in a 12-byte resource a length of 9 is
    // cut to 12 - 7 = 5.
    if (length > size - 7) length = size - 7;
    target[0] = UInt8(length);
    std::memcpy(target + 1, p + 7, size_t(length));
    return;
  }
  // Reached when the short string is empty or the block ends before its text; the first four bytes
  // are enough for the number.
  FormatNumVersion(GetBE32(p), target, '.');
}

void ResetSystemQueryCaches() { gCaches = Caches(); }
