/*
 * Stores drawn characters in a map ordered by row and then column, so walking it yields reading
 * order. Drawing code adds glyphs with Put and removes or inverts them through band lists, which
 * share the ForEachIn walk. The port queries turn local coordinates into buffer coordinates, fetch
 * glyphs through In, and join them into UTF-8 text or runs of equal style.
 */
#include "platform/ui/canvas/GlyphPlane.h"

#include <algorithm>
#include <climits>

#include "platform/ui/canvas/Ports.h"

std::string ToUTF8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    // A lone surrogate has no UTF-8 form, so it becomes U+FFFD; values above 0x10FFFF are dropped.
    // U+25C6 takes the three-byte branch and gives E2 97 86.
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void GlyphPlane::Put(const Glyph& glyph) {
  auto key = std::make_pair(glyph.v, glyph.h);
  auto it = glyphs_.find(key);
  // A mark with nothing at its anchor falls through and is stored as a glyph of its own.
  if (glyph.advance == 0 && it != glyphs_.end()) {
    it->second.text += glyph.text;
    return;
  }
  glyphs_[key] = glyph;
}

// The walls of a band are sorted and alternate between entering and leaving, so a glyph is inside
// when an odd number of them are at or before it. With walls 10 and 20, h 10 counts one and is in,
// h 20 counts two and is out. The callback returns the iterator to go on from, which lets it erase
// the current glyph.
template <typename F>
void GlyphPlane::ForEachIn(const std::vector<RgnBand>& area, F f) {
  for (const RgnBand& band : area) {
    auto it = glyphs_.lower_bound(std::make_pair(band.top, INT32_MIN));
    while (it != glyphs_.end() && it->first.first < band.bottom) {
      SInt32 h = it->first.second;
      auto w = std::upper_bound(band.walls.begin(), band.walls.end(), h);
      bool inside = (w - band.walls.begin()) % 2 == 1;
      it = inside ? f(it) : std::next(it);
    }
  }
}

void GlyphPlane::ClearIn(const std::vector<RgnBand>& area, std::vector<std::pair<SInt32, SInt32>>* touched) {
  if (glyphs_.empty()) return;
  ForEachIn(area, [this, touched](auto it) {
    if (touched) touched->emplace_back(it->first.second, it->first.first);
    return glyphs_.erase(it);
  });
}

void GlyphPlane::InvertIn(const std::vector<RgnBand>& area, std::vector<std::pair<SInt32, SInt32>>* touched) {
  if (glyphs_.empty()) return;
  ForEachIn(area, [touched](auto it) {
    if (touched) touched->emplace_back(it->first.second, it->first.first);
    it->second.inverted = !it->second.inverted;
    return std::next(it);
  });
}

std::vector<Glyph> GlyphPlane::Take(const std::vector<RgnBand>& area) {
  std::vector<Glyph> out;
  if (glyphs_.empty()) return out;
  ForEachIn(area, [this, &out](auto it) {
    out.push_back(it->second);
    return glyphs_.erase(it);
  });
  return out;
}

std::vector<Glyph> GlyphPlane::In(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) const {
  std::vector<Glyph> out;
  Visit(left, top, right, bottom, [&out](const Glyph& g) {
    out.push_back(g);
    return true;
  });
  return out;
}

const Glyph* GlyphPlane::At(SInt32 h, SInt32 v) const {
  auto it = glyphs_.find(std::make_pair(v, h));
  return it == glyphs_.end() ? nullptr : &it->second;
}

std::string GlyphTextInRect(GrafPort* port, const Rect& r) {
  if (!port) return {};
  SInt32 ox = port->portPixMap.bounds.left, oy = port->portPixMap.bounds.top;
  std::vector<Glyph> glyphs = port->canvas.glyphs.In(r.left - ox, r.top - oy, r.right - ox, r.bottom - oy);
  std::string out;
  SInt32 lastV = INT32_MIN;
  for (const Glyph& g : glyphs) {
    // A row without glyphs adds no line break, so blank rows do not show in the text.
    if (lastV != INT32_MIN && g.v != lastV) out += '\n';
    lastV = g.v;
    out += ToUTF8(g.text);
  }
  return out;
}

std::vector<GlyphRun> GlyphRunsOnLine(GrafPort* port, SInt16 baseline) {
  std::vector<GlyphRun> runs;
  if (!port) return runs;
  SInt32 ox = port->portPixMap.bounds.left, oy = port->portPixMap.bounds.top;
  // Anchors lie one pixel above the baseline: baseline 12 with oy 0 reads row 11.
  SInt32 v = SInt32(baseline) - 1 - oy;
  std::vector<Glyph> glyphs = port->canvas.glyphs.In(INT32_MIN, v, INT32_MAX, v + 1);
  SInt32 nextH = INT32_MIN;
  for (const Glyph& g : glyphs) {
    bool joins = !runs.empty() && g.h == nextH;
    if (joins) {
      const GlyphRun& r = runs.back();
      joins = r.font == g.font && r.size == g.size && r.face == g.face && r.mode == g.mode &&
              r.inverted == g.inverted && r.color.red == g.color.red && r.color.green == g.color.green &&
              r.color.blue == g.color.blue;
    }
    if (!joins) {
      runs.push_back(GlyphRun{Point{baseline, SInt16(g.h + ox)}, {}, g.font, g.size, g.face, g.color, g.mode,
                              g.inverted});
    }
    runs.back().text += ToUTF8(g.text);
    // A glyph at 8 with advance 8 is followed only by one at 16; a gap or an overlap starts a new
    // run.
    nextH = g.h + g.advance;
  }
  return runs;
}
