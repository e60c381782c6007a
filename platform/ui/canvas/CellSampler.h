// The cell sampler: a port's buffer seen as character cells of 8 x 16
// pixels, as the terminal front end and the dump tool show it.
//
// A cell's background is the colour most of its pixels have, or the average
// of its pixels when no colour covers seven eighths of them and no line
// crosses it (a pattern shows as its shade of grey). Its glyph is
// the one anchored in it (GlyphPlane.h); the cell after a wide glyph is its
// continuation. A one-pixel line crossing the cell (a row or column of one
// colour other than the background, one pixel thick, at least two pixels
// long or running on into the next cell) gives the cell its edges: which way
// the lines leave the cell's crossing point, for a box-drawing character.
// Where no such line crosses it, a band two or three pixels thick (a
// default button's ring, a focus ring) does the same as a heavy line.
//
// The port keeps the cells changed since the sampler last took them, so
// that following a change costs in proportion to the change.
#pragma once

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/canvas/Ports.h"

enum : UInt8 { kEdgeLeft = 1, kEdgeRight = 2, kEdgeUp = 4, kEdgeDown = 8 };

struct SampledCell {
  UInt32 background = 0xFFFFFF;
  std::u32string glyph;  // empty when no glyph is anchored in the cell
  UInt32 glyphColor = 0;
  SInt16 glyphMode = srcOr;
  Style glyphFace = 0;
  bool inverted = false;      // the glyph was inverted: reverse video
  bool continuation = false;  // the right half of the wide glyph in the cell before
  UInt8 edges = 0;
  UInt32 lineColor = 0;
  SInt8 lineRow = -1;  // the pixel row in the cell of its horizontal line; -1 for none
  bool heavy = false;  // the edges are of bands, not one-pixel lines
};

namespace cellsampler {
constexpr SInt32 kCellWidth = 8;
constexpr SInt32 kCellHeight = 16;

// The cell at column `col`, row `row` of the buffer (cell coordinates).
SampledCell Sample(GrafPort* port, SInt32 col, SInt32 row);
// The cells changed since the last call, with their indexes (row * cellsAcross
// + col), and forgets them.
std::vector<std::pair<UInt32, SampledCell>> TakeChanges(GrafPort* port);
// Forgets the changes without sampling.
void ForgetChanges(GrafPort* port);
// Calls f(index) for each cell whose sample the change marked in cell
// `index` may alter: the cell, the neighbours whose samples read the
// changed pixels (PortCanvas::kReachesLeft...), and after a changed glyph
// the next cell, which a wide glyph covers. Indexes may repeat across calls.
template <typename F>
void ForCellsReached(const PortCanvas& canvas, UInt32 index, F f) {
  const UInt8 what = canvas.cellChanged[index];
  const SInt32 col = SInt32(index % UInt32(canvas.cellsAcross)), row = SInt32(index / UInt32(canvas.cellsAcross));
  const SInt32 left = col - ((what & PortCanvas::kReachesLeft) ? 1 : 0);
  const SInt32 right = col + ((what & (PortCanvas::kReachesRight | PortCanvas::kGlyphsChanged)) ? 1 : 0);
  const SInt32 top = row - ((what & PortCanvas::kReachesUp) ? 1 : 0);
  const SInt32 bottom = row + ((what & PortCanvas::kReachesDown) ? 1 : 0);
  for (SInt32 r = std::max<SInt32>(top, 0); r <= std::min(bottom, canvas.cellsDown - 1); ++r) {
    for (SInt32 c = std::max<SInt32>(left, 0); c <= std::min(right, canvas.cellsAcross - 1); ++c) {
      // A diagonal neighbour reads the changed pixels only when they near
      // both of its edges: one rectangle's corner then lies within its reach.
      if (c != col && r != row) {
        const bool side = (c < col && (what & PortCanvas::kReachesLeft)) || (c > col && (what & PortCanvas::kReachesRight));
        if (!side) continue;
      }
      f(UInt32(r) * UInt32(canvas.cellsAcross) + UInt32(c));
    }
  }
}
// The box-drawing character for a set of edges (a space for none), light
// or heavy.
char32_t BoxCharacter(UInt8 edges, bool heavy = false);
}  // namespace cellsampler
