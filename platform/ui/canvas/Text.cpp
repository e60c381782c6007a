/*
 * Decodes Mac Roman bytes or UTF-16 to code points, adds up their advances, and draws, cuts or
 * breaks text by those sums. The drawing calls decode and hand over to DrawCharacters, which logs
 * the call, moves the pen and then puts glyphs in the port's canvas. Measuring, truncation and
 * line breaking use the same fontmodel::AdvanceOf as drawing, so their results agree with what is
 * drawn. Font, face, mode and pen come from the current port, so one must be set first.
 */
#include "platform/ui/canvas/Text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/resources/TextResources.h"
#include "platform/text/TextTables.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/FontMetrics.h"
#include "platform/ui/canvas/Painter.h"
#include "platform/ui/canvas/Ports.h"

namespace {
struct FontEntry {
  SInt16 number;
  const char* name;
};
constexpr FontEntry kFonts[] = {
    {systemFont, "System"}, {applicationFont, "Application"}, {kFontSans, "Sans"},
    {kFontMono, "Mono"},    {kFontSerif, "Serif"},
};

// The length byte is compared first, so a longer name that merely starts with a table name does
// not match. A null name matches nothing, which lets the lookups below take null.
bool SameName(ConstStr255Param a, const char* b) {
  size_t n = std::strlen(b);
  if (!a || a[0] != n) return false;
  for (size_t i = 0; i < n; ++i) {
    UInt8 x = a[1 + i], y = UInt8(b[i]);
    if (x >= 'A' && x <= 'Z') x = UInt8(x + 32);
    if (y >= 'A' && y <= 'Z') y = UInt8(y + 32);
    if (x != y) return false;
  }
  return true;
}

GrafPort* TextPort() {
  GrafPtr p;
  GetPort(&p);
  return p;
}

// Positions and widths are summed in 32 bits and cut here: a pen at 32760 moved by 80 stops at
// 32767, where a plain cast would make it negative.
SInt16 ClampToSInt16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

SInt32 WidthOf(const std::u32string& text, Style face) {
  SInt32 w = 0;
  for (char32_t c : text) w += fontmodel::AdvanceOf(c, face);
  return w;
}

// How many characters of each end to keep so that they and the ellipsis fit.
// Answers false when everything fits.
bool PlanTruncation(const std::vector<SInt32>& widths, SInt32 width, SInt32 ellipsis, TruncCode where,
                    size_t* keepLeft, size_t* keepRight, bool* ellipsisFits) {
  SInt32 total = 0;
  for (SInt32 w : widths) total += w;
  if (total <= width) return false;
  *keepLeft = *keepRight = 0;
  *ellipsisFits = ellipsis <= width;
  if (!*ellipsisFits) return true;
  SInt32 room = width - ellipsis;
  size_t n = widths.size();
  if (where == truncMiddle) {
    std::vector<SInt32> prefix(n + 1, 0), suffix(n + 1, 0);
    for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + widths[i];
    for (size_t i = 0; i < n; ++i) suffix[i + 1] = suffix[i] + widths[n - 1 - i];
    // k is the number of characters kept, tried from the largest down. Fourteen characters of 8 in
    // a width of 64 leave room 56 beside an 8-wide ellipsis, so k = 7 fits first: 4 on the left, 3
    // on the right. k = 0 needs no width, so the loop returns before k can wrap below zero.
    for (size_t k = n - 1; k + 1 > 0; --k) {
      size_t left = (k + 1) / 2, right = k / 2;
      if (prefix[left] + suffix[right] <= room) {
        *keepLeft = left;
        *keepRight = right;
        return true;
      }
    }
    return true;
  }
  SInt32 used = 0;
  size_t k = 0;
  while (k < n && used + widths[k] <= room) used += widths[k++];
  *keepLeft = k;
  return true;
}

// Cuts Mac Roman bytes in place; answers the new length.
SInt16 TruncateBytes(SInt16 width, UInt8* text, SInt16 length, TruncCode where, bool* cut) {
  Style face = TextPort()->txFace;
  std::vector<SInt32> widths;
  for (SInt16 i = 0; i < length; ++i) widths.push_back(fontmodel::AdvanceOf(text_tables::kMacRomanToUnicode[text[i]], face));
  size_t left = 0, right = 0;
  bool ellipsisFits = false;
  *cut = PlanTruncation(widths, width, fontmodel::AdvanceOf(0x2026, face), where, &left, &right, &ellipsisFits);
  if (!*cut) return length;
  if (!ellipsisFits) return 0;
  std::vector<UInt8> out(text, text + left);
  out.push_back(kMacRomanEllipsis);
  out.insert(out.end(), text + length - right, text + length);
  // A cut drops at least one character and the ellipsis is one byte, so the result is never longer
  // than the input and stays inside the caller's buffer.
  std::memcpy(text, out.data(), out.size());
  return SInt16(out.size());
}
}  // namespace

void GetFNum(ConstStr255Param name, SInt16* familyID) {
  if (!familyID) return;
  *familyID = 0;
  for (const FontEntry& f : kFonts) {
    if (SameName(name, f.name)) *familyID = f.number;
  }
}

void GetFontName(SInt16 familyID, Str255 name) {
  if (!name) return;
  name[0] = 0;
  for (const FontEntry& f : kFonts) {
    if (f.number == familyID) {
      name[0] = UInt8(std::strlen(f.name));
      std::memcpy(name + 1, f.name, name[0]);
    }
  }
}

// Unlike GetFNum, whose 0 is also the system font's number, this tells an unknown name apart;
// SetPortTextTraits needs that to fall back to the font number.
FMFontFamily FMGetFontFamilyFromName(ConstStr255Param name) {
  for (const FontEntry& f : kFonts) {
    if (SameName(name, f.name)) return f.number;
  }
  return kInvalidFontFamily;
}

OSStatus FMGetFontFromFontFamilyInstance(FMFontFamily family, Style style, FMFont* font, Style* intrinsic) {
  for (const FontEntry& f : kFonts) {
    if (f.number == family) {
      if (font) *font = FMFont(family);
      if (intrinsic) *intrinsic = style & 0;
      return noErr;
    }
  }
  return paramErr;
}

void GetFontInfo(FontInfo* info) {
  if (!info) return;
  SInt16 one = (TextPort()->txFace & condense) ? fontmodel::kCondensedAdvance : fontmodel::kAdvance;
  *info = FontInfo{fontmodel::kAscent, fontmodel::kDescent, one, fontmodel::kLeading};
}

SInt16 CharWidth(SInt16 ch) { return fontmodel::AdvanceOf(text_tables::kMacRomanToUnicode[UInt8(ch)], TextPort()->txFace); }

SInt16 StringWidth(ConstStr255Param s) { return s ? TextWidth(s + 1, 0, s[0]) : 0; }

SInt16 TextWidth(const void* textBuf, SInt16 firstByte, SInt16 byteCount) {
  if (!textBuf || firstByte < 0 || byteCount <= 0) return 0;
  const UInt8* p = static_cast<const UInt8*>(textBuf) + firstByte;
  return ClampToSInt16(WidthOf(DecodeMacRoman(p, size_t(byteCount)), TextPort()->txFace));
}

std::u32string DecodeMacRoman(const UInt8* text, size_t count) {
  std::u32string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) out += char32_t(text_tables::kMacRomanToUnicode[text[i]]);
  return out;
}

std::u32string DecodeUTF16(const UniChar* text, size_t count) {
  std::u32string out;
  if (!text) return out;
  for (size_t i = 0; i < count; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      // The low half is then skipped so that it is not decoded again as unpaired.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    out += c;
  }
  return out;
}

// The log entry and the glyphs are placed from start, saved before the pen moves. A null callName
// leaves out the log entry and nothing else.
void DrawCharacters(const std::u32string& text, const char* callName) {
  GrafPort* p = TextPort();
  Point start = p->pnLoc;
  SInt32 width = WidthOf(text, p->txFace);
  if (callName) {
    DrawLogEntry e{DrawLogKind::kText, callName, ToUTF8(text)};
    e.port = p;
    e.point = start;
    e.font = p->txFont;
    e.size = p->txSize;
    e.face = p->txFace;
    e.mode = p->txMode;
    e.color = p->rgbFgColor;
    e.rect = Rect{ClampToSInt16(start.v - fontmodel::kAscent), start.h, ClampToSInt16(start.v + fontmodel::kDescent),
                  ClampToSInt16(start.h + width)};
    LogDraw(std::move(e));
  }
  p->pnLoc.h = ClampToSInt16(start.h + width);
  // The pen has moved by now, so a port without pixels still advances through a text as one with
  // pixels does.
  if (p->canvas.pixels.empty() || text.empty()) return;
  rgn::Bands box = rgn::FromRect(start.h, SInt32(start.v) - fontmodel::kAscent, SInt32(start.h) + std::max(width, 1),
                                 SInt32(start.v) + fontmodel::kDescent);
  if (p->txMode == srcCopy) {
    painter::Paint(p, box, painter::Solid(PixelOf(p->rgbBkColor)), patCopy);
  }
  // Buffer coordinates from here on: a glyph is kept when its anchor may be drawn on.
  rgn::Bands area = painter::DrawableArea(p, box);
  if (area.empty()) return;
  SInt32 ox = p->portPixMap.bounds.left, oy = p->portPixMap.bounds.top;
  // The baseline runs under pixel row v - 1, so the anchor is in the row above it: pen (10, 12)
  // with bounds.left at -4 and bounds.top at 0 gives cell (14, 11).
  SInt32 h = SInt32(start.h) - ox, v = SInt32(start.v) - 1 - oy;
  SInt32 lastH = h;
  for (char32_t c : text) {
    SInt16 advance = fontmodel::AdvanceOf(c, p->txFace);
    // A zero-advance character shares the cell of the last advancing one. With h at 16, a
    // character of 8 goes to 16, a mark after it to 16 too, and the next character to 24. A mark
    // that comes first sits at the pen.
    SInt32 at = advance == 0 ? lastH : h;
    if (rgn::Contains(area, at, v)) {
      Glyph g;
      g.text = std::u32string(1, c);
      g.h = at;
      g.v = v;
      g.advance = advance;
      g.font = p->txFont;
      g.size = p->txSize;
      g.face = p->txFace;
      g.color = p->rgbFgColor;
      g.mode = p->txMode;
      // The same glyph drawn again where it is changes no cell.
      const Glyph* was = advance != 0 ? p->canvas.glyphs.At(at, v) : nullptr;
      // An inverted glyph counts as different even when its text and style match, and a
      // zero-advance character is never compared, so it marks its cell each time.
      const bool same = was && was->text == g.text && was->advance == g.advance && was->font == g.font &&
                        was->size == g.size && was->face == g.face && was->color.red == g.color.red &&
                        was->color.green == g.color.green && was->color.blue == g.color.blue &&
                        was->mode == g.mode && !was->inverted;
      p->canvas.glyphs.Put(g);
      if (!same) p->canvas.MarkChanged(at, v, at + std::max<SInt32>(advance, 1), v + 1, PortCanvas::kGlyphsChanged);
    }
    if (advance != 0) lastH = h;
    h += advance;
  }
}

void DrawChar(SInt16 ch) {
  UInt8 b = UInt8(ch);
  DrawCharacters(DecodeMacRoman(&b, 1), "DrawChar");
}

void DrawString(ConstStr255Param s) {
  if (!s) return;
  DrawCharacters(DecodeMacRoman(s + 1, s[0]), "DrawString");
}

void DrawText(const void* textBuf, SInt16 firstByte, SInt16 byteCount) {
  if (!textBuf || firstByte < 0 || byteCount <= 0) return;
  DrawCharacters(DecodeMacRoman(static_cast<const UInt8*>(textBuf) + firstByte, size_t(byteCount)), "DrawText");
}

SInt16 UnicodeTextWidth(const UniChar* text, size_t count, Style face) {
  return ClampToSInt16(WidthOf(DecodeUTF16(text, count), face));
}

void DrawUnicodeText(const UniChar* text, size_t count, const char* callName) {
  DrawCharacters(DecodeUTF16(text, count), callName);
}

SInt16 TruncString(SInt16 width, Str255 theString, TruncCode truncWhere) {
  if (!theString) return truncErr;
  bool cut = false;
  theString[0] = UInt8(TruncateBytes(width, theString + 1, theString[0], truncWhere, &cut));
  return cut ? truncated : notTruncated;
}

SInt16 TruncText(SInt16 width, Ptr textPtr, SInt16* length, TruncCode truncWhere) {
  if (!textPtr || !length || *length < 0) return truncErr;
  bool cut = false;
  *length = TruncateBytes(width, reinterpret_cast<UInt8*>(textPtr), *length, truncWhere, &cut);
  return cut ? truncated : notTruncated;
}

StyledLineBreakCode StyledLineBreak(Ptr textPtr, SInt32 textLen, SInt32 textStart, SInt32 textEnd, SInt32,
                                    Fixed* textWidth, SInt32* textOffset) {
  if (!textPtr || !textWidth || !textOffset) return smBreakOverflow;
  // textStart is clamped first because it is the lower bound for textEnd, and std::clamp needs its
  // low bound no higher than its high one. A negative textLen acts as an empty text.
  textStart = std::clamp<SInt32>(textStart, 0, std::max<SInt32>(textLen, 0));
  textEnd = std::clamp<SInt32>(textEnd, textStart, std::max<SInt32>(textLen, 0));
  const UInt8* text = reinterpret_cast<const UInt8*>(textPtr);
  Style face = TextPort()->txFace;
  // Read before the answer is written over it.
  bool startsLine = *textOffset != 0;
  SInt64 avail = *textWidth;
  SInt64 used = 0;
  SInt64 usedAtBreak = 0;
  SInt32 lastBreak = -1;
  for (SInt32 pos = textStart; pos < textEnd; ++pos) {
    UInt8 c = text[pos];
    // Widths are 16.16 like *textWidth: 8 pixels is 524288. The sums are 64-bit, so a long run
    // does not overflow as a Fixed would.
    SInt64 w = SInt64(fontmodel::AdvanceOf(text_tables::kMacRomanToUnicode[c], face)) << 16;
    if (c == '\r') {
      *textOffset = pos + 1;
      *textWidth = Fixed(avail - used);
      return smBreakWord;
    }
    // Spaces and tabs are added without a test against avail, so used may pass it; the next
    // visible character then breaks the line at lastBreak.
    if (c == ' ' || c == '\t') {
      used += w;
      lastBreak = pos + 1;
      usedAtBreak = used;
      continue;
    }
    if (used + w > avail) {
      // With 40 pixels and advances of 8, "abc defg" overflows at e, since 40 are used by then;
      // the line ends after the space, at offset 4 from textStart, and 40 - 32 = 8 pixels are
      // left.
      if (lastBreak > textStart) {
        *textOffset = lastBreak;
        *textWidth = Fixed(std::max<SInt64>(avail - usedAtBreak, 0));
        return smBreakWord;
      }
      if (startsLine) {
        // At least one character a line, so that wrapping always advances.
        SInt32 end = std::max(pos, textStart + 1);
        *textOffset = end;
        *textWidth = Fixed(std::max<SInt64>(avail - used, 0));
        return smBreakChar;
      }
      *textOffset = textStart;
      // The word may fit on a line of its own, so nothing of this run is taken and *textWidth
      // keeps its value.
      return smBreakWord;
    }
    used += w;
  }
  *textOffset = textEnd;
  *textWidth = Fixed(avail - used);
  return smBreakOverflow;
}

OSErr SetPortTextTraits(Handle textTraits, SInt16* justification) {
  TextTraitsRecord traits;
  OSErr err = ReadTextTraits(textTraits, &traits);
  if (err != noErr) return err;
  SInt16 number = traits.fontNumber;
  // A name over 255 bytes does not fit a Pascal string's length byte, so the record's number is
  // used, as it is for a name not in the table.
  if (!traits.fontName.empty() && traits.fontName.size() <= 255) {
    Str255 name;
    name[0] = UInt8(traits.fontName.size());
    std::memcpy(name + 1, traits.fontName.data(), traits.fontName.size());
    FMFontFamily named = FMGetFontFamilyFromName(name);
    if (named != kInvalidFontFamily) number = named;
  }
  TextFont(number);
  if (traits.size > 0) TextSize(traits.size);
  TextFace(traits.style);
  TextMode(traits.mode);
  RGBForeColor(&traits.color);
  if (justification) *justification = traits.justification;
  return noErr;
}
