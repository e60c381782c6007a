// The glyph plane of a port's buffer: every character drawn, as Unicode, at
// its pen position, with the text state it was drawn in. No glyph shapes are
// rasterised; the plane is what tests and the terminal read as text.
//
// A glyph's anchor is the pixel at (pen h, baseline - 1), in buffer
// coordinates: the bottom-left pixel of its ascent. A glyph belongs to the
// cell that holds its anchor, and a drawing call covers a glyph when it
// covers the anchor: erasing, painting and filling clear it, inverting flips
// its inverted flag. A combining mark (advance 0) joins the glyph at its
// anchor; any other glyph drawn at an anchor replaces the one there.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/canvas/QuickDrawTypes.h"

struct Glyph {
  std::u32string text;  // the character and any combining marks drawn onto it
  SInt32 h = 0;         // anchor, buffer coordinates
  SInt32 v = 0;
  SInt16 advance = 0;
  SInt16 font = 0;
  SInt16 size = 0;
  Style face = 0;
  RGBColor color{0, 0, 0};
  SInt16 mode = srcOr;
  bool inverted = false;
};

class GlyphPlane {
 public:
  void Put(const Glyph& glyph);
  void Clear() { glyphs_.clear(); }
  // Removes or inverts the glyphs whose anchors lie in the bands (buffer
  // coordinates), adding their anchors (h, v) to `touched` when given.
  void ClearIn(const std::vector<RgnBand>& area, std::vector<std::pair<SInt32, SInt32>>* touched = nullptr);
  void InvertIn(const std::vector<RgnBand>& area, std::vector<std::pair<SInt32, SInt32>>* touched = nullptr);
  // The glyphs whose anchors lie in [left, right) x [top, bottom), in reading order.
  std::vector<Glyph> In(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) const;
  // Calls f(glyph) for the same glyphs in the same order until f answers
  // false. Each line's glyphs outside [left, right) are skipped by search,
  // so a cell's glyphs cost no walk along its whole line.
  template <typename F>
  void Visit(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom, F f) const {
    if (left >= right) return;
    auto it = glyphs_.lower_bound(std::make_pair(top, left));
    while (it != glyphs_.end() && it->first.first < bottom) {
      const SInt32 v = it->first.first, h = it->first.second;
      if (h < left) {
        it = glyphs_.lower_bound(std::make_pair(v, left));
      } else if (h >= right) {
        if (v == INT32_MAX) break;
        it = glyphs_.lower_bound(std::make_pair(v + 1, left));
      } else {
        if (!f(it->second)) return;
        ++it;
      }
    }
  }
  const Glyph* At(SInt32 h, SInt32 v) const;
  // Takes the glyphs of `area` out of the plane (for copying and scrolling).
  std::vector<Glyph> Take(const std::vector<RgnBand>& area);
  size_t Count() const { return glyphs_.size(); }

 private:
  template <typename F>
  void ForEachIn(const std::vector<RgnBand>& area, F f);
  std::map<std::pair<SInt32, SInt32>, Glyph> glyphs_;  // keyed by (v, h)
};

// Test queries on a port's plane, in its local coordinates.
// The text of the glyphs whose anchors lie in the rectangle, rows joined by
// '\n', as UTF-8.
std::string GlyphTextInRect(GrafPort* port, const Rect& r);
struct GlyphRun {
  Point start;  // local pen position of the run's first glyph (its baseline)
  std::string text;  // UTF-8
  SInt16 font;
  SInt16 size;
  Style face;
  RGBColor color;
  SInt16 mode;
  bool inverted;
};
// The runs on the line whose baseline is `baseline`: glyphs next to each other
// (each starting where the last one's advance ends) with the same state.
std::vector<GlyphRun> GlyphRunsOnLine(GrafPort* port, SInt16 baseline);
std::string ToUTF8(const std::u32string& text);
