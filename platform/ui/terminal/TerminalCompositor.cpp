#include "platform/ui/terminal/TerminalCompositor.h"

#include <errno.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/events/EventModifiers.h"
#include "platform/posix/PosixSeam.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/Painter.h"
#include "platform/ui/core/MenusDrawing.h"
#include "platform/ui/core/WindowDefinition.h"
#include "platform/ui/core/Windows.h"

namespace terminal {
namespace {

constexpr int kCellW = cellsampler::kCellWidth;
constexpr int kCellH = cellsampler::kCellHeight;

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Text in a grey that is neither black nor white shows dim.
bool Greyish(UInt32 rgb) {
  const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
  return hi - lo < 0x20 && hi >= 0x40 && hi <= 0xD0;
}

// Luminance, 0..255.
int Luma(UInt32 rgb) { return int(((rgb >> 16 & 0xFF) * 299 + (rgb >> 8 & 0xFF) * 587 + (rgb & 0xFF) * 114) / 1000); }

// Text this close to its background in brightness cannot be read (and may
// share its palette entry in 256 colours).
constexpr int kLeastContrast = 64;

// A glyph's colours on its cell (whose background is sampled). An inverted
// glyph lies under an inversion: where it inverted the pixels, the text is
// inverted with them (black on white shows white on black), written as
// reverse video of the colours before the inversion; where the highlight
// colour took the background's place, the text keeps its own colour.
// Text its background would hide shows black or white, whichever reads.
void ShowGlyphColors(TerminalCell* cell, UInt32 glyphColor, bool inverted, Style face, bool greyed) {
  const UInt32 background = cell->background;
  UInt32 foreground = glyphColor & 0xFFFFFF;
  cell->attributes = 0;
  if (inverted && background != (painter::HiliteColor() & 0xFFFFFF)) foreground ^= 0xFFFFFF;
  if (std::abs(Luma(foreground) - Luma(background)) < kLeastContrast)
    foreground = Luma(background) >= 128 ? 0x000000 : 0xFFFFFF;
  if (face & bold) cell->attributes |= kCellBold;
  if (face & underline) cell->attributes |= kCellUnderline;
  // Grey text, or text drawn greyed (an inactive field's).
  if (Greyish(foreground) || greyed) cell->attributes |= kCellDim;
  if (inverted && foreground == ((glyphColor & 0xFFFFFF) ^ 0xFFFFFF)) {
    cell->attributes |= kCellReverse;
    cell->foreground = background;
    cell->background = foreground;
  } else {
    cell->foreground = foreground;
  }
}

TerminalCell FromSample(const SampledCell& s) {
  TerminalCell cell;
  cell.background = s.background & 0xFFFFFF;
  if (s.continuation) {
    cell.glyph = 0;
    cell.attributes = kCellContinuation;
    return cell;
  }
  if (!s.glyph.empty()) {
    cell.glyph = s.glyph[0];
    ShowGlyphColors(&cell, s.glyphColor, s.inverted, s.glyphFace, s.glyphMode == grayishTextOr);
  } else if (s.edges != 0) {
    cell.glyph = cellsampler::BoxCharacter(s.edges, s.heavy);
    cell.foreground = s.lineColor & 0xFFFFFF;
  }
  return cell;
}

// How many cells a terminal gives a glyph: two for the East Asian wide and
// full-width ranges, one for everything else.
int TerminalWidth(char32_t c) {
  return c >= 0x1100 && ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
                 (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                 (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD))
             ? 2
             : 1;
}

bool HasGlyph(const TerminalCell& cell) { return cell.glyph != U' ' && cell.glyph != 0; }

// Cells have no padding: compared as their bytes, in two words.
bool SameCell(const TerminalCell& a, const TerminalCell& b) { return std::memcmp(&a, &b, sizeof(TerminalCell)) == 0; }

// A frame's bytes are written through a pointer into room made ahead:
// no cell writes more than kCellBytes (a cursor move, a full SGR and a
// glyph), so each cell checks the room once.
constexpr size_t kCellBytes = 96;

class ByteBuffer {
 public:
  char* Room(size_t n) {
    if (fUsed + n > fData.size()) fData.resize(std::max({fData.size() * 2, fUsed + n, size_t(4096)}));
    return fData.data() + fUsed;
  }
  void Done(const char* end) { fUsed = size_t(end - fData.data()); }
  void Clear() { fUsed = 0; }
  std::string Take() const { return std::string(fData.data(), fUsed); }

 private:
  std::vector<char> fData;  // its size is the room; fUsed counts the bytes written
  size_t fUsed = 0;
};

void PutText(char*& p, const char* text) {
  while (*text) *p++ = *text++;
}

void PutUtf8(char*& p, char32_t c) {
  if (c < 0x80) {
    *p++ = char(c);
    return;
  }
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x800) {
    *p++ = char(0xC0 | c >> 6);
  } else if (c < 0x10000) {
    *p++ = char(0xE0 | c >> 12);
    *p++ = char(0x80 | (c >> 6 & 0x3F));
  } else {
    *p++ = char(0xF0 | c >> 18);
    *p++ = char(0x80 | (c >> 12 & 0x3F));
    *p++ = char(0x80 | (c >> 6 & 0x3F));
  }
  *p++ = char(0x80 | (c & 0x3F));
}

void PutNumber(char*& p, unsigned n) {
  char buffer[12];
  int i = 0;
  do { buffer[i++] = char('0' + n % 10); n /= 10; } while (n);
  while (i) *p++ = buffer[--i];
}

void PutColor(char*& p, bool foreground, UInt32 rgb, ColorMode mode) {
  PutText(p, foreground ? "38;" : "48;");
  if (mode == ColorMode::kTrueColor) {
    PutText(p, "2;");
    PutNumber(p, rgb >> 16 & 0xFF);
    *p++ = ';';
    PutNumber(p, rgb >> 8 & 0xFF);
    *p++ = ';';
    PutNumber(p, rgb & 0xFF);
  } else {
    PutText(p, "5;");
    PutNumber(p, PaletteIndex(rgb));
  }
}

bool Reduced(ColorMode mode) { return mode == ColorMode::k16 || mode == ColorMode::k8 || mode == ColorMode::kNone; }

void PutAttributes(char*& p, UInt8 attributes) {
  if (attributes & kCellBold) PutText(p, ";1");
  if (attributes & kCellDim) PutText(p, ";2");
  if (attributes & kCellUnderline) PutText(p, ";4");
  if (attributes & kCellReverse) PutText(p, ";7");
}

// SGR for a cell's look, from a reset.
void PutStyle(char*& p, const TerminalCell& cell, ColorMode mode, UInt8 shown) {
  PutText(p, "\x1b[0");
  if (Reduced(mode)) {
    const ReducedStyle style = ReduceStyle(cell, mode, shown);
    PutAttributes(p, style.attributes);
    if (style.foreground >= 0) {
      PutText(p, style.foreground < 8 ? ";3" : ";9");
      *p++ = char('0' + style.foreground % 8);
    }
    if (style.background >= 0) {
      PutText(p, style.background < 8 ? ";4" : ";10");
      *p++ = char('0' + style.background % 8);
    }
    *p++ = 'm';
    return;
  }
  UInt32 foreground = cell.foreground, background = cell.background;
  UInt8 attributes = cell.attributes & shown;
  if ((cell.attributes & kCellReverse) && !(shown & kCellReverse)) std::swap(foreground, background);
  PutAttributes(p, attributes);
  *p++ = ';';
  PutColor(p, true, foreground, mode);
  *p++ = ';';
  PutColor(p, false, background, mode);
  *p++ = 'm';
}

bool SameStyle(const TerminalCell& a, const TerminalCell& b, ColorMode mode, UInt8 shown) {
  if (Reduced(mode)) return ReduceStyle(a, mode, shown) == ReduceStyle(b, mode, shown);
  if ((a.attributes & ~kCellContinuation) != (b.attributes & ~kCellContinuation)) return false;
  if (a.foreground == b.foreground && a.background == b.background) return true;
  if (mode == ColorMode::kTrueColor) return false;
  return PaletteIndex(a.foreground) == PaletteIndex(b.foreground) &&
         PaletteIndex(a.background) == PaletteIndex(b.background);
}

// Cells [left, right) x [top, bottom) of the frame: what one composition
// step may change.
struct CellArea {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Holds(int col, int row) const { return col >= left && col < right && row >= top && row < bottom; }
};

void SetGlyph(TerminalFrame* frame, const CellArea& area, int col, int row, char32_t glyph, UInt32 color,
              UInt32 background) {
  if (!area.Holds(col, row) || col >= frame->columns || row >= frame->rows) return;
  TerminalCell& cell = frame->at(col, row);
  cell.glyph = glyph;
  cell.foreground = color;
  cell.background = background;
  cell.attributes = 0;
  cell.covered = 1;
}

// The cells a titled window's edges take around its content: columns
// `left` and `right` from the row below `title` down to `bottom`, and row
// `bottom` between them.
struct FrameEdges {
  int left, right, title, bottom;
};
FrameEdges EdgesOf(const Rect& content) {
  return FrameEdges{FloorDiv(content.left, kCellW) - 1, FloorDiv(content.right + kCellW - 1, kCellW),
                    FloorDiv(content.top, kCellH) - 1, FloorDiv(content.bottom + kCellH - 1, kCellH)};
}

// The buffer pixel, along one axis, whose colour the edge cell `at` takes:
// at the centre of the content's cell nearest it, within [half a cell,
// size - half a cell] or the middle of a smaller buffer. A line drawn along
// the content's very edge (a list's or a scroll bar's frame) would
// otherwise colour the whole edge.
int EdgePixel(int at, int origin, int size, int cell) {
  const int low = cell / 2, high = size - cell / 2;
  return low <= high ? std::clamp(at * cell + cell / 2 - origin, low, high) : (size - 1) / 2;
}

// The buffer's top-left on the screen.
struct Origin {
  int h, v;
};
Origin BufferOrigin(GrafPtr port) {
  const Rect& buffer = port->portPixMap.bounds;
  return Origin{port->globalTopLeft.h + (buffer.left - port->portRect.left),
                port->globalTopLeft.v + (buffer.top - port->portRect.top)};
}

// The colour of the content nearest the cell, so that the frame drawn
// beside it stands on the window's own colour, not on whatever lies behind.
UInt32 EdgeColor(GrafPtr content, int col, int row) {
  if (content == nullptr || content->canvas.pixels.empty()) return 0xFFFFFF;
  const PortCanvas& c = content->canvas;
  const Origin origin = BufferOrigin(content);
  const int x = EdgePixel(col, origin.h, c.width, kCellW);
  const int y = EdgePixel(row, origin.v, c.height, kCellH);
  return c.pixels[size_t(y) * size_t(c.width) + size_t(x)] & 0xFFFFFF;
}

// The edge cells in [first, last] whose pixel (EdgePixel, rising with the
// cell) lies in buffer cell `bufferCell`, as [from, to).
std::pair<int, int> EdgeCellsReading(int bufferCell, int first, int last, int origin, int size, int cell) {
  auto firstAtLeast = [&](int pixel) {
    int a = first, b = last + 1;
    while (a < b) {
      const int m = a + (b - a) / 2;
      if (EdgePixel(m, origin, size, cell) >= pixel) b = m;
      else a = m + 1;
    }
    return a;
  };
  return {firstAtLeast(bufferCell * cell), firstAtLeast((bufferCell + 1) * cell)};
}

void Decorate(const Rect& content, WindowAttributes attributes, bool hilited, GrafPtr contentPort,
              const CellArea& area, TerminalFrame* frame) {
  const UInt32 color = hilited ? 0x000000 : 0x999999;
  const UInt32 titleRow = hilited ? 0xDDDDDD : 0xEEEEEE;  // as the window definition draws it
  const auto [left, right, title, bottom] = EdgesOf(content);
  if (right - left < 2 || bottom <= title) return;
  // Beside a dark row of the content (an inverted one) the edge shows light.
  auto edge = [&](int col, int row, char32_t glyph) {
    if (!area.Holds(col, row)) return;
    const UInt32 paper = EdgeColor(contentPort, col, row);
    const UInt32 ink = std::abs(Luma(color) - Luma(paper)) >= kLeastContrast ? color
                       : Luma(paper) >= 128                                  ? 0x000000
                                                                             : 0xFFFFFF;
    SetGlyph(frame, area, col, row, glyph, ink, paper);
  };
  // The edges lie outside the window, where the model has no frame.
  SetGlyph(frame, area, left, title, U'\u250C', color, titleRow);
  SetGlyph(frame, area, right, title, U'\u2510', color, titleRow);
  for (int row = std::max(title + 1, area.top); row < bottom && row < area.bottom; ++row) {
    edge(left, row, U'\u2502');
    edge(right, row, U'\u2502');
  }
  edge(left, bottom, U'\u2514');
  edge(right, bottom, U'\u2518');
  for (int col = std::max(left + 1, area.left); col < right && col < area.right; ++col) edge(col, bottom, U'\u2500');
  if (!hilited) return;
  // The boxes are squares inside one cell each: marks that a cell can show.
  const windowdef::FrameParts parts = windowdef::PartsOf(WindowFrameKind::kTitled, attributes, content);
  auto mark = [&](const Rect& box, char32_t glyph) {
    if (box.right <= box.left) return;
    const int col = FloorDiv(box.left, kCellW), row = FloorDiv(box.top, kCellH);
    if (area.Holds(col, row) && col < frame->columns && row < frame->rows) {
      TerminalCell& cell = frame->at(col, row);
      SetGlyph(frame, area, col, row, glyph, color, cell.attributes & kCellReverse ? cell.foreground : cell.background);
    }
  };
  mark(parts.closeBox, U'\u00D7');
  mark(parts.zoomBox, U'\u25A1');
  mark(parts.growBox, U'\u25E2');
}

}  // namespace

Rect TerminalWindowBounds(WindowFrameKind frame, const Rect& content) {
  const Rect s = windowdef::StructureOf(frame, content);
  const bool titled = frame == WindowFrameKind::kTitled;
  auto clamp = [](SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); };
  return Rect{clamp(FloorDiv(s.top, kCellH) * kCellH), clamp((FloorDiv(s.left, kCellW) - (titled ? 1 : 0)) * kCellW),
              clamp((FloorDiv(s.bottom + kCellH - 1, kCellH) + (titled ? 1 : 0)) * kCellH),
              clamp((FloorDiv(s.right + kCellW - 1, kCellW) + (titled ? 1 : 0)) * kCellW)};
}

void DecorateTitledFrame(const Rect& content, WindowAttributes attributes, bool hilited, GrafPtr contentPort,
                         TerminalFrame* frame) {
  if (frame == nullptr) return;
  Decorate(content, attributes, hilited, contentPort, CellArea{0, 0, frame->columns, frame->rows}, frame);
}

namespace {

// Each port's cells as last sampled, brought up to date from the cells its
// drawing marked changed: a frame costs what changed, not the whole screen.
struct PortCells {
  SInt32 across = -1;
  SInt32 down = -1;
  std::vector<TerminalCell> cells;  // the samples, with crowded runs laid out
  std::vector<UInt8> glyph;         // the cell shows a glyph (overlays show only those)
  std::vector<TerminalCell> sampled;  // as sampled, before runs are laid out
  std::vector<UInt8> sampledGlyph;
  std::vector<UInt32> line;  // the cell's horizontal line: its pixel row + 1 above its colour; 0 for none
  std::vector<size_t> touched;  // the cells that may show otherwise this round
  UInt64 round = 0;
};
std::unordered_map<GrafPtr, PortCells> gPortCells;
UInt64 gRound = 0;

void Resample(GrafPtr port, PortCells* pc, size_t index) {
  const SampledCell s = cellsampler::Sample(port, SInt32(index % size_t(pc->across)), SInt32(index / size_t(pc->across)));
  pc->cells[index] = pc->sampled[index] = FromSample(s);
  pc->glyph[index] = pc->sampledGlyph[index] = !s.glyph.empty();
  pc->line[index] = s.lineRow >= 0 ? UInt32(s.lineRow + 1) << 24 | (s.lineColor & 0xFFFFFF) : 0;
}

// A line that runs through cells holding glyphs, at the same height in
// each, is the frame of a label (a button's face, a check box beside its
// title): a terminal draws a '─' across the middle of its cell, so the
// frame would read as strokes through the label's row. The cells it
// crosses on either side of the glyphs show blank; a side of the frame
// (a corner or an upright) stays. So does a stroke alone between two
// glyphs (a radio button's circle beside its mark and its title). A mark
// (a scroll arrow, say) is no label: a track through it stays.
bool IsMark(char32_t c) { return (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2500 && c <= 0x26FF); }

void ClearLabelFrames(PortCells* pc, size_t first) {
  const size_t across = size_t(pc->across);
  auto bare = [&](size_t col, UInt32 line) {
    const size_t i = first + col;
    return !pc->glyph[i] && pc->line[i] == line && pc->cells[i].glyph == U'\u2500';
  };
  for (size_t col = 0; col < across; ++col) {
    const size_t i = first + col;
    const UInt32 line = pc->line[i];
    if (col > 0 && col + 1 < across && pc->glyph[i - 1] && pc->glyph[i + 1] && bare(col, line)) {
      pc->cells[i].glyph = U' ';
      continue;
    }
    if (!pc->glyph[i] || IsMark(pc->cells[i].glyph)) continue;
    if (line == 0 && (pc->cells[i].attributes & kCellReverse)) {
      // An inverted label (a focused control's title) hides the line under
      // it: the frame is the line beside its run.
      size_t end = col;
      while (end + 1 < across && pc->glyph[first + end + 1] && (pc->cells[first + end + 1].attributes & kCellReverse))
        ++end;
      const UInt32 before = col > 0 ? pc->line[i - 1] : 0, after = end + 1 < across ? pc->line[first + end + 1] : 0;
      for (size_t k = col; before != 0 && k > 0 && bare(k - 1, before); --k) pc->cells[first + k - 1].glyph = U' ';
      for (size_t k = end + 1; after != 0 && k < across && bare(k, after); ++k) pc->cells[first + k].glyph = U' ';
      col = end;
      continue;
    }
    if (line == 0) continue;
    for (size_t k = col; k > 0 && bare(k - 1, line); --k) pc->cells[first + k - 1].glyph = U' ';
    for (size_t k = col + 1; k < across && bare(k, line); ++k) pc->cells[first + k].glyph = U' ';
  }
}

// A cell showing a glyph of a run in its own colour and face.
void ShowGlyph(TerminalCell* cell, const Glyph& g, char32_t glyph) {
  cell->glyph = glyph;
  if (cell->attributes & kCellReverse) std::swap(cell->foreground, cell->background);  // its sampled background
  ShowGlyphColors(cell, PixelOf(g.color), g.inverted, g.face, g.mode == grayishTextOr);
}

// A run of glyphs set closer than a cell each (condensed text, or crowded
// by the caller's pen moves) has more glyphs than cells: a cell shows only
// one, so the run shows in consecutive cells from its first, cut with '…'
// in the last cell of its extent, rather than losing letters here and there.
void LayOutCrowdedRuns(GrafPtr port, PortCells* pc, SInt32 row) {
  const size_t first = size_t(row) * size_t(pc->across);
  // Kept from row to row, so that laying out a row allocates nothing.
  thread_local std::vector<TerminalCell> before;
  thread_local std::vector<const Glyph*> rowGlyphs;
  before.assign(pc->cells.begin() + first, pc->cells.begin() + first + pc->across);
  std::copy_n(pc->sampled.begin() + first, pc->across, pc->cells.begin() + first);
  std::copy_n(pc->sampledGlyph.begin() + first, pc->across, pc->glyph.begin() + first);
  rowGlyphs.clear();
  port->canvas.glyphs.Visit(0, row * kCellH, pc->across * kCellW, (row + 1) * kCellH, [](const Glyph& g) {
    rowGlyphs.push_back(&g);
    return true;
  });
  const std::vector<const Glyph*>& glyphs = rowGlyphs;
  for (size_t i = 0; i < glyphs.size();) {
    size_t j = i + 1;
    bool crowded = false, narrow = glyphs[i]->advance > 0 && glyphs[i]->advance <= kCellW;
    while (j < glyphs.size() && glyphs[j]->v == glyphs[i]->v && glyphs[j]->h == glyphs[j - 1]->h + glyphs[j - 1]->advance) {
      crowded = crowded || FloorDiv(glyphs[j]->h, kCellW) == FloorDiv(glyphs[j - 1]->h, kCellW);
      narrow = narrow && glyphs[j]->advance > 0 && glyphs[j]->advance <= kCellW;
      ++j;
    }
    if (crowded && narrow) {
      const int start = FloorDiv(glyphs[i]->h, kCellW);
      const int end = std::min(FloorDiv(glyphs[j - 1]->h + glyphs[j - 1]->advance - 1, kCellW), int(pc->across) - 1);
      const size_t count = j - i;
      for (int col = std::max(start, 0); col <= end; ++col) {
        const size_t k = size_t(col - start);
        if (k >= count) break;
        const bool cut = count > size_t(end - start + 1) && col == end;
        const Glyph& g = *glyphs[i + k];
        ShowGlyph(&pc->cells[first + size_t(col)], g, cut ? U'\u2026' : g.text.empty() ? U' ' : g.text[0]);
        pc->glyph[first + size_t(col)] = 1;
      }
    }
    i = j;
  }
  ClearLabelFrames(pc, first);
  for (SInt32 col = 0; col < pc->across; ++col)
    if (!SameCell(before[size_t(col)], pc->cells[first + size_t(col)])) pc->touched.push_back(first + size_t(col));
}

const PortCells& CellsOf(GrafPtr port) {
  PortCells& pc = gPortCells[port];
  if (pc.round != gRound) pc.touched.clear();
  pc.round = gRound;
  PortCanvas& canvas = port->canvas;
  const size_t count = size_t(std::max(0, canvas.cellsAcross)) * size_t(std::max(0, canvas.cellsDown));
  if (pc.across != canvas.cellsAcross || pc.down != canvas.cellsDown || pc.cells.size() != count) {
    // New or resized (a new canvas marks all its cells changed anyway).
    cellsampler::ForgetChanges(port);
    pc.across = canvas.cellsAcross;
    pc.down = canvas.cellsDown;
    pc.cells.assign(count, TerminalCell());
    pc.glyph.assign(count, 0);
    pc.sampled.assign(count, TerminalCell());
    pc.sampledGlyph.assign(count, 0);
    pc.line.assign(count, 0);
    for (size_t i = 0; i < count; ++i) Resample(port, &pc, i);
    for (SInt32 row = 0; row < pc.down; ++row) LayOutCrowdedRuns(port, &pc, row);
    pc.touched.resize(count);
    for (size_t i = 0; i < count; ++i) pc.touched[i] = i;
    return pc;
  }
  if (canvas.changedCells.empty()) return pc;
  // A change can alter its neighbours' samples too: those that read the
  // changed pixels (a line that runs on, a band's thickness), and the cell
  // after a glyph, which a wide glyph covers.
  thread_local std::vector<size_t> again;  // its room kept from frame to frame
  again.clear();
  for (UInt32 index : canvas.changedCells)
    if (index < count) cellsampler::ForCellsReached(canvas, index, [&](UInt32 i) { again.push_back(i); });
  cellsampler::ForgetChanges(port);
  std::sort(again.begin(), again.end());
  again.erase(std::unique(again.begin(), again.end()), again.end());
  for (size_t index : again) Resample(port, &pc, index);
  pc.touched.insert(pc.touched.end(), again.begin(), again.end());
  SInt32 laidOut = -1;
  for (size_t index : again) {  // sorted: each row once
    const SInt32 row = SInt32(index / size_t(pc.across));
    if (row != laidOut) LayOutCrowdedRuns(port, &pc, laidOut = row);
  }
  return pc;
}

}  // namespace

namespace {

void ComposePortArea(GrafPtr port, const Rect& clip, bool overlay, const CellArea& area, TerminalFrame* frame) {
  const Rect& buffer = port->portPixMap.bounds;
  // The buffer's top-left on the screen.
  const int originH = port->globalTopLeft.h + (buffer.left - port->portRect.left);
  const int originV = port->globalTopLeft.v + (buffer.top - port->portRect.top);
  const int bufferCols = (buffer.right - buffer.left) / kCellW;
  const int bufferRows = (buffer.bottom - buffer.top) / kCellH;
  const int left = std::max({0, area.left, FloorDiv(clip.left, kCellW), FloorDiv(originH, kCellW)});
  const int top = std::max({0, area.top, FloorDiv(clip.top, kCellH), FloorDiv(originV, kCellH)});
  const int right = std::min({frame->columns, area.right, FloorDiv(clip.right + kCellW - 1, kCellW),
                              FloorDiv(originH, kCellW) + bufferCols});
  const int bottom = std::min({frame->rows, area.bottom, FloorDiv(clip.bottom + kCellH - 1, kCellH),
                               FloorDiv(originV, kCellH) + bufferRows});
  if (left >= right || top >= bottom) return;
  const PortCells& pc = CellsOf(port);
  for (int row = top; row < bottom; ++row) {
    const int bufferRow = row - FloorDiv(originV, kCellH);
    for (int col = left; col < right; ++col) {
      const int bufferCol = col - FloorDiv(originH, kCellW);
      if (bufferCol < 0 || bufferRow < 0 || bufferCol >= pc.across || bufferRow >= pc.down) continue;
      const size_t index = size_t(bufferRow) * size_t(pc.across) + size_t(bufferCol);
      const TerminalCell& cell = pc.cells[index];
      TerminalCell& into = frame->at(col, row);
      if (overlay) {
        if (into.covered || !pc.glyph[index] || HasGlyph(into) || (into.attributes & kCellContinuation)) continue;
        auto text = [&](int c) {
          if (c < 0 || c >= frame->columns) return false;
          const TerminalCell& beside = frame->at(c, row);
          return HasGlyph(beside) && !beside.overlay;
        };
        if (text(col - 1) || text(col + 1)) continue;
        into.overlay = 1;
        into.glyph = cell.glyph;
        into.foreground = cell.foreground;
        into.attributes = UInt8((into.attributes & ~kCellContinuation) | kCellDim);
        continue;
      }
      into = cell;
      into.covered = 1;
    }
  }
}

}  // namespace

void ComposePort(GrafPtr port, const Rect& clip, bool overlay, TerminalFrame* frame) {
  if (port == nullptr || frame == nullptr) return;
  ComposePortArea(port, clip, overlay, CellArea{0, 0, frame->columns, frame->rows}, frame);
}

namespace {

// One step of composing the screen, with everything that decides what it
// gives besides the cells its port's drawing marks changed.
struct Step {
  enum Kind : UInt8 { kPort, kOverlay, kFrame } kind = kPort;
  GrafPtr port = nullptr;
  Rect clip{0, 0, 0, 0};         // kFrame: the content
  Point globalTopLeft{0, 0};
  Rect portRect{0, 0, 0, 0};
  Rect buffer{0, 0, 0, 0};
  UInt32 attributes = 0;
  bool hilited = false;
  bool operator==(const Step& o) const {
    static_assert(std::has_unique_object_representations_v<Rect>);  // compared as bytes
    auto same = [](const Rect& a, const Rect& b) { return std::memcmp(&a, &b, sizeof(Rect)) == 0; };
    return kind == o.kind && port == o.port && same(clip, o.clip) && globalTopLeft.h == o.globalTopLeft.h &&
           globalTopLeft.v == o.globalTopLeft.v && same(portRect, o.portRect) && same(buffer, o.buffer) &&
           attributes == o.attributes && hilited == o.hilited;
  }
};

Step PortStep(GrafPtr port, const Rect& clip, bool overlay) {
  Step step;
  step.kind = overlay ? Step::kOverlay : Step::kPort;
  step.port = port;
  step.clip = clip;
  step.globalTopLeft = port->globalTopLeft;
  step.portRect = port->portRect;
  step.buffer = port->portPixMap.bounds;
  return step;
}

// Windows back to front (frame, content, edges), the menu bar, the open
// menus, the overlays, into `steps` (its room kept from frame to frame).
void Steps(int columns, std::vector<Step>* into) {
  std::vector<Step>& steps = *into;
  steps.clear();
  thread_local std::vector<WindowRef> order, overlays;
  order.clear();
  overlays.clear();
  for (WindowRef w = FrontWindow(); w != nullptr; w = GetNextWindow(w)) order.push_back(w);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    WindowRef w = *it;
    if (!IsWindowVisible(w)) continue;
    WindowClass windowClass = kDocumentWindowClass;
    GetWindowClass(w, &windowClass);
    if (windowdef::LayerOf(windowClass) == WindowLayer::kOverlay) {
      overlays.push_back(w);
      continue;
    }
    Rect structure, content;
    GrafPtr structurePort = reinterpret_cast<GrafPtr>(GetWindowStructurePort(w));
    GrafPtr contentPort = reinterpret_cast<GrafPtr>(GetWindowPort(w));
    if (structurePort && GetWindowBounds(w, kWindowStructureRgn, &structure) == noErr)
      steps.push_back(PortStep(structurePort, structure, false));
    if (GetWindowBounds(w, kWindowContentRgn, &content) == noErr) {
      if (contentPort) steps.push_back(PortStep(contentPort, content, false));
      if (windowdef::FrameOf(windowClass) == WindowFrameKind::kTitled) {
        Step frame;
        frame.kind = Step::kFrame;
        frame.port = contentPort;
        frame.clip = content;
        GetWindowAttributes(w, &frame.attributes);
        frame.hilited = IsWindowHilited(w);
        steps.push_back(frame);
      }
    }
  }
  if (GrafPtr bar = GetMenuBarPort())
    steps.push_back(PortStep(bar, Rect{0, 0, SInt16(kCellH), SInt16(std::min(columns * kCellW, 32767))}, false));
  for (const OpenMenuView& menu : GetOpenMenus())
    if (menu.port) steps.push_back(PortStep(menu.port, menu.bounds, false));
  for (WindowRef w : overlays) {
    Rect content;
    GrafPtr port = reinterpret_cast<GrafPtr>(GetWindowPort(w));
    if (port && GetWindowBounds(w, kWindowContentRgn, &content) == noErr) steps.push_back(PortStep(port, content, true));
  }
}

// Marks the edge cells of a titled window whose colour (EdgeColor) comes
// from a pixel in a cell the content port touched.
template <typename Mark>
void MarkEdgesReading(const Rect& content, GrafPtr contentPort, const PortCells& pc, Mark mark) {
  const FrameEdges e = EdgesOf(content);
  const PortCanvas& c = contentPort->canvas;
  if (e.right - e.left < 2 || e.bottom <= e.title || c.pixels.empty()) return;
  const Origin origin = BufferOrigin(contentPort);
  const int leftCol = FloorDiv(EdgePixel(e.left, origin.h, c.width, kCellW), kCellW);
  const int rightCol = FloorDiv(EdgePixel(e.right, origin.h, c.width, kCellW), kCellW);
  const int bottomRow = FloorDiv(EdgePixel(e.bottom, origin.v, c.height, kCellH), kCellH);
  for (size_t index : pc.touched) {
    const int col = int(index % size_t(pc.across)), row = int(index / size_t(pc.across));
    if (col == leftCol || col == rightCol) {
      const auto [from, to] = EdgeCellsReading(row, e.title + 1, e.bottom, origin.v, c.height, kCellH);
      for (int r = from; r < to; ++r) {
        if (col == leftCol) mark(e.left, r);
        if (col == rightCol) mark(e.right, r);
      }
    }
    if (row == bottomRow) {
      const auto [from, to] = EdgeCellsReading(col, e.left, e.right, origin.h, c.width, kCellW);
      for (int k = from; k < to; ++k) mark(k, e.bottom);
    }
  }
}

void Run(const std::vector<Step>& steps, const CellArea& area, TerminalFrame* frame) {
  for (const Step& step : steps) {
    if (step.kind == Step::kFrame) Decorate(step.clip, step.attributes, step.hilited, step.port, area, frame);
    else ComposePortArea(step.port, step.clip, step.kind == Step::kOverlay, area, frame);
  }
}

// The last screen composed, the steps that made it, and for each row the
// composition that last changed it.
struct LastScreen {
  std::vector<Step> steps;
  TerminalFrame frame;
  std::vector<UInt64> rowChanged;
  // Room kept from frame to frame: the next steps, the dirty cells.
  std::vector<Step> next;
  std::vector<UInt32> dirty;
};
LastScreen gLast;

}  // namespace

void ForgetComposedScreen() {
  gLast = LastScreen();
  gPortCells.clear();
}

TerminalFrame ComposeScreen(int columns, int rows) {
  TerminalFrame frame;
  ComposeScreen(columns, rows, &frame);
  return frame;
}

void ComposeScreen(int columns, int rows, TerminalFrame* into) {
  ++gRound;
  std::vector<Step>& steps = gLast.next;
  Steps(columns, &steps);
  // An overlay's letter shows by what its neighbours hold: a change beside
  // it is composed again with it.
  const bool overlays =
      std::any_of(steps.begin(), steps.end(), [](const Step& s) { return s.kind == Step::kOverlay; });
  const bool same = gLast.frame.columns == columns && gLast.frame.rows == rows && gLast.steps == steps;
  TerminalFrame& frame = gLast.frame;
  if (!same) {
    frame = TerminalFrame(columns, rows);
    Run(steps, CellArea{0, 0, columns, rows}, &frame);
    gLast.rowChanged.assign(size_t(rows), gRound);
  } else {
    // Nothing moved: only the cells whose drawing changed (and their
    // neighbours) are composed again, through every step in order.
    // The ports bring their cells up to date first: what they touched
    // (changed cells, their neighbours, runs laid out again) is dirty.
    std::vector<UInt32>& dirty = gLast.dirty;
    dirty.clear();
    auto mark = [&](int col, int row) {
      if (col >= 0 && row >= 0 && col < columns && row < rows) dirty.push_back(UInt32(row) * UInt32(columns) + UInt32(col));
    };
    for (const Step& step : steps) {
      if (step.port == nullptr) continue;
      const PortCells& pc = CellsOf(step.port);
      if (pc.touched.empty() || pc.across <= 0) continue;
      if (step.kind == Step::kFrame) {
        MarkEdgesReading(step.clip, step.port, pc, mark);
        continue;
      }
      const int originCol = FloorDiv(step.globalTopLeft.h + (step.buffer.left - step.portRect.left), kCellW);
      const int originRow = FloorDiv(step.globalTopLeft.v + (step.buffer.top - step.portRect.top), kCellH);
      for (size_t index : pc.touched) {
        const int col = originCol + int(index % size_t(pc.across)), row = originRow + int(index / size_t(pc.across));
        mark(col, row);
        if (overlays) {
          mark(col - 1, row);
          mark(col + 1, row);
        }
      }
    }
    std::sort(dirty.begin(), dirty.end());
    dirty.erase(std::unique(dirty.begin(), dirty.end()), dirty.end());
    // Each row's dirty cells side by side are composed as one area.
    for (size_t i = 0; i < dirty.size();) {
      size_t j = i + 1;
      while (j < dirty.size() && dirty[j] == dirty[j - 1] + 1 && dirty[j] % UInt32(columns) != 0) ++j;
      const int col = int(dirty[i] % UInt32(columns)), row = int(dirty[i] / UInt32(columns));
      std::fill_n(frame.cells.begin() + ptrdiff_t(dirty[i]), j - i, TerminalCell());
      Run(steps, CellArea{col, row, col + int(j - i), row + 1}, &frame);
      gLast.rowChanged[size_t(row)] = gRound;
      i = j;
    }
  }
  // Ports not shown this time (hidden or gone) are sampled afresh if they come back.
  for (auto it = gPortCells.begin(); it != gPortCells.end();)
    it = it->second.round == gRound ? std::next(it) : gPortCells.erase(it);
  std::swap(gLast.steps, steps);
  if (into == nullptr) return;
  // A copy, since the caller marks its own: of the rows whose version the
  // caller's frame does not have, and of row 0, which holds its marks.
  const std::vector<UInt64>& version = gLast.rowChanged;
  const bool current = into->columns == columns && into->rows == rows && into->cells.size() == frame.cells.size() &&
                       into->rowVersion.size() == version.size();
  if (!current) {
    into->columns = frame.columns;
    into->rows = frame.rows;
    into->cells.assign(frame.cells.begin(), frame.cells.end());
  } else {
    for (int row = 0; row < rows; ++row) {
      if (row != 0 && into->rowVersion[size_t(row)] == version[size_t(row)]) continue;
      const size_t first = size_t(row) * size_t(columns);
      std::copy_n(frame.cells.begin() + ptrdiff_t(first), columns, into->cells.begin() + ptrdiff_t(first));
    }
  }
  into->rowVersion = version;
}

void MarkHeldModifiers(UInt16 held, TerminalFrame* frame) {
  if (frame == nullptr || frame->rows < 1) return;
  std::u32string signs;
  if (held & optionKey) signs += U'\u2325';
  if (held & shiftKey) signs += U'\u21E7';
  if (held & cmdKey) signs += U'\u2318';
  const int start = frame->columns - 1 - int(signs.size());
  for (size_t i = 0; i < signs.size(); ++i) {
    if (start + int(i) < 0) continue;
    TerminalCell& cell = frame->at(start + int(i), 0);
    cell.glyph = signs[i];
    cell.foreground = 0x000000;
    cell.background = 0xFFFFFF;
    cell.attributes = kCellReverse;
  }
}

void MarkSpinner(int frame, TerminalFrame* into) {
  if (frame < 0 || into == nullptr || into->rows < 1 || into->columns < 1) return;
  static constexpr char32_t kTurns[] = {U'\u25D0', U'\u25D3', U'\u25D1', U'\u25D2'};
  TerminalCell& cell = into->at(into->columns - 1, 0);
  cell.glyph = kTurns[frame % 4];
  cell.foreground = 0x000000;
  cell.background = 0xFFFFFF;
  cell.attributes = 0;
}

std::vector<std::pair<int, int>> MarkKeyHints(const std::vector<KeyHint>& hints, TerminalFrame* frame) {
  std::vector<std::pair<int, int>> spans;
  if (frame == nullptr || frame->rows < 1) return spans;
  const int row = frame->rows - 1;
  for (int col = 0; col < frame->columns; ++col) frame->at(col, row) = TerminalCell{U' ', 0x000000, 0xDDDDDD, 0, {}};
  int col = 1;
  for (const KeyHint& hint : hints) {
    const int first = col;
    auto put = [&](const std::u32string& text, UInt8 attributes) {
      for (char32_t c : text) {
        if (col >= frame->columns) return;
        TerminalCell& cell = frame->at(col++, row);
        cell.glyph = c;
        cell.attributes = attributes;
      }
    };
    put(hint.key, kCellBold);
    ++col;
    put(hint.label, 0);
    if (col > frame->columns) break;
    spans.emplace_back(first, std::min(col, frame->columns));
    col += 2;
  }
  return spans;
}

namespace {

UInt8 NearestPaletteIndex(UInt32 rgb);

}  // namespace

// A frame has few colours: the answers are kept in a small table.
UInt8 PaletteIndex(UInt32 rgb) {
  struct Entry {
    UInt32 key = 0;  // rgb + 1; 0 for none
    UInt8 index = 0;
  };
  thread_local Entry table[512];
  rgb &= 0xFFFFFF;
  Entry& e = table[(rgb ^ (rgb >> 9) ^ (rgb >> 18)) & 511];
  if (e.key != rgb + 1) {
    e.key = rgb + 1;
    e.index = NearestPaletteIndex(rgb);
  }
  return e.index;
}

namespace {

UInt8 NearestPaletteIndex(UInt32 rgb) {
  static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  const int c[3] = {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)};
  int cube[3], cubeError = 0;
  for (int i = 0; i < 3; ++i) {
    int best = 0;
    for (int k = 1; k < 6; ++k)
      if (std::abs(kLevels[k] - c[i]) < std::abs(kLevels[best] - c[i])) best = k;
    cube[i] = best;
    cubeError += (kLevels[best] - c[i]) * (kLevels[best] - c[i]);
  }
  const int average = (c[0] + c[1] + c[2]) / 3;
  const int grey = std::clamp((average - 3) / 10, 0, 23);
  const int greyLevel = 8 + 10 * grey;
  int greyError = 0;
  for (int v : c) greyError += (greyLevel - v) * (greyLevel - v);
  if (greyError < cubeError) return UInt8(232 + grey);
  return UInt8(16 + 36 * cube[0] + 6 * cube[1] + cube[2]);
}

}  // namespace

namespace {

constexpr UInt32 kBasicColors[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
                                     0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// How far a colour is from grey.
int Chroma(UInt32 rgb) {
  const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  return std::max({r, g, b}) - std::min({r, g, b});
}
constexpr int kColoured = 0x30;

SInt8 NearestBasic(UInt32 rgb, int count) {
  const bool coloured = Chroma(rgb) >= kColoured;
  SInt8 best = -1;
  int bestError = 0;
  for (int i = 0; i < count; ++i) {
    const bool grey = i == 0 || i == 7 || i == 8 || i == 15;
    if (grey == coloured) continue;
    int error = 0;
    for (int shift : {16, 8, 0}) {
      const int d = int(rgb >> shift & 0xFF) - int(kBasicColors[i] >> shift & 0xFF);
      error += d * d;
    }
    if (best < 0 || error < bestError) {
      best = SInt8(i);
      bestError = error;
    }
  }
  return best;
}

}  // namespace

UInt32 BasicColor(int index) { return kBasicColors[index & 15]; }

ReducedStyle ReduceStyle(const TerminalCell& cell, ColorMode mode, UInt8 shownAttributes) {
  const bool reversed = cell.attributes & kCellReverse;
  const UInt32 foreground = (reversed ? cell.background : cell.foreground) & 0xFFFFFF;
  const UInt32 background = (reversed ? cell.foreground : cell.background) & 0xFFFFFF;
  ReducedStyle style;
  style.attributes = UInt8(cell.attributes & shownAttributes & (kCellBold | kCellDim | kCellUnderline));
  if (mode != ColorMode::k16 && mode != ColorMode::k8) {
    // No colours: what stands out from the paper shows in reverse video.
    if ((Luma(background) < 128 || Chroma(background) >= kColoured) && (shownAttributes & kCellReverse))
      style.attributes |= kCellReverse;
    return style;
  }
  const int count = mode == ColorMode::k16 ? 16 : 8;
  style.background = NearestBasic(background, count);
  style.foreground = NearestBasic(foreground, count);
  const int paper = Luma(kBasicColors[style.background]);
  if (std::abs(Luma(kBasicColors[style.foreground]) - paper) < kLeastContrast)
    style.foreground = SInt8(paper >= 128 ? 0 : count == 16 ? 15 : 7);
  return style;
}

void MarkStandOutRuns(TerminalFrame* frame) {
  if (frame == nullptr) return;
  auto standsOut = [](const TerminalCell& cell) {
    return (ReduceStyle(cell, ColorMode::kNone, kCellReverse).attributes & kCellReverse) != 0;
  };
  bool marked = false;
  for (int row = 0; row < frame->rows; ++row)
    for (int col = 0; col < frame->columns; ++col) {
      TerminalCell& cell = frame->at(col, row);
      if (!standsOut(cell) || (col > 0 && standsOut(frame->at(col - 1, row)))) continue;
      TerminalCell* before = col > 0 ? &frame->at(col - 1, row) : nullptr;
      // Marked already (a row kept from the frame before).
      if (cell.glyph == kStandOutMarker || (before != nullptr && before->glyph == kStandOutMarker)) continue;
      TerminalCell* mark = cell.glyph == U' ' ? &cell : before != nullptr && before->glyph == U' ' ? before : nullptr;
      if (mark == nullptr || (mark->attributes & kCellContinuation)) continue;
      mark->glyph = kStandOutMarker;
      marked = true;
    }
  if (marked) frame->rowVersion.clear();
}

std::string RenderFrame(const TerminalFrame& previous, const TerminalFrame& next, ColorMode mode,
                        UInt8 shownAttributes) {
  thread_local ByteBuffer out;
  out.Clear();
  const bool full = previous.columns != next.columns || previous.rows != next.rows;
  if (full) {
    char* p = out.Room(16);
    PutText(p, "\x1b[0m\x1b[2J");
    out.Done(p);
  }
  const bool sameVersions =
      previous.rowVersion.size() == size_t(next.rows) && next.rowVersion.size() == size_t(next.rows);
  bool styled = false;
  TerminalCell style;
  int cursorCol = -1, cursorRow = -1;  // where the terminal's cursor is, when known
  for (int row = 0; row < next.rows; ++row) {
    // Most rows of a frame are as before: their versions, or one tight
    // comparison, skip them, so a small change costs little more than what
    // it writes.
    // Row 0 and the last row hold the front end's marks: compared always.
    if (!full && row > 0 && row + 1 < next.rows && sameVersions &&
        previous.rowVersion[size_t(row)] == next.rowVersion[size_t(row)])
      continue;
    const TerminalCell* cells = next.cells.data() + size_t(row) * size_t(next.columns);
    const TerminalCell* before = full ? nullptr : previous.cells.data() + size_t(row) * size_t(next.columns);
    if (!full && next.columns > 0) {
      if (std::memcmp(cells, before, sizeof(TerminalCell) * size_t(next.columns)) == 0) continue;
    }
    // Only the span from the cell before the first change to the last
    // change needs a look.
    int from = 0, to = next.columns;
    if (!full) {
      constexpr int kRun = 8;  // cells compared at once, before one by one
      auto same = [&](int at, int n) { return std::memcmp(cells + at, before + at, sizeof(TerminalCell) * size_t(n)) == 0; };
      while (to - from >= kRun && same(from, kRun)) from += kRun;
      while (from < to && same(from, 1)) ++from;
      while (to - from >= kRun && same(to - kRun, kRun)) to -= kRun;
      while (to > from && same(to - 1, 1)) --to;
      from = std::max(from - 1, 0);
    }
    for (int col = from; col < to; ++col) {
      const bool changed = full || !SameCell(cells[col], before[col]);
      const bool rightChanged = !full && col + 1 < next.columns && !SameCell(cells[col + 1], before[col + 1]);
      // A wide glyph is written again when its right half changed: only
      // then does an unchanged cell need a look.
      if (!changed && !rightChanged) continue;
      TerminalCell cell = cells[col];
      if (cell.attributes & kCellContinuation) {
        // The right half of a glyph the terminal shows one cell wide is a
        // blank of its own, or the text after it would move left.
        const TerminalCell& lead = cells[col > 0 ? col - 1 : 0];
        if (col == 0 || (lead.attributes & kCellContinuation) || TerminalWidth(lead.glyph) == 2) continue;
        cell.glyph = U' ';
        cell.attributes = UInt8(cell.attributes & ~kCellContinuation);
      }
      const bool wide =
          col + 1 < next.columns && (cells[col + 1].attributes & kCellContinuation) && TerminalWidth(cell.glyph) == 2;
      if (!changed && !wide) continue;
      char* p = out.Room(kCellBytes);
      if (cursorRow != row || cursorCol != col) {
        PutText(p, "\x1b[");
        PutNumber(p, unsigned(row + 1));
        *p++ = ';';
        PutNumber(p, unsigned(col + 1));
        *p++ = 'H';
      }
      if (!styled || !SameStyle(style, cell, mode, shownAttributes)) {
        PutStyle(p, cell, mode, shownAttributes);
        style = cell;
        styled = true;
      }
      // A control character (a pasted ESC, say) shows as its picture.
      const char32_t glyph = cell.glyph < 0x20 ? U'\u2400' + cell.glyph : cell.glyph == 0x7F ? U'\u2421' : cell.glyph;
      PutUtf8(p, glyph);
      out.Done(p);
      cursorRow = row;
      cursorCol = col + (wide ? 2 : 1);
      // A wide glyph the model gave one cell: where the terminal leaves the
      // cursor is not known, so the next write places it again.
      if (!wide && TerminalWidth(glyph) == 2) cursorCol = -1;
      if (cursorCol >= next.columns) cursorCol = -1;  // the terminal's pending wrap: place it again
    }
  }
  return out.Take();
}

bool WriteFrameBytes(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = seam::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += size_t(n);
      continue;
    }
    // The seam gives Darwin's error numbers.
    if (n < 0 && errno == darwin::kEINTR) continue;
    if (n < 0 && errno == darwin::kEAGAIN) {
      struct pollfd p = {fd, POLLOUT, 0};
      if (::poll(&p, 1, 1000) < 0 && errno != EINTR) return false;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace terminal
