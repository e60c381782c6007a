// Feeds arbitrary bytes to the text converters: the first byte picks an
// encoding and an output size, the rest is text. Text to Unicode and back must
// stay inside their buffers, count what they read, and a text that converts
// cleanly must give the same Unicode again after a round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/text/HFSPlusUnicodeCompare.h"
#include "platform/text/TextEncodingConverter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const TextEncoding kEncodings[] = {0, 1, 6, 7, 29, 35, 36, 37, 38, 0xA01, 0x600, 152};
  const TextEncoding encoding = kEncodings[data[0] % std::size(kEncodings)];
  const bool hfs = data[0] & 0x80;
  const size_t capacity = (data[0] >> 4) & 7 ? size_t((data[0] >> 4) & 7) * 7 : 600;
  std::vector<uint8_t> text(data + 1, data + size);  // exactly the bytes, so overreads are caught

  UnicodeMapping mapping{CreateTextEncoding(kTextEncodingUnicodeV2_0, hfs ? kUnicodeCanonicalDecompVariant : 0, 0),
                         encoding, hfs ? kUnicodeUseHFSPlusMapping : kUnicodeUseLatestMapping};
  TextToUnicodeInfo toUnicode;
  UnicodeToTextInfo toText;
  if (CreateTextToUnicodeInfo(&mapping, &toUnicode) != noErr) std::abort();
  if (CreateUnicodeToTextInfo(&mapping, &toText) != noErr) std::abort();

  std::vector<UniChar> unicode(capacity);
  ByteCount read = 0, produced = 0;
  OSStatus err = ConvertFromTextToUnicode(toUnicode, text.size(), text.data(), data[0] & 1 ? kUnicodeUseFallbacksMask : 0,
                                          0, nullptr, nullptr, nullptr, capacity * 2, &read, &produced, unicode.data());
  if (read > text.size() || produced > capacity * 2 || produced % 2) std::abort();
  const size_t units = produced / 2;
  if (FastUnicodeCompare(unicode.data(), units, unicode.data(), units) != 0) std::abort();

  std::vector<uint8_t> back(text.size() + 4);
  ByteCount backRead = 0, backLength = 0;
  OSStatus err2 = ConvertFromUnicodeToText(toText, produced, unicode.data(), 0, 0, nullptr, nullptr, nullptr,
                                           back.size(), &backRead, &backLength, back.data());
  if (backRead > produced || backLength > back.size()) std::abort();
  if (err == noErr && err2 == noErr) {
    // Converting the text given back yields the same characters.
    std::vector<UniChar> again(capacity);
    ByteCount r2 = 0, p2 = 0;
    if (ConvertFromTextToUnicode(toUnicode, backLength, back.data(), 0, 0, nullptr, nullptr, nullptr, capacity * 2,
                                 &r2, &p2, again.data()) != noErr)
      std::abort();
    if (FastUnicodeCompare(unicode.data(), units, again.data(), p2 / 2) != 0) std::abort();
  }
  DisposeTextToUnicodeInfo(&toUnicode);
  DisposeUnicodeToTextInfo(&toText);
  return 0;
}
