// The standard text list definition.
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/Lists.h"

namespace {

constexpr SInt16 kTextIndent = 4;

// Clearing the bit makes the next inversion use the highlight colour. QuickDraw sets it again
// after drawing, so it is cleared before each call.
void InvertInHiliteColour(const Rect* r) {
  LMSetHiliteMode(UInt8(LMGetHiliteMode() & ~(1 << hiliteBit)));
  InvertRect(r);
}

}  // namespace

void ListDefinitionText(SInt16 lMessage, Boolean lSelect, Rect* lRect, Cell lCell, SInt16, SInt16 lDataLen,
                        ListHandle lHandle) {
  ListRec* r = lHandle ? *lHandle : nullptr;
  if (!r) return;
  switch (lMessage) {
    case lInitMsg: {
      // Text starts a little in from the left, its baseline one ascent down.
      if (r->indent.h == 0 && r->indent.v == 0) {
        FontInfo info;
        GetFontInfo(&info);
        // Point takes v first: an ascent of 9 gives a baseline 9 down and text 4 in.
        r->indent = Point{info.ascent, kTextIndent};
      }
      break;
    }
    case lDrawMsg: {
      if (!lRect) return;
      EraseRect(lRect);
      SInt16 len = 0;
      const UInt8* bytes = LGetCellDataPointer(lCell, lHandle, &len);
      if (bytes && len > 0 && lDataLen > 0) {
        MoveTo(SInt16(lRect->left + r->indent.h), SInt16(lRect->top + r->indent.v));
        DrawText(bytes, 0, len < lDataLen ? len : lDataLen);
      }
      // EraseRect above has removed the old highlight, so one inversion shows a selected cell.
      if (lSelect && !(len == 0 && (r->selFlags & lNoNilHilite))) InvertInHiliteColour(lRect);
      break;
    }
    case lHiliteMsg:
      // The same inversion turns the highlight on and off, so lSelect is not read: send this
      // message just when the state changes.
      if (lRect && !(lDataLen == 0 && (r->selFlags & lNoNilHilite))) InvertInHiliteColour(lRect);
      break;
    default:
      break;
  }
}
