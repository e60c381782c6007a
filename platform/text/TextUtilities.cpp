#include "platform/text/TextUtilities.h"

void NumToString(SInt32 theNum, StringPtr theString) {
  if (theString == nullptr) return;
  // Work in unsigned so that the most negative value has a magnitude.
  UInt32 magnitude = theNum < 0 ? 0u - UInt32(theNum) : UInt32(theNum);
  char digits[10];
  int count = 0;
  do {
    digits[count++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  UInt8 length = 0;
  if (theNum < 0) theString[++length] = '-';
  while (count > 0) theString[++length] = UInt8(digits[--count]);
  theString[0] = length;
}

void StringToNum(ConstStr255Param theString, SInt32* theNum) {
  if (theString == nullptr || theNum == nullptr) return;
  const UInt8 length = theString[0];
  int i = 1;
  bool negative = false;
  if (length >= 1 && (theString[1] == '-' || theString[1] == '+')) {
    negative = theString[1] == '-';
    i = 2;
  }
  UInt32 value = 0;
  for (; i <= length; ++i) value = value * 10 + (theString[i] & 0x0F);
  *theNum = SInt32(negative ? 0u - value : value);
}

namespace {

Intl0Separators gSeparators;
bool gIntl0Missing = false;

}  // namespace

bool GetIntl0Separators(Intl0Separators* out) {
  if (gIntl0Missing) return false;
  if (out != nullptr) *out = gSeparators;
  return true;
}

void SetIntl0Separators(const Intl0Separators& separators) {
  gSeparators = separators;
  gIntl0Missing = false;
}

void SetIntl0Missing() { gIntl0Missing = true; }

void ResetIntl0Separators() { SetIntl0Separators(Intl0Separators{}); }

namespace {

// Diacritical marks, in the order in which they sort after the bare letter.
enum Mark : UInt8 {
  kNone = 0,
  kAcute,
  kGrave,
  kCircumflex,
  kDiaeresis,
  kTilde,
  kRing,
  kCedilla,
  kStroke,
  kLigature,
  kLigature2,
  kDotless,
};

struct SortKey {
  UInt8 primary;  // the base letter in lower case, or the byte itself
  UInt8 mark;
};

struct RomanLetter {
  UInt8 code;
  char base;
  Mark mark;
};

// The accented letters and ligatures of Mac Roman above 0x7F.
constexpr RomanLetter kRomanLetters[] = {
    {0x80, 'a', kDiaeresis}, {0x81, 'a', kRing},       {0x82, 'c', kCedilla},
    {0x83, 'e', kAcute},     {0x84, 'n', kTilde},      {0x85, 'o', kDiaeresis},
    {0x86, 'u', kDiaeresis}, {0x87, 'a', kAcute},      {0x88, 'a', kGrave},
    {0x89, 'a', kCircumflex}, {0x8A, 'a', kDiaeresis}, {0x8B, 'a', kTilde},
    {0x8C, 'a', kRing},      {0x8D, 'c', kCedilla},    {0x8E, 'e', kAcute},
    {0x8F, 'e', kGrave},     {0x90, 'e', kCircumflex}, {0x91, 'e', kDiaeresis},
    {0x92, 'i', kAcute},     {0x93, 'i', kGrave},      {0x94, 'i', kCircumflex},
    {0x95, 'i', kDiaeresis}, {0x96, 'n', kTilde},      {0x97, 'o', kAcute},
    {0x98, 'o', kGrave},     {0x99, 'o', kCircumflex}, {0x9A, 'o', kDiaeresis},
    {0x9B, 'o', kTilde},     {0x9C, 'u', kAcute},      {0x9D, 'u', kGrave},
    {0x9E, 'u', kCircumflex}, {0x9F, 'u', kDiaeresis}, {0xA7, 's', kLigature},
    {0xAE, 'a', kLigature},  {0xAF, 'o', kStroke},     {0xBE, 'a', kLigature},
    {0xBF, 'o', kStroke},    {0xCB, 'a', kGrave},      {0xCC, 'a', kTilde},
    {0xCD, 'o', kTilde},     {0xCE, 'o', kLigature},   {0xCF, 'o', kLigature},
    {0xD8, 'y', kDiaeresis}, {0xD9, 'y', kDiaeresis},  {0xDE, 'f', kLigature},
    {0xDF, 'f', kLigature2}, {0xE5, 'a', kCircumflex}, {0xE6, 'e', kCircumflex},
    {0xE7, 'a', kAcute},     {0xE8, 'e', kDiaeresis},  {0xE9, 'e', kGrave},
    {0xEA, 'i', kAcute},     {0xEB, 'i', kCircumflex}, {0xEC, 'i', kDiaeresis},
    {0xED, 'i', kGrave},     {0xEE, 'o', kAcute},      {0xEF, 'o', kCircumflex},
    {0xF1, 'o', kGrave},     {0xF2, 'u', kAcute},      {0xF3, 'u', kCircumflex},
    {0xF4, 'u', kGrave},     {0xF5, 'i', kDotless},
};

struct SortTable {
  SortKey keys[256];
  SortTable() {
    for (int c = 0; c < 256; ++c) {
      UInt8 primary = UInt8(c);
      if (c >= 'A' && c <= 'Z') primary = UInt8(c + ('a' - 'A'));
      keys[c] = {primary, kNone};
    }
    for (const RomanLetter& l : kRomanLetters) keys[l.code] = {UInt8(l.base), l.mark};
  }
};

const SortTable& Table() {
  static const SortTable table;
  return table;
}

SInt16 Sign(int v) { return SInt16(v < 0 ? -1 : (v > 0 ? 1 : 0)); }

}  // namespace

SInt16 CompareString(ConstStr255Param aStr, ConstStr255Param bStr, Handle /*itl2Handle*/) {
  if (aStr == nullptr || bStr == nullptr) {
    if (aStr == bStr) return 0;
    return aStr == nullptr ? -1 : 1;
  }
  const SortKey* keys = Table().keys;
  const int aLen = aStr[0];
  const int bLen = bStr[0];
  const int common = aLen < bLen ? aLen : bLen;
  // Letters and their base first; the marks only break a tie of the whole text.
  for (int i = 1; i <= common; ++i) {
    int d = int(keys[aStr[i]].primary) - int(keys[bStr[i]].primary);
    if (d != 0) return Sign(d);
  }
  if (aLen != bLen) return Sign(aLen - bLen);
  for (int i = 1; i <= common; ++i) {
    int d = int(keys[aStr[i]].mark) - int(keys[bStr[i]].mark);
    if (d != 0) return Sign(d);
  }
  return 0;
}
