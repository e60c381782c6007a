/*
 * Turns integers, seconds and doubles into Pascal strings, and dims the text colour of the current
 * port. The integer and time formatters build their result through Append, with separators from
 * GetIntl0Separators or a fixed fallback. FormatFloat lets a format reach snprintf only after
 * IsSingleFloatFormat has accepted it.
 */
#include "ui/ZStaticTextFormat.h"

#include <cstdio>
#include <cstring>

#include "platform/text/TextUtilities.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LPane.h"

namespace ztext {

namespace {

UInt8 ThousandsSeparator() {
  Intl0Separators seps;
  return GetIntl0Separators(&seps) ? seps.thousSep : UInt8(',');
}

UInt8 TimeSeparator() {
  Intl0Separators seps;
  return GetIntl0Separators(&seps) ? seps.timeSep : UInt8(':');
}

void Append(Str255 text, UInt8 ch) {
  // The length byte cannot count past 255, so further characters are dropped.
  if (text[0] < 255) text[++text[0]] = ch;
}

// Pads with zeros up to minDigits: 5 with 2 gives "05". The longest 64-bit value takes 20
// characters with its sign, which the buffer holds.
void AppendDecimal(Str255 text, SInt64 value, int minDigits) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%0*lld", minDigits, static_cast<long long>(value));
  for (const char* p = digits; *p; ++p) Append(text, UInt8(*p));
}

}  // namespace

void FormatGroupedInteger(SInt32 value, Str255 outText) {
  Str255 digits;
  NumToString(value, digits);
  const UInt8 sep = ThousandsSeparator();
  const int start = digits[0] > 0 && (digits[1] == '-' || digits[1] == '+') ? 2 : 1;
  outText[0] = 0;
  // A separator follows a digit when the digits left are a multiple of 3: "-1234567" gets one
  // after the 1 (6 left) and one after the 4 (3 left). In "-123" three digits are left after the
  // sign, and start keeps a separator from following it.
  for (int i = 1; i <= digits[0]; ++i) {
    Append(outText, digits[i]);
    const int left = digits[0] - i;  // digits still to come
    if (i >= start && left > 0 && left % 3 == 0) Append(outText, sep);
  }
}

void FormatTimeInterval(SInt32 seconds, Str255 outText) {
  outText[0] = 0;
  SInt64 value = seconds;
  if (value < 0) {
    Append(outText, '-');
    value = -value;  // 64 bits: the smallest 32-bit value has a size too
  }
  const UInt8 sep = TimeSeparator();
  // 3725 seconds are 62 minutes, so 1 hour and 2 minutes, with 5 seconds over. The hours are
  // neither padded nor limited.
  const SInt64 minutes = value / 60;
  AppendDecimal(outText, minutes / 60, 1);
  Append(outText, sep);
  AppendDecimal(outText, minutes % 60, 2);
  Append(outText, sep);
  AppendDecimal(outText, value % 60, 2);
}

void FormatTimeIntervalPlaceholder(Str255 outText) {
  outText[0] = 7;
  std::memcpy(outText + 1, "-:--:--", 7);
  // With the length at index 0, the two colons are at 2 and 5.
  outText[2] = outText[5] = TimeSeparator();
}

bool IsSingleFloatFormat(const std::string& format) {
  int conversions = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    // "%%" prints a percent sign and takes no argument, so it does not count.
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::strchr("-+ #0", format[i])) ++i;
    // Width and precision as digits only, small enough that the text is
    // never made far longer than what is kept of it.
    for (int part = 0; part < 2; ++part) {
      // The first pass reads the width, the second a precision if a '.' follows. A '*' is taken by
      // neither and fails the conversion test below, as it would need an argument of its own.
      if (part == 1) {
        if (i >= format.size() || format[i] != '.') break;
        ++i;
      }
      int number = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        number = number * 10 + (format[i] - '0');
        // Tested after each digit, so a long row of digits cannot overflow the number.
        if (number > 255) return false;
        ++i;
      }
    }
    if (i < format.size() && format[i] == 'l') ++i;
    if (i >= format.size() || !std::strchr("fFeEgGaA", format[i])) return false;
    ++conversions;
  }
  // FormatFloat passes a single double: "%f %f" counts 2 and "100%%" counts 0, and both are
  // refused.
  return conversions == 1;
}

bool FormatFloat(const std::string& format, double value, Str255 outText) {
  outText[0] = 0;
  if (!IsSingleFloatFormat(format)) return false;
  char buffer[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
#pragma GCC diagnostic pop
  // n is the length the uncut text would have had and can exceed the buffer, so it serves only as
  // the error test.
  if (n < 0) return false;
  const size_t length = std::strlen(buffer);  // at most 255: snprintf cut it
  outText[0] = UInt8(length);
  std::memcpy(outText + 1, buffer, length);
  return true;
}

void ApplyDimmedTextColor(const LPane& pane) {
  RGBColor fore;
  GetForeColor(&fore);
  const bool live = pane.IsActive() && pane.IsEnabled();
  if (fore.red == 0 && fore.green == 0 && fore.blue == 0) {
    RGBColor text{0, 0, 0};
    GetThemeTextColor(live ? kThemeTextColorDialogActive : kThemeTextColorDialogInactive, 32, true, &text);
    RGBForeColor(&text);
    return;
  }
  if (live) return;
  // The mean of the component and full white, summed in 32 bits because 16 could overflow: 20001
  // becomes 42768.
  fore.red = UInt16((UInt32(fore.red) + 65535) / 2);
  fore.green = UInt16((UInt32(fore.green) + 65535) / 2);
  fore.blue = UInt16((UInt32(fore.blue) + 65535) / 2);
  RGBForeColor(&fore);
}

}  // namespace ztext
