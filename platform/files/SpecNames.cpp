/*
 * Converts between Unicode catalog names and the short Mac OS Roman names of file specifications.
 * A name that converts exactly and fits is used as it is; otherwise CatalogNameToSpecName builds a
 * form carrying the node ID, which ShortFormNodeID can read back.
 */
#include "platform/files/SpecNames.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/text/TextEncodingConverter.h"
#include "platform/text/TextTables.h"

namespace {

void SetPascal(const std::string& s, Str63 out) {
  size_t n = s.size() < 63 ? s.size() : 63;
  out[0] = UInt8(n);
  std::memcpy(out + 1, s.data(), n);
}

// Upper case only, matching the %X that writes the ID.
bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

}  // namespace

bool CatalogNameToMacRoman(std::u16string_view name, std::string* bytes, bool fallbacks) {
  bytes->clear();
  if (name.empty()) return true;
  UnicodeToTextInfo info = nullptr;
  if (CreateUnicodeToTextInfoByEncoding(kTextEncodingMacRoman, &info) != noErr) return false;
  std::vector<UniChar> units(name.begin(), name.end());
  // Mac OS Roman never takes more bytes than the name has units.
  std::vector<char> out(units.size() + 1);
  ByteCount read = 0, written = 0;
  OSStatus status = ConvertFromUnicodeToText(info, units.size() * 2, units.data(),
                                             fallbacks ? OptionBits(kUnicodeUseFallbacksMask) : OptionBits(0), 0, nullptr, nullptr, nullptr,
                                             out.size(), &read, &written, out.data());
  DisposeUnicodeToTextInfo(&info);
  // With fallbacks allowed, this status still means a complete conversion, only with substitutes
  // in it.
  if (status != noErr && !(fallbacks && status == kTECUsedFallbacksStatus)) return false;
  bytes->assign(out.data(), written);
  return true;
}

void CatalogNameToSpecName(std::u16string_view catalogName, UInt32 nodeID, Str63 specName) {
  std::string roman;
  // The colon separates path components in Mac OS, so a name containing one also takes the short
  // form.
  if (CatalogNameToMacRoman(catalogName, &roman) && roman.size() <= kMaxSpecNameLength &&
      roman.find(':') == std::string::npos) {
    SetPascal(roman, specName);
    return;
  }
  // Short form: keep an extension of up to 5 characters after the last '.'.
  std::u16string_view base = catalogName;
  std::string ext;
  size_t dot = catalogName.rfind(u'.');
  // The difference includes the dot, hence 6 for five characters. A leading dot starts no
  // extension.
  if (dot != std::u16string_view::npos && dot > 0 && catalogName.size() - dot <= 6) {
    std::string e;
    if (CatalogNameToMacRoman(catalogName.substr(dot), &e) && e.find(':') == std::string::npos) {
      ext = e;
      base = catalogName.substr(0, dot);
    }
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "#%X", nodeID);
  std::string suffix = std::string(hex) + ext;
  std::string prefix;
  CatalogNameToMacRoman(base, &prefix, true);
  for (char& c : prefix) {
    if (c == ':') c = '-';
  }
  // The suffix is at most 15 bytes ('#', 8 digits, 6 for the extension), so at least 16 remain and
  // the subtraction cannot wrap.
  if (prefix.size() + suffix.size() > kMaxSpecNameLength) prefix.resize(kMaxSpecNameLength - suffix.size());
  SetPascal(prefix + suffix, specName);
}

std::u16string SpecNameToCatalogName(const unsigned char* bytes, size_t length) {
  std::u16string out;
  for (size_t i = 0; i < length; ++i) out.push_back(char16_t(text_tables::kMacRomanToUnicode[bytes[i]]));
  return out;
}

UInt32 ShortFormNodeID(std::u16string_view name) {
  // The last '#' counts, as the name may contain others.
  size_t hash = name.rfind(u'#');
  if (hash == std::u16string_view::npos) return 0;
  UInt64 id = 0;
  size_t i = hash + 1;
  size_t digits = 0;
  for (; i < name.size() && IsHexDigit(name[i]) && digits < 8; ++i, ++digits)
    id = id * 16 + UInt64(name[i] <= u'9' ? name[i] - u'0' : name[i] - u'A' + 10);
  if (digits == 0) return 0;
  // The ID must end the name or meet a dot: "a#1F3.txt" gives 499, "a#1F3x" gives 0. A ninth digit
  // also fails here.
  if (i < name.size() && name[i] != u'.') return 0;
  return UInt32(id);
}
