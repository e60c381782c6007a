/*
 * Drives the CGContext drawing layer and the ATSUI text calls on small scratch ports, and checks
 * three records of the result: the port's pixels, its glyph plane and the draw log. Text takes one
 * path: a style is built, copied into a layout, the layout is bound to a context, and the draw
 * call maps its start through the context's matrix into port coordinates. Contexts are counted, so
 * the tests compare OverlayContextCount before and after to show who still holds one. Every
 * QDBeginCGContext needs a QDEndCGContext on the same port, and the log records only between
 * StartDrawLog and StopDrawLog.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/Overlay.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/canvas/tests/CanvasTestSupport.h"

namespace {

struct StyleSpec {
  ATSUFontID font;
  SInt32 points;
  bool color;
  RGBColor rgb;
};

// The caller owns the returned style and must dispose of it. Failures are reported with EXPECT
// because ASSERT returns without a value and so cannot be used in a function that returns one.
ATSUStyle MakeStyle(const StyleSpec& s) {
  ATSUStyle style = nullptr;
  EXPECT_EQ(noErr, ATSUCreateStyle(&style));
  // Fixed is 16.16, so 64 points becomes 64 * 65536 = 0x400000.
  Fixed size = s.points << 16;
  ATSUAttributeTag tags[] = {kATSUFontTag, kATSUSizeTag, kATSUColorTag};
  ByteCount sizes[] = {sizeof(ATSUFontID), sizeof(Fixed), sizeof(RGBColor)};
  ATSUAttributeValuePtr values[] = {const_cast<ATSUFontID*>(&s.font), &size, const_cast<RGBColor*>(&s.rgb)};
  // The colour tag stands last in the three parallel arrays, so passing a count of 2 leaves it
  // out. Such a style carries no colour of its own and the text takes the context's fill colour.
  EXPECT_EQ(noErr, ATSUSetAttributes(style, s.color ? 3 : 2, tags, sizes, values));
  return style;
}

// Draws `text` in one style through `context` at (x, y) in context space.
void DrawLine(CGContextRef context, const std::u16string& text, const StyleSpec& spec, double x, double y) {
  // A failed ASSERT below leaves only this helper, not the test that called it, so a caller goes
  // on with its next line.
  ATSUStyle style = MakeStyle(spec);
  // One run reaching to the end of the text gives the whole string this style.
  UniCharCount runs[] = {kATSUToTextEnd};
  ATSUTextLayout layout = nullptr;
  ASSERT_EQ(noErr, ATSUCreateTextLayoutWithTextPtr(reinterpret_cast<const UniChar*>(text.data()), 0,
                                                   UniCharCount(text.size()), UniCharCount(text.size()), 1, runs,
                                                   &style, &layout));
  ATSUDisposeStyle(style);  // the layout keeps its own copy
  ATSUAttributeTag tag = kATSUCGContextTag;
  ByteCount size = sizeof(CGContextRef);
  ATSUAttributeValuePtr value = &context;
  ASSERT_EQ(noErr, ATSUSetLayoutControls(layout, 1, &tag, &size, &value));
  EXPECT_EQ(noErr, ATSUDrawText(layout, kATSUFromTextBeginning, kATSUToTextEnd, Fixed(std::lround(x * 65536)),
                                Fixed(std::lround(y * 65536))));
  ATSUDisposeTextLayout(layout);
}

// The overlay's drawing sequence: state saved, alpha, rotation, fill colour,
// the rectangle cleared, fill text mode, tiled lines, flushed and restored.
TEST(Overlay, RotatedTranslucentLinesLandInTheGlyphPlaneAtTheirTransformedStarts) {
  ScratchPort port(400, 300);
  PaintRect(&port.get()->portRect);  // everything black, so the clear shows
  // Green and blue are one unit below what the context's fill colour 0.4, 0.7, 0.9 becomes (0xB333
  // and 0xE666). That small gap lets the checks below tell a style's own colour from the fill
  // colour.
  const RGBColor blue{0x6666, 0xB332, 0xE665};
  StartDrawLog();
  CGContextRef context = nullptr;
  ASSERT_EQ(noErr, QDBeginCGContext(port.get(), &context));
  // Counted with the context already open, so the figure after QDEndCGContext has to be one lower.
  const SInt32 before = OverlayContextCount();
  CGContextSaveGState(context);
  CGContextSetAlpha(context, 0.5);
  CGContextRotateCTM(context, 0.78);
  CGContextSetRGBFillColor(context, 0.4, 0.7, 0.9, 1.0);
  CGContextClearRect(context, CGRectMake(0, 0, 4000, 4000));
  CGContextSetTextDrawingMode(context, kCGTextFill);
  // The rotated square's bounding box covers the whole port.
  EXPECT_TRUE(port.Marked().empty());

  // The first two lines carry a colour in their style and the third has none, so both sources of
  // text colour are covered by one drawing sequence.
  DrawLine(context, u"PREVIEW", {kFontSans, 64, true, blue}, 0, 0);
  DrawLine(context, u"not the disk", {kFontSans, 48, true, blue}, 0, -50);
  DrawLine(context, u"fill", {kFontMono, 12, false, {}}, 100, 100);
  CGContextFlush(context);
  CGContextRestoreGState(context);
  // Alpha is compared in thousandths: 1.0 gives 1000 - 1000 = 0, so the saved state with full
  // opacity is back.
  EXPECT_EQ(0, std::lround(CGContextGetAlpha(context) * 1000) - 1000);
  // The matrix entry b holds the sine of the rotation, so zero means the turn by 0.78 is undone as
  // well.
  EXPECT_EQ(0.0, CGContextGetCTM(context).b);
  ASSERT_EQ(noErr, QDEndCGContext(port.get(), &context));
  EXPECT_EQ(nullptr, context);
  // The count also shows that the layouts disposed of in DrawLine left no reference to the context
  // behind.
  EXPECT_EQ(before - 1, OverlayContextCount());
  StopDrawLog();

  // Starts: (0,0) -> bottom-left; (0,-50) rotated by 0.78 -> (35.2, -35.6)
  // context space -> local (35, 336): below the port, not in the plane;
  // (100,100) -> (0.0..., 141.4) -> local (0, 159) roughly.
  const double c = std::cos(0.78), s = std::sin(0.78);
  // x and y are the starts as passed to DrawLine, before rotation; the loop works out the port
  // position from them.
  struct Expect {
    const char* text;
    double x, y;
    SInt16 size;
    RGBColor color;
  } expect[] = {
      {"PREVIEW", 0, 0, 64, blue},
      {"not the disk", 0, -50, 48, blue},
      {"fill", 100, 100, 12, {0x6666, 0xB333, 0xE666}},  // the fill colour
  };
  auto log = DrawLogEntriesOf(DrawLogKind::kOverlayText);
  // The loop indexes three entries, so a shorter log has to stop the test here.
  ASSERT_EQ(3u, log.size());
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expect[i].text);
    const auto& e = log[i];
    // Standard rotation, rounded to whole pixels. For (100,100), h is 71.1 - 70.3 = 0.8, which
    // rounds to 1.
    SInt16 h = SInt16(std::lround(c * expect[i].x - s * expect[i].y));
    // Context y grows upwards from the bottom edge and port v grows downwards, hence the
    // subtraction from the height of 300. For (0,-50), y is -35.5, rounded to -36, and v is 336.
    SInt16 v = SInt16(300 - std::lround(s * expect[i].x + c * expect[i].y));
    EXPECT_EQ("ATSUDrawText", e.call);
    EXPECT_EQ(expect[i].text, e.text);
    EXPECT_EQ(h, e.point.h);
    EXPECT_EQ(v, e.point.v);
    EXPECT_EQ(expect[i].size, e.size);
    EXPECT_EQ(expect[i].color.red, e.color.red);
    EXPECT_EQ(expect[i].color.green, e.color.green);
    EXPECT_EQ(expect[i].color.blue, e.color.blue);
    // The entry's spare numbers hold the drawing state: the text mode here, then alpha and angle
    // as whole thousandths, so 0.5 reads 500 and 0.78 reads 780.
    EXPECT_EQ(kCGTextFill, e.value);
    EXPECT_EQ(500, e.extra);   // alpha
    EXPECT_EQ(780, e.extra2);  // rotation
  }
  // In the plane: horizontal runs at the start, in the style's state.
  auto runs = GlyphRunsOnLine(port.get(), 300);
  // A baseline of 300 lies just past the last pixel row, 299, and the line still has to be placed.
  ASSERT_EQ(1u, runs.size());
  EXPECT_EQ("PREVIEW", runs[0].text);
  EXPECT_EQ(0, runs[0].start.h);
  EXPECT_EQ(kFontSans, runs[0].font);
  EXPECT_EQ(64, runs[0].size);
  EXPECT_EQ(blue.green, runs[0].color.green);
  auto fill = GlyphRunsOnLine(port.get(), log[2].point.v);
  ASSERT_EQ(1u, fill.size());
  EXPECT_EQ("fill", fill[0].text);
  EXPECT_EQ(log[2].point.h, fill[0].start.h);
  EXPECT_EQ(kFontMono, fill[0].font);
  // The line below the port is logged but not placed.
  EXPECT_GT(log[1].point.v, 300);
  // Of the three strings only "not the disk" contains "not", so its absence proves that the line
  // was left out.
  EXPECT_EQ(std::string::npos, GlyphTextInRect(port.get(), port.get()->portRect).find("not"));
  // The port's own text state is untouched.
  EXPECT_EQ(systemFont, port.get()->txFont);
}

TEST(Overlay, InvisibleTextIsLoggedButNotPlacedAndStateStackUnderflowIsHarmless) {
  ScratchPort port(200, 100);
  CGContextRef context = nullptr;
  ASSERT_EQ(noErr, QDBeginCGContext(port.get(), &context));
  // The calls that follow rely on the context being usable after this unmatched restore.
  CGContextRestoreGState(context);  // nothing saved
  CGContextSetTextDrawingMode(context, kCGTextInvisible);
  CGContextSetTextDrawingMode(context, 99);  // refused
  EXPECT_EQ(kCGTextInvisible, CGContextGetTextDrawingMode(context));
  // An alpha above the range has to leave the context at 1.0.
  CGContextSetAlpha(context, 7);
  EXPECT_EQ(1.0, CGContextGetAlpha(context));
  StartDrawLog();
  // The start maps to local (10, 50), well inside the 200 by 100 port, so only the invisible mode
  // can account for the missing glyphs.
  DrawLine(context, u"hidden", {kFontSans, 12, false, {}}, 10, 50);
  StopDrawLog();
  EXPECT_EQ(1u, DrawLogEntriesOf(DrawLogKind::kOverlayText).size());
  EXPECT_EQ(0u, port.get()->canvas.glyphs.Count());
  // Ending on another port is refused and keeps the context.
  ScratchPort other(10, 10);
  // The refused call must not clear the caller's pointer, because the right port still needs it to
  // close the context.
  EXPECT_EQ(paramErr, QDEndCGContext(other.get(), &context));
  EXPECT_NE(nullptr, context);
  EXPECT_EQ(noErr, QDEndCGContext(port.get(), &context));
}

TEST(Overlay, RetainedContextOutlivesEndAndLayoutsCheckTheirArguments) {
  ScratchPort port(200, 100);
  // Taken before any context is opened, so every later count is relative to it.
  const SInt32 start = OverlayContextCount();
  CGContextRef context = nullptr;
  ASSERT_EQ(noErr, QDBeginCGContext(port.get(), &context));
  CGContextRef kept = CGContextRetain(context);
  ASSERT_EQ(noErr, QDEndCGContext(port.get(), &context));
  EXPECT_EQ(start + 1, OverlayContextCount());
  // QDEndCGContext has cleared `context`, but the retained reference still draws into the same
  // port.
  DrawLine(kept, u"again", {kFontSans, 12, false, {}}, 8, 50);
  EXPECT_EQ("again", GlyphTextInRect(port.get(), port.get()->portRect));
  CGContextRelease(kept);
  EXPECT_EQ(start, OverlayContextCount());

  // Styles refuse bad attributes and keep what they had.
  ATSUStyle style = MakeStyle({kFontMono, 12, false, {}});
  Fixed zero = 0;
  UInt16 shortFont = 3;
  ATSUAttributeTag sizeTag = kATSUSizeTag, fontTag = kATSUFontTag, badTag = 9999;
  ByteCount fixedSize = sizeof(Fixed), shortSize = sizeof(shortFont);
  ATSUAttributeValuePtr zeroValue = &zero, shortValue = &shortFont;
  // Each call breaks one rule: a size of zero, a font passed in two bytes, and an unknown tag.
  EXPECT_EQ(kATSUInvalidAttributeValueErr, ATSUSetAttributes(style, 1, &sizeTag, &fixedSize, &zeroValue));
  EXPECT_EQ(kATSUInvalidAttributeSizeErr, ATSUSetAttributes(style, 1, &fontTag, &shortSize, &shortValue));
  EXPECT_EQ(kATSUInvalidAttributeTagErr, ATSUSetAttributes(style, 1, &badTag, &fixedSize, &zeroValue));

  // Text ranges and runs must fit the text.
  const UniChar text[] = {'a', 'b', 'c'};
  ATSUTextLayout layout = nullptr;
  UniCharCount tooLong[] = {4};
  UniCharCount tooShort[] = {2};
  // In turn: characters 2 to 4 of a text of 3, a run of 4 that is longer than the text, and a run
  // of 2 that leaves the last character without a style.
  EXPECT_EQ(kATSUInvalidTextRangeErr, ATSUCreateTextLayoutWithTextPtr(text, 2, 2, 3, 1, tooShort, &style, &layout));
  EXPECT_EQ(kATSUInvalidTextRangeErr, ATSUCreateTextLayoutWithTextPtr(text, 0, 3, 3, 1, tooLong, &style, &layout));
  EXPECT_EQ(kATSUInvalidTextRangeErr, ATSUCreateTextLayoutWithTextPtr(text, 0, 3, 3, 1, tooShort, &style, &layout));
  EXPECT_EQ(nullptr, layout);
  UniCharCount two[] = {1, 2};
  ATSUStyle styles[] = {style, style};
  ASSERT_EQ(noErr, ATSUCreateTextLayoutWithTextPtr(text, 0, 3, 3, 2, two, styles, &layout));
  // No context yet; then a range past the text.
  EXPECT_EQ(paramErr, ATSUDrawText(layout, 0, 3, 0, 0));
  ASSERT_EQ(noErr, QDBeginCGContext(port.get(), &context));
  ATSUAttributeTag tag = kATSUCGContextTag;
  ByteCount size = sizeof(CGContextRef);
  ATSUAttributeValuePtr value = &context;
  ASSERT_EQ(noErr, ATSUSetLayoutControls(layout, 1, &tag, &size, &value));
  // The arguments are offset and length, so 2 + 2 = 4 runs past the three characters.
  EXPECT_EQ(kATSUInvalidTextRangeErr, ATSUDrawText(layout, 2, 2, 0, 0));
  EXPECT_EQ(noErr, ATSUDrawText(layout, 1, 2, 0, 40 << 16));  // "bc" at local (0, 60)
  // "again" is still in the plane from the earlier draw at v = 50, and so reads before "bc" at 60.
  EXPECT_EQ("again\nbc", GlyphTextInRect(port.get(), port.get()->portRect));
  ASSERT_EQ(noErr, QDEndCGContext(port.get(), &context));
  EXPECT_EQ(start + 1, OverlayContextCount());  // the layout holds it
  // This drops the last reference to the context, which the final count confirms.
  ATSUDisposeTextLayout(layout);
  ATSUDisposeStyle(style);
  EXPECT_EQ(start, OverlayContextCount());
}

}  // namespace
