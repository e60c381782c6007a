// The text engine's layout and drawing: lines wrapped at words to the frame,
// justified, drawn into the port's pixels and glyph plane.
#include <algorithm>

#include "platform/ui/canvas/FontMetrics.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/MLTEInternal.h"
#include "platform/ui/core/TextCaret.h"
#include "platform/ui/core/TextEditInternal.h"

namespace mlte_internal {

namespace {

// Breaks an object's text into lines, converts between offsets and points, and paints the result.
// Layout fills lineStarts, and the functions that measure, hit-test and draw read it, so it must
// run after a change of text, styles, wrapping or frame width. Widths are summed from
// per-character advances, which keeps line breaks, clicks, caret and selection in agreement.
// Redraw paints background, text and then selection or caret, and AddTextObjectCarets reports the
// insertion points to a front end that shows its own.
constexpr SInt32 kTextLineHeight = fontmodel::kLineHeight;

SInt16 ClampTextCoord(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

char32_t CharAt(const OpaqueTXNObject& o, UInt32 i) {
  UniChar c = o.text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < o.text.size()) {
    UniChar d = o.text[i + 1];
    // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (d >= 0xDC00 && d <= 0xDFFF) return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (d - 0xDC00);
  }
  return c;
}

// The width depends on the character and its face, not on the run's font or size. A return has no
// width.
SInt32 Advance(const OpaqueTXNObject& o, UInt32 i) {
  char32_t c = CharAt(o, i);
  if (c == '\r') return 0;
  return fontmodel::AdvanceOf(c, o.styles[i].face);
}

SInt32 TextSpanWidth(const OpaqueTXNObject& o, UInt32 from, UInt32 to) {
  SInt32 w = 0;
  for (UInt32 i = from; i < to; i = NextOffset(o, i)) w += Advance(o, i);
  return w;
}

// One line past the last gives the text's length, which lets TextLineEnd ask for line + 1 without
// a special case.
UInt32 TextLineStart(const OpaqueTXNObject& o, UInt32 line) {
  return line < o.lineStarts.size() ? o.lineStarts[line] : UInt32(o.text.size());
}

// The line's end without its return.
UInt32 TextLineEnd(const OpaqueTXNObject& o, UInt32 line) {
  UInt32 e = TextLineStart(o, line + 1);
  if (e > TextLineStart(o, line) && o.text[e - 1] == u'\r') --e;
  return e;
}

SInt32 TextLineLeft(const OpaqueTXNObject& o, UInt32 line) {
  SInt32 width = TextSpanWidth(o, TextLineStart(o, line), TextLineEnd(o, line));
  SInt32 room = SInt32(o.frame.right) - o.frame.left;
  if (o.just == kTXNFlushRight) return o.frame.right - width;
  // A line wider than the frame sticks out on both sides: 140 in a frame of 100 starts 20 to the
  // left of it.
  if (o.just == kTXNCenter) return o.frame.left + (room - width) / 2;
  return o.frame.left;
}

}  // namespace

// Fills each line greedily. Suppose 10 per character and a frame of 50: in "ab cdef" the e would
// reach 60, so the line breaks at 3, after the space, and measuring resumes at c. Spaces never
// cause a break and may hang past the edge. The i > lineStart test puts at least one character on
// a line, so the loop advances even in a frame narrower than a character.
void Layout(OpaqueTXNObject& o) {
  o.lineStarts.assign(1, 0);
  UInt32 n = UInt32(o.text.size());
  SInt32 room = SInt32(o.frame.right) - o.frame.left;
  UInt32 lineStart = 0, lastBreak = 0;
  SInt32 w = 0;
  for (UInt32 i = 0; i < n;) {
    char32_t c = CharAt(o, i);
    UInt32 next = NextOffset(o, i);
    if (c == '\r') {
      lineStart = lastBreak = next;
      w = 0;
      o.lineStarts.push_back(next);
      i = next;
      continue;
    }
    SInt32 adv = Advance(o, i);
    if (o.wordWrap && c != ' ' && w + adv > room && i > lineStart) {
      // Break after the last space on the line, or here when a word fills it.
      UInt32 brk = lastBreak > lineStart ? lastBreak : i;
      o.lineStarts.push_back(brk);
      lineStart = lastBreak = brk;
      w = 0;
      i = brk;
      continue;
    }
    w += adv;
    i = next;
    if (c == ' ') lastBreak = i;
  }
}

UInt32 LineOf(const OpaqueTXNObject& o, UInt32 offset) {
  // Finds the first line that starts after the offset and takes the one before it. An offset at a
  // break therefore belongs to the new line. The entry 0 at the front keeps the result from going
  // below zero.
  auto it = std::upper_bound(o.lineStarts.begin(), o.lineStarts.end(), offset);
  return UInt32(it - o.lineStarts.begin()) - 1;
}

Point PointOf(const OpaqueTXNObject& o, UInt32 offset) {
  UInt32 line = LineOf(o, offset);
  SInt32 h = TextLineLeft(o, line) + TextSpanWidth(o, TextLineStart(o, line), offset);
  return Point{ClampTextCoord(SInt32(o.frame.top) + SInt32(line) * kTextLineHeight), ClampTextCoord(h)};
}

UInt32 OffsetAt(const OpaqueTXNObject& o, Point local) {
  SInt32 line = (SInt32(local.v) - o.frame.top) / kTextLineHeight;
  if (local.v < o.frame.top) line = 0;
  line = std::clamp<SInt32>(line, 0, SInt32(o.lineStarts.size()) - 1);
  // The end excludes the return, so a click to the right of the text lands before it and not on
  // the next line.
  UInt32 end = TextLineEnd(o, UInt32(line));
  SInt32 h = TextLineLeft(o, UInt32(line));
  for (UInt32 i = TextLineStart(o, UInt32(line)); i < end; i = NextOffset(o, i)) {
    SInt32 adv = Advance(o, i);
    // The half is rounded up: with an advance of 7, the first 4 pixels give the offset before the
    // character, the other 3 the one after.
    if (local.h < h + adv / 2 + adv % 2) return i;
    h += adv;
  }
  return end;
}

// The port to draw in: none once the object's window is gone.
GrafPtr PortOf(const OpaqueTXNObject& o) {
  if (o.window && !IsValidWindowPtr(o.window)) return nullptr;
  return o.port;
}

void Redraw(OpaqueTXNObject& o) {
  if (!PortOf(o)) return;
  te_internal::PortScope scope(o.port);
  RGBColor savedBack;
  GetBackColor(&savedBack);
  RgnHandle saved = NewRgn();
  RgnHandle clip = NewRgn();
  GetClip(saved);
  RectRgn(clip, &o.frame);
  // Intersects with the port's present clip, so drawing stays inside both that and the frame.
  SectRgn(saved, clip, clip);
  SetClip(clip);
  RGBBackColor(&o.background);
  EraseRect(&o.frame);
  TextMode(srcOr);
  for (UInt32 line = 0; line < o.lineStarts.size(); ++line) {
    SInt32 top = SInt32(o.frame.top) + SInt32(line) * kTextLineHeight;
    // Lines run downwards, so the first one below the frame ends the loop; one that is partly
    // visible is still drawn and clipped.
    if (top >= o.frame.bottom) break;
    UInt32 s = o.lineStarts[line], e = TextLineEnd(o, line);
    // The pen is placed once per line; each run continues where DrawUnicodeText left it.
    MoveTo(ClampTextCoord(TextLineLeft(o, line)), ClampTextCoord(top + fontmodel::kAscent));
    for (UInt32 k = s; k < e;) {
      UInt32 run = k + 1;
      // Joins units of equal style into one call. The halves of a pair share a style, because
      // styles are set over snapped ranges, so a run does not split a character.
      while (run < e && o.styles[run].face == o.styles[k].face && o.styles[run].font == o.styles[k].font &&
             o.styles[run].size == o.styles[k].size && o.styles[run].color.red == o.styles[k].color.red &&
             o.styles[run].color.green == o.styles[k].color.green && o.styles[run].color.blue == o.styles[k].color.blue)
        ++run;
      TextFont(o.styles[k].font);
      TextSize(o.styles[k].size);
      TextFace(o.styles[k].face);
      RGBForeColor(&o.styles[k].color);
      DrawUnicodeText(reinterpret_cast<const UniChar*>(o.text.data()) + k, run - k, nullptr);
      k = run;
    }
  }
  if (o.focused && o.active) {
    if (o.selStart == o.selEnd) {
      // A front end that shows the insertion point with its own cursor.
      if (TextCaretShownByFrontEnd()) goto done;
      Point p = PointOf(o, o.selStart);
      // The caret sits one pixel left of the insertion point, but at the frame's edge it stays
      // inside, where the clip would otherwise hide it.
      SInt16 left = std::max<SInt16>(ClampTextCoord(SInt32(p.h) - 1), o.frame.left);
      Rect caret{p.v, left, ClampTextCoord(SInt32(p.v) + kTextLineHeight), ClampTextCoord(SInt32(left) + 1)};
      InvertRect(&caret);
    } else {
      for (UInt32 line = LineOf(o, o.selStart); line <= LineOf(o, o.selEnd); ++line) {
        UInt32 s = TextLineStart(o, line);
        UInt32 a = std::max(o.selStart, s);
        // A selection that ends exactly at a line's start has nothing to show on that line.
        if (a >= o.selEnd && line > LineOf(o, o.selStart)) break;
        SInt32 left = TextLineLeft(o, line) + TextSpanWidth(o, s, a);
        // A selection that goes on past this line's end is inverted up to the frame's right edge;
        // the max keeps the rectangle from turning inside out when the text is wider than the
        // frame.
        SInt32 right = o.selEnd > TextLineEnd(o, line) ? std::max<SInt32>(o.frame.right, left)
                                                   : TextLineLeft(o, line) + TextSpanWidth(o, s, o.selEnd);
        SInt32 top = SInt32(o.frame.top) + SInt32(line) * kTextLineHeight;
        Rect r{ClampTextCoord(top), ClampTextCoord(left), ClampTextCoord(top + kTextLineHeight), ClampTextCoord(right)};
        InvertRect(&r);
      }
    }
  }
done:
  // The jump from the caret branch lands here as well, since a return there would leak both
  // regions.
  RGBBackColor(&savedBack);
  DisposeRgn(clip);
  DisposeRgn(saved);
}

}  // namespace mlte_internal

void text_caret::AddTextObjectCarets(std::vector<TextCaretSpot>* spots) {
  mlte_internal::ForEachObject([spots](const OpaqueTXNObject& o) {
    if (!o.focused || !o.active || o.selStart != o.selEnd || !mlte_internal::PortOf(o)) return;
    const Point p = mlte_internal::PointOf(o, o.selStart);
    // Skips insertion points outside the frame. The right edge itself counts as inside, as the
    // caret after a full line stands there; the bottom edge does not.
    if (p.h < o.frame.left || p.h > o.frame.right || p.v < o.frame.top || p.v >= o.frame.bottom) return;
    spots->push_back(TextCaretSpot{o.port, p, SInt16(fontmodel::kLineHeight)});
  });
}

void TXNDraw(TXNObject object, GrafPtr) {
  if (mlte_internal::Valid(object)) mlte_internal::Redraw(*object);
}

// Breaks the lines afresh before drawing, whereas TXNDraw uses them as last laid out.
void TXNForceUpdate(TXNObject object) {
  if (!mlte_internal::Valid(object)) return;
  mlte_internal::Layout(*object);
  mlte_internal::Redraw(*object);
}
