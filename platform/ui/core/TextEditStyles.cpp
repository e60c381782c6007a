// TextEdit's style runs: the style calls and the style scrap ('styl').
#include <algorithm>

#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/FontMetrics.h"
#include "platform/ui/core/TextEditInternal.h"

using namespace te_internal;

namespace te_internal {

// Changes the style runs of styled records and converts them to and from the style scrap.
// TESetStyle on a selection and TEUseStyleScrap take the same path: Restyle alters the runs,
// Layout rewraps the lines since a face can change widths, and Redraw follows if asked. With an
// empty selection TESetStyle only stores a null style, which the next Replace uses up.
std::vector<TEStyleRun> ReadStyleScrap(StScrpHandle h) {
  std::vector<TEStyleRun> runs;
  StyleRuns read;
  // A damaged scrap (a count past its end, runs out of order) styles nothing.
  if (!h || ReadStyleRuns(h, &read) != noErr) return runs;
  for (const StyleRun& run : read.runs) {
    runs.push_back(TEStyleRun{run.start, TextStyle{run.font, Style(run.face), run.size, run.color}});
  }
  return runs;
}

StScrpHandle MakeStyleScrap(const TERec& r, SInt32 from, SInt32 to) {
  if (!r.styled) return nullptr;
  std::vector<TEStyleRun> runs = RunsOf(r);
  StyleRuns out;
  for (size_t i = 0; i < runs.size() && from < to; ++i) {
    SInt32 s = runs[i].start;
    SInt32 e = i + 1 < runs.size() ? runs[i + 1].start : r.teLength;
    if (s >= to || e <= from) continue;
    const TextStyle& style = runs[i].style;
    // Starts count from the range: copying from offset 5, a run at 0 is written as 0 and one at 8
    // as 3.
    out.runs.push_back(StyleRun{std::max<SInt32>(s - from, 0), r.lineHeight, r.fontAscent, style.tsFont,
                                style.tsFace, style.tsSize, style.tsColor});
  }
  // An empty range overlaps no run, so the scrap gets one entry with the style at that offset.
  if (out.runs.empty()) {
    TextStyle style = StyleAt(r, from);
    out.runs.push_back(StyleRun{0, r.lineHeight, r.fontAscent, style.tsFont, style.tsFace, style.tsSize, style.tsColor});
  }
  std::vector<uint8_t> bytes;
  WriteStyleRuns(out, &bytes);
  Handle h = nullptr;
  // The bytes are copied into a new handle, which then belongs to the caller.
  if (PtrToHand(bytes.data(), &h, long(bytes.size())) != noErr) return nullptr;
  return h;
}

}  // namespace te_internal

namespace {

// Accepts plain records as well; callers that need style runs test styled themselves.
TERec* StyledRecOf(TEHandle hTE) { return Valid(hTE) ? *hTE : nullptr; }

}  // namespace

void TEGetStyle(SInt16 offset, TextStyle* theStyle, SInt16* lineHeight, SInt16* fontAscent, TEHandle hTE) {
  TERec* r = StyledRecOf(hTE);
  if (!r) return;
  // Offsets at or past the end report the last character's style. The height and ascent below are
  // the record's, the same for every offset.
  SInt32 at = std::clamp<SInt32>(offset, 0, std::max<SInt32>(r->teLength - 1, 0));
  if (theStyle) *theStyle = StyleAt(*r, at);
  if (lineHeight) *lineHeight = r->lineHeight;
  if (fontAscent) *fontAscent = r->fontAscent;
}

void TESetStyle(TEStyleMode mode, const TextStyle* newStyle, Boolean fRedraw, TEHandle hTE) {
  TERec* r = StyledRecOf(hTE);
  if (!r || !newStyle || !r->styled) return;
  // With doToggle, a face the whole selection has is taken off, else put on.
  bool allHave = true;
  std::vector<TEStyleRun> runs = RunsOf(*r);
  for (size_t i = 0; i < runs.size(); ++i) {
    SInt32 s = runs[i].start, e = i + 1 < runs.size() ? runs[i + 1].start : r->teLength;
    bool inside = r->selStart == r->selEnd ? (s <= r->selStart && (r->selStart < e || i + 1 == runs.size()))
                                           : (s < r->selEnd && e > r->selStart);
    if (inside && (runs[i].style.tsFace & newStyle->tsFace) != newStyle->tsFace) allHave = false;
  }
  auto change = [&](const TextStyle& old) {
    TextStyle s = old;
    if (mode & doFont) s.tsFont = newStyle->tsFont;
    // Without doToggle a face is added to those present, and normal clears them all.
    if (mode & doFace) {
      if (mode & doToggle) s.tsFace = allHave ? Style(s.tsFace & ~newStyle->tsFace) : Style(s.tsFace | newStyle->tsFace);
      else s.tsFace = newStyle->tsFace == normal ? Style(normal) : Style(s.tsFace | newStyle->tsFace);
    }
    // With addSize, tsSize is a signed step and doSize is ignored: 12 with -20 stops at 1.
    if (mode & addSize) s.tsSize = SInt16(std::clamp<SInt32>(SInt32(s.tsSize) + newStyle->tsSize, 1, 32767));
    else if (mode & doSize) s.tsSize = newStyle->tsSize;
    if (mode & doColor) s.tsColor = newStyle->tsColor;
    return s;
  };
  if (r->selStart == r->selEnd) {
    // Builds on a null style already waiting, so setting bold and then italic before typing gives
    // both.
    TextStyle base = r->styles->hasNullStyle ? r->styles->nullStyle
                                             : StyleAt(*r, std::max<SInt32>(r->selStart - 1, 0));
    r->styles->nullStyle = change(base);
    r->styles->hasNullStyle = true;
    return;
  }
  Restyle(*r, r->selStart, r->selEnd, change);
  Layout(*r);
  if (fRedraw) Redraw(*r);
}

void TEUseStyleScrap(SInt32 rangeStart, SInt32 rangeEnd, StScrpHandle newStyles, Boolean fRedraw, TEHandle hTE) {
  TERec* r = StyledRecOf(hTE);
  if (!r || !r->styled) return;
  std::vector<TEStyleRun> runs = ReadStyleScrap(newStyles);
  rangeStart = std::clamp<SInt32>(rangeStart, 0, r->teLength);
  rangeEnd = std::clamp<SInt32>(rangeEnd, rangeStart, r->teLength);
  // Each run reaches to the next one's start and the last to the range's end: for [10, 20), runs
  // at 0 and 4 style [10, 14) and [14, 20). Text before the first run keeps its style.
  for (size_t i = 0; i < runs.size(); ++i) {
    // Summed in 64 bits, as a scrap's offsets may be large, then cut to the range.
    SInt64 from = SInt64(rangeStart) + runs[i].start;
    SInt64 to = i + 1 < runs.size() ? SInt64(rangeStart) + runs[i + 1].start : rangeEnd;
    from = std::min<SInt64>(from, rangeEnd);
    to = std::clamp<SInt64>(to, from, rangeEnd);
    const TextStyle style = runs[i].style;
    Restyle(*r, SInt32(from), SInt32(to), [&](const TextStyle&) { return style; });
  }
  Layout(*r);
  if (fRedraw) Redraw(*r);
}

StScrpHandle TEGetStyleScrapHandle(TEHandle hTE) {
  TERec* r = StyledRecOf(hTE);
  if (!r) return nullptr;
  return MakeStyleScrap(*r, r->selStart, r->selEnd);
}

// A plain record counts as one run; an invalid handle gives 0.
SInt32 TENumStyleRuns(TEHandle hTE) {
  TERec* r = StyledRecOf(hTE);
  return r ? SInt32(RunsOf(*r).size()) : 0;
}
