// Any bytes through the field texts: escaping then unescaping gives the
// bytes back in both forms, unescaping never yields more bytes than it
// read, and the number conversions stay within their strings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blockeditor/templates/SmartFieldText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SetSmartFieldAlertSink(nullptr);
  const std::vector<UInt8> raw = UnescapeText(data, UInt32(size));
  if (raw.size() > size) std::abort();
  Str255 text;
  if (EscapeText(data, UInt32(size), text)) {
    if (UnescapeText(text) != std::vector<UInt8>(data, data + size)) std::abort();
  } else if (text[0] != 255) {
    std::abort();
  }
  std::vector<UniChar> units(size / 2);
  for (size_t i = 0; i < units.size(); ++i) units[i] = UniChar((data[2 * i] << 8) | data[2 * i + 1]);
  const std::vector<UniChar> escaped = EscapeUnicodeText(units.data(), UInt32(units.size()));
  if (UnescapeUnicodeText(escaped.data(), UInt32(escaped.size())) != units) std::abort();

  Str255 s;
  s[0] = UInt8(size > 255 ? 255 : size);
  if (s[0] > 0) std::memcpy(s + 1, data, s[0]);
  (void)HexTextToUInt64(s);
  (void)OctalTextToValue(s);
  Str255 t;
  std::memcpy(t, s, sizeof s);
  StripHexPrefix(t);
  StripLeadingZeros(t);
  ZeroPadNumberText(t, size > 0 ? data[0] : 0);
  AddHexPrefix(t);
  UInt64 value = 0;
  if (DecimalTextToUInt64(s + 1, s[0], &value)) {
    UInt64ToDecimalText(value, t);
    if (t[0] > s[0]) std::abort();
  }
  return 0;
}
