// Text measuring and one-line drawing cut to a width, on the current port's
// font: the height a text needs when wrapped, and the string drawn at a pen
// position with an ellipsis where it does not fit (QuickDraw or theme text).
#pragma once

#include "platform/text/CFString.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/QuickDrawTypes.h"
#include "platform/ui/canvas/Text.h"

// Height in pixels of `length` bytes wrapped to `width` in the current
// port's font: one line height per line (at least one), plus one leading when
// `addLeading` is set.
SInt16 MeasureTextHeight(const void* text, SInt32 length, SInt16 width, Boolean addLeading);

// Draws the string at `pen` (its baseline), cut to `width`. Condenses first
// when asked and that is enough; otherwise the string is cut in place with
// an ellipsis. Justification: teCenter centres, teFlushRight flushes right,
// anything else draws from the left. The port's face is as it was afterwards.
void DrawTruncatedText(Str255 text, Point pen, SInt16 width, TruncCode truncWhere, Boolean condenseFirst,
                       SInt16 justification);

// The same as theme text in the current port's font. The bytes are UTF-8;
// callers cut names at a byte count, so an incomplete last character is
// dropped, and text that is still not UTF-8 is read as Mac Roman. The
// caller's CFString is never changed (a copy is cut). Nothing is drawn for a
// null string.
void DrawTruncatedThemeText(ConstStr255Param text, Point pen, SInt16 width, TruncCode truncWhere = truncEnd,
                            ThemeDrawState state = kThemeStateActive, SInt16 justification = teFlushLeft);
void DrawTruncatedThemeCFString(CFStringRef text, Point pen, SInt16 width, TruncCode truncWhere = truncEnd,
                                ThemeDrawState state = kThemeStateActive, SInt16 justification = teFlushLeft);

// The theme form's reading of a length-prefixed string (a new string the
// caller releases; null only for a null argument or no memory).
CFStringRef CreateThemeStringFromPascal(ConstStr255Param text);
