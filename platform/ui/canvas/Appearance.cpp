/*
 * Answers theme colours, fonts and metrics from fixed tables and draws frames, buttons, text and
 * focus rings into the current port. Colours come from a lookup by brush or text code, then drop
 * to black or white for shallow or grey devices. Shapes are built as bands and painted; the frame,
 * button, text box and sound calls each leave a draw log entry. Text is decoded to code points,
 * then measured, wrapped and truncated by face alone, so the font size does not alter a width. A
 * saved drawing state belongs to the caller until it is disposed.
 */
#include "platform/ui/canvas/Appearance.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/FontMetrics.h"
#include "platform/ui/canvas/Painter.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"

namespace {
constexpr RGBColor kBlackRGB{0, 0, 0};
constexpr RGBColor kWhiteRGB{0xFFFF, 0xFFFF, 0xFFFF};
constexpr RGBColor Grey(UInt16 g) { return RGBColor{g, g, g}; }
constexpr RGBColor kFocusRGB{0x3333, 0x6666, 0xCCCC};
constexpr RGBColor kFrameRGB = Grey(0x8888);
constexpr RGBColor kFrameInactiveRGB = Grey(0xAAAA);
constexpr RGBColor kInactiveTextRGB = Grey(0x7777);

bool gRegistered = false;
// Counts the sound calls for ThemeSoundCount; nothing here sets it back to zero.
UInt32 gSounds = 0;
long gLiveStates = 0;

// Asks for the port at each call, so the caller must have made the right port current before
// drawing.
GrafPort* ThemePort() {
  GrafPtr p;
  GetPort(&p);
  return p;
}

RGBColor HiliteRGB() {
  RGBColor c;
  LMGetHiliteRGB(&c);
  return c;
}

// A brush with no case of its own, an unknown number included, comes out white and reports no
// error.
RGBColor BrushColor(ThemeBrush brush) {
  switch (brush) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8: return Grey(0xDDDD);
    case 9: return Grey(0xEEEE);
    case 12: return Grey(0xDDDD);
    case 13: return kBlackRGB;
    case 14: return HiliteRGB();
    case 19: return kFocusRGB;
    case 27: return kBlackRGB;
    case 28: return Grey(0x8888);
    case 29: return Grey(0xDDDD);
    case 30: return Grey(0xEEEE);
    case 31: return Grey(0xAAAA);
    case 44: return kWhiteRGB;
    case 45: return Grey(0x8888);
    case 46: return Grey(0xEEEE);
    case 47: return Grey(0xAAAA);
    case kThemeBrushPrimaryHighlightColor: return HiliteRGB();
    case kThemeBrushSecondaryHighlightColor: return Grey(0xDDDD);
    case kThemeBrushBlack: return kBlackRGB;
    default: return kWhiteRGB;
  }
}

// A code that is not listed gives black, so an unknown text colour is not an error either.
RGBColor TextColor(ThemeTextColor color) {
  switch (color) {
    case 2: case 4: case 6: case 8: case 10: case 13: case 16: case 19: case 24: return kInactiveTextRGB;
    case 11: case 14: case 17: case 20: case kThemeTextColorWhite: return kWhiteRGB;
    default: return kBlackRGB;
  }
}

// At depth 1 and 2 and on grey devices: black or white.
RGBColor ForDevice(RGBColor c, SInt16 depth, Boolean color) {
  // Colour is kept only when both conditions hold: a deep grey device is reduced as well.
  if (depth >= 4 && color) return c;
  // A weighted mean of the channels. The largest sum, 65535 * 100, fits in 32 bits. The focus
  // colour gives (13107 * 30 + 26214 * 59 + 52428 * 11) / 100 = 25165, which is below 0x8000 and
  // so black.
  UInt32 luminance = (UInt32(c.red) * 30 + UInt32(c.green) * 59 + UInt32(c.blue) * 11) / 100;
  // Mid greys split here: 0x8888 turns white, while the inactive text grey 0x7777 turns black and
  // looks the same as active text.
  return luminance > 0x8000 ? kWhiteRGB : kBlackRGB;
}

// Pressed and rollover parts count as active; a state outside these three is drawn in the inactive
// colours.
bool Active(ThemeDrawState s) { return s == kThemeStateActive || s == kThemeStatePressed || s == kThemeStateRollover; }

void PaintIn(const rgn::Bands& shape, const RGBColor& c) {
  painter::Paint(ThemePort(), shape, painter::Solid(PixelOf(c)), patCopy);
}

// Works in 32 bits, so that an edge near the end of the 16-bit range does not wrap round.
rgn::Bands Outset(const Rect& r, SInt32 by) {
  return rgn::FromRect(SInt32(r.left) - by, SInt32(r.top) - by, SInt32(r.right) + by, SInt32(r.bottom) + by);
}

// The bands between two outlines of the same rectangle. A negative distance lies inside it:
// Ring(r, 1, 0) is a one-pixel line just outside the edge, Ring(r, 0, -1) one just inside.
rgn::Bands Ring(const Rect& r, SInt32 outer, SInt32 inner) {
  return rgn::Combine(Outset(r, outer), Outset(r, inner), rgn::Op::kDiff);
}

void LogFrame(DrawLogKind kind, const char* call, const Rect& r, SInt32 value, const RGBColor& c) {
  DrawLogEntry e{kind, call, ""};
  e.port = ThemePort();
  e.rect = r;
  e.value = value;
  e.color = c;
  LogDraw(std::move(e));
}

// Shared by the edit text and list box frames. The line falls outside the rectangle, so the
// content is not painted over, but one more pixel on each side is touched.
OSStatus Frame(const char* call, const Rect* r, ThemeDrawState state) {
  if (!r) return paramErr;
  RGBColor c = Active(state) ? kFrameRGB : kFrameInactiveRGB;
  PaintIn(Ring(*r, 1, 0), c);
  LogFrame(DrawLogKind::kThemeFrame, call, *r, SInt32(state), c);
  return noErr;
}

// Decodes the UTF-16 units, so that measuring, wrapping and cutting work on whole code points and
// do not split a surrogate pair.
std::u32string StringOf(CFStringRef s) {
  CFIndex n = CFStringGetLength(s);
  std::vector<UniChar> units(size_t(std::max<CFIndex>(n, 0)));
  if (n > 0) CFStringGetCharacters(s, CFRangeMake(0, n), units.data());
  return DecodeUTF16(units.data(), units.size());
}

// The face a theme font draws in (Style only: the model measures by face).
Style FaceOf(ThemeFontID id) {
  if (id == kThemeCurrentPortFont) return ThemePort()->txFace;
  // Stays normal for an unknown font, because GetThemeFont then returns before it writes its
  // outputs.
  Style style = normal;
  SInt16 size = 0;
  Str255 name;
  GetThemeFont(id, 0, name, &size, &style);
  return style;
}

SInt32 Width(const std::u32string& s, Style face) {
  SInt32 w = 0;
  for (char32_t c : s) w += fontmodel::AdvanceOf(c, face);
  return w;
}

// Lines: broken at line ends, and at spaces to fit `width` when wrapping
// (a word longer than the line is cut at a character).
std::vector<std::u32string> Lines(const std::u32string& text, Style face, bool wrap, SInt32 width) {
  std::vector<std::u32string> out;
  std::u32string line;
  // The length of the line up to and including its last space, which is also the index where the
  // next word starts.
  size_t lastSpace = std::u32string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c == U'\r' || c == U'\n') {
      // A carriage return followed by a line feed is one line end, not two.
      if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n') ++i;
      out.push_back(line);
      line.clear();
      lastSpace = std::u32string::npos;
      continue;
    }
    line += c;
    if (c == U' ') lastSpace = line.size();
    // A space does not cause a break, so spaces may run past the width. The size test keeps at
    // least one character on each wrapped line, even when the width is zero or negative.
    if (wrap && c != U' ' && Width(line, face) > width && line.size() > 1) {
      if (lastSpace != std::u32string::npos) {
        // The spaces at a break hang: they are not drawn.
        size_t end = lastSpace;
        while (end > 0 && line[end - 1] == U' ') --end;
        // With room for five equal characters, "ab cd ef" overflows at the "e": lastSpace is 6,
        // end steps back to 5, "ab cd" goes out and "e" starts the next line.
        out.push_back(line.substr(0, end));
        line = line.substr(lastSpace);
      } else {
        // No space to break at: the character that overflowed moves to the next line and the rest
        // goes out.
        out.push_back(line.substr(0, line.size() - 1));
        line = line.substr(line.size() - 1);
      }
      // What is left over holds no space, since the cut was made after the last one.
      lastSpace = std::u32string::npos;
    }
  }
  // Added even when empty: empty text gives one line, and text that ends in a line end gives an
  // empty last line.
  out.push_back(line);
  return out;
}

struct SavedState {
  PenState pen;
  RGBColor fg, bg;
  Pattern bkPat;
  // Null when the port had no pixel pattern; otherwise a copy that belongs to this state.
  PixPatHandle bkPixPat;
  SInt16 font, size, mode;
  Style face;
};
}  // namespace

struct OpaqueThemeDrawingState {
  SavedState state;
};

// Sets a flag and keeps no count, so one unregister undoes any number of registrations.
OSStatus RegisterAppearanceClient() {
  gRegistered = true;
  return noErr;
}
OSStatus UnregisterAppearanceClient() {
  gRegistered = false;
  return noErr;
}
bool IsRegisteredAppearanceClient() { return gRegistered; }

OSStatus GetThemeBrushAsColor(ThemeBrush brush, SInt16 depth, Boolean colorDevice, RGBColor* color) {
  if (!color) return paramErr;
  *color = ForDevice(BrushColor(brush), depth, colorDevice);
  return noErr;
}

OSStatus GetThemeTextColor(ThemeTextColor color, SInt16 depth, Boolean colorDevice, RGBColor* outColor) {
  if (!outColor) return paramErr;
  *outColor = ForDevice(TextColor(color), depth, colorDevice);
  return noErr;
}

// Only the foreground colour changes; the pen's pattern, size and mode stay as they are.
OSStatus SetThemePen(ThemeBrush brush, SInt16 depth, Boolean isColorDevice) {
  RGBColor c = ForDevice(BrushColor(brush), depth, isColorDevice);
  RGBForeColor(&c);
  return noErr;
}

OSStatus SetThemeTextColor(ThemeTextColor color, SInt16 depth, Boolean isColorDevice) {
  RGBColor c = ForDevice(TextColor(color), depth, isColorDevice);
  RGBForeColor(&c);
  return noErr;
}

OSStatus SetThemeBackground(ThemeBrush brush, SInt16 depth, Boolean isColorDevice) {
  RGBColor c = ForDevice(BrushColor(brush), depth, isColorDevice);
  Pattern white;
  // A white pattern shows nothing but the background colour, so a pattern left from before does
  // not show through the brush colour.
  BackPat(GetQDGlobalsWhite(&white));
  RGBBackColor(&c);
  return noErr;
}

// Each output may be null. An unknown font answers paramErr and leaves the outputs untouched; the
// script is ignored.
OSStatus GetThemeFont(ThemeFontID fontID, ScriptCode, Str255 outFontName, SInt16* outFontSize, Style* outStyle) {
  SInt16 family = systemFont, size = 12;
  Style style = normal;
  switch (fontID) {
    case kThemeSystemFont: case kThemeMenuTitleFont: case kThemeMenuItemFont: case kThemeMenuItemMarkFont:
    case kThemeMenuItemCmdKeyFont: case kThemeWindowTitleFont: case kThemePushButtonFont:
      break;
    case kThemeSmallSystemFont: size = 10; break;
    case kThemeSmallEmphasizedSystemFont: size = 10; style = bold; break;
    case kThemeEmphasizedSystemFont: case kThemeAlertHeaderFont: style = bold; break;
    case kThemeUtilityWindowTitleFont: size = 10; break;
    case kThemeViewsFont: case kThemeLabelFont: family = applicationFont; size = 10; break;
    case kThemeApplicationFont: family = applicationFont; break;
    case kThemeCurrentPortFont:
      family = ThemePort()->txFont;
      size = ThemePort()->txSize;
      style = ThemePort()->txFace;
      break;
    default: return paramErr;
  }
  if (outFontName) GetFontName(family, outFontName);
  if (outFontSize) *outFontSize = size;
  if (outStyle) *outStyle = style;
  return noErr;
}

OSStatus GetThemeMetric(ThemeMetric metric, SInt32* value) {
  static constexpr SInt32 kValues[] = {16, 16, 16, 16, 2, 1, 1, 3, 2, 1, 16, 8, 1, 0, 8, 16, 8, 16, 16, 16, 16};
  // The bound follows the table's length. The comparison is unsigned, so a negative metric is
  // refused too.
  if (!value || metric >= sizeof kValues / sizeof kValues[0]) return paramErr;
  *value = kValues[metric];
  return noErr;
}

// The caller owns the result and must release it with DisposeThemeDrawingState, or with
// SetThemeDrawingState and its dispose flag.
OSStatus GetThemeDrawingState(ThemeDrawingState* outState) {
  if (!outState) return paramErr;
  GrafPort* p = ThemePort();
  auto* s = new OpaqueThemeDrawingState;
  GetPenState(&s->state.pen);
  s->state.fg = p->rgbFgColor;
  s->state.bg = p->rgbBkColor;
  s->state.bkPat = p->bkPat;
  s->state.bkPixPat = nullptr;
  if (p->bkPixPat) {
    // A copy, so that later changes to the port's own pattern do not reach the saved state.
    s->state.bkPixPat = NewPixPat();
    CopyPixPat(p->bkPixPat, s->state.bkPixPat);
  }
  s->state.font = p->txFont;
  s->state.size = p->txSize;
  s->state.mode = p->txMode;
  s->state.face = p->txFace;
  ++gLiveStates;
  *outState = s;
  return noErr;
}

// Restores into the port that is current now, which need not be the one the state was read from.
// Without the dispose flag the state stays valid and can be restored again.
OSStatus SetThemeDrawingState(ThemeDrawingState inState, Boolean inDisposeNow) {
  if (!inState) return paramErr;
  // A reference into inState, which is why the disposal below comes after the last use of it.
  const SavedState& s = inState->state;
  SetPenState(&s.pen);
  RGBForeColor(&s.fg);
  RGBBackColor(&s.bg);
  if (s.bkPixPat) {
    BackPixPat(s.bkPixPat);
  } else {
    BackPat(&s.bkPat);
  }
  TextFont(s.font);
  TextSize(s.size);
  TextMode(s.mode);
  TextFace(s.face);
  if (inDisposeNow) DisposeThemeDrawingState(inState);
  return noErr;
}

OSStatus DisposeThemeDrawingState(ThemeDrawingState inState) {
  if (!inState) return paramErr;
  DisposePixPat(inState->state.bkPixPat);
  delete inState;
  --gLiveStates;
  return noErr;
}

// Resets the pen, colours, background pattern and text mode, but leaves the port's font, size and
// face alone.
OSStatus NormalizeThemeDrawingState() {
  PenNormal();
  RGBForeColor(&kBlackRGB);
  RGBBackColor(&kWhiteRGB);
  Pattern white;
  BackPat(GetQDGlobalsWhite(&white));
  TextMode(srcOr);
  return noErr;
}

// Goes up with each saved state and down with each disposal, so a balance above zero means that a
// state is still held.
long LiveThemeDrawingStates() { return gLiveStates; }

OSStatus DrawThemeEditTextFrame(const Rect* inRect, ThemeDrawState inState) {
  return Frame("DrawThemeEditTextFrame", inRect, inState);
}

OSStatus DrawThemeListBoxFrame(const Rect* inRect, ThemeDrawState inState) {
  return Frame("DrawThemeListBoxFrame", inRect, inState);
}

OSStatus DrawThemeFocusRect(const Rect* inRect, Boolean inHasFocus) {
  if (!inRect) return paramErr;
  // Stands only if the metric lookup fails, since its result is not checked.
  SInt32 outset = 3;
  GetThemeMetric(kThemeMetricFocusRectOutset, &outset);
  rgn::Bands ring = Ring(*inRect, outset, 0);
  if (inHasFocus) {
    PaintIn(ring, kFocusRGB);
  } else {
    // Losing the focus paints the same ring with the port's background, which wipes the ring drawn
    // earlier. The rectangle and the background must therefore match those of the earlier call.
    painter::Paint(ThemePort(), ring, painter::Background(ThemePort()), patCopy);
  }
  // The colour logged is the focus colour in both cases; the value, 1 or 0, tells drawing from
  // wiping.
  LogFrame(DrawLogKind::kFocusRing, "DrawThemeFocusRect", *inRect, inHasFocus ? 1 : 0, kFocusRGB);
  return noErr;
}

OSStatus DrawThemePlacard(const Rect* inRect, ThemeDrawState inState) {
  if (!inRect) return paramErr;
  RGBColor face = Active(inState) ? Grey(0xDDDD) : Grey(0xEEEE);
  PaintIn(painter::RectBands(*inRect), face);
  // Painted after the face because it lies inside the rectangle, on top of the face's outer
  // pixels. Only the face depends on the state.
  PaintIn(Ring(*inRect, 0, -1), kFrameRGB);
  LogFrame(DrawLogKind::kThemeFrame, "DrawThemePlacard", *inRect, SInt32(inState), face);
  return noErr;
}

OSStatus DrawThemeSeparator(const Rect* inRect, ThemeDrawState inState) {
  if (!inRect) return paramErr;
  const Rect& r = *inRect;
  // The longer side decides the direction, and a square counts as horizontal. A rectangle 100 wide
  // and 4 high gives one row of pixels along its top, not its middle.
  bool horizontal = SInt32(r.right) - r.left >= SInt32(r.bottom) - r.top;
  rgn::Bands line = horizontal ? rgn::FromRect(r.left, r.top, r.right, SInt32(r.top) + 1)
                               : rgn::FromRect(r.left, r.top, SInt32(r.left) + 1, r.bottom);
  PaintIn(line, kFrameRGB);
  LogFrame(DrawLogKind::kThemeFrame, "DrawThemeSeparator", r, SInt32(inState), kFrameRGB);
  return noErr;
}

OSStatus GetThemeButtonContentBounds(const Rect* inBounds, ThemeButtonKind inKind, const ThemeButtonDrawInfo*,
                                     Rect* outBounds) {
  if (!inBounds || !outBounds) return paramErr;
  Rect r = *inBounds;
  switch (inKind) {
    case kThemeCheckBox: case kThemeRadioButton: case kThemeSmallCheckBox: case kThemeSmallRadioButton:
      // Leaves room for the box, but stops at the right edge: bounds from 0 to 10 give an empty
      // content rectangle at 10, not an inverted one.
      r.left = SInt16(std::min<SInt32>(SInt32(r.left) + 16, r.right));
      break;
    case kThemePopupButton:
      r.left = SInt16(std::min<SInt32>(SInt32(r.left) + 8, r.right));
      // Uses the left edge already moved above. Bounds from 0 to 20 give left 8 and right max(4,
      // 8) = 8, so the content is empty and not inverted.
      r.right = SInt16(std::max<SInt32>(SInt32(r.right) - 16, r.left));
      break;
    case kThemeBevelButton: case kThemeSmallBevelButton: case kThemeLargeBevelButton:
    case kThemeListHeaderButton: case kThemeRoundedBevelButton:
      InsetRect(&r, 2, 0);
      break;
    default:
      InsetRect(&r, 8, 0);
      break;
  }
  *outBounds = r;
  return noErr;
}

// Erases through the caller's callback, draws the part, logs it, then lets the label callback draw
// on top. Both callbacks are optional and are told depth 32 and colour; the previous draw info is
// not used.
OSStatus DrawThemeButton(const Rect* inBounds, ThemeButtonKind inKind, const ThemeButtonDrawInfo* inNewInfo,
                         const ThemeButtonDrawInfo*, ThemeEraseUPP inEraseProc, ThemeButtonDrawUPP inLabelProc,
                         UInt32 inUserData) {
  if (!inBounds || !inNewInfo) return paramErr;
  const Rect& r = *inBounds;
  ThemeDrawState state = inNewInfo->state;
  // Pressed is tested first because Active is true for it as well.
  RGBColor face = state == kThemeStatePressed ? BrushColor(31) : (Active(state) ? BrushColor(29) : BrushColor(30));
  RGBColor frame = Active(state) ? BrushColor(27) : BrushColor(28);
  if (inEraseProc) inEraseProc(inBounds, inUserData, 32, true);
  switch (inKind) {
    case kThemeCheckBox: case kThemeSmallCheckBox: case kThemeRadioButton: case kThemeSmallRadioButton: {
      // Centres the 12-pixel box: bounds from 10 to 28 give 10 + (18 - 12) / 2 = 13. In lower
      // bounds the box sticks out above and below.
      SInt32 top = SInt32(r.top) + (SInt32(r.bottom) - r.top - 12) / 2;
      rgn::Bands box = (inKind == kThemeRadioButton || inKind == kThemeSmallRadioButton)
                           ? shapes::RoundRectBands(r.left, top, SInt32(r.left) + 12, top + 12, 12, 12)
                           : rgn::FromRect(r.left, top, SInt32(r.left) + 12, top + 12);
      rgn::Bands inside = rgn::Inset(box, 1, 1);
      PaintIn(rgn::Combine(box, inside, rgn::Op::kDiff), frame);
      // The inside from the background: a mark drawn before goes.
      painter::Paint(ThemePort(), inside, painter::Background(ThemePort()), patCopy);
      if (inNewInfo->value == kThemeButtonOn) {
        // Insetting the 12-pixel box by 3 leaves a mark of 6 by 6 pixels.
        PaintIn(rgn::Inset(box, 3, 3), frame);
      } else if (inNewInfo->value == kThemeButtonMixed) {
        // The mixed state is a dash, 6 pixels wide and one high.
        PaintIn(rgn::FromRect(SInt32(r.left) + 3, top + 6, SInt32(r.left) + 9, top + 7), frame);
      }
      {
        // The state as a glyph: shown in cells, the box's few pixels look
        // the same checked or not. It sits on the baseline of a text line
        // centred in the bounds, as the title beside it does, so that both
        // fall in one cell row wherever the control stands.
        const bool radio = inKind == kThemeRadioButton || inKind == kThemeSmallRadioButton;
        const SInt32 height = SInt32(r.bottom) - r.top;
        // The maximum with zero keeps the line starting at the top when the bounds are lower than
        // a text line.
        const SInt32 baseline =
            SInt32(r.top) + std::max<SInt32>(0, (height - fontmodel::kLineHeight) / 2) + fontmodel::kAscent;
        const char32_t mark = inNewInfo->value == kThemeButtonOn      ? (radio ? U'\u25C9' : U'\u2612')
                              : inNewInfo->value == kThemeButtonMixed ? (radio ? U'\u229D' : U'\u229F')
                                                                      : (radio ? U'\u25CB' : U'\u2610');
        // Drawing the mark needs the pen, so its place is kept and put back for the caller.
        Point pen;
        GetPen(&pen);
        MoveTo(r.left, SInt16(std::clamp<SInt32>(baseline, -32768, 32767)));
        DrawCharacters(std::u32string(1, mark), nullptr);
        MoveTo(pen.h, pen.v);
      }
      break;
    }
    case kThemePushButton: case kThemeRoundButton: case kThemeLargeRoundButton: {
      rgn::Bands shape = shapes::RoundRectBands(r.left, r.top, r.right, r.bottom, 8, 8);
      PaintIn(shape, face);
      PaintIn(rgn::Combine(shape, rgn::Inset(shape, 1, 1), rgn::Op::kDiff), frame);
      // The default ring starts 3 pixels outside the bounds and is 2 thick, which leaves a
      // one-pixel gap round the button. Whoever erases the button must cover those 3 pixels too.
      if (inNewInfo->adornment & kThemeAdornmentDefault) {
        rgn::Bands outer = shapes::RoundRectBands(SInt32(r.left) - 3, SInt32(r.top) - 3, SInt32(r.right) + 3,
                                                  SInt32(r.bottom) + 3, 14, 14);
        PaintIn(rgn::Combine(outer, rgn::Inset(outer, 2, 2), rgn::Op::kDiff), frame);
      }
      break;
    }
    default: {
      rgn::Bands shape = painter::RectBands(r);
      // A button that is on takes the pressed face, whatever its state.
      PaintIn(shape, inNewInfo->value == kThemeButtonOn ? BrushColor(31) : face);
      PaintIn(rgn::Combine(shape, rgn::Inset(shape, 1, 1), rgn::Op::kDiff), frame);
      // A scroll bar's arrow button shows its arrow as a glyph: a block in
      // the cell's middle would colour the window's edge beside the bar.
      if (inKind == kThemePopupButton || inKind == kThemeDisclosureButton) {
        // The arrow: a small block at the right, middle height.
        SInt32 mid = SInt32(r.top) + (SInt32(r.bottom) - r.top) / 2;
        PaintIn(rgn::FromRect(SInt32(r.right) - 12, mid - 2, SInt32(r.right) - 4, mid + 2), frame);
      }
      // 24 is the sum of the 8 and 16 pixel margins that GetThemeButtonContentBounds takes off a
      // pop-up button; below that there is no text area left.
      if (inKind == kThemePopupButton && SInt32(r.right) - r.left >= 24) {
        // And as a glyph in the cell before the right edge, on the line of
        // the item's text: a cell shows no block of a few pixels.
        const SInt32 height = SInt32(r.bottom) - r.top;
        const SInt32 baseline =
            SInt32(r.top) + std::max<SInt32>(0, (height - fontmodel::kLineHeight) / 2) + fontmodel::kAscent;
        Point pen;
        GetPen(&pen);
        // Starts where the content rectangle ends, so a title kept inside that rectangle does not
        // run under the arrow.
        MoveTo(SInt16(SInt32(r.right) - 16), SInt16(std::clamp<SInt32>(baseline, -32768, 32767)));
        DrawCharacters(U"\u25BE", nullptr);
        MoveTo(pen.h, pen.v);
      }
      break;
    }
  }
  // Logged before the label callback runs, so whatever the label logs follows its button.
  DrawLogEntry e{DrawLogKind::kButton, "DrawThemeButton", ""};
  e.port = ThemePort();
  e.rect = r;
  e.value = inKind;
  e.extra = SInt32(state);
  e.extra2 = inNewInfo->value;
  e.color = face;
  LogDraw(std::move(e));
  if (inLabelProc) {
    Rect content;
    // The label gets the content rectangle, clear of the box or the arrow, and not the full
    // bounds.
    GetThemeButtonContentBounds(inBounds, inKind, inNewInfo, &content);
    inLabelProc(&content, inKind, inNewInfo, inUserData, 32, true);
  }
  return noErr;
}

// The facing decides the side even when open: the mark starts at the left edge, or 8 pixels before
// the right one. The baseline is 12 below the top, whatever the frame's height.
void DrawThemeDisclosureMark(const Rect& frame, bool open, bool facingLeft) {
  const SInt32 h = facingLeft ? SInt32(frame.right) - 8 : frame.left;
  Point pen;
  GetPen(&pen);
  MoveTo(SInt16(std::clamp<SInt32>(h, -32768, 32767)), SInt16(std::clamp<SInt32>(SInt32(frame.top) + 12, -32768, 32767)));
  DrawCharacters(open ? U"\u25BC" : (facingLeft ? U"\u25C0" : U"\u25B6"), "DrawString");
  MoveTo(pen.h, pen.v);
}

// The state only reaches the log, so the caller must set the text colour first, for instance with
// SetThemeTextColor.
OSStatus DrawThemeTextBox(CFStringRef inString, ThemeFontID inFontID, ThemeDrawState inState, Boolean inWrapToWidth,
                          const Rect* inBoundingBox, SInt16 inJust, void*) {
  if (!inString || !inBoundingBox) return paramErr;
  GrafPort* p = ThemePort();
  const Rect& box = *inBoundingBox;
  Style face = FaceOf(inFontID);
  std::u32string text = StringOf(inString);
  SInt32 width = SInt32(box.right) - box.left;
  std::vector<std::u32string> lines = Lines(text, face, inWrapToWidth, width);
  // The text is drawn in the theme font, cut to the box; the port's state is kept.
  SInt16 savedFont = p->txFont, savedSize = p->txSize;
  Style savedFace = p->txFace;
  Point savedPen = p->pnLoc;
  if (inFontID != kThemeCurrentPortFont) {
    Str255 name;
    SInt16 size = 12;
    Style style = normal;
    GetThemeFont(inFontID, 0, name, &size, &style);
    SInt16 family = 0;
    GetFNum(name, &family);
    TextFont(family);
    TextSize(size);
    TextFace(style);
  }
  RgnHandle savedClip = NewRgn();
  GetClip(savedClip);
  RgnHandle clip = NewRgn();
  // Intersected with the clip already in place, so the text stays inside the box without escaping
  // the caller's own clip.
  rgn::Assign(clip, rgn::Combine(painter::BandsOf(savedClip), painter::RectBands(box), rgn::Op::kSect));
  SetClip(clip);
  DrawLogEntry e{DrawLogKind::kText, "DrawThemeTextBox", ToUTF8(text)};
  e.port = p;
  e.rect = box;
  // The first line's baseline at the box's left edge, even when the text is centred or flush
  // right.
  e.point = Point{SInt16(std::clamp<SInt32>(SInt32(box.top) + fontmodel::kAscent, -32768, 32767)), box.left};
  e.font = p->txFont;
  e.size = p->txSize;
  e.face = p->txFace;
  e.mode = p->txMode;
  e.color = p->rgbFgColor;
  e.value = SInt32(inState);
  e.extra = inJust;
  // One entry for the whole text, made after the font switch so that it records the font really
  // used.
  LogDraw(std::move(e));
  for (size_t i = 0; i < lines.size(); ++i) {
    SInt32 w = Width(lines[i], face);
    SInt32 h = box.left;
    // A line of 40 in a box of 100 starts 30 in. A line wider than the box starts left of it and
    // is clipped on both sides.
    if (inJust == teCenter) h = SInt32(box.left) + (width - w) / 2;
    if (inJust == teFlushRight) h = SInt32(box.right) - w;
    SInt32 v = SInt32(box.top) + fontmodel::kAscent + SInt32(i) * fontmodel::kLineHeight;
    // By now even the top of the line is past the largest coordinate. Without the stop, the clamp
    // below would draw the remaining lines on top of each other.
    if (v > 32767 + fontmodel::kAscent) break;
    MoveTo(SInt16(std::clamp<SInt32>(h, -32768, 32767)), SInt16(std::clamp<SInt32>(v, -32768, 32767)));
    DrawCharacters(lines[i], nullptr);
  }
  SetClip(savedClip);
  DisposeRgn(clip);
  DisposeRgn(savedClip);
  TextFont(savedFont);
  TextSize(savedSize);
  TextFace(savedFace);
  p->pnLoc = savedPen;
  return noErr;
}

// Text that fits is left untouched. Otherwise the string is replaced in place by a shortened form
// with an ellipsis, no wider than the limit.
OSStatus TruncateThemeText(CFMutableStringRef inString, ThemeFontID inFontID, ThemeDrawState, SInt16 inPixelWidthLimit,
                           TruncCode inTruncWhere, Boolean* outTruncated) {
  if (!inString) return paramErr;
  Style face = FaceOf(inFontID);
  std::u32string text = StringOf(inString);
  bool cut = Width(text, face) > inPixelWidthLimit;
  if (outTruncated) *outTruncated = cut;
  if (!cut) return noErr;
  SInt32 ellipsis = fontmodel::AdvanceOf(0x2026, face);
  std::u32string out;
  // When not even the ellipsis fits, out stays empty and the string is emptied.
  if (ellipsis <= inPixelWidthLimit) {
    SInt32 room = inPixelWidthLimit - ellipsis;
    size_t n = text.size(), left = 0, right = 0;
    if (inTruncWhere == truncMiddle) {
      // Tries to keep one character fewer each time, with the odd one going to the left part: k =
      // 5 keeps 3 and 2. At k = 0 nothing is kept and the test passes, since room is not negative.
      for (size_t k = n; k-- > 0;) {
        left = (k + 1) / 2;
        right = k / 2;
        if (Width(text.substr(0, left), face) + Width(text.substr(n - right), face) <= room) break;
        left = right = 0;
      }
    } else {
      // Any code other than truncMiddle cuts at the end: right stays 0, so nothing follows the
      // ellipsis.
      SInt32 used = 0;
      while (left < n && used + fontmodel::AdvanceOf(text[left], face) <= room) used += fontmodel::AdvanceOf(text[left++], face);
    }
    out = text.substr(0, left) + U"\u2026" + text.substr(n - right);
  }
  std::u16string units;
  for (char32_t c : out) {
    // Code points above 0xFFFF become a surrogate pair: 0x1F600 less 0x10000 is 0xF600, which
    // gives 0xD83D and 0xDE00.
    if (c >= 0x10000) {
      units += char16_t(0xD800 + ((c - 0x10000) >> 10));
      units += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      units += char16_t(c);
    }
  }
  CFStringRef replacement =
      CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar*>(units.data()), CFIndex(units.size()));
  // The string is still unchanged here, although outTruncated has already been set.
  if (!replacement) return memFullErr;
  CFStringReplaceAll(inString, replacement);
  CFRelease(replacement);
  return noErr;
}

// On entry ioBounds->h is the width to wrap to, read only when wrapping; on return it holds the
// widest line. Empty text still measures one line high.
OSStatus GetThemeTextDimensions(CFStringRef inString, ThemeFontID inFontID, ThemeDrawState, Boolean inWrapToWidth,
                                Point* ioBounds, SInt16* outBaseline) {
  if (!inString || !ioBounds) return paramErr;
  Style face = FaceOf(inFontID);
  std::vector<std::u32string> lines = Lines(StringOf(inString), face, inWrapToWidth, ioBounds->h);
  SInt32 widest = 0;
  for (const auto& l : lines) widest = std::max(widest, Width(l, face));
  ioBounds->h = SInt16(std::min<SInt32>(widest, 32767));
  ioBounds->v = SInt16(std::min<SInt32>(SInt32(lines.size()) * fontmodel::kLineHeight, 32767));
  // Negative because it is counted up from the bottom of the text: the last line's descent and
  // leading lie below its baseline.
  if (outBaseline) *outBaseline = SInt16(-(fontmodel::kDescent + fontmodel::kLeading));
  return noErr;
}

OSStatus SetThemeCursor(ThemeCursor inCursor) {
  SetShownThemeCursor(inCursor);
  return noErr;
}

namespace {
// Plays nothing: the call is counted and logged, with the kind both as a number and as text.
OSStatus Sound(const char* call, OSType kind) {
  ++gSounds;
  // Takes the bytes from the highest down, so 0x61626364 reads "abcd".
  char code[5] = {char(kind >> 24), char(kind >> 16), char(kind >> 8), char(kind), 0};
  // The explicit length keeps zero bytes, so the kind 0 from EndThemeDragSound still logs four
  // characters.
  DrawLogEntry e{DrawLogKind::kThemeSound, call, std::string(code, 4)};
  e.value = SInt32(kind);
  LogDraw(std::move(e));
  return noErr;
}
}  // namespace

OSStatus PlayThemeSound(ThemeSoundKind kind) { return Sound("PlayThemeSound", kind); }
OSStatus BeginThemeDragSound(ThemeDragSoundKind kind) { return Sound("BeginThemeDragSound", kind); }
OSStatus EndThemeDragSound() { return Sound("EndThemeDragSound", 0); }
UInt32 ThemeSoundCount() { return gSounds; }
