// Feeds arbitrary bytes to the UTF-8 forms of Unicode names: decoding must
// never read past the given bytes, a clean decode must encode back to text
// that decodes to the same name, and the UTF-8 order must be antisymmetric.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/UnicodeStrings.h"
#include "foundation/UnicodeUTF8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const UInt16 limit = data[0];
  std::vector<uint8_t> text(data + 1, data + size);
  HFSUniStr255 name;
  OSStatus err = DecodeUTF8(text.data(), &name, text.size(), limit);
  if (name.length > limit) std::abort();
  if (err == noErr && text.size() > 0) {
    std::vector<uint8_t> encoded(3 * 255 + 1);
    ByteCount count = 0;
    if (EncodeUTF8(&name, encoded.data(), encoded.size(), &count) == noErr) {
      HFSUniStr255 again;
      if (DecodeUTF8(encoded.data(), &again, count ? count : 1, 255) != noErr) std::abort();
      if (count && (again.length != name.length ||
                    std::memcmp(again.unicode, name.unicode, name.length * sizeof(UniChar)) != 0))
        std::abort();
      if (CompareUnicodeStringsHFSPlus(&name, &again) != 0) std::abort();
    }
  }
  const size_t half = text.size() / 2;
  std::vector<uint8_t> a(text.begin(), text.begin() + half), b(text.begin() + half, text.end());
  SInt32 ab = CompareUTF8HFSPlus(a.data(), a.size(), b.data(), b.size());
  SInt32 ba = CompareUTF8HFSPlus(b.data(), b.size(), a.data(), a.size());
  if (ab != -ba) std::abort();
  return 0;
}
