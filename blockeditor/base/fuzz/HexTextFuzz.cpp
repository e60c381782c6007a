// Any bytes through the hex text conversions: the pair parser writes no
// more than (length + 1) / 2 bytes, the in-place conversions never past
// their 255-character string, and digits-only text converts to bytes and
// back to the same digits (upper case). The sanitizers catch any bad access.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "blockeditor/base/HexText.h"
#include "blockeditor/base/QXFoldTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const UInt32 length = UInt32(size);
  std::vector<UInt8> bytes((length + 1) / 2);
  UInt32 count = 0;
  HexTextToBytes(data, length, bytes.data(), &count);
  if (count > bytes.size()) std::abort();
  const Boolean isHex = IsHexText(data, length, false, false);

  Str255 text;
  const size_t n = size > 255 ? 255 : size;
  text[0] = UInt8(n);
  if (n > 0) std::memcpy(text + 1, data, n);
  Str255 copy;
  std::memcpy(copy, text, sizeof text);
  HexTextToBytesInPlace(copy);
  if (copy[0] != (n + 1) / 2) std::abort();
  if (isHex && size <= 254 && size % 2 == 0) {
    BytesToHexTextInPlace(copy);
    for (size_t i = 1; i <= n; ++i)
      if (copy[i] != kQXFoldTable[text[i]]) std::abort();
  }
  // Any length byte: never more than 254 characters back.
  BytesToHexTextInPlace(text);
  if (text[0] > 254) std::abort();
  return 0;
}
