#include "platform/text/ShownText.h"

#include <algorithm>

#include "platform/text/UTFConversion.h"

namespace {

bool IsControlByte(unsigned char c) { return c < 0x20 || c == 0x7F; }
bool IsControlUnit(char16_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }

}  // namespace

std::string ShownText(std::string_view bytes, char mark) {
  std::string shown(bytes);
  for (char& c : shown)
    if (IsControlByte(static_cast<unsigned char>(c))) c = mark;
  return shown;
}

std::string ShownLines(std::string_view text, char mark) {
  std::string shown(text);
  for (char& c : shown)
    if (c != '\n' && IsControlByte(static_cast<unsigned char>(c))) c = mark;
  return shown;
}

std::string ShownText(ConstStr255Param text, char mark) {
  if (text == nullptr) return std::string();
  return ShownText(std::string_view(reinterpret_cast<const char*>(text + 1), text[0]), mark);
}

std::u16string ShownText(std::u16string_view units, char16_t mark) {
  std::u16string shown(units);
  for (char16_t& c : shown)
    if (IsControlUnit(c)) c = mark;
  return shown;
}

std::string ShownUTF8(const HFSUniStr255& name, char16_t mark) {
  const std::u16string_view units(reinterpret_cast<const char16_t*>(name.unicode), std::min<size_t>(name.length, 255));
  std::string utf8;
  (void)EncodeUTF16ToUTF8(ShownText(units, mark), &utf8);  // an unpaired surrogate shows as U+FFFD
  return utf8;
}

CFStringRef CreateShownText(CFStringRef text, char16_t mark, CFIndex limit) {
  if (text == nullptr) return nullptr;
  CFIndex length = CFStringGetLength(text);
  if (limit >= 0) length = std::min(length, limit);
  std::u16string units(size_t(length), u'\0');
  CFStringGetCharacters(text, CFRange{0, length}, reinterpret_cast<UniChar*>(units.data()));
  const std::u16string shown = ShownText(units, mark);
  return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(shown.data()), CFIndex(shown.size()));
}
