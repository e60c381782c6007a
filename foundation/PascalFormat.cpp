// The formatter, decimal and hexadecimal numbers and four-character codes.
#include <cstring>
#include <string>

#include "foundation/PascalStrings.h"
#include "platform/text/TextUtilities.h"

namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

// The formatter's separator: read once, on first use, and kept.
UInt8 CachedThousandsSeparator() {
  // A static local runs its initializer on the first call only, so a separator changed in the
  // system later does not reach the formatter until the program starts again.
  static const UInt8 separator = [] {
    Intl0Separators seps;
    return GetIntl0Separators(&seps) ? seps.thousSep : UInt8(',');
  }();
  return separator;
}

// Asks the system on every call, unlike the cached one above, so grouping done outside the
// formatter follows a changed setting. A comma stands in when the separators cannot be read.
UInt8 CurrentThousandsSeparator() {
  Intl0Separators seps;
  return GetIntl0Separators(&seps) ? seps.thousSep : UInt8(',');
}

// Output of the formatter: stops for good at 255 characters.
class FormatOutput {
 public:
  bool Full() const { return fLength == 255; }
  void Put(UInt8 c) {
    // The index moves before the store, so text begins at fText[1] and byte 0 stays free for the
    // length that CopyTo sets.
    if (!Full()) fText[++fLength] = c;
  }
  void Put(const UInt8* bytes, size_t count) {
    for (size_t i = 0; i < count && !Full(); ++i) Put(bytes[i]);
  }
  void Put(ConstStr255Param s) { Put(s + 1, s[0]); }
  // The target is first written here, after the format and all values have been read, so it may be
  // the same buffer as the format or a string argument. Only length + 1 bytes are copied.
  void CopyTo(StringPtr target) {
    fText[0] = UInt8(fLength);
    std::memcpy(target, fText, size_t(fLength) + 1);
  }

 private:
  Str255 fText;
  int fLength = 0;
};

void HexDigits(UInt64 value, int digits, bool upper, StringPtr out) {
  const char* table = upper ? kUpperHex : kLowerHex;
  // Fills from the right, lowest nibble first. Nibbles above the requested digits are lost and
  // missing ones become zeros: 0x1A with 4 digits gives "001A".
  for (int i = digits; i >= 1; --i) {
    out[i] = UInt8(table[value & 0xF]);
    value >>= 4;
  }
  out[0] = UInt8(digits);
}

// The flags and conversion of one directive, read from just after its '%'.
// There is no field width: any other character is the conversion.
struct Directive {
  bool alternate = false;
  bool isLong = false;
  bool is64 = false;
  UInt8 conversion = 0;  // 0 when the format ends inside the directive
};

// Leaves i just past the conversion character, where the caller goes on with plain text. In "%5d"
// the '5' is therefore the conversion, and the 'd' is printed as an ordinary letter.
Directive ReadDirective(ConstStr255Param format, int& i) {
  Directive dir;
  const int length = format[0];
  while (i <= length) {
    const UInt8 d = format[i++];
    switch (d) {
      case '#':
        dir.alternate = true;
        continue;
      case 'l':
        // The test must come before isLong is set: the first 'l' finds it false, and only a second
        // one turns on is64.
        if (dir.isLong) dir.is64 = true;
        dir.isLong = true;
        continue;
      case 'q':
      case 'w':
        dir.is64 = true;
        continue;
      default:
        dir.conversion = d;
        return dir;
    }
  }
  return dir;
}

}  // namespace

void PascalFormat(StringPtr target, ConstStr255Param format, ...) {
  va_list args;
  va_start(args, format);
  PascalFormatV(target, format, args);
  va_end(args);
}

void PascalFormatV(StringPtr target, ConstStr255Param format, va_list args) {
  if (target == nullptr || format == nullptr) return;
  FormatOutput out;
  const int length = format[0];
  int i = 1;
  // Values are taken from args strictly in directive order, and va_arg must name the type that was
  // passed. A case that takes the wrong type, or skips its value, shifts all later directives.
  while (i <= length && !out.Full()) {
    const UInt8 c = format[i++];
    if (c != '%') {
      out.Put(c);
      continue;
    }
    const Directive dir = ReadDirective(format, i);
    if (dir.conversion == 0) break;  // the format ends inside the directive
    Str255 text;
    switch (dir.conversion) {
      case 'd':
        // A single 'l' changes nothing for 'd'. Only is64 selects the 64-bit path, which treats
        // the value as unsigned.
        if (dir.is64) {
          const UInt64 v = va_arg(args, UInt64);
          UInt64ToDecimalString(&v, text);
        } else {
          NumToString(SInt32(va_arg(args, int)), text);
        }
        if (dir.alternate) InsertDigitSeparators(text, 3, CachedThousandsSeparator());
        out.Put(text);
        break;
      case 'x':
      case 'X':
        // The flags fix the width at 16, 8 or 4 digits. Without a flag only the low 16 bits
        // survive, so 0x12345 prints as "2345".
        if (dir.is64)
          HexDigits(va_arg(args, UInt64), 16, dir.conversion == 'X', text);
        else if (dir.isLong)
          HexDigits(UInt32(va_arg(args, int)), 8, dir.conversion == 'X', text);
        else
          HexDigits(UInt32(va_arg(args, int)) & 0xFFFF, 4, dir.conversion == 'X', text);
        if (dir.alternate) InsertDigitSeparators(text, 4, CachedThousandsSeparator());
        out.Put(text);
        break;
      case 'c': {
        // Small integer types are promoted to int when passed through '...', so an int is read and
        // then cut to a byte. A zero byte adds nothing to the text.
        const UInt8 b = UInt8(va_arg(args, int));
        if (b != 0) out.Put(b);
        break;
      }
      case 's':
        if (dir.alternate) {
          ConstStr255Param s = va_arg(args, ConstStr255Param);
          // A null string has already been taken from args at this point, so it prints as nothing
          // and later directives still get their own values.
          if (s != nullptr) out.Put(s);
        } else {
          const char* s = va_arg(args, const char*);
          if (s != nullptr) out.Put(reinterpret_cast<const UInt8*>(s), std::strlen(s));
        }
        break;
      case '%':
        out.Put('%');
        break;
      default:
        break;  // unknown: dropped, no value taken
    }
  }
  out.CopyTo(target);
}

std::string PascalFormatArgumentKinds(ConstStr255Param format) {
  std::string kinds;
  if (format == nullptr) return kinds;
  const int length = format[0];
  int i = 1;
  while (i <= length) {
    if (format[i++] != '%') continue;
    // Sharing ReadDirective keeps this list in step with PascalFormatV; a new conversion that
    // takes a value has to be added to both switches. "%#s of %lld" gives "pq", and "%%" adds
    // nothing because its second '%' is consumed here.
    const Directive dir = ReadDirective(format, i);
    switch (dir.conversion) {
      case 'd':
      case 'x':
      case 'X':
        kinds.push_back(dir.is64 ? 'q' : 'i');
        break;
      case 'c':
        kinds.push_back('i');
        break;
      case 's':
        kinds.push_back(dir.alternate ? 'p' : 's');
        break;
      default:
        break;
    }
  }
  return kinds;
}

void InsertDigitSeparators(StringPtr string, SInt16 groupSize, UInt8 separator) {
  if (string == nullptr || groupSize <= 0) return;
  // The first digit's position, 2 after a minus sign. The loop below stops before reaching it, so
  // "-123456" becomes "-123,456" with no separator behind the sign, and "-1234567" takes
  // insertions at 6 and then 3 to give "-1,234,567".
  const int first = (string[0] >= 1 && string[1] == '-') ? 2 : 1;
  const int digits = string[0] - first + 1;
  if (digits <= groupSize) return;
  const UInt8 sep[2] = {1, separator};
  // From the right, so that earlier insertions do not shift later positions.
  for (int pos = string[0] - groupSize + 1; pos > first; pos -= groupSize)
    InsertPascalStringMax(sep, string, SInt16(pos), 255);
}

// Each nibble must hold a digit 0 to 9, since only one ten is carried out of each. 0x58 + 0x67
// gives 15 in the low nibble, so 5 and carry 1, then 12 in the high one: the result is 0x25 with
// carry 1, for 125.
UInt8 AddPackedBCDBytes(UInt8 a, UInt8 b, UInt8 carryIn, UInt8* carryOut) {
  int low = (a & 0x0F) + (b & 0x0F) + (carryIn ? 1 : 0);
  int carry = 0;
  if (low > 9) {
    low -= 10;
    carry = 1;
  }
  int high = (a >> 4) + (b >> 4) + carry;
  carry = 0;
  if (high > 9) {
    high -= 10;
    carry = 1;
  }
  if (carryOut != nullptr) *carryOut = UInt8(carry);
  return UInt8((high << 4) | low);
}

void UInt64ToDecimalString(const UInt64* value, StringPtr target) {
  if (value == nullptr || target == nullptr) return;
  // Twenty packed decimal digits, doubled once per bit from the top.
  UInt8 bcd[10] = {};
  const UInt64 v = *value;
  for (int bit = 63; bit >= 0; --bit) {
    UInt8 carry = UInt8((v >> bit) & 1);
    // Doubles the number and adds the next bit, carrying from the lowest byte bcd[9] up to bcd[0];
    // the bits 101 run through 1, 2 and 5. The largest 64-bit value has 20 digits, so nothing is
    // carried out of bcd[0].
    for (int k = 9; k >= 0; --k) bcd[k] = AddPackedBCDBytes(bcd[k], bcd[k], carry, &carry);
  }
  // Stops at the last byte even when it is zero, so that 0 yields "0" and not an empty string.
  int k = 0;
  while (k < 9 && bcd[k] == 0) ++k;
  UInt8 length = 0;
  // Only the first byte used may drop its high digit. Later bytes write both, which keeps inner
  // zeros: 0x10, 0x05 gives "1005".
  if ((bcd[k] >> 4) != 0) target[++length] = UInt8('0' + (bcd[k] >> 4));
  target[++length] = UInt8('0' + (bcd[k] & 0x0F));
  for (++k; k < 10; ++k) {
    target[++length] = UInt8('0' + (bcd[k] >> 4));
    target[++length] = UInt8('0' + (bcd[k] & 0x0F));
  }
  target[0] = length;
}

void DecimalStringToSInt64(ConstStr255Param string, SInt64* result) {
  if (string == nullptr || result == nullptr) return;
  // Unsigned arithmetic makes overflow wrap instead of being undefined, and the negation below
  // relies on the same rule.
  UInt64 value = 0;
  bool negative = false;
  for (int i = 1; i <= string[0]; ++i) {
    const UInt8 c = string[i];
    if (c >= '0' && c <= '9')
      value = value * 10 + (c - '0');
    else if (c == '-')
      negative = true;
  }
  *result = SInt64(negative ? UInt64(0) - value : value);
}

void NumToStringGrouped(SInt32 value, StringPtr target) {
  if (target == nullptr) return;
  NumToString(value, target);
  GroupThousandsInPascalString(target);
}

void GroupThousandsInPascalString(StringPtr string) {
  InsertDigitSeparators(string, 3, CurrentThousandsSeparator());
}

void PascalStringToNumIgnoringCommas(SInt32* result, ConstStr255Param string) {
  if (result == nullptr || string == nullptr) return;
  // The commas are removed from a copy, so the caller's string stays as it was.
  Str255 copy;
  CopyPascalString(string, copy);
  const UInt8 comma[2] = {1, ','};
  const UInt8 nothing[1] = {0};
  ReplaceInPascalString(nothing, comma, copy, false);
  StringToNum(copy, result);
}

// The output needs room for 2 * count characters.
void BytesToHex(const void* bytes, char* out, Size count) {
  if (bytes == nullptr || out == nullptr) return;
  const UInt8* in = static_cast<const UInt8*>(bytes);
  for (Size i = 0; i < count; ++i) {
    out[2 * i] = kUpperHex[in[i] >> 4];
    out[2 * i + 1] = kUpperHex[in[i] & 0x0F];
  }
}

void LongToHexString(SInt32 value, StringPtr target) {
  if (target == nullptr) return;
  HexDigits(UInt32(value), 8, true, target);
}

void HexStringToLong(ConstStr255Param string, SInt32* result) {
  if (string == nullptr || result == nullptr) return;
  UInt32 value = 0;
  int shift = 0;
  // Every character uses up four bits, even one that is no hexadecimal digit, so "1-F" reads as
  // 0x10F. The shift limit also keeps the shift below the width of the type.
  for (int i = string[0]; i >= 1 && shift < 32; --i, shift += 4) {
    const UInt8 c = string[i];
    UInt32 digit = 0;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    value |= digit << shift;
  }
  *result = SInt32(value);
}

void OSTypeToPascalString(OSType code, StringPtr target) {
  if (target == nullptr) return;
  target[0] = 4;
  // Shifting takes the highest byte first, so the character order does not depend on the machine's
  // byte order.
  for (int i = 0; i < 4; ++i) target[1 + i] = UInt8(code >> (24 - 8 * i));
}

void PascalStringToOSType(OSType* code, ConstStr255Param string) {
  if (code == nullptr || string == nullptr) return;
  OSType value = 0;
  // Always shifts four times, so a short string ends up in the high bytes: "ab" gives 0x61620000.
  for (int i = 0; i < 4; ++i) value = (value << 8) | (i < string[0] ? string[1 + i] : 0);
  *code = value;
}
