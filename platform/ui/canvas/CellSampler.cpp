#include "platform/ui/canvas/CellSampler.h"

#include <algorithm>

namespace cellsampler {
namespace {
constexpr UInt32 kNone = 0xFFFFFFFF;

struct Reader {
  const PortCanvas& c;
  UInt32 At(SInt32 x, SInt32 y) const {
    if (x < 0 || y < 0 || x >= c.width || y >= c.height) return kNone;
    return c.pixels[size_t(y) * size_t(c.width) + size_t(x)];
  }
};

// For a cell whose pixels and those within reach around it all lie in the
// buffer: no read needs the check.
struct InsideReader {
  const PortCanvas& c;
  UInt32 At(SInt32 x, SInt32 y) const { return c.pixels[size_t(y) * size_t(c.width) + size_t(x)]; }
};

// A line candidate: a single run of `color` pixels along a row (or column).
struct Run {
  bool found = false;
  SInt32 at = 0;     // the row (or column) in the cell
  SInt32 first = 0;  // the run, inclusive, in cell coordinates
  SInt32 last = 0;
  UInt32 color = 0;
  bool heavy = false;  // a band two or three pixels thick
};

// Looks along `lines` lines of `length` pixels each for a one-pixel line.
// pixel(line, i) reads the cell; beyond(line, i) reads outside it (i = -1
// or length); across(line, i, side) the neighbours on either side of it.
template <typename Pixel, typename Across>
Run FindRun(SInt32 lines, SInt32 length, UInt32 bg, Pixel pixel, Across across) {
  Run best, heavy;
  SInt32 bestLength = 0, heavyLength = 0;
  for (SInt32 line = 0; line < lines; ++line) {
    // The run's colour: the first pixel that differs from the background.
    UInt32 color = kNone;
    SInt32 first = -1, last = -1, runs = 0;
    bool mixed = false;
    for (SInt32 i = 0; i < length; ++i) {
      UInt32 p = pixel(line, i);
      if (p == bg) continue;
      if (color == kNone) color = p;
      if (p != color) {
        mixed = true;
        break;
      }
      if (last != i - 1 || first < 0) ++runs;
      if (first < 0) first = i;
      last = i;
    }
    if (mixed || color == kNone || runs != 1) continue;
    SInt32 n = last - first + 1;
    // A single pixel counts when the line runs on, one pixel thick, into the next cell.
    auto thinOutside = [&](SInt32 i) {
      return pixel(line, i) == color && across(line, i, -1) != color && across(line, i, 1) != color;
    };
    bool runsOn = (first == 0 && thinOutside(-1)) || (last == length - 1 && thinOutside(length));
    if (n < 2 && !runsOn) continue;
    // The thickness across the line at each pixel, up to seven: a line is
    // one pixel thick; a band is as thick (its middle's two or three) for
    // two thirds of its length at least, rounded ends and all, where the
    // staircase of a rounded corner is not.
    // The farthest a sample reads beyond its cell: its neighbours' cells
    // are resampled when their pixels this near it change.
    auto thickness = [&](SInt32 i) {
      SInt32 t = 1;
      for (SInt32 side : {-1, 1})
        for (SInt32 k = 1; k <= PortCanvas::kCellSampleReach && across(line, i, side * k) == color; ++k) ++t;
      return t;
    };
    const SInt32 band = thickness((first + last) / 2);
    SInt32 thin = 0, banded = 0;
    for (SInt32 i = first; i <= last; ++i) {
      const SInt32 t = thickness(i);
      if (t == 1) ++thin;
      if (t == band) ++banded;
    }
    if (thin >= n - 1) {
      if (n > bestLength) {
        bestLength = n;
        best = Run{true, line, first, last, color, false};
      }
    } else if (band >= 2 && band <= 3 && banded * 3 >= n * 2 && n >= 6 && n > heavyLength) {
      heavyLength = n;
      heavy = Run{true, line, first, last, color, true};
    }
  }
  // A band (a default button's ring, a focus ring) counts where no thin
  // line crosses the cell.
  return best.found ? best : heavy;
}
// The background, lines and pattern of a cell's pixels.
template <typename Reader>
void SampleLines(const Reader& r, SInt32 x0, SInt32 y0, SampledCell* out) {
  SampledCell& cell = *out;
  // Background: the commonest colour of the cell's pixels inside the buffer,
  // the lowest of equals. A cell has few colours, so they are tallied as
  // they are read (the one last seen first: pixels come in runs); a cell of
  // many is read again and sorted.
  struct Tally {
    UInt32 color;
    size_t count;
  } tally[8];
  size_t kinds = 0, seen = 0, n = 0;  // n: the pixels inside the buffer
  bool many = false;
  for (SInt32 y = 0; y < kCellHeight && !many; ++y) {
    for (SInt32 x = 0; x < kCellWidth; ++x) {
      const UInt32 p = r.At(x0 + x, y0 + y);
      if (p == kNone) continue;
      ++n;
      if (seen >= kinds || tally[seen].color != p) {
        seen = 0;
        while (seen < kinds && tally[seen].color != p) ++seen;
      }
      if (seen < kinds) {
        ++tally[seen].count;
      } else if (kinds < 8) {
        tally[kinds++] = Tally{p, 1};
      } else {
        many = true;
        break;
      }
    }
  }
  auto eachPixel = [&](auto f) {
    for (SInt32 y = 0; y < kCellHeight; ++y)
      for (SInt32 x = 0; x < kCellWidth; ++x)
        if (const UInt32 p = r.At(x0 + x, y0 + y); p != kNone) f(p);
  };
  size_t bestCount = 0;
  if (!many) {
    for (size_t k = 0; k < kinds; ++k)
      if (tally[k].count > bestCount || (tally[k].count == bestCount && tally[k].color < cell.background)) {
        bestCount = tally[k].count;
        cell.background = tally[k].color;
      }
  } else {
    UInt32 colors[kCellWidth * kCellHeight];
    n = 0;
    eachPixel([&](UInt32 p) { colors[n++] = p; });
    std::sort(colors, colors + n);
    for (size_t i = 0; i < n;) {
      size_t j = i;
      while (j < n && colors[j] == colors[i]) ++j;
      if (j - i > bestCount) {
        bestCount = j - i;
        cell.background = colors[i];
      }
      i = j;
    }
  }
  UInt32 bg = cell.background;

  Run h = FindRun(
      kCellHeight, kCellWidth, bg, [&](SInt32 line, SInt32 i) { return r.At(x0 + i, y0 + line); },
      [&](SInt32 line, SInt32 i, SInt32 side) { return r.At(x0 + i, y0 + line + side); });
  Run v = FindRun(
      kCellWidth, kCellHeight, bg, [&](SInt32 line, SInt32 i) { return r.At(x0 + line, y0 + i); },
      [&](SInt32 line, SInt32 i, SInt32 side) { return r.At(x0 + line + side, y0 + i); });
  cell.heavy = (h.found || v.found) && (!h.found || h.heavy) && (!v.found || v.heavy);
  if (h.found && v.found) {
    SInt32 cx = v.at, cy = h.at;
    UInt32 lc = h.color;
    if (h.first < cx || (cx == 0 && r.At(x0 - 1, y0 + cy) == lc)) cell.edges |= kEdgeLeft;
    if (h.last > cx || (cx == kCellWidth - 1 && r.At(x0 + kCellWidth, y0 + cy) == lc)) cell.edges |= kEdgeRight;
    if (v.first < cy || (cy == 0 && r.At(x0 + cx, y0 - 1) == v.color)) cell.edges |= kEdgeUp;
    if (v.last > cy || (cy == kCellHeight - 1 && r.At(x0 + cx, y0 + kCellHeight) == v.color)) cell.edges |= kEdgeDown;
    if (cell.edges == 0) cell.edges = kEdgeLeft | kEdgeRight | kEdgeUp | kEdgeDown;
    cell.lineColor = lc;
    cell.lineRow = SInt8(cy);
  } else if (h.found) {
    cell.edges = kEdgeLeft | kEdgeRight;
    cell.lineColor = h.color;
    cell.lineRow = SInt8(h.at);
  } else if (v.found) {
    cell.edges = kEdgeUp | kEdgeDown;
    cell.lineColor = v.color;
  }
  // A pattern (no colour covers seven eighths of the cell and no line runs
  // through it) shows as the average of its pixels.
  if (n > 0 && cell.edges == 0 && bestCount * 8 < n * 7) {
    UInt64 sum[3] = {0, 0, 0};
    eachPixel([&](UInt32 p) {
      sum[0] += (p >> 16) & 0xFF;
      sum[1] += (p >> 8) & 0xFF;
      sum[2] += p & 0xFF;
    });
    cell.background = UInt32((sum[0] / n) << 16 | (sum[1] / n) << 8 | (sum[2] / n));
  }
}

}  // namespace

SampledCell Sample(GrafPort* port, SInt32 col, SInt32 row) {
  SampledCell cell;
  if (!port) return cell;
  const PortCanvas& c = port->canvas;
  Reader r{c};
  SInt32 x0 = col * kCellWidth, y0 = row * kCellHeight;
  // Most cells are one colour (text is not drawn into the pixels): no line
  // can run through them, and the colour is the background.
  bool uniform = x0 >= 0 && y0 >= 0 && x0 + kCellWidth <= c.width && y0 + kCellHeight <= c.height;
  if (uniform) {
    const UInt32* first = &c.pixels[size_t(y0) * size_t(c.width) + size_t(x0)];
    const UInt32 only = first[0];
    for (SInt32 y = 0; y < kCellHeight && uniform; ++y) {
      const UInt32* line = first + size_t(y) * size_t(c.width);
      UInt32 differs = 0;
      for (SInt32 x = 0; x < kCellWidth; ++x) differs |= line[x] ^ only;
      uniform = differs == 0;
    }
    if (uniform) cell.background = only;
  }
  if (!uniform) {
    constexpr SInt32 reach = PortCanvas::kCellSampleReach;
    if (x0 >= reach && y0 >= reach && x0 + kCellWidth + reach <= c.width && y0 + kCellHeight + reach <= c.height)
      SampleLines(InsideReader{c}, x0, y0, &cell);
    else
      SampleLines(r, x0, y0, &cell);
  }

  bool found = false;
  c.glyphs.Visit(x0, y0, x0 + kCellWidth, y0 + kCellHeight, [&](const Glyph& g) {
    found = true;
    cell.glyph = g.text;
    cell.glyphColor = PixelOf(g.color);
    cell.glyphMode = g.mode;
    cell.glyphFace = g.face;
    cell.inverted = g.inverted;
    return false;  // the first in reading order
  });
  if (!found) {
    // A wide glyph in the cell before covers this one.
    c.glyphs.Visit(x0 - kCellWidth, y0, x0, y0 + kCellHeight, [&](const Glyph& g) {
      if (g.h + g.advance > x0) cell.continuation = true;
      return !cell.continuation;
    });
  }
  return cell;
}

std::vector<std::pair<UInt32, SampledCell>> TakeChanges(GrafPort* port) {
  std::vector<std::pair<UInt32, SampledCell>> out;
  if (!port) return out;
  PortCanvas& c = port->canvas;
  std::vector<UInt32> changed;
  changed.swap(c.changedCells);
  std::sort(changed.begin(), changed.end());
  out.reserve(changed.size());
  for (UInt32 index : changed) {
    c.cellChanged[index] = 0;
    out.emplace_back(index, Sample(port, SInt32(index) % c.cellsAcross, SInt32(index) / c.cellsAcross));
  }
  return out;
}

void ForgetChanges(GrafPort* port) {
  if (!port) return;
  PortCanvas& c = port->canvas;
  for (UInt32 index : c.changedCells) c.cellChanged[index] = 0;
  c.changedCells.clear();
}

char32_t BoxCharacter(UInt8 edges, bool heavy) {
  if (heavy) {
    switch (edges & 15) {
      case kEdgeLeft | kEdgeRight: return U'━';
      case kEdgeUp | kEdgeDown: return U'┃';
      case kEdgeRight | kEdgeDown: return U'┏';
      case kEdgeLeft | kEdgeDown: return U'┓';
      case kEdgeRight | kEdgeUp: return U'┗';
      case kEdgeLeft | kEdgeUp: return U'┛';
      case kEdgeLeft | kEdgeRight | kEdgeDown: return U'┳';
      case kEdgeLeft | kEdgeRight | kEdgeUp: return U'┻';
      case kEdgeUp | kEdgeDown | kEdgeRight: return U'┣';
      case kEdgeUp | kEdgeDown | kEdgeLeft: return U'┫';
      case 15: return U'╋';
      case kEdgeLeft:
      case kEdgeRight: return U'━';
      case kEdgeUp:
      case kEdgeDown: return U'┃';
      default: return U' ';
    }
  }
  switch (edges & 15) {
    case kEdgeLeft | kEdgeRight: return U'─';
    case kEdgeUp | kEdgeDown: return U'│';
    case kEdgeRight | kEdgeDown: return U'┌';
    case kEdgeLeft | kEdgeDown: return U'┐';
    case kEdgeRight | kEdgeUp: return U'└';
    case kEdgeLeft | kEdgeUp: return U'┘';
    case kEdgeLeft | kEdgeRight | kEdgeDown: return U'┬';
    case kEdgeLeft | kEdgeRight | kEdgeUp: return U'┴';
    case kEdgeUp | kEdgeDown | kEdgeRight: return U'├';
    case kEdgeUp | kEdgeDown | kEdgeLeft: return U'┤';
    case 15: return U'┼';
    case kEdgeLeft:
    case kEdgeRight: return U'─';
    case kEdgeUp:
    case kEdgeDown: return U'│';
    default: return U' ';
  }
}
}  // namespace cellsampler
