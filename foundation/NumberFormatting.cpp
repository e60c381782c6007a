#include "foundation/NumberFormatting.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/PascalStrings.h"
#include "platform/resources/ResourceManager.h"
#include "platform/text/TextUtilities.h"

namespace {

constexpr ResType kStringListType = 0x53545223;  // 'STR#'

// The lists of one set. A set without a thousands list has ID 0 there.
struct FormatSet {
  SInt16 byteSize;
  SInt16 version;
  SInt16 codeNames;
  SInt16 codeTexts;
  SInt16 highCodeNames;
  SInt16 thousands;
  UInt16 lastHighCode;
  bool formatsCodeTexts;
};

const FormatSet kAppSet = {kByteSizeStringsID,   kVersionStringsID,      kCodeNameStringsID, kCodeTextStringsID,
                           kHighCodeNameStringsID, kThousandsStringsID, 288,                true};
const FormatSet kLibSet = {kLibByteSizeStringsID,   kLibVersionStringsID, kLibCodeNameStringsID, kLibCodeTextStringsID,
                           kLibHighCodeNameStringsID, 0,                  274,                   false};

// 0 until read; each set keeps its own copy.
UInt8 gAppSeparator = 0;
UInt8 gLibSeparator = 0;

UInt8 ReadSeparator(UInt8* cache) {
  if (*cache == 0) {
    Intl0Separators seps;
    *cache = GetIntl0Separators(&seps) && seps.decimalPt != 0 ? seps.decimalPt : UInt8('.');
  }
  return *cache;
}

UInt8 Separator(const FormatSet& set) { return ReadSeparator(&set == &kLibSet ? &gLibSeparator : &gAppSeparator); }

void GetItem(SInt16 listID, UInt16 index, StringPtr target) {
  if (target == nullptr) return;
  target[0] = 0;
  if (listID == 0) return;
  Handle list = GetResource(kStringListType, listID);
  if (list != nullptr) GetFromStringListHandle(list, index, target);
}

// Fills item `index` of the list with the values, whose kinds `kinds` names.
// The items come from resource files: one that would take other values than
// the rule passes gives an empty text instead of reading a wrong argument.
void FillItem(SInt16 listID, UInt16 index, const char* kinds, StringPtr target, ...) {
  if (target == nullptr) return;
  Str255 format;
  GetItem(listID, index, format);
  std::string wanted = PascalFormatArgumentKinds(format);
  if (std::string_view(kinds).substr(0, wanted.size()) != wanted) {
    target[0] = 0;
    return;
  }
  va_list args;
  va_start(args, target);
  PascalFormatV(target, format, args);
  va_end(args);
}

void ByteSize(const FormatSet& set, UInt64 bytes, StringPtr target) {
  const int d = Separator(set);
  const SInt16 list = set.byteSize;
  if (bytes < 1024) {
    FillItem(list, 1, "i", target, int(bytes));
  } else if (bytes < (UInt64(1) << 20)) {
    const int k = int(bytes / 1024);
    if (bytes & 512)
      FillItem(list, 3, "ii", target, k, d);
    else
      FillItem(list, 2, "i", target, k);
  } else if (bytes < (UInt64(1) << 30)) {
    const UInt32 m = UInt32(bytes >> 20);
    const UInt32 r = UInt32(bytes >> 10) & 1023;
    if (m < 1000 && r >= 1 && r <= 972)
      FillItem(list, 5, "iii", target, int(m), d, int((r * 10 + 512) / 1024));
    else
      FillItem(list, 4, "i", target, int((bytes & (UInt64(1) << 19)) ? m + 1 : m));
  } else {
    const UInt32 g = UInt32(bytes >> 30);
    const UInt32 r = UInt32(bytes >> 20) & 1023;
    if (g < 1000 && r >= 1 && r <= 972)
      FillItem(list, 7, "iii", target, int(g), d, int((r * 10 + 512) / 1024));
    else
      FillItem(list, 6, "i", target, int((bytes & (UInt64(1) << 29)) ? g + 1 : g));
  }
}

void Thousands(const FormatSet& set, UInt32 value, StringPtr target) {
  const SInt16 list = set.thousands;
  if (value < 1000) {
    FillItem(list, 1, "i", target, int(value));
    return;
  }
  const UInt32 q = value / 1000;
  const UInt32 r = value % 1000;
  if (r == 0) {
    FillItem(list, 2, "i", target, int(q));
    return;
  }
  char digits[4] = {char('0' + r / 100), char('0' + r / 10 % 10), char('0' + r % 10), 0};
  for (int i = 2; i > 0 && digits[i] == '0'; --i) digits[i] = 0;
  FillItem(list, 3, "iis", target, int(q), int(Separator(set)), digits);
}

void VersionNumber(const FormatSet& set, UInt32 version, StringPtr target) {
  static const char kStageLetters[] = "0dabr";
  const UInt8 bcd = UInt8(version >> 24);
  const int major = (bcd >> 4) * 10 + (bcd & 0x0F);
  const int minor = int(version >> 20) & 0x0F;
  const int fix = int(version >> 16) & 0x0F;
  const int stage = int(version >> 8) & 0xFF;
  const int revision = int(version & 0xFF);
  const int s = stage / 32;
  const SInt16 list = set.version;
  if (s >= 1 && s <= 3 && revision != 0) {
    if (fix != 0)
      FillItem(list, 2, "iiiii", target, major, minor, fix, int(kStageLetters[s]), revision);
    else
      FillItem(list, 1, "iiii", target, major, minor, int(kStageLetters[s]), revision);
  } else if (s == 4 && revision != 0) {
    const UInt8 digits[4] = {3, UInt8('0' + revision / 100), UInt8('0' + revision / 10 % 10),
                             UInt8('0' + revision % 10)};
    if (fix != 0)
      FillItem(list, 6, "iiip", target, major, minor, fix, digits);
    else
      FillItem(list, 5, "iip", target, major, minor, digits);
  } else if (fix != 0) {
    FillItem(list, 4, "iii", target, major, minor, fix);
  } else {
    FillItem(list, 3, "ii", target, major, minor);
  }
}

void CodeName(const FormatSet& set, UInt16 code, StringPtr target) {
  if (code <= 4) {
    GetItem(set.codeNames, UInt16(code + 1), target);
  } else if (code <= 256) {
    if (set.formatsCodeTexts)
      FillItem(set.codeTexts, 1, "i", target, int(code));
    else
      GetItem(set.codeTexts, 1, target);
  } else if (code <= set.lastHighCode) {
    GetItem(set.highCodeNames, UInt16(code - 256), target);
  } else if (set.formatsCodeTexts) {
    FillItem(set.codeTexts, 2, "i", target, int(code));
  } else {
    GetItem(set.codeTexts, 2, target);
  }
}

}  // namespace

void FormatByteSize(UInt64 bytes, StringPtr target) { ByteSize(kAppSet, bytes, target); }
void FormatByteSize(const UInt64* bytes, StringPtr target) { ByteSize(kAppSet, bytes ? *bytes : 0, target); }
void FormatByteSize32(UInt32 bytes, StringPtr target) { ByteSize(kAppSet, bytes, target); }
void FormatByteProduct(UInt32 count, UInt32 unitSize, StringPtr target) {
  ByteSize(kAppSet, UInt64(count) * unitSize, target);
}
void FormatThousands(UInt32 value, StringPtr target) { Thousands(kAppSet, value, target); }
void FormatVersionNumber(UInt32 version, StringPtr target) { VersionNumber(kAppSet, version, target); }
void FormatShortVersion(UInt16 version, StringPtr target) { VersionNumber(kAppSet, UInt32(version) << 16, target); }
void FormatCodeName(UInt16 code, StringPtr target) { CodeName(kAppSet, code, target); }
UInt8 GetDecimalSeparator() { return Separator(kAppSet); }

void LibFormatByteSize(UInt64 bytes, StringPtr target) { ByteSize(kLibSet, bytes, target); }
void LibFormatByteSize(const UInt64* bytes, StringPtr target) { ByteSize(kLibSet, bytes ? *bytes : 0, target); }
void LibFormatByteSize32(UInt32 bytes, StringPtr target) { ByteSize(kLibSet, bytes, target); }
void LibFormatByteProduct(UInt32 count, UInt32 unitSize, StringPtr target) {
  ByteSize(kLibSet, UInt64(count) * unitSize, target);
}
void LibFormatVersionNumber(UInt32 version, StringPtr target) { VersionNumber(kLibSet, version, target); }
void LibFormatShortVersion(UInt16 version, StringPtr target) {
  VersionNumber(kLibSet, UInt32(version) << 16, target);
}
void LibFormatCodeName(UInt16 code, StringPtr target) { CodeName(kLibSet, code, target); }
UInt8 LibGetDecimalSeparator() { return Separator(kLibSet); }

void ForgetDecimalSeparators() {
  gAppSeparator = 0;
  gLibSeparator = 0;
}
