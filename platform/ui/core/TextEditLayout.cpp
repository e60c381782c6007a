// TextEdit's text, style runs and line layout.
#include <algorithm>
#include <cstring>

#include "platform/text/TextTables.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/FontMetrics.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/TextEditInternal.h"

namespace te_internal {

// Keeps the text bytes, the style runs and the line table that drawing and selection measure
// against. Replace and Restyle edit bytes and runs and pass the runs through Normalize, but leave
// lineStarts alone, so Layout has to follow before line positions are asked for again. RunsOf
// gives a plain record one run made from its fields, which lets the same code serve both kinds of
// record. LineOf, LineEnd and LineLeft then answer from the finished table, with SpanWidth
// supplying the widths.
bool SameStyle(const TextStyle& a, const TextStyle& b) {
  return a.tsFont == b.tsFont && a.tsFace == b.tsFace && a.tsSize == b.tsSize && a.tsColor.red == b.tsColor.red &&
         a.tsColor.green == b.tsColor.green && a.tsColor.blue == b.tsColor.blue;
}

PortScope::PortScope(GrafPtr port) {
  GetPort(&saved_);
  // A null port leaves the current one in place; its state is still saved and put back.
  SetPort(port ? port : saved_);
  GrafPtr p = nullptr;
  GetPort(&p);
  font_ = GetPortTextFont(p);
  size_ = GetPortTextSize(p);
  face_ = GetPortTextFace(p);
  mode_ = GetPortTextMode(p);
  GetForeColor(&fore_);
  GetPen(&pen_);
  clip_ = NewRgn();
  GetClip(clip_);
}

PortScope::~PortScope() {
  TextFont(font_);
  TextSize(size_);
  TextFace(face_);
  TextMode(mode_);
  RGBForeColor(&fore_);
  MoveTo(pen_.h, pen_.v);
  SetClip(clip_);
  DisposeRgn(clip_);
  // Goes last, because the calls above act on the current port, which must still be the scope's.
  SetPort(saved_);
}

std::string TextOf(const TERec& r) {
  if (!r.hText || !*r.hText) return std::string();
  // Bounded by both teLength and the handle's real size, so a handle that was shrunk yields
  // shorter text instead of a read past its end.
  Size n = std::min<Size>(std::max<SInt16>(r.teLength, 0), GetHandleSize(r.hText));
  return std::string(*r.hText, size_t(n));
}

std::vector<TEStyleRun> RunsOf(const TERec& r) {
  if (r.styled && r.styles && !r.styles->runs.empty()) return r.styles->runs;
  RGBColor fore{0, 0, 0};
  if (r.styles && !r.styles->runs.empty()) fore = r.styles->runs[0].style.tsColor;
  return {TEStyleRun{0, TextStyle{r.txFont, r.txFace, r.txSize, fore}}};
}

namespace {

// The last run starting at or before the offset, so a boundary belongs to the later run: with runs
// at 0 and 5, offset 5 gives index 1. The list must not be empty.
size_t RunIndexAt(const std::vector<TEStyleRun>& runs, SInt32 offset) {
  size_t i = 0;
  while (i + 1 < runs.size() && runs[i + 1].start <= offset) ++i;
  return i;
}

// Sorted, first at 0, within the length, no empty runs, no two alike in a row.
void Normalize(std::vector<TEStyleRun>& runs, SInt32 length) {
  // Expects runs already in order of start. Of several at one start the last wins, and a run
  // starting at the text's end is dropped unless it is the first, so a non-empty list never
  // becomes empty.
  std::vector<TEStyleRun> out;
  for (const TEStyleRun& run : runs) {
    SInt32 start = std::clamp<SInt32>(run.start, 0, length);
    if (!out.empty() && start <= out.back().start) {
      out.back().style = run.style;  // the earlier run is empty
    } else if (out.empty() || start < length || length == 0) {
      out.push_back(TEStyleRun{start, run.style});
    }
    // Checked after an overwrite too, since the new style may match the run before: plain at 0,
    // bold at 5, plain at 5 in ten bytes ends as one plain run.
    if (out.size() >= 2 && SameStyle(out[out.size() - 2].style, out.back().style)) out.pop_back();
  }
  if (!out.empty()) out[0].start = 0;
  runs = std::move(out);
}

}  // namespace

TextStyle StyleAt(const TERec& r, SInt32 offset) {
  std::vector<TEStyleRun> runs = RunsOf(r);
  return runs[RunIndexAt(runs, offset)].style;
}

bool Replace(TERec& r, SInt32 from, SInt32 to, const std::string& bytes, const std::vector<TEStyleRun>* runs) {
  std::string text = TextOf(r);
  SInt32 length = SInt32(text.size());
  from = std::clamp<SInt32>(from, 0, length);
  to = std::clamp<SInt32>(to, from, length);
  SInt64 newLength = SInt64(length) - (to - from) + SInt64(bytes.size());
  if (newLength > kTEMaxLength) return false;
  // The result is built whole before the handle is touched, so a failed resize loses nothing.
  std::string next = text.substr(0, size_t(from)) + bytes + text.substr(size_t(to));
  SetHandleSize(r.hText, Size(next.size()));
  if (MemError() != noErr || GetHandleSize(r.hText) != Size(next.size())) {
    SetHandleSize(r.hText, Size(text.size()));  // back to the old size; its bytes are still there
    return false;
  }
  // The handle is dereferenced only after the resize, which may have moved its block.
  if (!next.empty()) std::memcpy(*r.hText, next.data(), next.size());
  r.teLength = SInt16(next.size());

  if (r.styled && r.styles) {
    TEStyleState& st = *r.styles;
    std::vector<TEStyleRun> old = st.runs;
    SInt32 delta = SInt32(bytes.size()) - (to - from);
    // Without a null style, new text takes the style of the character before it; at offset 0 that
    // is the first run's.
    TextStyle inserted = st.hasNullStyle ? st.nullStyle : old[RunIndexAt(old, std::max<SInt32>(from - 1, 0))].style;
    std::vector<TEStyleRun> out;
    // Runs are rebuilt in three parts: before, inserted and after. With A at 0 and B at 4,
    // replacing [2, 6) by three bytes gives delta -1 and runs A at 0, A at 2, B at 5; Normalize
    // merges the two A runs.
    for (const TEStyleRun& run : old) {
      if (run.start < from) out.push_back(run);
    }
    if (!bytes.empty()) {
      if (runs && !runs->empty()) {
        std::vector<TEStyleRun> given;
        for (const TEStyleRun& run : *runs) {
          if (run.start >= 0 && run.start < SInt32(bytes.size())) given.push_back(run);
        }
        // Stable, so that among runs with equal starts the one given last still wins in Normalize.
        std::stable_sort(given.begin(), given.end(), [](const TEStyleRun& a, const TEStyleRun& b) { return a.start < b.start; });
        // Text before the scrap's first run takes its style.
        if (given.empty() || given[0].start > 0) given.insert(given.begin(), TEStyleRun{0, runs->front().style});
        for (const TEStyleRun& run : given) out.push_back(TEStyleRun{from + run.start, run.style});
      } else {
        out.push_back(TEStyleRun{from, inserted});
      }
    }
    // What followed the replaced range keeps its style.
    size_t after = RunIndexAt(old, to);
    // When the range reaches the text's end this run starts at the new length and is normally
    // dropped; if all text was deleted it is the one run left.
    out.push_back(TEStyleRun{to + delta, old[after].style});
    for (const TEStyleRun& run : old) {
      if (run.start > to) out.push_back(TEStyleRun{run.start + delta, run.style});
    }
    std::stable_sort(out.begin(), out.end(), [](const TEStyleRun& a, const TEStyleRun& b) { return a.start < b.start; });
    Normalize(out, r.teLength);
    st.runs = std::move(out);
    // Any successful edit uses up the null style, a deletion included.
    st.hasNullStyle = false;
  }
  return true;
}

void Restyle(TERec& r, SInt32 from, SInt32 to, const std::function<TextStyle(const TextStyle&)>& change) {
  if (!r.styled || !r.styles) return;
  from = std::clamp<SInt32>(from, 0, r.teLength);
  to = std::clamp<SInt32>(to, from, r.teLength);
  if (from == to) return;
  std::vector<TEStyleRun>& runs = r.styles->runs;
  std::vector<TEStyleRun> out;
  for (size_t i = 0; i < runs.size(); ++i) {
    SInt32 s = runs[i].start;
    SInt32 e = i + 1 < runs.size() ? runs[i + 1].start : r.teLength;
    // Pieces of the run before, inside and after the range.
    if (s < from) out.push_back(TEStyleRun{s, runs[i].style});
    // One run over ten bytes, restyled for [3, 6), splits into runs at 0, 3 and 6; Normalize joins
    // them again if the change made no difference.
    SInt32 a = std::max(s, from), b = std::min(e, to);
    if (a < b) out.push_back(TEStyleRun{a, change(runs[i].style)});
    if (e > to) out.push_back(TEStyleRun{std::max(s, to), runs[i].style});
  }
  Normalize(out, r.teLength);
  runs = std::move(out);
}

namespace {

Style FaceOfRun(const TERec& r, const std::vector<TEStyleRun>& runs, size_t i) {
  return r.styled ? runs[i].style.tsFace : r.txFace;
}

}  // namespace

void Layout(TERec& r) {
  std::string text = TextOf(r);
  SInt32 length = SInt32(text.size());
  r.teLength = SInt16(length);  // a caller may have shrunk the text's handle
  std::vector<TEStyleRun> runs = RunsOf(r);
  std::vector<SInt16> starts{0};
  SInt32 width = std::max<SInt32>(SInt32(r.destRect.right) - r.destRect.left, 0);
  // Needed because TextFace below changes the port's face for measuring.
  PortScope scope(r.inPort);
  SInt32 pos = 0;
  while (pos < length) {
    SInt32 next = length;
    if (r.crOnly < 0) {
      size_t cr = text.find('\r', size_t(pos));
      next = cr == std::string::npos ? length : SInt32(cr) + 1;
    } else {
      // The room is a 16.16 fixed number, so the width is capped to survive the shift. It is
      // shared by the line's runs, each call leaving what remains for the next.
      Fixed room = Fixed(std::min<SInt32>(width, 0x7FFF) << 16);
      SInt32 offset = 1;  // the first run starts the line
      for (size_t i = RunIndexAt(runs, pos); i < runs.size(); ++i) {
        SInt32 runStart = std::max(runs[i].start, pos);
        SInt32 runEnd = i + 1 < runs.size() ? std::min(runs[i + 1].start, length) : length;
        if (runStart >= runEnd) continue;
        TextFace(FaceOfRun(r, runs, i));
        StyledLineBreakCode code = StyledLineBreak(text.data(), length, runStart, runEnd, 0, &room, &offset);
        if (code != smBreakOverflow) {
          next = offset;
          break;
        }
        offset = 0;  // the line goes on into the next run
      }
    }
    // Without the lower bound, a rectangle too narrow for one character would never let the loop
    // advance.
    next = std::clamp<SInt32>(next, pos + 1, length);  // every line holds a character
    starts.push_back(SInt16(next));
    pos = next;
  }
  r.lineStarts = std::move(starts);
  // The table has one more entry than there are lines: "ab", return, "cd" gives 0, 3, 5 and two
  // lines. Empty text gives a single 0 and no lines.
  r.nLines = SInt16(r.lineStarts.size() - 1);
}

// For "ab" and a return, nLines is 1 and the result is 1, the index of the uncounted empty line.
// Empty text gives 0.
SInt32 LastLine(const TERec& r) {
  if (r.teLength > 0 && r.hText && *r.hText && (*r.hText)[r.teLength - 1] == '\r') return r.nLines;
  return std::max<SInt32>(r.nLines - 1, 0);
}

SInt32 LineOf(const TERec& r, SInt32 offset) {
  // The end is handled apart, because the table's last entry is teLength itself and the search
  // would run past it.
  if (offset >= r.teLength) return LastLine(r);
  auto it = std::upper_bound(r.lineStarts.begin(), r.lineStarts.end(), SInt16(std::max<SInt32>(offset, 0)));
  SInt32 line = SInt32(it - r.lineStarts.begin()) - 1;
  return std::clamp<SInt32>(line, 0, LastLine(r));
}

SInt32 LineEnd(const TERec& r, SInt32 line) {
  if (line >= r.nLines) return r.teLength;
  SInt32 end = r.lineStarts[size_t(line) + 1];
  if (end > r.lineStarts[size_t(line)] && (*r.hText)[end - 1] == '\r') --end;
  return end;
}

// Adds up font-model advances by character and face, so it needs no port. Returns take no width.
SInt32 SpanWidth(const TERec& r, SInt32 from, SInt32 to) {
  from = std::clamp<SInt32>(from, 0, r.teLength);
  to = std::clamp<SInt32>(to, from, r.teLength);
  std::vector<TEStyleRun> runs = RunsOf(r);
  const UInt8* text = reinterpret_cast<const UInt8*>(*r.hText);
  SInt32 width = 0;
  size_t i = RunIndexAt(runs, from);
  for (SInt32 k = from; k < to; ++k) {
    while (i + 1 < runs.size() && runs[i + 1].start <= k) ++i;
    if (text[k] == '\r') continue;
    width += fontmodel::AdvanceOf(text_tables::kMacRomanToUnicode[text[k]], FaceOfRun(r, runs, i));
  }
  return width;
}

SInt32 LineLeft(const TERec& r, SInt32 line) {
  SInt32 left = r.destRect.left;
  if (r.just != teCenter && r.just != teFlushRight) return left;
  // The empty last line has no table entry, so its caret goes straight to the middle or the right
  // edge.
  if (line >= r.nLines) return r.just == teCenter ? left + (SInt32(r.destRect.right) - left) / 2 : r.destRect.right;
  SInt32 s = r.lineStarts[size_t(line)], e = LineEnd(r, line);
  while (e > s && (*r.hText)[e - 1] == ' ') --e;  // spaces at a break hang past the edge
  // In a rectangle from 0 to 100, 60 pixels of text leave 40: centred it starts at 20, flush right
  // at 40. An overlong line makes this negative and starts left of the rectangle.
  SInt32 room = SInt32(r.destRect.right) - left - SpanWidth(r, s, e);
  return r.just == teCenter ? left + room / 2 : left + room;
}

}  // namespace te_internal
