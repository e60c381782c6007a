// TextEdit's drawing: lines, selection and caret in the record's port.
#include <algorithm>

#include "platform/events/Events.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/TextCaret.h"
#include "platform/ui/core/TextEditInternal.h"

namespace te_internal {

namespace {

// Paints a record's lines, selection and caret into its port from the line starts and style runs
// that layout left behind. Redraw erases the view and hands over to Draw, which draws the lines
// crossing the area and, for an active record, finishes with the selection or caret. Clip and text
// settings changed on the way last until the enclosing PortScope ends, so ClipTo belongs inside
// one. Highlights are made by inverting, so inverting the same pixels again removes them.
SInt16 ClampLineCoord(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

// Worked out in 32 bits because a long text passes a 16-bit coordinate: 3000 lines of 16 pixels
// reach 48000. MakeRect pins the result.
SInt32 LineTop(const TERec& r, SInt32 line) { return SInt32(r.destRect.top) + line * r.lineHeight; }

SInt32 LineStart(const TERec& r, SInt32 line) {
  return line < r.nLines ? r.lineStarts[size_t(line)] : r.teLength;
}

Rect MakeRect(SInt32 top, SInt32 left, SInt32 bottom, SInt32 right) {
  return Rect{ClampLineCoord(top), ClampLineCoord(left), ClampLineCoord(bottom), ClampLineCoord(right)};
}

}  // namespace

// With the insertion point at h = 50 the bar covers 49 to 50; if the view also starts at 50 it
// moves to 50 to 51, so it stays visible.
Rect CaretBar(const TERec& r) {
  SInt32 line = LineOf(r, r.selStart);
  SInt32 h = LineLeft(r, line) + SpanWidth(r, LineStart(r, line), r.selStart);
  SInt32 top = LineTop(r, line);
  // The bar left of the character; at the view's left edge on its first column.
  SInt32 left = std::max<SInt32>(h - 1, r.viewRect.left);
  return MakeRect(top, left, top + r.lineHeight, left + 1);
}

namespace {

// Cuts drawing to the area within the view; false when nothing shows.
bool ClipTo(const TERec& r, const Rect& area) {
  Rect box;
  if (!SectRect(&area, &r.viewRect, &box)) return false;
  RgnHandle current = NewRgn();
  RgnHandle clip = NewRgn();
  GetClip(current);
  RectRgn(clip, &box);
  // Intersecting with the clip already set, not replacing it, keeps drawing inside what the port's
  // owner allowed.
  SectRgn(current, clip, clip);
  SetClip(clip);
  DisposeRgn(clip);
  DisposeRgn(current);
  return true;
}

void DrawSelection(TERec& r) {
  if (r.selStart == r.selEnd) {
    r.selRect = CaretBar(r);
    // A front end that shows the insertion point with its own cursor.
    if (r.caretState && !TextCaretShownByFrontEnd()) InvertRect(&r.selRect);
    return;
  }
  for (SInt32 line = LineOf(r, r.selStart); line <= LineOf(r, r.selEnd); ++line) {
    SInt32 s = LineStart(r, line);
    SInt32 a = std::max<SInt32>(r.selStart, s);
    // A selection ending exactly where a line starts has nothing to invert there: with lines at 0
    // and 10, selecting 4 to 10 stops before the second line.
    if (a >= r.selEnd && line > LineOf(r, r.selStart)) break;
    SInt32 left = LineLeft(r, line) + SpanWidth(r, s, a);
    // A selection running past the line's end is shown to the right edge; the maximum keeps the
    // rectangle from turning inside out when text overhangs.
    SInt32 right = r.selEnd > LineEnd(r, line) ? std::max<SInt32>(r.destRect.right, left)
                                              : LineLeft(r, line) + SpanWidth(r, s, r.selEnd);
    SInt32 top = LineTop(r, line);
    r.selRect = MakeRect(top, left, top + r.lineHeight, right);
    InvertRect(&r.selRect);
  }
}

}  // namespace

void Draw(TERec& r, const Rect& area) {
  PortScope scope(r.inPort);
  if (!ClipTo(r, area)) return;
  Rect box;
  SectRect(&area, &r.viewRect, &box);
  std::string text = TextOf(r);
  std::vector<TEStyleRun> runs = RunsOf(r);
  TextMode(r.txMode);
  size_t i = 0;
  for (SInt32 line = 0; line < r.nLines; ++line) {
    SInt32 top = LineTop(r, line);
    // Tops only grow, so the first line below the box ends the loop.
    if (top >= box.bottom) break;
    if (top + r.lineHeight <= box.top) continue;
    SInt32 s = r.lineStarts[size_t(line)], e = LineEnd(r, line);
    MoveTo(ClampLineCoord(LineLeft(r, line)), ClampLineCoord(top + r.fontAscent));
    for (SInt32 k = s; k < e;) {
      while (i > 0 && runs[i].start > k) --i;
      while (i + 1 < runs.size() && runs[i + 1].start <= k) ++i;
      SInt32 end = i + 1 < runs.size() ? std::min(runs[i + 1].start, e) : e;
      const TextStyle& style = runs[i].style;
      TextFont(style.tsFont);
      TextSize(style.tsSize);
      TextFace(style.tsFace);
      if (r.styled) RGBForeColor(&style.tsColor);
      DrawText(text.data(), SInt16(k), SInt16(end - k));
      k = end;
    }
  }
  if (r.active) DrawSelection(r);
}

void Redraw(TERec& r) {
  if (!r.inPort) return;
  {
    // This scope closes before Draw, so Draw starts from the port's own clip.
    PortScope scope(r.inPort);
    if (!ClipTo(r, r.viewRect)) return;
    EraseRect(&r.viewRect);
  }
  Draw(r, r.viewRect);
}

void InvertCaret(TERec& r) {
  if (!r.inPort) return;
  PortScope scope(r.inPort);
  r.selRect = CaretBar(r);
  if (TextCaretShownByFrontEnd()) return;
  if (ClipTo(r, r.selRect)) InvertRect(&r.selRect);
}

// Only the state changes here; drawing the bar is left to the caller.
void ShowCaret(TERec& r) {
  r.caretState = 1;
  r.caretTime = TickCount();
}

}  // namespace te_internal
