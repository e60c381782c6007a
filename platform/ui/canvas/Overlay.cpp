/*
 * Draws styled Unicode text and clears rectangles on a port through a context whose origin is the
 * port's bottom left corner, with y going up. A context holds a transform, alpha, fill colour and
 * text mode, which can be saved and restored as a stack. Text takes a style, then a layout made
 * from text and styled runs, then a context attached with ATSUSetLayoutControls; ATSUDrawText
 * fails without one. Contexts are counted references shared by the caller and the layouts, while
 * the port is only borrowed and must outlive their use.
 */
#include "platform/ui/canvas/Overlay.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/FontMetrics.h"
#include "platform/ui/canvas/Painter.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Text.h"

// Everything that CGContextSaveGState copies and CGContextRestoreGState brings back; a setting
// added here is covered by both without further code.
struct OverlayState {
  CGAffineTransform ctm{1, 0, 0, 1, 0, 0};
  CGFloat alpha = 1;
  RGBColor fill{0, 0, 0};
  CGTextDrawingMode textMode = kCGTextFill;
};

// Starts with one reference, owned by whoever began the context. States still in saved when the
// last reference goes are dropped with it.
struct OverlayContext {
  CGrafPtr port = nullptr;
  SInt32 refs = 1;
  OverlayState state;
  std::vector<OverlayState> saved;
};

// The size is 16.16 fixed point, so 12 << 16 is 12. While hasColor is false, the text takes the
// context's fill colour at the time of drawing.
struct OverlayStyle {
  ATSUFontID font = applicationFont;
  Fixed size = 12 << 16;
  bool hasColor = false;
  RGBColor color{0, 0, 0};
};

// The run lengths add up to the length of text, in UTF-16 units. Runs hold copies of their styles,
// so a style may be changed or disposed of once the layout exists. The layout holds its own
// reference to context.
struct OverlayLayout {
  std::u16string text;
  std::vector<std::pair<UniCharCount, OverlayStyle>> runs;
  CGContextRef context = nullptr;
};

namespace {

SInt32 g_contexts = 0;

// Maps 0 to 1 onto 0 to 65535, so 0.5 gives 32768. The finite test comes first because clamp lets
// a NaN through, and that has no defined integer value.
UInt16 Channel(CGFloat v) {
  if (!std::isfinite(v)) return 0;
  return UInt16(std::lround(std::clamp<CGFloat>(v, 0, 1) * 65535));
}

CGPoint Apply(const CGAffineTransform& t, CGFloat x, CGFloat y) {
  return CGPoint{t.a * x + t.c * y + t.tx, t.b * x + t.d * y + t.ty};
}

CGAffineTransform Concat(const CGAffineTransform& m, const CGAffineTransform& t) {
  // m applied first, then t: the new user space is m in the old one.
  return CGAffineTransform{m.a * t.a + m.b * t.c,   m.a * t.b + m.b * t.d,   m.c * t.a + m.d * t.c,
                           m.c * t.b + m.d * t.d,   m.tx * t.a + m.ty * t.c + t.tx,
                           m.tx * t.b + m.ty * t.d + t.ty};
}

// A context-space coordinate as a local one, clamped; false when not finite.
bool ToLocal(CGrafPtr port, CGPoint p, SInt32* h, SInt32* v) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  CGFloat lh = std::clamp<CGFloat>(std::round(port->portRect.left + p.x), -32768, 32767);
  // Flips the vertical axis: with portRect.bottom at 200, a context y of 30 becomes local 170. The
  // clamp keeps the result within the 16 bits of a Point.
  CGFloat lv = std::clamp<CGFloat>(std::round(port->portRect.bottom - p.y), -32768, 32767);
  *h = SInt32(lh);
  *v = SInt32(lv);
  return true;
}

// Turns a fraction into an integer for the draw log: 0.5 becomes 500. The clamp to a million keeps
// the product within 32 bits.
SInt32 Thousandths(CGFloat v) {
  return std::isfinite(v) ? SInt32(std::lround(std::clamp<CGFloat>(v, -1e6, 1e6) * 1000)) : 0;
}

}  // namespace

OSStatus QDBeginCGContext(CGrafPtr port, CGContextRef* context) {
  if (!port || !context) return paramErr;
  auto* made = new OverlayContext;
  made->port = port;
  *context = made;
  ++g_contexts;
  return noErr;
}

// Gives up the caller's reference and clears its pointer. A layout that still holds the context
// keeps it alive.
OSStatus QDEndCGContext(CGrafPtr port, CGContextRef* context) {
  if (!port || !context || !*context || (*context)->port != port) return paramErr;
  CGContextRelease(*context);
  *context = nullptr;
  return noErr;
}

CGContextRef CGContextRetain(CGContextRef context) {
  if (context) ++context->refs;
  return context;
}

void CGContextRelease(CGContextRef context) {
  if (!context) return;
  if (--context->refs == 0) {
    delete context;
    --g_contexts;
  }
}

SInt32 OverlayContextCount() { return g_contexts; }

void CGContextSaveGState(CGContextRef context) {
  if (context) context->saved.push_back(context->state);
}

void CGContextRestoreGState(CGContextRef context) {
  if (!context || context->saved.empty()) return;
  context->state = context->saved.back();
  context->saved.pop_back();
}

// An infinite alpha is clamped to 0 or 1, but a NaN would pass through the clamp, so it is ignored
// and the old value stays.
void CGContextSetAlpha(CGContextRef context, CGFloat alpha) {
  if (context && !std::isnan(alpha)) context->state.alpha = std::clamp<CGFloat>(alpha, 0, 1);
}

CGFloat CGContextGetAlpha(CGContextRef context) { return context ? context->state.alpha : 0; }

void CGContextRotateCTM(CGContextRef context, CGFloat angle) {
  if (!context || !std::isfinite(angle)) return;
  CGFloat c = std::cos(angle), s = std::sin(angle);
  // The rotation goes in front of the existing transform, so it turns about the current user
  // origin. A positive angle is counterclockwise: a quarter turn takes (1, 0) to (0, 1), which is
  // up on the port.
  context->state.ctm = Concat(CGAffineTransform{c, s, -s, c, 0, 0}, context->state.ctm);
}

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty) {
  if (!context || !std::isfinite(tx) || !std::isfinite(ty)) return;
  // The shift is measured along the current axes: after a quarter turn, moving by (5, 0) raises
  // the origin by 5.
  context->state.ctm = Concat(CGAffineTransform{1, 0, 0, 1, tx, ty}, context->state.ctm);
}

CGAffineTransform CGContextGetCTM(CGContextRef context) {
  return context ? context->state.ctm : CGAffineTransform{1, 0, 0, 1, 0, 0};
}

void CGContextSetRGBFillColor(CGContextRef context, CGFloat red, CGFloat green, CGFloat blue, CGFloat) {
  if (context) context->state.fill = RGBColor{Channel(red), Channel(green), Channel(blue)};
}

RGBColor CGContextGetFillColor(CGContextRef context) { return context ? context->state.fill : RGBColor{0, 0, 0}; }

void CGContextSetTextDrawingMode(CGContextRef context, CGTextDrawingMode mode) {
  if (context && mode >= kCGTextFill && mode <= kCGTextClip) context->state.textMode = mode;
}

CGTextDrawingMode CGContextGetTextDrawingMode(CGContextRef context) {
  return context ? context->state.textMode : kCGTextFill;
}

// Maps all four corners and paints the upright box around them in the port's background colour,
// since a rotation can make any corner the outermost. A 10 by 10 square turned by an eighth gives
// a box 14 by 14. Negative widths and heights work too, as the edges come from minimum and
// maximum.
void CGContextClearRect(CGContextRef context, CGRect rect) {
  if (!context) return;
  CGrafPtr port = context->port;
  const CGAffineTransform& t = context->state.ctm;
  CGFloat x0 = rect.origin.x, y0 = rect.origin.y, x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
  // Starts inside out, so that the first corner sets all four edges.
  SInt32 left = 32767, top = 32767, right = -32768, bottom = -32768;
  for (CGPoint corner : {Apply(t, x0, y0), Apply(t, x1, y0), Apply(t, x0, y1), Apply(t, x1, y1)}) {
    SInt32 h, v;
    if (!ToLocal(port, corner, &h, &v)) return;
    left = std::min(left, h);
    right = std::max(right, h);
    top = std::min(top, v);
    bottom = std::max(bottom, v);
  }
  if (left >= right || top >= bottom || port->canvas.pixels.empty()) return;
  painter::Paint(port, rgn::FromRect(left, top, right, bottom), painter::Solid(PixelOf(port->rgbBkColor)), patCopy);
}

void CGContextFlush(CGContextRef context) {
  if (context) QDFlushPortBuffer(context->port, nullptr);
}

OSStatus ATSUCreateStyle(ATSUStyle* style) {
  if (!style) return paramErr;
  *style = new OverlayStyle;
  return noErr;
}

OSStatus ATSUDisposeStyle(ATSUStyle style) {
  if (!style) return kATSUInvalidStyleErr;
  delete style;
  return noErr;
}

// Applies all the attributes or none: they gather in a copy that replaces the style only after the
// last one has passed. A count of zero succeeds even with null arrays.
OSStatus ATSUSetAttributes(ATSUStyle style, ItemCount count, const ATSUAttributeTag tags[], const ByteCount sizes[],
                           const ATSUAttributeValuePtr values[]) {
  if (!style) return kATSUInvalidStyleErr;
  if (count == 0) return noErr;
  if (!tags || !sizes || !values) return paramErr;
  OverlayStyle next = *style;
  for (ItemCount i = 0; i < count; ++i) {
    if (!values[i]) return kATSUInvalidAttributeValueErr;
    switch (tags[i]) {
      case kATSUFontTag: {
        if (sizes[i] != sizeof(ATSUFontID)) return kATSUInvalidAttributeSizeErr;
        ATSUFontID f = *static_cast<const ATSUFontID*>(values[i]);
        // ATSUDrawText narrows the font to SInt16 for the port, so larger numbers are refused
        // here.
        if (f > 0x7FFF) return kATSUInvalidAttributeValueErr;
        next.font = f;
        break;
      }
      case kATSUSizeTag: {
        if (sizes[i] != sizeof(Fixed)) return kATSUInvalidAttributeSizeErr;
        Fixed s = *static_cast<const Fixed*>(values[i]);
        if (s <= 0) return kATSUInvalidAttributeValueErr;
        next.size = s;
        break;
      }
      case kATSUColorTag:
        if (sizes[i] != sizeof(RGBColor)) return kATSUInvalidAttributeSizeErr;
        next.color = *static_cast<const RGBColor*>(values[i]);
        next.hasColor = true;
        break;
      default:
        return kATSUInvalidAttributeTagErr;
    }
  }
  *style = next;
  return noErr;
}

OSStatus ATSUCreateTextLayoutWithTextPtr(const UniChar* text, UniCharArrayOffset offset, UniCharCount length,
                                         UniCharCount totalLength, ItemCount numberOfRuns,
                                         const UniCharCount runLengths[], ATSUStyle styles[],
                                         ATSUTextLayout* layout) {
  if (!layout) return paramErr;
  *layout = nullptr;
  // The offset is compared first, so that totalLength - offset cannot wrap below zero.
  if ((length > 0 && !text) || offset > totalLength || length > totalLength - offset) {
    return kATSUInvalidTextRangeErr;
  }
  if (numberOfRuns > 0 && (!runLengths || !styles)) return paramErr;
  auto made = new OverlayLayout;
  // Copies the characters, so the caller's buffer need not outlive the call. A null text gets this
  // far only with a length of zero.
  made->text.assign(text ? reinterpret_cast<const char16_t*>(text) + offset : u"", length);
  UniCharCount covered = 0;
  for (ItemCount i = 0; i < numberOfRuns; ++i) {
    // The end marker stands for whatever is left: with length 10, runs of 4 and kATSUToTextEnd
    // become 4 and 6.
    UniCharCount run = runLengths[i] == kATSUToTextEnd ? length - covered : runLengths[i];
    if (!styles[i] || run > length - covered) {
      delete made;
      return styles[i] ? kATSUInvalidTextRangeErr : kATSUInvalidStyleErr;
    }
    made->runs.push_back({run, *styles[i]});
    covered += run;
  }
  // The runs must cover the text exactly; with no runs at all, only an empty text is accepted.
  if (covered != length) {
    delete made;
    return kATSUInvalidTextRangeErr;
  }
  *layout = made;
  return noErr;
}

OSStatus ATSUDisposeTextLayout(ATSUTextLayout layout) {
  if (!layout) return kATSUInvalidTextLayoutErr;
  CGContextRelease(layout->context);
  delete layout;
  return noErr;
}

OSStatus ATSUSetLayoutControls(ATSUTextLayout layout, ItemCount count, const ATSUAttributeTag tags[],
                               const ByteCount sizes[], const ATSUAttributeValuePtr values[]) {
  if (!layout) return kATSUInvalidTextLayoutErr;
  if (count == 0) return noErr;
  if (!tags || !sizes || !values) return paramErr;
  // Checks every entry before the next loop changes anything, so a bad one leaves the attached
  // context as it was.
  for (ItemCount i = 0; i < count; ++i) {
    if (tags[i] != kATSUCGContextTag) return kATSUInvalidAttributeTagErr;
    if (sizes[i] != sizeof(CGContextRef)) return kATSUInvalidAttributeSizeErr;
    if (!values[i]) return kATSUInvalidAttributeValueErr;
  }
  for (ItemCount i = 0; i < count; ++i) {
    CGContextRef c = *static_cast<const CGContextRef*>(values[i]);
    // Retains before releasing: if the same context is set again and the layout holds the last
    // reference, the other order would delete it. A null context detaches the current one.
    CGContextRetain(c);
    CGContextRelease(layout->context);
    layout->context = c;
  }
  return noErr;
}

OSStatus ATSUDrawText(ATSUTextLayout layout, UniCharArrayOffset lineOffset, UniCharCount lineLength,
                      ATSUTextMeasurement x, ATSUTextMeasurement y) {
  if (!layout) return kATSUInvalidTextLayoutErr;
  CGContextRef context = layout->context;
  if (!context) return paramErr;
  const UniCharCount length = UniCharCount(layout->text.size());
  if (lineOffset == kATSUFromTextBeginning) lineOffset = 0;
  if (lineOffset > length) return kATSUInvalidTextRangeErr;
  if (lineLength == kATSUToTextEnd) lineLength = length - lineOffset;
  if (lineLength > length - lineOffset) return kATSUInvalidTextRangeErr;

  CGrafPtr port = context->port;
  const OverlayState& st = context->state;
  SInt32 h = 0, v = 0;
  // Converts the 16.16 position and puts it through the transform. If the result is not finite,
  // the text is still logged, at 0, 0, but not drawn.
  bool placed = ToLocal(port, Apply(st.ctm, x / 65536.0, y / 65536.0), &h, &v);

  GrafPtr saved = nullptr;
  GetPort(&saved);
  // DrawCharacters is given no port, so the target is made current and its pen and text settings
  // are borrowed. They are saved here and put back at the end; any new return in between would
  // have to restore them too.
  SetPort(port);
  const Point pen = port->pnLoc;
  const SInt16 font = port->txFont, size = port->txSize, mode = port->txMode;
  const Style face = port->txFace;
  const RGBColor fore = port->rgbFgColor;
  port->pnLoc = Point{SInt16(v), SInt16(h)};
  port->txFace = normal;
  port->txMode = srcOr;

  // Each run of the range in its style, one after the other.
  UniCharCount runStart = 0;
  for (const auto& [runLength, style] : layout->runs) {
    // Cuts the run to the requested line. With runs of 4 and 6 units, offset 2 and length 5 give 2
    // to 4 from the first and 4 to 7 from the second.
    UniCharCount from = std::max(runStart, lineOffset);
    UniCharCount to = std::min(runStart + runLength, lineOffset + lineLength);
    // Advances before the skip, so that runs outside the line still count towards the position of
    // later ones.
    runStart += runLength;
    if (from >= to) continue;
    std::u32string chars = DecodeUTF16(reinterpret_cast<const UniChar*>(layout->text.data()) + from, to - from);
    port->txFont = SInt16(style.font);
    // Rounds to a whole size, halves going up: 12.5 becomes 13. Anything that rounds to 0 is
    // raised to 1.
    port->txSize = SInt16(std::clamp<SInt32>((style.size + 0x8000) >> 16, 1, 0x7FFF));
    port->rgbFgColor = style.hasColor ? style.color : st.fill;
    DrawLogEntry e{DrawLogKind::kOverlayText, "ATSUDrawText", ToUTF8(chars)};
    e.port = port;
    // The pen is not set again between runs, so each one starts where the previous one left it.
    e.point = port->pnLoc;
    e.font = port->txFont;
    e.size = port->txSize;
    e.color = port->rgbFgColor;
    e.value = st.textMode;
    e.extra = Thousandths(st.alpha);
    // The angle of the transformed x axis in thousandths of a radian; a quarter turn logs 1571.
    e.extra2 = Thousandths(std::atan2(st.ctm.b, st.ctm.a));
    e.rect = Rect{port->pnLoc.v, port->pnLoc.h, port->pnLoc.v, port->pnLoc.h};
    LogDraw(std::move(e));
    // The log entry is made first, so invisible and clip text is recorded even though it puts
    // nothing on the port.
    if (placed && st.textMode != kCGTextInvisible && st.textMode != kCGTextClip) {
      DrawCharacters(chars, nullptr);
    }
  }

  port->pnLoc = pen;
  port->txFont = font;
  port->txSize = size;
  port->txMode = mode;
  port->txFace = face;
  port->rgbFgColor = fore;
  SetPort(saved);
  return noErr;
}
