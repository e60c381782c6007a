/*
 * Carries an outline item through expanding, drawing, clicks and in-place editing. An item sets
 * its own flag and asks its table to show or hide rows; the ExpandSelf or CollapseSelf hook runs
 * last. Drawing and clicks both take the triangle's place from GetDisclosureRect, so what is drawn
 * is what is hit. An editable item keeps a second text buffer that drawing shows while fEditing is
 * set; EndInPlaceEdit hands it to SetItemText or drops it.
 */
#include "platform/ui/core/LOutlineItem.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/events/EventModifiers.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LOutlineTable.h"
#include "platform/ui/core/UDrawingState.h"

namespace {

constexpr SInt16 kDisclosureSize = 16;
constexpr SInt16 kTextGap = 4;
constexpr SInt16 kLineHeight = 16;
constexpr SInt16 kAscent = 12;

// Half-open: the right and bottom edges are outside, so a point on the border of two adjoining
// rectangles belongs to one of them.
bool IsIn(Point p, const Rect& r) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

// The sub-items of items being deleted, while a deletion runs: an item
// deleted inside another's deletion leaves its sub-items to the outermost
// one, so a deep outline goes without a call per level.
std::vector<LOutlineItem*>* sDoomedItems = nullptr;

}  // namespace

LOutlineItem::~LOutlineItem() {
  std::vector<LOutlineItem*> doomed;
  const bool outermost = sDoomedItems == nullptr;
  if (outermost) sDoomedItems = &doomed;
  for (LOutlineItem* sub = fFirstSubItem; sub; sub = sub->fNextSibling) sDoomedItems->push_back(sub);
  if (!outermost) return;
  // The item leaves the stack before its delete, because its destructor pushes its own sub-items
  // onto this same vector.
  while (!doomed.empty()) {
    LOutlineItem* item = doomed.back();
    doomed.pop_back();
    delete item;
  }
  // The vector ends with this call; a pointer left behind would send the next deletion's sub-items
  // into a dead object.
  sDoomedItems = nullptr;
}

void LOutlineItem::Expand() {
  if (fExpanded || !IsExpandable()) return;
  fExpanded = true;
  if (fOutlineTable) fOutlineTable->ShowSubItems(this);
  ExpandSelf();
}

// Expand's order reversed: the rows go while fExpanded is still true, and CollapseSelf runs last,
// when a subclass can remove sub-items that no longer have rows. The sub-items' own expanded state
// is not touched here.
void LOutlineItem::Collapse() {
  if (!fExpanded) return;
  if (fOutlineTable) fOutlineTable->HideSubItems(this);
  fExpanded = false;
  CollapseSelf();
}

void LOutlineItem::DeepExpand() {
  // In row order, with a stack of its own.
  std::vector<LOutlineItem*> stack{this};
  while (!stack.empty()) {
    LOutlineItem* item = stack.back();
    stack.pop_back();
    // Expand comes before the sub-items are read, since ExpandSelf may add some. They are pushed
    // last to first so that the first is popped next: with sub-items B and C, B's whole branch is
    // done before C.
    item->Expand();
    for (LOutlineItem* sub = item->fLastSubItem; sub; sub = sub->fPrevSibling) stack.push_back(sub);
  }
}

void LOutlineItem::SortOrderChanged() {
  // Only a shown row has a stored key. A hidden item needs no update, as its prefix is read anew
  // when its row is inserted.
  if (fOutlineTable && fRowBlock) fOutlineTable->fItemRows.UpdateKey(this);
}

// "ab" gives high 0x6162000000000000 and low 0. Because missing bytes count as zero, "ab" and "ab"
// followed by a zero byte tie, and CompareSortOrder must decide.
SOutlineSortPrefix LOutlineItem::BytePrefix(const UInt8* bytes, size_t length) {
  SOutlineSortPrefix prefix;
  for (size_t i = 0; i < 8; i++) prefix.high = (prefix.high << 8) | (i < length ? bytes[i] : 0);
  for (size_t i = 8; i < 16; i++) prefix.low = (prefix.low << 8) | (i < length ? bytes[i] : 0);
  return prefix;
}

TableIndexT LOutlineItem::FindRowForItem() const { return fOutlineTable ? fOutlineTable->FindRowForItem(this) : 0; }

Rect LOutlineItem::GetDisclosureRect(const Rect& localCellRect) const {
  const SInt32 indent = fOutlineTable ? SInt32(fOutlineTable->GetIndentSize()) * fIndentDepth : 0;
  // Clamped to 32751 so that left + 16 still fits an SInt16 however deep the item is. At depth 2
  // with an indent of 16, a cell at 0 gives 32.
  const SInt16 left = SInt16(std::min<SInt32>(localCellRect.left + indent, 32767 - kDisclosureSize));
  const SInt16 top = SInt16(localCellRect.top + std::max(0, (localCellRect.bottom - localCellRect.top - kDisclosureSize) / 2));
  return Rect{top, left, SInt16(top + kDisclosureSize), SInt16(left + kDisclosureSize)};
}

void LOutlineItem::GetDrawContentsSelf(const STableCell&, SOutlineDrawContents&) {}

// Outside the first column the whole cell is content. In it, content runs from the triangle's left
// edge to a gap past the text: a triangle ending at 48 and text 50 wide give 48 + 4 + 50 + 4 =
// 106, cut at the cell's right edge.
Rect LOutlineItem::GetContentRect(const STableCell& cell, const Rect& localCellRect) {
  if (cell.col != 1) return localCellRect;
  SOutlineDrawContents contents;
  GetDrawContentsSelf(cell, contents);
  const Rect disclosure = GetDisclosureRect(localCellRect);
  const SInt32 right = SInt32(disclosure.right) + kTextGap + StringWidth(contents.outTextString) + kTextGap;
  return Rect{localCellRect.top, disclosure.left, localCellRect.bottom,
              SInt16(std::min<SInt32>(right, localCellRect.right))};
}

void LOutlineItem::DrawCell(const STableCell& cell, const Rect& localCellRect) {
  if (cell.col != 1) return;
  SOutlineDrawContents contents;
  GetDrawContentsSelf(cell, contents);
  const Rect disclosure = GetDisclosureRect(localCellRect);
  if (IsExpandable()) {
    const ThemeButtonDrawInfo info{
        ThemeDrawState(fOutlineTable && fOutlineTable->IsActive() ? kThemeStateActive : kThemeStateInactive),
        ThemeButtonValue(fExpanded ? kThemeButtonOn : kThemeButtonOff), kThemeAdornmentNone};
    DrawThemeButton(&disclosure, kThemeDisclosureButton, &info, nullptr, nullptr, nullptr, 0);
    DrawThemeDisclosureMark(disclosure, fExpanded);
  }
  StColorPenState pen;
  StColorPenState::Normalize();
  // Centers a 16-pixel line: a cell 20 high puts the baseline at top + 2 + 12. A cell lower than
  // the line keeps it at top + 12.
  const SInt16 baseline =
      SInt16(localCellRect.top + std::max(0, (localCellRect.bottom - localCellRect.top - kLineHeight) / 2) + kAscent);
  // The text stops at the cell's edge: a glyph cut there would run on
  // into the pane beside the table.
  const SInt16 left = SInt16(disclosure.right + kTextGap);
  // A deep indent can put the text's start past the cell's right edge, hence the floor of 0. Only
  // the local copy of the text is shortened.
  TruncString(SInt16(std::max<SInt32>(0, SInt32(localCellRect.right) - left)), contents.outTextString, truncEnd);
  MoveTo(left, baseline);
  DrawString(contents.outTextString);
}

Boolean LOutlineItem::PointInContent(const STableCell& cell, const Rect& localCellRect, Point localPt) {
  return IsIn(localPt, GetContentRect(cell, localCellRect));
}

void LOutlineItem::ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  LOutlineTable* table = fOutlineTable;
  if (!table) return;
  Rect local;
  table->GetLocalCellRect(cell, local);
  if (cell.col == 1 && IsExpandable() && IsIn(mouseDown.whereLocal, GetDisclosureRect(local))) {
    if (fExpanded)
      Collapse();
    else if (mouseDown.macEvent.modifiers & optionKey)
      DeepExpand();
    else
      Expand();
    return;
  }
  // Set before the click, which may delete the table. Gone() is tested before the table is used
  // again, and `this` is then only compared as a pointer, so a deleted item is never read.
  StDeletionWatch watch(table);
  table->ClickSelectCell(cell, mouseDown);
  // The click may have taken this item out: go on only while it is still
  // the row's item.
  if (watch.Gone() || table->FindItemForRow(cell.row) != this) return;
  if (LPane::GetClickCount() > 1 && table->CellIsSelected(cell)) DoubleClick(cell, mouseDown);
}

// LEditableOutlineItem --------------------------------------------------------------

LEditableOutlineItem::~LEditableOutlineItem() = default;

void LEditableOutlineItem::GetItemText(Str255 outText) const { std::memcpy(outText, fText, size_t(fText[0]) + 1); }

// Null empties the text. The sort key is refreshed after the copy, since a subclass may derive it
// from fText; the row itself neither moves nor redraws here.
void LEditableOutlineItem::SetItemText(ConstStringPtr text) {
  if (text) std::memcpy(fText, text, size_t(text[0]) + 1);
  else fText[0] = 0;
  SortOrderChanged();
}

void LEditableOutlineItem::GetEditText(Str255 outText) const {
  std::memcpy(outText, fEditText, size_t(fEditText[0]) + 1);
}

void LEditableOutlineItem::SetEditText(ConstStringPtr text) {
  if (!fEditing) return;
  if (text) std::memcpy(fEditText, text, size_t(text[0]) + 1);
  else fEditText[0] = 0;
  if (GetOutlineTable()) GetOutlineTable()->RefreshCell(STableCell(FindRowForItem(), 1));
}

void LEditableOutlineItem::GetDrawContentsSelf(const STableCell&, SOutlineDrawContents& ioContents) {
  const UInt8* text = fEditing ? fEditText : fText;
  std::memcpy(ioContents.outTextString, text, size_t(text[0]) + 1);
  ioContents.outCanDoInPlaceEdit = CanDoInPlaceEdit();
  ioContents.outShowSelection = !fEditing;
}

Boolean LEditableOutlineItem::StartInPlaceEdit() {
  if (fEditing || !CanDoInPlaceEdit() || !IsShown()) return false;
  fEditing = true;
  std::memcpy(fEditText, fText, size_t(fText[0]) + 1);
  GetOutlineTable()->RefreshCell(STableCell(FindRowForItem(), 1));
  return true;
}

// fEditing is cleared first, so a SetItemText override that ends the edit again returns at once,
// and the refresh draws fText. The table and row are tested after SetItemText, which may change
// them.
void LEditableOutlineItem::EndInPlaceEdit(Boolean accept) {
  if (!fEditing) return;
  fEditing = false;
  if (accept) SetItemText(fEditText);
  if (GetOutlineTable() && IsShown()) GetOutlineTable()->RefreshCell(STableCell(FindRowForItem(), 1));
}

void LEditableOutlineItem::ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  LOutlineTable* table = GetOutlineTable();
  if (!table) return;
  if (fEditing) {
    EndInPlaceEdit(true);
    return;
  }
  // A second single click on the text of the only selected row edits it.
  const bool wasOnlySelected = table->CellIsSelected(cell) && table->GetFirstSelectedCell() == cell;
  // The clicked cell is already the first selected one, so finding none after it proves it is the
  // only one. This is read before the base class's ClickCell can change the selection.
  STableCell next = cell;
  const bool alone = wasOnlySelected && !table->GetNextSelectedCell(next);
  Rect local;
  table->GetLocalCellRect(cell, local);
  const bool onText = cell.col == 1 && PointInContent(cell, local, mouseDown.whereLocal) &&
                      mouseDown.whereLocal.h >= GetDisclosureRect(local).right;
  if (alone && onText && LPane::GetClickCount() == 1 && !(mouseDown.macEvent.modifiers & (shiftKey | cmdKey))) {
    StartInPlaceEdit();
    return;
  }
  LOutlineItem::ClickCell(cell, mouseDown);
}

// Answers whether the key was used up. Arrow characters (0x1C to 0x1F) are taken without effect,
// so the selection stays put during an edit; other control characters, and Command with a printing
// character, go back to the caller.
Boolean LEditableOutlineItem::HandleEditKey(const EventRecord& keyEvent) {
  if (!fEditing) return false;
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  switch (ch) {
    case 0x0D:
    case 0x03:
      EndInPlaceEdit(true);
      return true;
    case 0x1B:
      EndInPlaceEdit(false);
      return true;
    case 0x08:
      if (fEditText[0] > 0) {
        // A copy is edited because SetEditText fills fEditText with memcpy, whose source and
        // destination must not overlap.
        Str255 text;
        std::memcpy(text, fEditText, size_t(fEditText[0]) + 1);
        text[0]--;
        SetEditText(text);
      }
      return true;
    default:
      break;
  }
  // Printing characters only; the text stays within 255 bytes.
  if (ch < 0x20 || ch == 0x7F || (keyEvent.modifiers & cmdKey)) return ch >= 0x1C && ch <= 0x1F;
  if (fEditText[0] < 255) {
    Str255 text;
    std::memcpy(text, fEditText, size_t(fEditText[0]) + 1);
    // At length 254 the character lands in text[255], the last byte of a Str255. At 255 the length
    // byte would wrap to 0, so the test above drops the character.
    text[++text[0]] = ch;
    SetEditText(text);
  }
  return true;
}
