// uidump canvas-demo: draws one page of every canvas primitive and prints it
// through the cell sampler, one character a cell: glyphs as themselves,
// one-pixel lines as box-drawing characters, fills as shades of their
// colour's lightness, then a legend of the colours. Run it in a terminal to
// see what the front end will draw from; a test compares it with a
// checked-in text.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Offscreen.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Text.h"
#include "tools/uidump/UidumpCommand.h"

namespace {

// Renders a fixed page into an off-screen port of 640 by 384 pixels, then reads it back cell by
// cell to build the text. RunCanvasDemo makes that port current before DrawPage, because the
// drawing calls take their target from the current port. The small helpers turn cell positions
// into pixels, which keeps the page on a grid of 8 by 16 pixel cells. Text for the page, the
// colours and the log gathers in one string that is written once at the end.
constexpr SInt16 kCols = 80;
constexpr SInt16 kRows = 24;

// Builds a Pascal string: a length byte, then the characters with no terminator. The text must
// stay within 255 bytes, since the length is cut to eight bits. v is the baseline, not the top of
// the row.
void Label(SInt16 h, SInt16 v, const char* text) {
  Str255 s;
  s[0] = UInt8(std::strlen(text));
  std::memcpy(s + 1, text, s[0]);
  MoveTo(h, v);
  DrawString(s);
}

// Baseline of text in cell row `row`.
SInt16 Base(SInt16 row) { return SInt16(row * 16 + 12); }
SInt16 X(SInt16 col) { return SInt16(col * 8); }
SInt16 Y(SInt16 row) { return SInt16(row * 16); }
// Rect fields run top, left, bottom, right, so Cells(1, 2, 18, 4) gives {32, 8, 96, 152}.
Rect Cells(SInt16 col, SInt16 row, SInt16 cols, SInt16 rows) {
  return Rect{Y(row), X(col), SInt16(Y(row) + rows * 16), SInt16(X(col) + cols * 8)};
}

void DrawPage() {
  Label(X(1), Base(0), "uidump canvas-demo: one page of every primitive");

  // Pen: a frame, lines, a thick frame, patterns.
  Rect box = Cells(1, 2, 18, 4);
  // Half a cell each way puts the one-pixel frame in the middle of its cells, not on their
  // borders: left becomes 12 and top 40.
  OffsetRect(&box, 4, 8);
  FrameRect(&box);
  Label(X(3), Base(3), "FrameRect");
  Label(X(3), Base(4), "DrawString");
  MoveTo(X(21) + 4, Y(2) + 8);
  LineTo(X(36) + 4, Y(2) + 8);
  MoveTo(X(21) + 4, Y(2) + 8);
  LineTo(X(21) + 4, Y(5) + 8);
  Label(X(23), Base(3), "LineTo");
  Pattern pat;
  Rect gray = Cells(38, 2, 6, 2);
  // The three fills share pat; each one is finished before the next call loads another pattern
  // into it.
  FillRect(&gray, GetQDGlobalsGray(&pat));
  Rect dark = Cells(44, 2, 6, 2);
  FillRect(&dark, GetQDGlobalsDarkGray(&pat));
  Rect light = Cells(50, 2, 6, 2);
  FillRect(&light, GetQDGlobalsLightGray(&pat));
  Label(X(38), Base(4), "FillRect gray/dark/light");

  // Colours, round rectangles, inversion, regions.
  RGBColor blue{0x3333, 0x6666, 0xCCCC};
  // The foreground colour stays in the port until changed, so black goes back before the next
  // frame and label.
  RGBForeColor(&blue);
  Rect round = Cells(58, 2, 10, 2);
  PaintRoundRect(&round, 16, 16);
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
  Rect roundFrame = Cells(69, 2, 10, 3);
  InsetRect(&roundFrame, 4, 8);
  FrameRoundRect(&roundFrame, 12, 12);
  Label(X(58), Base(5), "PaintRoundRect");

  Label(X(2), Base(7), "InvertRect");
  // Comes after the label so that the text is inverted along with its background.
  Rect inverted = Cells(1, 7, 12, 1);
  InvertRect(&inverted);
  RgnHandle a = NewRgn();
  RgnHandle b = NewRgn();
  Rect ra = Cells(15, 7, 8, 2);
  Rect rb = Cells(19, 8, 8, 2);
  RectRgn(a, &ra);
  RectRgn(b, &rb);
  // a is both source and destination. The squares overlap in columns 19 to 22 of row 8, and XOR
  // leaves that part out, so PaintRgn leaves a hole there.
  XorRgn(a, b, a);
  RGBColor red{0xCCCC, 0x2222, 0x2222};
  RGBForeColor(&red);
  PaintRgn(a);
  RGBForeColor(&black);
  DisposeRgn(a);
  DisposeRgn(b);
  Label(X(15), Base(10), "XorRgn+PaintRgn");

  // Text: condensed, truncated, wide and combining characters.
  TextFace(condense);
  Label(X(34), Base(7), "condensed 7 px");
  TextFace(normal);
  Str255 longName;
  const char* text = "a name far too long for its place";
  longName[0] = UInt8(std::strlen(text));
  std::memcpy(longName + 1, text, longName[0]);
  // Shortens longName in place to fit 128 pixels, which is 16 cells, taking the characters out of
  // the middle.
  TruncString(X(16), longName, truncMiddle);
  MoveTo(X(34), Base(8));
  DrawString(longName);
  const UniChar wide[] = {0x65E5, 0x672C, ' ', 'e', 0x0301, ' ', 0x2192};
  MoveTo(X(34), Base(9));
  // The count is in UniChar units, 7 here, not bytes; the e and its combining accent are two
  // units.
  DrawUnicodeText(wide, sizeof wide / sizeof wide[0], "DrawUnicodeText");

  // Off-screen world copied in, and a scrolled box.
  GWorldPtr world = nullptr;
  Rect worldBounds = Cells(0, 0, 14, 3);
  if (NewGWorld(&world, 32, &worldBounds, nullptr, nullptr, 0) == noErr) {
    CGrafPtr savedPort;
    GDHandle savedDevice;
    // The page's port has to be saved before switching, both to draw on it again and to name it as
    // the destination of CopyBits.
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    Rect inner = worldBounds;
    InsetRect(&inner, 4, 8);
    FrameRect(&inner);
    Label(X(2), Base(1), "GWorld");
    SetGWorld(savedPort, savedDevice);
    Rect dst = Cells(52, 7, 14, 3);
    // Source and destination are both 14 by 3 cells, so the pixels are copied without scaling.
    CopyBits(GetPortBitMapForCopyBits(world), GetPortBitMapForCopyBits(savedPort), &worldBounds, &dst, srcCopy,
             nullptr);
    DisposeGWorld(world);
  }
  Label(X(53), Base(10), "CopyBits");
  Rect scrolled = Cells(67, 7, 12, 3);
  Label(X(68), Base(7), "line one");
  Label(X(68), Base(8), "line two");
  Label(X(68), Base(9), "line three");
  RgnHandle update = NewRgn();
  // Moves the box up by one 16-pixel row: "line one" leaves it, the other two move to rows 7 and
  // 8, and the emptied row 9 takes the label below.
  ScrollRect(&scrolled, 0, -16, update);
  Label(X(68), Base(9), "ScrollRect");
  DisposeRgn(update);

  // Appearance.
  Rect separator = Cells(1, 12, 78, 1);
  // One pixel high, then moved down 8, so the separator runs through the middle of row 12.
  separator.bottom = SInt16(separator.top + 1);
  OffsetRect(&separator, 0, 8);
  DrawThemeSeparator(&separator, kThemeStateActive);
  Rect edit = Cells(2, 14, 16, 1);
  DrawThemeEditTextFrame(&edit, kThemeStateActive);
  CFStringRef editText = CFStringCreateWithCString(nullptr, "edit text", kCFStringEncodingUTF8);
  DrawThemeTextBox(editText, kThemeCurrentPortFont, kThemeStateActive, false, &edit, teFlushLeft, nullptr);
  CFRelease(editText);
  Rect list = Cells(2, 17, 16, 3);
  DrawThemeListBoxFrame(&list, kThemeStateActive);
  DrawThemeFocusRect(&list, true);
  Label(X(3), Base(18), "list box");

  ThemeButtonDrawInfo push{kThemeStateActive, kThemeButtonOff, kThemeAdornmentNone};
  Rect ok = Cells(22, 14, 10, 1);
  DrawThemeButton(&ok, kThemePushButton, &push, nullptr, nullptr, nullptr, 0);
  CFStringRef okText = CFStringCreateWithCString(nullptr, "OK", kCFStringEncodingUTF8);
  Rect okContent;
  // The title is centred in the button's content area, which depends on the button kind and its
  // draw state, rather than in its outer bounds.
  GetThemeButtonContentBounds(&ok, kThemePushButton, &push, &okContent);
  DrawThemeTextBox(okText, kThemePushButtonFont, kThemeStateActive, false, &okContent, teCenter, nullptr);
  CFRelease(okText);
  ThemeButtonDrawInfo on{kThemeStateActive, kThemeButtonOn, kThemeAdornmentNone};
  Rect check = Cells(22, 17, 14, 1);
  DrawThemeButton(&check, kThemeCheckBox, &on, nullptr, nullptr, nullptr, 0);
  Label(X(24), Base(17), "check box");
  Rect radio = Cells(22, 19, 14, 1);
  DrawThemeButton(&radio, kThemeRadioButton, &on, nullptr, nullptr, nullptr, 0);
  Label(X(24), Base(19), "radio");
  Rect placard = Cells(38, 14, 14, 1);
  DrawThemePlacard(&placard, kThemeStateActive);
  Label(X(39), Base(14), "placard");

  IconRef disk = nullptr;
  if (GetIconRef(kOnSystemDisk, kSystemIconsCreator, FourCC("hdsk"), &disk) == noErr) {
    Rect iconRect = Cells(56, 14, 4, 2);
    PlotIconRef(&iconRect, kAlignAbsoluteCenter, kTransformNone, kIconServicesNormalUsageFlag, disk);
    ReleaseIconRef(disk);
  }
  Label(X(54), Base(16), "PlotIconRef");
  SysBeep(1);
  PlayThemeSound(FourCC("bevp"));
}

// The weights add up to 100, so lightness stays within 0 to 255. For 0x3366CC it is (1530 + 6018 +
// 2244) / 100 = 97, or 0x61, which gives the second darkest shade. Only exact white becomes a
// space; 0xFEFEFE still gets the lightest shade.
char32_t Shade(UInt32 color) {
  if (color == 0xFFFFFF) return U' ';
  UInt32 r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  UInt32 lightness = (r * 30 + g * 59 + b * 11) / 100;
  if (lightness >= 0xC0) return U'░';
  if (lightness >= 0x80) return U'▒';
  if (lightness >= 0x40) return U'▓';
  return U'█';
}

int RunCanvasDemo(int argc, char**) {
  // argv[0] is the subcommand's own name, so a count of 1 means no arguments.
  if (argc != 1) {
    std::fprintf(stderr, "usage: uidump canvas-demo\n");
    return 2;
  }
  CGrafPtr page = CreateNewPort();
  SetPortCanvasSize(page, kCols * 8, kRows * 16);
  SetPort(page);
  StartDrawLog();
  DrawPage();
  StopDrawLog();

  std::map<UInt32, size_t> colors;
  std::string out;
  for (SInt32 row = 0; row < kRows; ++row) {
    std::u32string line;
    for (SInt32 col = 0; col < kCols; ++col) {
      SampledCell c = cellsampler::Sample(page, col, row);
      // Counted before the continuation test, so the counts in the legend add up to all 1920
      // cells, although a continuation cell adds no character.
      ++colors[c.background];
      if (c.continuation) continue;
      if (!c.glyph.empty()) {
        line += c.glyph;
      } else if (c.edges) {
        // Edges count only in a cell without a glyph, and the background shade only where there is
        // neither.
        line += cellsampler::BoxCharacter(c.edges, c.heavy);
      } else {
        line += Shade(c.background);
      }
    }
    while (!line.empty() && line.back() == U' ') line.pop_back();
    out += ToUTF8(line) + "\n";
  }
  out += "\ncolours (background of the cells):\n";
  // The map is ordered by colour value, so the legend comes out in the same order on every run.
  for (const auto& [color, count] : colors) {
    char text[64];
    // White is shown as a middle dot here, as its usual space would be invisible in the legend.
    std::snprintf(text, sizeof text, "  #%06X %s %zu cells\n", unsigned(color),
                  ToUTF8(std::u32string(1, Shade(color) == U' ' ? U'·' : Shade(color))).c_str(), count);
    out += text;
  }
  out += "\ndraw log:\n";
  for (const DrawLogEntry& e : DrawLogEntries()) {
    char text[160];
    // Prints left, top, right, bottom, unlike the order of the fields in Rect.
    std::snprintf(text, sizeof text, "  %s (%d,%d,%d,%d)%s%s\n", e.call.c_str(), e.rect.left, e.rect.top,
                  e.rect.right, e.rect.bottom, e.text.empty() ? "" : " ", e.text.c_str());
    out += text;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  // Lets go of the current port before it is disposed of, so that it does not stay current
  // afterwards.
  SetPort(nullptr);
  DisposePort(page);
  return 0;
}

// Its constructor runs during static initialisation, before main, so no other code has to name
// this command.
const UidumpCommand kCanvasDemo("canvas-demo", "canvas-demo", RunCanvasDemo);

}  // namespace
