// Any bytes as the text of a number field, in both radixes: a committed
// text's value shows as text that reads back to the same value and passes
// the same rules; the readers and the paste test take any bytes. The
// sanitizers catch any bad access.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "blockeditor/base/QXNumberText.h"

namespace {

void Check(ConstStr255Param text, bool hex) {
  UInt64 value = 0;
  (void)qxnumber::HexTextValue(text);
  (void)qxnumber::DecimalTextValue(text);
  if (!qxnumber::ReadCommittedText(text, hex, &value)) return;
  Str255 shown;
  qxnumber::FormatValue64(value, hex, shown);
  UInt64 again = 0;
  if (!qxnumber::ReadCommittedText(shown, hex, &again) || again != value) std::abort();
  if (hex && value < (UInt64(1) << 32) && shown[0] != 9) std::abort();  // '$' and 8 digits
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str255 text;
  const size_t length = size > 255 ? 255 : size;
  text[0] = UInt8(length);
  if (length > 0) std::memcpy(text + 1, data, length);
  Check(text, false);
  Check(text, true);
  (void)qxnumber::AcceptScrapText(data, size, false);
  (void)qxnumber::AcceptScrapText(data, size, true);
  Str255 small;
  qxnumber::FormatValue32(SInt32(size * 2654435761u), (size & 1) != 0, small);
  return 0;
}
