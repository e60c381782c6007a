#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/ui/TextMeasuring.h"
#include "platform/text/CFBase.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/tests/CanvasTestSupport.h"

namespace {

struct P {
  Str255 s;
  P(const std::string& text) {  // NOLINT: implicit on purpose
    s[0] = UInt8(text.size());
    std::memcpy(s + 1, text.data(), text.size());
  }
  std::string Text() const { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
};

// The one run drawn on a baseline: its start and text ("" when none).
struct Drawn {
  SInt16 h = -1;
  std::string text;
  Style face = 0;
};
Drawn RunOn(CGrafPtr port, SInt16 baseline) {
  std::vector<GlyphRun> runs = GlyphRunsOnLine(port, baseline);
  Drawn d;
  if (runs.empty()) return d;
  d.h = runs[0].start.h;
  d.face = runs[0].face;
  for (const GlyphRun& r : runs) d.text += r.text;
  return d;
}

}  // namespace

TEST(TextMeasuring, HeightOfWrappedText) {
  ScratchPort port(16, 16);
  std::string huge(40000, 'x');
  struct Case {
    std::string text;
    SInt16 width;
    bool leading;
    SInt16 height;
  } cases[] = {
      {"", 100, false, 16},
      {"", 100, true, 17},
      {"Disk", 100, false, 16},
      {"Disk Disk", 40, false, 32},  // the space hangs past the width
      {"Disk Disk", 40, true, 33},
      {"a\rb\r", 100, false, 32},
      {"abcdefgh", 16, false, 64},  // a word longer than the line is cut at characters
      {"abc", 0, false, 48},        // no room: still one character a line
      // More than one piece of 32767 bytes: 4095 characters a line.
      {huge, 32767, false, 10 * 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.height, MeasureTextHeight(c.text.data(), SInt32(c.text.size()), c.width, c.leading)) << c.text.size();
  }
  EXPECT_EQ(16, MeasureTextHeight(nullptr, 5, 100, false));
  EXPECT_EQ(16, MeasureTextHeight("abc", -3, 100, false));
}

TEST(TextMeasuring, QuickDrawFormCutsCondensesAndJustifies) {
  struct Case {
    const char* text;
    SInt16 width;
    TruncCode where;
    bool condenseFirst;
    SInt16 just;
    const char* drawn;  // and the string afterwards
    SInt16 h;           // where the run starts (pen at 10)
    Style face;         // of the drawn glyphs
  } cases[] = {
      {"Disk", 100, truncEnd, false, teFlushDefault, "Disk", 10, normal},
      {"Disk", 100, truncEnd, false, teFlushLeft, "Disk", 10, normal},
      {"Disk", 100, truncEnd, false, teCenter, "Disk", 10 + (100 - 32) / 2, normal},
      {"Disk", 100, truncEnd, false, teFlushRight, "Disk", 10 + 100 - 32, normal},
      {"Disk", 100, truncEnd, false, 7, "Disk", 10, normal},  // any other value: left
      {"abc", 25, truncEnd, false, teCenter, "abc", 10, normal},
      {"Diskettes", 64, truncEnd, true, teFlushLeft, "Diskettes", 10, condense},
      {"Diskettes", 64, truncEnd, false, teFlushLeft, "Diskett\xC9", 10, normal},
      {"Startup Disk", 64, truncEnd, true, teFlushRight, "Startup \xC9", 10 + 64 - 63, condense},
      {"Diskettes", 48, truncMiddle, false, teFlushLeft, "Dis\xC9" "es", 10, normal},
      {"Diskettes", 4, truncEnd, false, teFlushLeft, "", -1, normal},
  };
  for (const Case& c : cases) {
    ScratchPort port(200, 40);
    P s(c.text);
    DrawTruncatedText(s.s, Point{20, 10}, c.width, c.where, c.condenseFirst, c.just);
    std::string expected = c.drawn;
    EXPECT_EQ(expected, s.Text()) << c.text;
    Drawn d = RunOn(port.get(), 20);
    std::string plane;
    for (unsigned char ch : expected) plane += ch == 0xC9 ? "\xE2\x80\xA6" : std::string(1, char(ch));
    EXPECT_EQ(plane, d.text) << c.text;
    EXPECT_EQ(c.h, d.h) << c.text;
    if (!expected.empty()) {
      EXPECT_EQ(c.face, d.face) << c.text;
    }
    EXPECT_EQ(normal, GetPortTextFace(port.get())) << c.text;  // the face is restored
  }
  // A face that already condenses is left as it is.
  ScratchPort port(200, 40);
  TextFace(condense | bold);
  P s("Diskettes");
  DrawTruncatedText(s.s, Point{20, 0}, 64, truncEnd, true, teFlushLeft);
  EXPECT_EQ("Diskettes", s.Text());
  EXPECT_EQ(condense | bold, GetPortTextFace(port.get()));
  DrawTruncatedText(nullptr, Point{20, 0}, 64, truncEnd, true, teFlushLeft);
}

// Names come cut at 255 bytes (inside a character) or in Mac Roman: the
// theme form draws them readably and never from a null string.
TEST(TextMeasuring, ThemeFormReadsUTF8CutOrMacRoman) {
  struct Case {
    std::string bytes;
    SInt16 width;
    SInt16 just;
    std::string drawn;  // UTF-8
    SInt16 h;
  } cases[] = {
      {"Disk", 100, teFlushLeft, "Disk", 10},
      {"Disk", 100, teCenter, "Disk", 10 + 34},
      {"Disk", 100, teFlushRight, "Disk", 10 + 68},
      {"Startup Disk", 64, teFlushLeft, "Startup\u2026", 10},
      {"Caf\xC3\xA9", 100, teFlushLeft, "Caf\u00E9", 10},
      {"Caf\xC3", 100, teFlushLeft, "Caf", 10},                 // two-byte character cut after its lead
      {"ab\xE6\x97", 100, teFlushLeft, "ab", 10},               // three-byte character cut
      {"ab\xF0\x9F\x98", 100, teFlushLeft, "ab", 10},           // four-byte character cut
      {"Caf\x8E", 100, teFlushLeft, "Caf\u00E9", 10},           // Mac Roman
      {"ab\xA5\xC3", 100, teFlushLeft, "ab\u2022\u221A", 10},   // Mac Roman ending in a lead byte: kept whole
      {"", 100, teFlushLeft, "", -1},
  };
  for (const Case& c : cases) {
    ScratchPort port(200, 40);
    P s(c.bytes);
    DrawTruncatedThemeText(s.s, Point{20, 10}, c.width, truncEnd, kThemeStateActive, c.just);
    Drawn d = RunOn(port.get(), 20);
    EXPECT_EQ(c.drawn, d.text) << c.bytes;
    EXPECT_EQ(c.h, d.h) << c.bytes;
  }
  ScratchPort port(200, 40);
  DrawTruncatedThemeText(P("Volume").s, Point{20, 0}, 100);  // three arguments: end, active, left
  EXPECT_EQ("Volume", RunOn(port.get(), 20).text);
  DrawTruncatedThemeText(nullptr, Point{36, 0}, 100);
  DrawTruncatedThemeCFString(nullptr, Point{36, 0}, 100);
  EXPECT_EQ("", RunOn(port.get(), 36).text);
}

TEST(TextMeasuring, ThemeCFStringFormLeavesTheCallersStringWhole) {
  ScratchPort port(200, 40);
  CFStringRef s = CFStringCreateWithUTF8("Startup Disk");
  ASSERT_NE(nullptr, s);
  DrawTruncatedThemeCFString(s, Point{20, 0}, 64, truncMiddle, kThemeStateInactive, teFlushLeft);
  EXPECT_EQ("Star\u2026isk", RunOn(port.get(), 20).text);
  std::string whole;
  ASSERT_TRUE(CFStringCopyUTF8(s, &whole));
  EXPECT_EQ("Startup Disk", whole);
  CFRelease(s);
}
