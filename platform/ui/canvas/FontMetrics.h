// The one font model of the suite: metrics only, the same for every font
// and size, so that layouts, tests and the terminal agree to the pixel.
//
// - A character advances 8 pixels, 7 when the face has `condense`.
// - A character that terminals show two cells wide (East Asian wide and
//   full-width forms, most emoji) advances twice that: 16, or 14 condensed.
// - A combining mark, and a zero-width character (joiners, variation
//   selectors), advances 0 and joins the glyph drawn before it.
// - Every other face bit (bold, italic, extend, ...) is recorded, not measured.
// - Ascent 12, descent 3, leading 1: a line is 16 pixels, one terminal cell.
// - Mac Roman text: every byte is one narrow character, control bytes too.
//   UTF-16 text: an unpaired surrogate is one narrow U+FFFD.
#pragma once

#include "platform/ui/canvas/QuickDrawTypes.h"

namespace fontmodel {
constexpr SInt16 kAdvance = 8;
constexpr SInt16 kCondensedAdvance = 7;
constexpr SInt16 kAscent = 12;
constexpr SInt16 kDescent = 3;
constexpr SInt16 kLeading = 1;
constexpr SInt16 kLineHeight = kAscent + kDescent + kLeading;

enum class Width { kNarrow, kWide, kZero };
Width WidthOf(char32_t c);
// The advance of a character drawn with `face`.
SInt16 AdvanceOf(char32_t c, Style face);
}  // namespace fontmodel
