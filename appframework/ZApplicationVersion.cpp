/*
 * Finds the program's version as display text and as one packed 32-bit number, caching each answer
 * in globals. Both requests try the application's own 'vers' 1 first, through ReadAppVers and
 * ReadVersResource, then the main bundle, then the defaults. The caches are linked one way: asking
 * for the text also stores the number when the resource supplied it, while asking for the number
 * leaves the text uncached.
 */
#include "appframework/ZApplicationVersion.h"

#include <algorithm>
#include <cstring>

#include "foundation/SystemQueries.h"
#include "foundation/ZResFileContext.h"
#include "platform/resources/ResourceManager.h"
#include "platform/system/CFBundle.h"
#include "platform/text/CFString.h"

namespace appversion {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the decimal number at text[*at], if any; large values saturate.
bool ReadNumber(std::string_view text, size_t* at, UInt32* value) {
  size_t i = *at;
  UInt32 v = 0;
  while (i < text.size() && IsDigit(text[i])) {
    // Clamping at each digit keeps the next product and sum at 10,000,009 or less, so a long run
    // of digits cannot wrap around.
    v = std::min<UInt32>(v * 10 + UInt32(text[i] - '0'), 1000000);
    ++i;
  }
  if (i == *at) return false;
  *at = i;
  *value = v;
  return true;
}

UInt8 Byte(UInt32 v) { return UInt8(v & 0xFF); }

}  // namespace

UInt32 ParseShortVersion(std::string_view shortVersion, std::string_view bundleVersion) {
  std::string_view s = shortVersion.substr(0, std::min(shortVersion.size(), kMaxBundleShortVersion));
  size_t at = 0;
  UInt32 major = 0;
  if (!ReadNumber(s, &at, &major)) return 0;
  // The major version keeps two decimal digits, one per nibble: 12 becomes 0x12, and so does 112.
  // Stage 0x80 stands unless a letter replaces it below.
  UInt8 bytes[4] = {UInt8(((major / 10) % 10) << 4 | (major % 10)), 0, 0x80, 0};
  if (at < s.size() && s[at] == '.') {
    ++at;
    UInt32 minor = 0;
    ReadNumber(s, &at, &minor);
    bytes[1] = UInt8((minor & 0xF) << 4);
    if (at < s.size() && s[at] == '.') {
      ++at;
      UInt32 fix = 0;
      ReadNumber(s, &at, &fix);
      bytes[1] |= UInt8(fix & 0xF);
    }
    if (at < s.size()) {
      switch (s[at]) {
        case 'a': case 'A': bytes[2] = 0x40; break;
        case 'b': case 'B': bytes[2] = 0x60; break;
        case 'd': case 'D': bytes[2] = 0x20; break;
        default: break;
      }
      // The character here is stepped over whether or not it is a known stage letter, and digits
      // after it become the revision. "2.1.3b4" ends as 0x02136004.
      size_t revisionAt = at + 1;
      UInt32 revision = 0;
      if (ReadNumber(s, &revisionAt, &revision)) bytes[3] = Byte(revision);
    }
  }
  // Only the low byte of the bundle version's leading number is kept: "2.1" with bundle version
  // "300" gives revision 44, so 0x0210802C.
  if (bytes[2] == 0x80 && bytes[3] == 0) {
    size_t vat = 0;
    UInt32 revision = 0;
    if (ReadNumber(bundleVersion, &vat, &revision)) bytes[3] = Byte(revision);
  }
  return UInt32(bytes[0]) << 24 | UInt32(bytes[1]) << 16 | UInt32(bytes[2]) << 8 | bytes[3];
}

bool ReadVersResource(const uint8_t* data, size_t size, UInt32* numeric, std::string* text) {
  // ReadAppVers passes null on purpose, to get both defaults from this one place.
  if (data == nullptr || size < 4) {
    *numeric = kDefaultNumericVersion;
    *text = kUnknownVersionText;
    return false;
  }
  *numeric = UInt32(data[0]) << 24 | UInt32(data[1]) << 16 | UInt32(data[2]) << 8 | data[3];
  // numeric version (4), region code (2), short version string; a string
  // that runs past the data is damage, so the number speaks instead.
  if (size > 6 && data[6] != 0 && size_t(data[6]) <= size - 7) {
    // The length test allowed for the seven bytes before the text: 12 bytes of data leave room for
    // 5 characters at most.
    text->assign(reinterpret_cast<const char*>(data + 7), data[6]);
    return true;
  }
  Str255 formatted;
  FormatNumVersion(*numeric, formatted, '.');
  text->assign(reinterpret_cast<const char*>(formatted + 1), formatted[0]);
  return true;
}

namespace {

bool gHaveText = false;
Str255 gText;
// 0 means not known yet. A resource whose number is 0 therefore never counts as cached, and
// GetNumericVersion ends with the default for it.
UInt32 gNumeric = 0;

// The application's own 'vers' 1 (never another file's): false, with the
// defaults, without one.
bool ReadAppVers(UInt32* numeric, std::string* text) {
  const SInt16 appFile = LMGetCurApRefNum();
  if (appFile <= 0) {
    ReadVersResource(nullptr, 0, numeric, text);
    return false;
  }
  // Get1Resource searches the current resource file alone, so the context for appFile must be in
  // place before the call.
  ZResFileContext context(appFile);
  Handle h = Get1Resource('vers', 1);
  if (h == nullptr || *h == nullptr) {
    ReadVersResource(nullptr, 0, numeric, text);
    return false;
  }
  bool ok = ReadVersResource(reinterpret_cast<const uint8_t*>(*h), size_t(GetHandleSize(h)), numeric, text);
  // The text was copied into the caller's string above, so nothing still points into the resource
  // when it is released.
  ReleaseResource(h);
  return ok;
}

// UTF-8 to a Mac Roman Pascal string of at most 27 characters.
bool ToMacRoman(const char* utf8, StringPtr out) {
  CFStringRef s = CFStringCreateWithCString(nullptr, utf8, kCFStringEncodingUTF8);
  if (s == nullptr) return false;
  Str255 full;
  // Converting into a full-size buffer first means that text over 27 characters is cut rather than
  // refused.
  bool ok = CFStringGetPascalString(s, full, sizeof full, kCFStringEncodingMacRoman);
  CFRelease(s);
  if (!ok) return false;
  out[0] = std::min<UInt8>(full[0], UInt8(kMaxVersionText));
  std::memcpy(out + 1, full + 1, out[0]);
  return true;
}

}  // namespace

// The program's own 'vers' 1 comes first: the bundle's information is made
// apart from the program's resources and may say another version.
void GetShortVersionString(StringPtr text) {
  if (!gHaveText) {
    UInt32 numeric = 0;
    std::string s;
    const MainBundleInfo* info = GetMainBundleInfo();
    const bool own = ReadAppVers(&numeric, &s);
    if (own) gNumeric = numeric;
    // By now s holds the resource's text or the unknown text, so it also serves when the bundle
    // has no version or its text cannot be converted.
    if (own || !info || !info->version || !ToMacRoman(info->version, gText)) {
      gText[0] = UInt8(std::min<size_t>(s.size(), 255));
      std::memcpy(gText + 1, s.data(), gText[0]);
    }
    gHaveText = true;
  }
  // Copies the length byte and the text, so the caller's buffer must have room for up to 256
  // bytes.
  std::memcpy(text, gText, size_t(gText[0]) + 1);
}

UInt32 GetNumericVersion() {
  if (gNumeric != 0) return gNumeric;
  const MainBundleInfo* info = GetMainBundleInfo();
  UInt32 v = 0;
  std::string ignored;
  // Without its own 'vers' nor a bundle, the default.
  if (!ReadAppVers(&v, &ignored) && info != nullptr) {
    // This replaces the default that ReadAppVers left in v; the short version string is parsed
    // only when the bundle's number is 0.
    v = CFBundleGetVersionNumber(CFBundleGetMainBundle());
    if (v == 0 && info->shortVersion)
      v = ParseShortVersion(info->shortVersion, info->version ? info->version : "");
  }
  gNumeric = v != 0 ? v : kDefaultNumericVersion;
  return gNumeric;
}

void ResetVersionCaches() {
  gHaveText = false;
  gText[0] = 0;
  gNumeric = 0;
}

}  // namespace appversion
