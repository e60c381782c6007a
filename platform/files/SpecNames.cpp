#include "SpecNames.h"

#include <cstdio>
#include <cstring>

namespace {

// The upper half of Mac Roman (0x80 to 0xFF), the published mapping with the
// euro sign at 0xDB.
const char16_t kMacRomanHigh[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Letters of Mac Roman that catalog names may hold decomposed: base letter,
// combining mark, composed letter.
struct Composition {
  char16_t base, mark, composed;
};
const Composition kCompositions[] = {
    {u'A', 0x0300, 0x00C0}, {u'A', 0x0301, 0x00C1}, {u'A', 0x0302, 0x00C2}, {u'A', 0x0303, 0x00C3},
    {u'A', 0x0308, 0x00C4}, {u'A', 0x030A, 0x00C5}, {u'C', 0x0327, 0x00C7}, {u'E', 0x0300, 0x00C8},
    {u'E', 0x0301, 0x00C9}, {u'E', 0x0302, 0x00CA}, {u'E', 0x0308, 0x00CB}, {u'I', 0x0300, 0x00CC},
    {u'I', 0x0301, 0x00CD}, {u'I', 0x0302, 0x00CE}, {u'I', 0x0308, 0x00CF}, {u'N', 0x0303, 0x00D1},
    {u'O', 0x0300, 0x00D2}, {u'O', 0x0301, 0x00D3}, {u'O', 0x0302, 0x00D4}, {u'O', 0x0303, 0x00D5},
    {u'O', 0x0308, 0x00D6}, {u'U', 0x0300, 0x00D9}, {u'U', 0x0301, 0x00DA}, {u'U', 0x0302, 0x00DB},
    {u'U', 0x0308, 0x00DC}, {u'a', 0x0300, 0x00E0}, {u'a', 0x0301, 0x00E1}, {u'a', 0x0302, 0x00E2},
    {u'a', 0x0303, 0x00E3}, {u'a', 0x0308, 0x00E4}, {u'a', 0x030A, 0x00E5}, {u'c', 0x0327, 0x00E7},
    {u'e', 0x0300, 0x00E8}, {u'e', 0x0301, 0x00E9}, {u'e', 0x0302, 0x00EA}, {u'e', 0x0308, 0x00EB},
    {u'i', 0x0300, 0x00EC}, {u'i', 0x0301, 0x00ED}, {u'i', 0x0302, 0x00EE}, {u'i', 0x0308, 0x00EF},
    {u'n', 0x0303, 0x00F1}, {u'o', 0x0300, 0x00F2}, {u'o', 0x0301, 0x00F3}, {u'o', 0x0302, 0x00F4},
    {u'o', 0x0303, 0x00F5}, {u'o', 0x0308, 0x00F6}, {u'u', 0x0300, 0x00F9}, {u'u', 0x0301, 0x00FA},
    {u'u', 0x0302, 0x00FB}, {u'u', 0x0308, 0x00FC}, {u'y', 0x0308, 0x00FF}, {u'Y', 0x0308, 0x0178},
};

char16_t Compose(char16_t base, char16_t mark) {
  for (const Composition& c : kCompositions) {
    if (c.base == base && c.mark == mark) return c.composed;
  }
  return 0;
}

// Mac Roman bytes of a name; false when some character has none.
bool ToMacRoman(std::u16string_view name, std::string* out) {
  out->clear();
  for (size_t i = 0; i < name.size(); ++i) {
    char16_t c = name[i];
    if (i + 1 < name.size()) {
      if (char16_t composed = Compose(c, name[i + 1])) {
        c = composed;
        ++i;
      }
    }
    unsigned char b;
    if (!UnicodeToMacRomanByte(c, &b)) return false;
    out->push_back(char(b));
  }
  return true;
}

void SetPascal(const std::string& s, Str63 out) {
  size_t n = s.size() < 63 ? s.size() : 63;
  out[0] = UInt8(n);
  std::memcpy(out + 1, s.data(), n);
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); }

}  // namespace

bool UnicodeToMacRomanByte(char16_t c, unsigned char* byte) {
  if (c < 0x80) {
    *byte = static_cast<unsigned char>(c);
    return true;
  }
  for (int i = 0; i < 128; ++i) {
    if (kMacRomanHigh[i] == c) {
      *byte = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

char16_t MacRomanByteToUnicode(unsigned char byte) { return byte < 0x80 ? char16_t(byte) : kMacRomanHigh[byte - 0x80]; }

void CatalogNameToSpecName(std::u16string_view catalogName, UInt32 nodeID, Str63 specName) {
  std::string roman;
  if (ToMacRoman(catalogName, &roman) && roman.size() <= kMaxSpecNameLength && roman.find(':') == std::string::npos) {
    SetPascal(roman, specName);
    return;
  }
  // Short form: keep an extension of up to 5 characters after the last '.'.
  std::u16string_view base = catalogName;
  std::string ext;
  size_t dot = catalogName.rfind(u'.');
  if (dot != std::u16string_view::npos && dot > 0 && catalogName.size() - dot <= 6) {
    std::string e;
    if (ToMacRoman(catalogName.substr(dot), &e) && e.find(':') == std::string::npos) {
      ext = e;
      base = catalogName.substr(0, dot);
    }
  }
  char hex[16];
  std::snprintf(hex, sizeof hex, "#%X", nodeID);
  std::string suffix = std::string(hex) + ext;
  std::string prefix;
  for (size_t i = 0; i < base.size() && prefix.size() + suffix.size() < kMaxSpecNameLength; ++i) {
    unsigned char b;
    char16_t c = base[i];
    if (i + 1 < base.size()) {
      if (char16_t composed = Compose(c, base[i + 1])) {
        c = composed;
        ++i;
      }
    }
    if (UnicodeToMacRomanByte(c, &b) && b != ':') prefix.push_back(char(b));
  }
  SetPascal(prefix + suffix, specName);
}

std::u16string SpecNameToCatalogName(const unsigned char* bytes, size_t length) {
  std::u16string out;
  for (size_t i = 0; i < length; ++i) out.push_back(MacRomanByteToUnicode(bytes[i]));
  return out;
}

UInt32 ShortFormNodeID(std::u16string_view name) {
  size_t hash = name.rfind(u'#');
  if (hash == std::u16string_view::npos) return 0;
  UInt64 id = 0;
  size_t i = hash + 1;
  size_t digits = 0;
  for (; i < name.size() && IsHexDigit(name[i]) && digits < 8; ++i, ++digits)
    id = id * 16 + UInt64(name[i] <= u'9' ? name[i] - u'0' : name[i] - u'A' + 10);
  if (digits == 0) return 0;
  if (i < name.size() && name[i] != u'.') return 0;
  return UInt32(id);
}
