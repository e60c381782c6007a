/*
 * Runs theme, cursor and sound calls and checks them from two sides: the entries they leave in the
 * draw log, and the pixels, glyphs or port fields they leave behind. Logged calls stand between
 * StartDrawLog and StopDrawLog, and the entries are read after the stop. Drawing goes to a
 * ScratchPort that is current for one test, so coordinates in the expectations are local to that
 * port and its canvas starts out white.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/toolbox/Gestalt.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/tests/CanvasTestSupport.h"

namespace {

CFStringRef Str(const char* s) { return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8); }

std::string Utf8(CFStringRef s) {
  char buf[512];
  CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8);
  return buf;
}

TEST(Appearance, GestaltAndRegistration) {
  long value = 0;
  ASSERT_EQ(noErr, Gestalt(gestaltAppearanceAttr, &value));
  EXPECT_NE(0, value & (1 << gestaltAppearanceExists));
  EXPECT_EQ(0, value & (1 << gestaltAppearanceCompatMode));
  ASSERT_EQ(noErr, Gestalt(gestaltAppearanceVersion, &value));
  EXPECT_GE(value, 0x0110);
  EXPECT_EQ(noErr, RegisterAppearanceClient());
  EXPECT_TRUE(IsRegisteredAppearanceClient());
  UnregisterAppearanceClient();
}

TEST(Appearance, PrimitivesInTheDrawLogWithTheDocumentedColours) {
  ScratchPort port(96, 64);
  StartDrawLog();
  Rect field{16, 16, 32, 80};
  DrawThemeFocusRect(&field, true);
  // The ring reaches 3 pixels outside the field, so its outer column is 16 - 3 = 13.
  EXPECT_EQ(0x3366CCu, port.Pixel(13, 20));
  DrawThemeFocusRect(&field, false);
  DrawThemeEditTextFrame(&field, kThemeStateActive);
  Rect list{40, 8, 60, 88};
  DrawThemeListBoxFrame(&list, kThemeStateInactive);
  Rect sep{36, 0, 37, 96};
  DrawThemeSeparator(&sep, kThemeStateActive);
  ThemeButtonDrawInfo info{kThemeStatePressed, kThemeButtonOn, kThemeAdornmentNone};
  Rect button{0, 0, 16, 48};
  DrawThemeButton(&button, kThemePushButton, &info, nullptr, nullptr, nullptr, 0);
  StopDrawLog();

  const auto& log = DrawLogEntries();
  ASSERT_EQ(6u, log.size());
  EXPECT_EQ(DrawLogKind::kFocusRing, log[0].kind);
  EXPECT_EQ(1, log[0].value);
  // The 8-bit 0x33 of the pixel is 0x3333 in a 16-bit colour component: the byte is repeated.
  EXPECT_EQ(0x3333, log[0].color.red);
  EXPECT_EQ(0, log[1].value);
  EXPECT_EQ("DrawThemeEditTextFrame", log[2].call);
  EXPECT_EQ(0x8888, log[2].color.red);
  EXPECT_EQ(field.left, log[2].rect.left);
  EXPECT_EQ(0xAAAA, log[3].color.red);  // inactive frame
  EXPECT_EQ("DrawThemeSeparator", log[4].call);
  EXPECT_EQ(DrawLogKind::kButton, log[5].kind);
  EXPECT_EQ(kThemePushButton, log[5].value);
  EXPECT_EQ(SInt32(kThemeStatePressed), log[5].extra);
  EXPECT_EQ(0xAAAA, log[5].color.red);  // pressed face

  // The pixels: the edit frame one pixel outside the rectangle, in its grey;
  // the focus ring erased back to white; the inactive list frame lighter.
  EXPECT_EQ(0x888888u, port.Pixel(15, 20));
  // Column 14 lies between the ring's outer column 13 and the edit frame at 15, so white here
  // shows the erase; column 16 is the field's own first column, which the frame leaves alone.
  EXPECT_EQ(0xFFFFFFu, port.Pixel(14, 20));
  EXPECT_EQ(0xFFFFFFu, port.Pixel(16, 20));
  EXPECT_EQ(0xAAAAAAu, port.Pixel(7, 50));
  EXPECT_EQ(0x888888u, port.Pixel(50, 36));
  EXPECT_EQ(0xAAAAAAu, port.Pixel(24, 8));  // the pressed button's face
  // The port's own pen and colours are untouched.
  RGBColor fg;
  GetForeColor(&fg);
  EXPECT_EQ(0, fg.red);
}

TEST(Appearance, ColoursMetricsFontsAndState) {
  ScratchPort port(16, 16);
  RGBColor c;
  struct Brush {
    ThemeBrush brush;
    UInt16 red;
  } brushes[] = {{kThemeBrushBevelActiveLight, 0xFFFF}, {kThemeBrushBevelActiveDark, 0x8888},
                 {kThemeBrushBevelInactiveLight, 0xEEEE}, {kThemeBrushBevelInactiveDark, 0xAAAA},
                 {kThemeBrushDialogBackgroundActive, 0xDDDD}, {kThemeBrushBlack, 0}};
  for (const Brush& b : brushes) {
    SetThemePen(b.brush, 32, true);
    GetForeColor(&c);
    EXPECT_EQ(b.red, c.red) << b.brush;
  }
  SetThemePen(kThemeBrushChasingArrows, 1, false);  // 1-bit: black or white
  GetForeColor(&c);
  EXPECT_EQ(0, c.red);
  SetThemePen(kThemeBrushBevelActiveDark, 1, false);  // 0x8888 is lighter than middle grey
  GetForeColor(&c);
  EXPECT_EQ(0xFFFF, c.red);
  SetThemeTextColor(kThemeTextColorPlacardActive, 32, true);
  GetForeColor(&c);
  EXPECT_EQ(0, c.red);
  SetThemeTextColor(kThemeTextColorPlacardInactive, 32, true);
  GetForeColor(&c);
  EXPECT_EQ(0x7777, c.red);
  SInt32 outset = 0;
  EXPECT_EQ(noErr, GetThemeMetric(kThemeMetricFocusRectOutset, &outset));
  EXPECT_EQ(3, outset);
  EXPECT_EQ(paramErr, GetThemeMetric(999, &outset));
  Str255 name;
  SInt16 size = 0;
  Style style = 0;
  GetThemeFont(kThemeSmallEmphasizedSystemFont, 0, name, &size, &style);
  EXPECT_EQ(10, size);
  EXPECT_EQ(bold, style);

  // Save, normalise, restore.
  RGBColor red{0xFFFF, 0, 0};
  // Three values away from the defaults, so that both the normalising and the restoring show.
  RGBForeColor(&red);
  PenSize(3, 3);
  TextMode(grayishTextOr);
  ThemeDrawingState state = nullptr;
  ASSERT_EQ(noErr, GetThemeDrawingState(&state));
  NormalizeThemeDrawingState();
  GetForeColor(&c);
  EXPECT_EQ(0, c.red);
  EXPECT_EQ(srcOr, port.get()->txMode);
  EXPECT_EQ(1, port.get()->pnSize.h);
  // True also disposes of the saved state, which is why the live count is 0 below.
  SetThemeDrawingState(state, true);
  GetForeColor(&c);
  EXPECT_EQ(0xFFFF, c.red);
  EXPECT_EQ(grayishTextOr, port.get()->txMode);
  EXPECT_EQ(3, port.get()->pnSize.h);
  EXPECT_EQ(0, LiveThemeDrawingStates());
}

TEST(Appearance, ThemeText) {
  ScratchPort port(128, 64);
  CFStringRef s = Str("Disk First Aid");
  Point dims{0, 200};
  SInt16 baseline = 0;
  GetThemeTextDimensions(s, kThemeSystemFont, kThemeStateActive, false, &dims, &baseline);
  // Fourteen characters of 8 pixels, without wrapping.
  EXPECT_EQ(112, dims.h);
  EXPECT_EQ(16, dims.v);
  // The baseline is counted from the bottom of the text, so it is negative: the last 4 of the 16
  // rows lie below it.
  EXPECT_EQ(-4, baseline);
  // When wrapping, h is the width to wrap to on entry. 64 pixels hold eight characters and "First
  // Aid" has nine, so no two words share a line and the height is 3 * 16.
  dims = Point{0, 64};
  GetThemeTextDimensions(s, kThemeSystemFont, kThemeStateActive, true, &dims, &baseline);
  EXPECT_EQ(48, dims.v);  // "Disk " "First " "Aid"
  Rect box{0, 0, 48, 64};
  DrawThemeTextBox(s, kThemeSystemFont, kThemeStateActive, true, &box, teCenter, nullptr);
  EXPECT_EQ("Disk\nFirst\nAid", GlyphTextInRect(port.get(), box));
  auto runs = GlyphRunsOnLine(port.get(), 12);
  ASSERT_EQ(1u, runs.size());
  // The space at the break is not counted in the centring; with it the line would be 40 wide and
  // start at 12.
  EXPECT_EQ(16, runs[0].start.h);  // "Disk" is 32 wide, centred in 64
  CFMutableStringRef m = CFStringCreateMutableCopy(nullptr, 0, s);
  Boolean cut = false;
  // The ellipsis takes one of the eight places; of the seven left, the middle form gives four to
  // the left and three to the right.
  TruncateThemeText(m, kThemeSystemFont, kThemeStateActive, 64, truncMiddle, &cut);
  EXPECT_TRUE(cut);
  EXPECT_EQ("Disk…Aid", Utf8(m));
  // m was cut in place and is now exactly eight characters, 64 pixels, which fits.
  TruncateThemeText(m, kThemeSystemFont, kThemeStateActive, 64, truncEnd, &cut);
  EXPECT_FALSE(cut);
  CFRelease(m);
  CFRelease(s);
}

TEST(Appearance, CursorsSoundsAndBeeps) {
  StartDrawLog();
  // The counters are global and run on across tests, so changes are compared, not totals.
  UInt32 beeps = SysBeepCount();
  SysBeep(30);
  EXPECT_EQ(beeps + 1, SysBeepCount());
  UInt32 sounds = ThemeSoundCount();
  PlayThemeSound(FourCC("bevp"));
  BeginThemeDragSound(FourCC("sbgh"));
  EndThemeDragSound();
  // Ending the drag sound counts and is logged like starting it, which makes three.
  EXPECT_EQ(sounds + 3, ThemeSoundCount());
  SetThemeCursor(kThemeWatchCursor);
  EXPECT_EQ(SInt32(kThemeWatchCursor), ShownThemeCursor());
  EXPECT_EQ(kNoCursorID, ShownCursorResourceID());
  Cursor c{};
  SetCursor(&c);
  EXPECT_EQ(-1, ShownThemeCursor());
  EXPECT_EQ(kNoCursorID, ShownCursorResourceID());  // not loaded by GetCursor
  StopDrawLog();
  auto sound = DrawLogEntriesOf(DrawLogKind::kThemeSound);
  ASSERT_EQ(3u, sound.size());
  EXPECT_EQ("bevp", sound[0].text);
  EXPECT_EQ("sbgh", sound[1].text);
  ASSERT_EQ(1u, DrawLogEntriesOf(DrawLogKind::kBeep).size());
  EXPECT_EQ(30, DrawLogEntriesOf(DrawLogKind::kBeep)[0].value);
  EXPECT_EQ(2u, DrawLogEntriesOf(DrawLogKind::kCursor).size());
  // Puts the arrow back, so that later tests do not start with this test's cursor.
  InitCursor();
}

}  // namespace

namespace {

// A check box or radio button drawn off after on shows off: the mark's
// fill inside the box is gone, not left from before.
TEST(TerminalAppearance, BoxesDrawnOffAfterOnShowOff) {
  ScratchPort port(64, 32);
  // Read before drawing, as the colour that an empty box must come back to.
  const UInt32 inside = port.Pixel(6, 8);  // the middle of the 12-pixel box at (0, 2)
  for (ThemeButtonKind kind : {kThemeCheckBox, kThemeRadioButton}) {
    Rect box{0, 0, 16, 48};
    ThemeButtonDrawInfo on{kThemeStateActive, kThemeButtonOn, kThemeAdornmentNone};
    DrawThemeButton(&box, kind, &on, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(port.Pixel(6, 8), inside) << kind << " on";
    ThemeButtonDrawInfo off{kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
    // Nothing is erased between the two calls, so the off drawing itself has to clear the mark.
    DrawThemeButton(&box, kind, &off, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(port.Pixel(6, 8), inside) << kind << " off";
  }
}

}  // namespace
