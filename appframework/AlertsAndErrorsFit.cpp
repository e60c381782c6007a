// Fitting a classic alert template to its message and button titles.
//
// 'DITL': the item count minus one (16 bits), then per item 4 reserved
// bytes, the rectangle (top, left, bottom, right), the type byte, the data
// length byte and the data padded to an even length. 'ALRT': the bounds
// rectangle first.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "appframework/AlertsAndErrors.h"

namespace {

constexpr UInt8 kStaticText = 8;
constexpr UInt8 kButton = 4;
// Set in the type byte of a disabled item. It is masked off before types are compared, so 0x88
// counts as static text just as 8 does.
constexpr UInt8 kDisable = 0x80;

// Coordinates are kept as int so that shifts cannot wrap at 16 bits; Fits16 checks them before
// they are written back.
struct TemplateItem {
  std::array<UInt8, 4> reserved{};
  int top = 0, left = 0, bottom = 0, right = 0;
  UInt8 type = 0;
  std::vector<UInt8> data;
};

// Big-endian and signed: the bytes FF FE give -2. The caller must make sure that two bytes are
// there.
int Read16(const std::vector<UInt8>& b, size_t at) { return SInt16(UInt16(b[at] << 8 | b[at + 1])); }

void Write16(std::vector<UInt8>* b, size_t at, int v) {
  (*b)[at] = UInt8(UInt16(v) >> 8);
  (*b)[at + 1] = UInt8(UInt16(v) & 0xFF);
}

bool ParseItems(const std::vector<UInt8>& b, std::vector<TemplateItem>* items) {
  if (b.size() < 2) return false;
  // An empty list is stored as -1 and gives 0 items; anything lower is damaged.
  const int count = Read16(b, 0) + 1;
  if (count < 0) return false;
  size_t at = 2;
  for (int i = 0; i < count; ++i) {
    // The fixed part is 4 + 8 + 1 + 1 = 14 bytes. The unsigned subtraction cannot wrap, because
    // `at` never passes the end.
    if (b.size() - at < 14) return false;
    TemplateItem it;
    std::copy_n(b.begin() + long(at), 4, it.reserved.begin());
    it.top = Read16(b, at + 4);
    it.left = Read16(b, at + 6);
    it.bottom = Read16(b, at + 8);
    it.right = Read16(b, at + 10);
    it.type = b[at + 12];
    const size_t length = b[at + 13];
    at += 14;
    if (b.size() - at < length) return false;
    it.data.assign(b.begin() + long(at), b.begin() + long(at + length));
    at += length + (length & 1);
    at = std::min(at, b.size());  // the last item's pad byte may be missing
    items->push_back(std::move(it));
  }
  return true;
}

bool Fits16(int v) { return v >= -32768 && v <= 32767; }

// The inverse of ParseItems. Data must not exceed 255 bytes, which holds for parsed items and for
// Pascal titles alike.
std::vector<UInt8> Serialize(const std::vector<TemplateItem>& items) {
  std::vector<UInt8> b(2);
  Write16(&b, 0, int(items.size()) - 1);
  for (const TemplateItem& it : items) {
    const size_t at = b.size();
    b.resize(at + 14);
    std::copy(it.reserved.begin(), it.reserved.end(), b.begin() + long(at));
    Write16(&b, at + 4, it.top);
    Write16(&b, at + 6, it.left);
    Write16(&b, at + 8, it.bottom);
    Write16(&b, at + 10, it.right);
    b[at + 12] = it.type;
    b[at + 13] = UInt8(it.data.size());
    b.insert(b.end(), it.data.begin(), it.data.end());
    // Three bytes of data make an item of 14 + 3 + 1 = 18 bytes; the length byte still says 3.
    if (it.data.size() & 1) b.push_back(0);
  }
  return b;
}

bool IsButton(const TemplateItem& it) { return (it.type & ~kDisable) == kButton; }

}  // namespace

// Works on parsed items and writes both vectors at the very end, so each false return leaves them
// unchanged.
bool FitAlertTemplate(std::vector<UInt8>* alrt, std::vector<UInt8>* ditl, ConstStr255Param message,
                      ConstStr255Param defaultTitle, ConstStr255Param cancelTitle, const AlertFitMetrics& metrics) {
  if (!alrt || !ditl || alrt->size() < 8 || !metrics.lineCount || !metrics.textWidth || metrics.lineHeight <= 0)
    return false;
  std::vector<TemplateItem> items;
  if (!ParseItems(*ditl, &items)) return false;
  auto text = std::find_if(items.begin(), items.end(),
                           [](const TemplateItem& it) { return (it.type & ~kDisable) == kStaticText; });
  if (text == items.end()) return false;
  int boundsBottom = Read16(*alrt, 4);

  const std::string msg = message ? std::string(reinterpret_cast<const char*>(message + 1), message[0]) : "";
  // Clamped so that a reversed rectangle gives 0 and the value fits the 16-bit parameter.
  const int width = std::clamp(text->right - text->left, 0, 32767);
  const int lines = std::max<int>(metrics.lineCount(msg, SInt16(width)), 3);
  const int newBottom = text->top + lines * metrics.lineHeight;
  // With top 10, bottom 42 and line height 16, five lines give a new bottom of 90 and d = 48. If
  // the box was taller than needed, d is negative and things move up.
  const int d = newBottom - text->bottom;
  for (TemplateItem& it : items) {
    if (&it == &*text) continue;
    // Items level with the text count too, but they move just when their left or right edge lies
    // within its columns. An icon at 20 to 52 beside text starting at 74 stays put.
    const bool below = it.bottom >= text->top;
    const bool overlaps = (it.left >= text->left && it.left <= text->right) ||
                          (it.right >= text->left && it.right <= text->right);
    if (below && overlaps) {
      it.top += d;
      it.bottom += d;
    }
  }
  text->bottom = newBottom;
  boundsBottom += d;

  // Titles: item 1 the default, item 2 the cancel button's.
  ConstStr255Param titles[2] = {defaultTitle, cancelTitle};
  for (size_t i = 0; i < 2 && i < items.size(); ++i) {
    if (!titles[i] || !IsButton(items[i])) continue;
    TemplateItem& button = items[i];
    // 24 is added to the title's width. A title 80 wide in a button from 300 to 358 gives c = 80 +
    // 24 - 58 = 46, and the left edge moves to 254. A button that is wide enough keeps its size.
    const int c = metrics.textWidth(titles[i]) + 24 - (button.right - button.left);
    if (c > 0) {
      const size_t other = 1 - i;
      // A button on the left moves by the same c, so the gap between the two stays. This has to be
      // tested before button.left changes.
      if (other < items.size() && IsButton(items[other]) && items[other].right <= button.left) {
        items[other].left -= c;
        items[other].right -= c;
      }
      button.left -= c;
    }
    // The title is stored without its length byte, which Serialize writes from the data's size.
    button.data.assign(titles[i] + 1, titles[i] + 1 + titles[i][0]);
  }

  if (!Fits16(boundsBottom)) return false;
  for (const TemplateItem& it : items)
    if (!Fits16(it.top) || !Fits16(it.left) || !Fits16(it.bottom) || !Fits16(it.right)) return false;
  // Offset 4 is the bottom of the bounds; the other three edges stay as they were.
  Write16(alrt, 4, boundsBottom);
  *ditl = Serialize(items);
  return true;
}
