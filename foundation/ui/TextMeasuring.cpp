/*
 * Measures wrapped text and draws single lines cut to a width, by two separate routes. The
 * QuickDraw route changes the caller's string and, for a while, the port's face; the theme route
 * turns Pascal strings into CFStrings first and then works on a copy. Coordinates are computed in
 * 32 bits and clamped to 16 at the end, so extreme positions stick at the limit instead of
 * wrapping round.
 */
#include "foundation/ui/TextMeasuring.h"

#include <algorithm>

#include "platform/text/CFBase.h"
#include "platform/ui/canvas/Ports.h"

namespace {

// Longest piece handed to the line breaker at once (its lengths are 16-bit
// in the classic interface).
constexpr SInt32 kPieceBytes = 32767;

SInt16 Clamp16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// The length without a trailing UTF-8 sequence that its lead byte says is
// longer than what follows it.
UInt8 WithoutIncompleteTail(const UInt8* bytes, UInt8 length) {
  // Walks back to the last lead byte, at most four bytes, the longest UTF-8 sequence. For a tail
  // E2 82 the lead is met at back = 2 but needs 3, so both bytes go; a complete E2 82 AC stays.
  for (int back = 1; back <= 4 && back <= length; ++back) {
    UInt8 b = bytes[length - back];
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    int need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return need > back ? UInt8(length - back) : length;
  }
  return length;
}

void DrawThemeString(CFStringRef text, Point pen, SInt16 width, TruncCode truncWhere, ThemeDrawState state,
                     SInt16 justification) {
  // TruncateThemeText cuts the string it is given, so the caller's text must not be passed on.
  CFMutableStringRef copy = CFStringCreateMutableCopy(nullptr, 0, text);
  if (!copy) return;
  Point size{0, width};
  SInt16 baseline = 0;
  GetThemeTextDimensions(copy, kThemeCurrentPortFont, state, false, &size, &baseline);
  if (size.h > width) {
    Boolean cut = false;
    TruncateThemeText(copy, kThemeCurrentPortFont, state, width, truncWhere, &cut);
    size = Point{0, width};
    GetThemeTextDimensions(copy, kThemeCurrentPortFont, state, false, &size, &baseline);
  }
  Rect box;
  box.left = pen.h;
  box.right = Clamp16(SInt32(pen.h) + width);
  // The baseline counts from the bottom edge and is negative above it. With pen.v 100, baseline -4
  // and height 16 the box runs from 88 to 104, which puts the baseline at 100.
  box.bottom = Clamp16(SInt32(pen.v) - baseline);
  box.top = Clamp16(SInt32(box.bottom) - size.v);
  DrawThemeTextBox(copy, kThemeCurrentPortFont, state, false, &box, justification, nullptr);
  CFRelease(copy);
}

}  // namespace

// Each pass of the loop breaks off one line, starting where the last one ended. Null or empty text
// counts as one line. With ascent 9, descent 2 and leading 1, three lines give 36, or 37 with
// addLeading.
SInt16 MeasureTextHeight(const void* text, SInt32 length, SInt16 width, Boolean addLeading) {
  FontInfo info;
  GetFontInfo(&info);
  SInt32 lineHeight = SInt32(info.ascent) + info.descent + info.leading;
  SInt32 lines = 0;
  if (text && length > 0) {
    Ptr bytes = const_cast<Ptr>(static_cast<const char*>(text));
    SInt32 at = 0;
    while (at < length) {
      SInt32 piece = std::min(length - at, kPieceBytes);
      Fixed room = Fixed(SInt32(std::max<SInt16>(width, 0)) << 16);
      SInt32 offset = 1;  // the piece starts a line
      StyledLineBreak(bytes + at, piece, 0, piece, 0, &room, &offset);
      at += std::clamp<SInt32>(offset, 1, piece);  // always advance
      ++lines;
    }
  }
  lines = std::max<SInt32>(lines, 1);
  return Clamp16(lines * lineHeight + (addLeading ? info.leading : 0));
}

void DrawTruncatedText(Str255 text, Point pen, SInt16 width, TruncCode truncWhere, Boolean condenseFirst,
                       SInt16 justification) {
  if (!text) return;
  GrafPtr port = nullptr;
  GetPort(&port);
  Style face = GetPortTextFace(port);
  bool condensed = false;
  SInt16 w = StringWidth(text);
  // A face that is condensed already is left alone. If condensing does not suffice, the face stays
  // on while the string is cut, so the cut is measured in the narrower face.
  if (condenseFirst && w > width && !(face & condense)) {
    TextFace(face | condense);
    condensed = true;
    w = StringWidth(text);
  }
  if (w > width) {
    TruncString(width, text, truncWhere);
    w = StringWidth(text);
  }
  SInt32 h = pen.h;
  // Width 100 and a string of 61 move the pen by 39 >> 1 = 19. A string still too wide gives a
  // negative shift, to the left.
  if (justification == teCenter) h += (SInt32(width) - w) >> 1;  // arithmetic halving
  if (justification == teFlushRight) h += SInt32(width) - w;
  MoveTo(Clamp16(h), pen.v);
  DrawString(text);
  if (condensed) TextFace(face);
}

CFStringRef CreateThemeStringFromPascal(ConstStr255Param text) {
  if (!text) return nullptr;
  Str255 trimmed;
  UInt8 length = WithoutIncompleteTail(text + 1, text[0]);
  trimmed[0] = length;
  std::copy(text + 1, text + 1 + length, trimmed + 1);
  CFStringRef s = CFStringCreateWithPascalString(nullptr, trimmed, kCFStringEncodingUTF8);
  // Not UTF-8 even so: a Mac Roman name (every byte is a character there).
  if (!s) s = CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
  return s;
}

void DrawTruncatedThemeText(ConstStr255Param text, Point pen, SInt16 width, TruncCode truncWhere,
                            ThemeDrawState state, SInt16 justification) {
  CFStringRef s = CreateThemeStringFromPascal(text);
  if (!s) return;
  DrawThemeString(s, pen, width, truncWhere, state, justification);
  CFRelease(s);
}

void DrawTruncatedThemeCFString(CFStringRef text, Point pen, SInt16 width, TruncCode truncWhere,
                                ThemeDrawState state, SInt16 justification) {
  if (!text) return;
  DrawThemeString(text, pen, width, truncWhere, state, justification);
}
