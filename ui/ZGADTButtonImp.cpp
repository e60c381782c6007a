/*
 * Draws the disclosure triangle as a theme button and then a glyph that points down for a nonzero
 * value and right for zero. Both are placed from the square that is worked out from the current
 * frame.
 */
#include "ui/ZGADTButtonImp.h"

#include <algorithm>

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Text.h"

namespace {

constexpr SInt16 kTriangleSize = 12;

SInt16 Pin16(SInt32 v) { return SInt16(std::clamp<SInt32>(v, -32768, 32767)); }

}  // namespace

Rect ZGADTButtonImp::CalcTriangleRect() const {
  const Rect frame = LocalFrame();
  // Worked in 32 bits so that extreme frames do not wrap. A frame from 10 to 40 gives 10 + (30 -
  // 12) / 2 = 19; a height of 8 puts the square 2 pixels above the frame.
  const SInt16 top = Pin16(frame.top + (SInt32(frame.bottom) - frame.top - kTriangleSize) / 2);
  return Rect{top, frame.left, Pin16(top + kTriangleSize), Pin16(frame.left + kTriangleSize)};
}

void ZGADTButtonImp::DrawSelf() {
  const Rect box = CalcTriangleRect();
  const ThemeButtonDrawInfo info{DrawState(), ButtonValueOf(fPane->GetValue()), kThemeAdornmentNone};
  DrawThemeButton(&box, kThemeDisclosureButton, &info, nullptr, nullptr, nullptr, 0);
  MoveTo(box.left, box.bottom);
  DrawCharacters(fPane->GetValue() ? U"\u25BC" : U"\u25B6", "DrawString");
}
