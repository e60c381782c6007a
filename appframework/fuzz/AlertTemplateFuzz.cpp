// Bytes as a message, two button titles, an 'ALRT' and a 'DITL', fitted
// together. Layout: message length byte and message, title lengths and
// titles, 'ALRT' length byte and bytes, then the rest as the 'DITL'.
// Whatever the bytes, fitting either refuses and changes nothing or gives
// a template that can be fitted again; the sanitizers catch any bad access.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "appframework/AlertsAndErrors.h"

namespace {

SInt16 Lines(const std::string& text, SInt16 width) {
  const int perLine = width >= 8 ? width / 8 : 1;
  return SInt16(std::min<size_t>(text.size() / size_t(perLine) + 1, 32767));
}

SInt16 Width(ConstStr255Param text) { return SInt16(text[0] * 8); }

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  std::vector<uint8_t> Take(size_t n) {
    n = std::min(n, size - at);
    std::vector<uint8_t> out(data + at, data + at + n);
    at += n;
    return out;
  }
  size_t Byte() { return at < size ? data[at++] : 0; }
};

void Pascal(const std::vector<uint8_t>& bytes, Str255 out) {
  out[0] = uint8_t(bytes.size());
  std::copy(bytes.begin(), bytes.end(), out + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  Str255 message, first, second;
  Pascal(in.Take(in.Byte()), message);
  Pascal(in.Take(in.Byte()), first);
  Pascal(in.Take(in.Byte()), second);
  std::vector<UInt8> alrt = in.Take(in.Byte());
  std::vector<UInt8> ditl = in.Take(size);
  AlertFitMetrics metrics;
  metrics.lineCount = Lines;
  metrics.textWidth = Width;
  const std::vector<UInt8> alrtBefore = alrt, ditlBefore = ditl;
  if (!FitAlertTemplate(&alrt, &ditl, message, first[0] ? first : nullptr, second[0] ? second : nullptr, metrics)) {
    if (alrt != alrtBefore || ditl != ditlBefore) std::abort();
    return 0;
  }
  // The fitted list reads back as a whole.
  std::vector<UInt8> a = alrt, d = ditl;
  FitAlertTemplate(&a, &d, message, nullptr, nullptr, metrics);
  return 0;
}
