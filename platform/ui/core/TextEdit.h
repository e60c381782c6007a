// TextEdit: editable byte text (Mac Roman) in a rectangle of the port that
// was current when the record was made, on the canvas's font model.
//
// - Text is at most 32767 bytes; any byte is accepted (NUL, LF and invalid
//   UTF-8 are characters like any other); a carriage return ends a line.
//   An edit that would pass the maximum is refused whole.
// - Lines wrap at words to the destination rectangle's width (crOnly < 0:
//   only at returns), by the canvas's line breaking, style run by style run.
//   lineStarts holds nLines + 1 entries, the last one teLength; the empty
//   line after a final return is not counted in nLines.
// - The selection always lies within the text: 0 <= selStart <= selEnd <=
//   teLength.
// - Edits (keys, cut, paste, delete, insert, selection changes) draw into
//   the record's port at once, cut to the view rectangle: the view is
//   erased, the lines are drawn in the record's text mode (srcOr, or
//   grayishTextOr for an inactive look), and an active record inverts its
//   selection or shows its caret (a one-pixel bar the height of a line).
//   TESetText, TECalText and TESetAlignment do not draw.
// - Cut and copy put the selection on the current scrap as 'TEXT' (and
//   'styl' for a styled record); paste takes 'TEXT'. An empty selection
//   leaves the scrap alone.
// - Styled records (TEStyleNew) keep style runs: font, face, size and
//   colour; only condense changes widths in the font model.
#pragma once

#include <vector>

#include "platform/events/KeyCodes.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/QuickDrawTypes.h"

struct TEStyleState;

struct TERec {
  Rect destRect{0, 0, 0, 0};  // where the text is laid out (wrap width), scrolled by TEScroll
  Rect viewRect{0, 0, 0, 0};  // what is shown: drawing is cut to it
  Rect selRect{0, 0, 0, 0};   // the caret's rectangle, or the last selection line's
  SInt16 lineHeight = 16;
  SInt16 fontAscent = 12;
  Point selPoint{0, 0};
  SInt16 selStart = 0;
  SInt16 selEnd = 0;
  SInt16 active = 0;
  SInt16 just = teFlushDefault;
  SInt16 teLength = 0;
  Handle hText = nullptr;  // the bytes; teLength of them count
  SInt16 crOnly = 0;       // < 0: break lines at returns only
  SInt16 txFont = 0;
  Style txFace = normal;
  SInt16 txMode = srcOr;
  SInt16 txSize = 0;
  GrafPtr inPort = nullptr;
  // The port's origin (portRect's top left) the rectangles are local to,
  // when the owner records it on focusing: a caret found later, with the
  // port focused elsewhere, is still placed right.
  Boolean hasOrigin = false;
  Point origin{0, 0};
  UInt32 clickTime = 0;  // ticks of the last click, for double clicks
  SInt16 clickLoc = -1;  // its offset
  UInt32 caretTime = 0;  // ticks of the last caret change
  SInt16 caretState = 0;  // the caret is shown
  Boolean autoView = false;
  Boolean styled = false;
  SInt16 nLines = 0;
  std::vector<SInt16> lineStarts;
  TEStyleState* styles = nullptr;  // style runs (one run for a plain record)
};
typedef TERec* TEPtr;
typedef TEPtr* TEHandle;
typedef Handle CharsHandle;
typedef SInt16 CharParameter;

// The maximum text length, in bytes.
constexpr SInt32 kTEMaxLength = 32767;

// Both rectangles in the current port's local coordinates; the record takes
// the port's font, size, face and text mode. Null when memory runs out.
TEHandle TENew(const Rect* destRect, const Rect* viewRect);
TEHandle TEStyleNew(const Rect* destRect, const Rect* viewRect);
void TEDispose(TEHandle hTE);

// The text becomes a copy of the bytes (cut at the maximum); the selection
// an insertion point at the end. Lines are laid out; nothing is drawn.
void TESetText(const void* text, SInt32 length, TEHandle hTE);
CharsHandle TEGetText(TEHandle hTE);

void TEKey(CharParameter key, TEHandle hTE);
// A click at a local point: selects from there, following the mouse while
// the button is down. With fExtend (Shift) the selection grows from its far
// end; a second click within the double-click time at the same place
// selects a word (letters, digits and non-ASCII bytes; any other character
// alone).
void TEClick(Point pt, Boolean fExtend, TEHandle hTE);
// Offsets are clipped to the text and put in order.
void TESetSelect(SInt32 selStart, SInt32 selEnd, TEHandle hTE);
void TEActivate(TEHandle hTE);
void TEDeactivate(TEHandle hTE);
// Blinks the caret of an active record with an empty selection, every
// GetCaretTime() ticks.
void TEIdle(TEHandle hTE);
// Draws the text and selection within rUpdate (local) and the view; does
// not erase.
void TEUpdate(const Rect* rUpdate, TEHandle hTE);
void TECalText(TEHandle hTE);
void TECut(TEHandle hTE);
void TECopy(TEHandle hTE);
void TEPaste(TEHandle hTE);
// Paste with the scrap's styles ('styl') when the record is styled.
void TEStylePaste(TEHandle hTE);
void TEDelete(TEHandle hTE);
// Inserts before the selection, which moves with the text it covers.
void TEInsert(const void* text, SInt32 length, TEHandle hTE);
// Moves the text by (dh, dv) pixels within the view (positive: right, down).
void TEScroll(SInt16 dh, SInt16 dv, TEHandle hTE);
// With automatic scrolling on, scrolls so that the selection's start shows.
void TESelView(TEHandle hTE);
void TEAutoView(Boolean fAuto, TEHandle hTE);
void TESetAlignment(SInt16 just, TEHandle hTE);
// Erases the box and draws the text wrapped in it with the current port's
// font; the port is as it was afterwards.
void TETextBox(const void* text, SInt32 length, const Rect* box, SInt16 just);

// Offsets and points: the offset nearest a local point, and the local point
// at an offset (the left edge of its character, on the bottom of its line).
SInt16 TEGetOffset(Point pt, TEHandle hTE);
Point TEGetPoint(SInt16 offset, TEHandle hTE);
// The height of lines startLine..endLine (1-based, inclusive).
SInt32 TEGetHeight(SInt32 endLine, SInt32 startLine, TEHandle hTE);

// Styles.
struct TextStyle {
  SInt16 tsFont;
  Style tsFace;
  SInt16 tsSize;
  RGBColor tsColor;
};
typedef SInt16 TEStyleMode;
enum : TEStyleMode {
  doFont = 1,
  doFace = 2,
  doSize = 4,
  doColor = 8,
  doAll = 15,
  addSize = 16,
  doToggle = 32,
};
// A style scrap: the bytes of a 'styl' resource (platform/resources/
// TextResources.h), read by its checked reader. A damaged one (a count past
// its end, runs out of order) styles nothing.
typedef Handle StScrpHandle;
constexpr SInt32 kStyleScrapEntrySize = 20;

// The style at an offset, with its line height and ascent.
void TEGetStyle(SInt16 offset, TextStyle* theStyle, SInt16* lineHeight, SInt16* fontAscent, TEHandle hTE);
// Applies the parts of newStyle that mode names to the selection; with an
// empty selection, to the next typed text.
void TESetStyle(TEStyleMode mode, const TextStyle* newStyle, Boolean fRedraw, TEHandle hTE);
// Applies a style scrap's runs to [rangeStart, rangeEnd) (offsets in the
// scrap count from rangeStart).
void TEUseStyleScrap(SInt32 rangeStart, SInt32 rangeEnd, StScrpHandle newStyles, Boolean fRedraw, TEHandle hTE);
// TEInsert with the scrap's styles.
void TEStyleInsert(const void* text, SInt32 length, StScrpHandle hST, TEHandle hTE);
// A new style scrap of the selection (of the style at the caret when it is
// empty); the caller disposes of it. Null for a plain record.
StScrpHandle TEGetStyleScrapHandle(TEHandle hTE);
// The number of style runs (tests and checks).
SInt32 TENumStyleRuns(TEHandle hTE);

// Records alive, for leak checks in tests.
long LiveTERecords();
