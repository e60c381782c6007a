/*
 * Checks text measuring, truncation, line breaking and drawing on a character-cell model, where a
 * narrow character is 8 pixels wide, or 7 when condensed, and a wide one takes two cells.
 * Measuring calls read the current port's text face, so each test makes a ScratchPort first and
 * sets the face before it measures. Drawing moves the pen, stores glyphs in the port's plane and
 * adds log entries, and the later tests compare these. The last test needs no port and compares
 * the plane's rectangle query with a plain walk over the same glyphs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/FontMetrics.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/canvas/tests/CanvasTestSupport.h"

namespace {

// Builds a Pascal string, a length byte followed by the characters, so the input may hold at most
// 255. A c_str() taken from the temporary lasts only until the end of the full expression, which
// is enough for a call argument.
std::basic_string<UInt8> P(const char* s) {
  std::basic_string<UInt8> out(1, UInt8(std::strlen(s)));
  out.append(reinterpret_cast<const UInt8*>(s), std::strlen(s));
  return out;
}

std::string Text(const UInt8* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

TEST(TextModel, MetricsAndWidths) {
  ScratchPort port(64, 32);
  FontInfo fi;
  GetFontInfo(&fi);
  EXPECT_EQ(12, fi.ascent);
  EXPECT_EQ(3, fi.descent);
  EXPECT_EQ(1, fi.leading);
  EXPECT_EQ(8, fi.widMax);
  struct Case {
    const char* text;
    Style face;
    SInt16 width;
  } cases[] = {{"", normal, 0}, {"Disk", normal, 32}, {"Disk", condense, 28}, {"Disk", bold | italic, 32},
               {"a b\t", normal, 32}};
  for (const Case& c : cases) {
    // Only condense alters the width: "Disk" is 4 * 8 = 32 in plain and in bold italic, and 4 * 7
    // = 28 condensed.
    TextFace(c.face);
    EXPECT_EQ(c.width, StringWidth(P(c.text).c_str())) << c.text;
  }
  TextFace(normal);
  EXPECT_EQ(8, CharWidth(0xC9));  // the ellipsis is one narrow character
  // The arguments are offset and count, so this measures "cd". A negative offset measures as
  // nothing.
  EXPECT_EQ(16, TextWidth("abcd", 2, 2));
  EXPECT_EQ(0, TextWidth("abcd", -1, 2));
  // Unicode: wide characters two cells, combining marks nothing, a lone surrogate one U+FFFD.
  const UniChar text[] = {'e', 0x0301, 0x65E5, 0xD800, 'x', 0xD83D, 0xDE00};
  // One term for each code point; the surrogate pair at the end is a single wide character. The
  // length of 7 counts UTF-16 units.
  EXPECT_EQ(8 + 0 + 16 + 8 + 8 + 16, UnicodeTextWidth(text, 7, normal));
  EXPECT_EQ(7 + 0 + 14 + 7 + 7 + 14, UnicodeTextWidth(text, 7, condense));
  EXPECT_EQ(std::u32string(U"e\u0301\u65E5\uFFFDx\U0001F600"), DecodeUTF16(text, 7));
}

TEST(TextModel, FontTable) {
  SInt16 n = -1;
  GetFNum(P("mono").c_str(), &n);
  EXPECT_EQ(kFontMono, n);
  GetFNum(P("No Such Font").c_str(), &n);
  // An unknown name must overwrite the number left by the lookup before it.
  EXPECT_EQ(0, n);
  Str255 name;
  GetFontName(applicationFont, name);
  EXPECT_EQ("Application", Text(name));
  GetFontName(999, name);
  EXPECT_EQ(0, name[0]);
  EXPECT_EQ(kInvalidFontFamily, FMGetFontFamilyFromName(P("nothing").c_str()));
}

TEST(TextModel, Truncation) {
  ScratchPort port(64, 32);
  // Width divided by the cell gives the cells that fit, and one of them goes to the ellipsis. For
  // 95 pixels that is 11 cells and 10 characters, split 5 and 5 in the middle; for 64 it is 8 and
  // 7, with the odd character going to the front. Below one cell not even the ellipsis fits and
  // the string becomes empty.
  struct Case {
    const char* text;
    SInt16 width;
    TruncCode where;
    Style face;
    const char* expect;  // "~" stands for the ellipsis
    SInt16 result;
  } cases[] = {
      {"Macintosh HD", 96, truncEnd, normal, "Macintosh HD", notTruncated},
      {"Macintosh HD", 95, truncEnd, normal, "Macintosh ~", truncated},
      {"Macintosh HD", 95, truncMiddle, normal, "Macin~sh HD", truncated},
      {"Macintosh HD", 64, truncMiddle, normal, "Maci~ HD", truncated},
      {"Macintosh HD", 64, truncMiddle, condense, "Maci~h HD", truncated},
      {"Macintosh HD", 84, truncMiddle, condense, "Macintosh HD", notTruncated},
      {"Macintosh HD", 83, truncMiddle, condense, "Macin~sh HD", truncated},
      {"abc", 8, truncEnd, normal, "~", truncated},
      {"abc", 7, truncMiddle, normal, "", truncated},
      {"abc", -5, truncEnd, normal, "", truncated},
  };
  for (const Case& c : cases) {
    TextFace(c.face);
    auto s = P(c.text);
    Str255 buf;
    // TruncString edits in place, so it gets a writable copy, length byte included.
    std::memcpy(buf, s.data(), s.size());
    EXPECT_EQ(c.result, TruncString(c.width, buf, c.where)) << c.text << " " << c.width;
    std::string got = Text(buf);
    for (char& ch : got) {
      if (UInt8(ch) == kMacRomanEllipsis) ch = '~';
    }
    EXPECT_EQ(c.expect, got) << c.text << " " << c.width;
    // A truncated string must never be wider than asked; a negative width counts as zero.
    EXPECT_LE(StringWidth(buf), std::max<SInt16>(c.width, 0));
  }
  TextFace(normal);
  char raw[] = "0123456789";
  SInt16 len = 10;
  // The length is read and written back: 40 pixels are 5 cells, four characters and the ellipsis.
  EXPECT_EQ(truncated, TruncText(40, raw, &len, truncEnd));
  EXPECT_EQ(5, len);
  EXPECT_EQ(std::string("0123\xC9"), std::string(raw, 5));
  // A full 255-byte string.
  Str255 full;
  full[0] = 255;
  std::memset(full + 1, 'w', 255);
  EXPECT_EQ(truncated, TruncString(100, full, truncMiddle));
  // 100 / 8 gives 12 cells, so 11 characters and the ellipsis remain.
  EXPECT_EQ(12, full[0]);
}

TEST(TextModel, StyledLineBreak) {
  ScratchPort port(64, 32);
  const char* text = "one two three\rfour";
  SInt32 len = SInt32(std::strlen(text));
  // Offsets count from the start of the text: "two" begins at 4, "three" at 8, the return is at 13
  // and "four" runs from 14 to 18.
  struct Case {
    SInt32 start;
    SInt16 width;
    bool startsLine;
    StyledLineBreakCode code;
    SInt32 offset;
    SInt16 widthLeft;
  } cases[] = {
      {0, 100, true, smBreakWord, 8, 100 - 64},    // "one two " fits; "three" does not
      {0, 60, true, smBreakWord, 8, 0},            // spaces hang past the width
      {0, 50, true, smBreakWord, 4, 50 - 32},
      {0, 20, true, smBreakChar, 2, 20 - 16},      // a word longer than the line is cut
      {0, 20, false, smBreakWord, 0, 20},          // ... unless the line already holds something
      {8, 200, true, smBreakWord, 14, 200 - 40},   // the carriage return ends the line after itself
      {14, 200, true, smBreakOverflow, 18, 200 - 32},
      {0, 0, true, smBreakChar, 1, 0},             // at least one character a line
  };
  for (const Case& c : cases) {
    Fixed w = Fixed(c.width) << 16;
    // The offset works both ways. Going in, a nonzero value says that the line is still empty, so
    // a word that is too long may be cut; coming out, it is where the line breaks.
    SInt32 offset = c.startsLine ? 1 : 0;
    Ptr p = const_cast<char*>(text);
    EXPECT_EQ(c.code, StyledLineBreak(p, len, c.start, len, 0, &w, &offset)) << c.start << " " << c.width;
    EXPECT_EQ(c.offset, offset) << c.start << " " << c.width;
    // The width comes back reduced by what was used and may drop below zero when spaces hang over,
    // so it is clamped before comparing.
    EXPECT_EQ(c.widthLeft, std::max<SInt32>(w >> 16, 0)) << c.start << " " << c.width;
  }
  TextFace(condense);
  Fixed w = Fixed(56) << 16;
  SInt32 offset = 1;
  EXPECT_EQ(smBreakWord, StyledLineBreak(const_cast<char*>(text), len, 0, len, 0, &w, &offset));
  EXPECT_EQ(8, offset);  // "one two " is 56 condensed
}

TEST(TextDrawing, GlyphsLogAndPen) {
  ScratchPort port(80, 32);
  StartDrawLog();
  RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  TextFont(kFontMono);
  TextSize(12);
  MoveTo(8, 12);
  DrawString(P("Hi").c_str());
  TextFace(bold);
  DrawChar('!');
  const UniChar wide[] = {0x65E5, 'e', 0x0301};
  // The last argument is the call name that goes into the log.
  DrawUnicodeText(wide, 3, "DrawThemeTextBox");
  Point pen;
  GetPen(&pen);
  // The start at 8, then "Hi", "!", the wide character and "e"; the combining mark adds nothing.
  EXPECT_EQ(8 + 16 + 8 + 16 + 8, pen.h);
  auto runs = GlyphRunsOnLine(port.get(), 12);
  // Runs split where the style changes, not where calls do: "!" and the Unicode text are both bold
  // and join, while the log keeps three entries.
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ("Hi", runs[0].text);
  EXPECT_EQ(8, runs[0].start.h);
  EXPECT_EQ(kFontMono, runs[0].font);
  EXPECT_EQ(0xFFFF, runs[0].color.red);
  EXPECT_EQ("!\u65E5e\u0301", runs[1].text);
  EXPECT_EQ(bold, runs[1].face);
  // The "e" starts at 8 + 16 + 8 + 16 = 48, and row 11 is just above the baseline at 12.
  const Glyph* e = port.get()->canvas.glyphs.At(48, 11);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(U"e\u0301", e->text);  // the mark joins its base
  auto log = DrawLogEntriesOf(DrawLogKind::kText);
  ASSERT_EQ(3u, log.size());
  EXPECT_EQ("DrawString", log[0].call);
  EXPECT_EQ("Hi", log[0].text);
  EXPECT_EQ(8, log[0].point.h);
  EXPECT_EQ(12, log[0].point.v);
  EXPECT_EQ(kFontMono, log[0].font);
  EXPECT_EQ("DrawThemeTextBox", log[2].call);
  StopDrawLog();
  // Text outside the clip or the buffer leaves no glyph; the pen still moves.
  Rect clip{0, 0, 32, 32};
  ClipRect(&clip);
  MoveTo(16, 28);
  // With the clip ending at 32, "a" at 16 and "b" at 24 are kept, and "c" at 32 is dropped.
  DrawString(P("abcd").c_str());
  MoveTo(-32768, 28);
  DrawString(P("far").c_str());
  MoveTo(32760, 32767);
  Str255 full;
  full[0] = 255;
  std::memset(full + 1, 'x', 255);
  // 255 characters would move the pen by 2040 from 32760, so it has to stop at 32767 instead of
  // wrapping round.
  DrawString(full);
  GetPen(&pen);
  EXPECT_EQ(32767, pen.h);
  EXPECT_EQ("ab", GlyphTextInRect(port.get(), Rect{16, 0, 32, 80}));
}

TEST(TextDrawing, EraseFillAndInvertActOnGlyphs) {
  ScratchPort port(80, 48);
  for (SInt16 line = 0; line < 3; ++line) {
    // Baselines at 12, 28 and 44 put each line in its own band of 16 rows, which the rectangles
    // below rely on.
    MoveTo(0, SInt16(12 + 16 * line));
    DrawString(P("abcdefghij").c_str());
  }
  // 40 pixels cover the five cells "abcde".
  Rect firstHalf{0, 0, 16, 40};
  EraseRect(&firstHalf);
  EXPECT_EQ("fghij\nabcdefghij\nabcdefghij", GlyphTextInRect(port.get(), port.get()->portRect));
  Pattern gray;
  // h from 8 to 24 covers "b" and "c"; the text read back closes up without marking the gap.
  Rect second{16, 8, 32, 24};
  FillRect(&second, GetQDGlobalsGray(&gray));
  EXPECT_EQ("fghij\nadefghij\nabcdefghij", GlyphTextInRect(port.get(), port.get()->portRect));
  // Inverting flips the flag; twice restores it.
  Rect third{32, 0, 48, 16};
  InvertRect(&third);
  auto runs = GlyphRunsOnLine(port.get(), 44);
  // The inverted flag is part of a run's style, so the line splits after the second cell.
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ("ab", runs[0].text);
  EXPECT_TRUE(runs[0].inverted);
  EXPECT_EQ("cdefghij", runs[1].text);
  InvertRect(&third);
  EXPECT_EQ(1u, GlyphRunsOnLine(port.get(), 44).size());
  // A one-pixel line under the text does not touch the glyphs.
  MoveTo(0, 45);
  LineTo(79, 45);
  EXPECT_EQ("abcdefghij", GlyphTextInRect(port.get(), Rect{32, 0, 48, 80}));
}

TEST(TextDrawing, TextTraits) {
  ScratchPort port(16, 16);
  // size 10, bold, centred, srcOr, colour, font number 4, name "Serif"
  const UInt8 raw[] = {0, 10, 0, 1, 0, 1, 0, 1, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0, 4, 5, 'S', 'e', 'r', 'i', 'f'};
  Handle h = NewHandle(sizeof raw);
  std::memcpy(*h, raw, sizeof raw);
  SInt16 just = 0;
  EXPECT_EQ(noErr, SetPortTextTraits(h, &just));
  EXPECT_EQ(1, just);
  EXPECT_EQ(kFontSerif, port.get()->txFont);
  EXPECT_EQ(10, port.get()->txSize);
  EXPECT_EQ(bold, port.get()->txFace);
  EXPECT_EQ(0x9ABC, port.get()->rgbFgColor.blue);
  // 16 bytes of numbers and the length byte leave room for only three of the five letters.
  SetHandleSize(h, 20);  // the name runs past the end
  EXPECT_NE(noErr, SetPortTextTraits(h, &just));
  DisposeHandle(h);
}

}  // namespace

// A rectangle's glyphs, found by search along each line, are the ones a
// walk over every glyph finds, in reading order, down to a single cell.
TEST(GlyphPlaneQuery, RectanglesGiveTheGlyphsAWalkFinds) {
  GlyphPlane plane;
  std::vector<std::pair<SInt32, SInt32>> all;  // (v, h)
  for (SInt32 v : {-5, 0, 11, 12, 27, 28, 40})
    for (SInt32 h = -16; h < 120; h += (v % 3 == 0 ? 7 : 8)) {
      // Each glyph advances by 8, but rows with the step of 7 place them closer, so neighbours
      // overlap by a pixel and every one must still be found.
      Glyph g;
      g.text = U"g";
      g.h = h;
      g.v = v;
      g.advance = 8;
      plane.Put(g);
      all.emplace_back(v, h);
    }
  std::sort(all.begin(), all.end());
  // Includes zero-width, inverted and past-the-end rectangles, and one that holds a single glyph
  // start.
  const struct { SInt32 left, top, right, bottom; } rects[] = {
      {0, 0, 8, 16}, {8, 16, 16, 32}, {-20, -10, 200, 50}, {50, 11, 51, 29}, {119, 0, 120, 41},
      {30, 30, 30, 60}, {10, 5, 4, 40}, {-16, -5, -15, -4}, {0, 41, 100, 100},
  };
  for (const auto& r : rects) {
    std::vector<std::pair<SInt32, SInt32>> want, got;
    for (const auto& [v, h] : all)
      if (v >= r.top && v < r.bottom && h >= r.left && h < r.right) want.emplace_back(v, h);
    // A glyph counts by its start, not by the area it covers: column 50 misses one that begins at
    // 48. Results are compared unsorted, so the order is checked too.
    for (const Glyph& g : plane.In(r.left, r.top, r.right, r.bottom)) got.emplace_back(g.v, g.h);
    EXPECT_EQ(got, want) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    size_t visited = 0;  // a visit ends when asked to
    // Returning false ends the walk, here at the second glyph, so the count is 2 or fewer when the
    // rectangle holds less.
    plane.Visit(r.left, r.top, r.right, r.bottom, [&](const Glyph&) { return ++visited < 2; });
    EXPECT_EQ(visited, std::min<size_t>(want.size(), 2));
  }
}
