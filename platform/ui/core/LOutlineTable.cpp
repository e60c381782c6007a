/*
 * Keeps three things in step: the linked tree of items, the ordered list of shown items
 * (fItemRows) and the base table's rows. An insertion finds its row from the tree, links the item,
 * then adds rows to the base and the list; a removal takes the rows out first and unlinks
 * afterwards. An item's row block tells whether it is shown, and a hidden item lives in the tree
 * alone. Rows count from 1, list indexes from 0. Drawing and clicks go from a row to its item, and
 * a click off the item's content may start a marquee drag.
 */
#include "platform/ui/core/LOutlineTable.h"

#include <algorithm>
#include <cstring>

#include "platform/events/EventModifiers.h"
#include "platform/events/Events.h"
#include "platform/events/Mouse.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UDrawingState.h"

namespace {

constexpr UInt16 kDefaultRowHeight = 16;
// Passes of the marquee loop in a row, without mouse movement or scrolling, after which the drag
// ends even if the button still reads as down.
constexpr int kIdleOutlineTrackingSteps = 200;

}  // namespace

LOutlineTable::LOutlineTable(const SPaneInfo& paneInfo, const SViewInfo& viewInfo) : LTableView(paneInfo, viewInfo) {
  // Built in code: one column as wide as the frame.
  SetTableGeometry(new LTableMonoGeometry(this, UInt16(std::max<SInt16>(fFrameSize.width, 0)), kDefaultRowHeight));
  LTableView::InsertCols(1, 0, nullptr, 0, false);
  InitOutline();
}

LOutlineTable::LOutlineTable(LStream* stream) : LTableView(stream) {
  SInt16 indent = 16;
  *stream >> indent;
  // From a layout: its columns and geometry as given.
  InitOutline();
  fIndentSize = UInt16(std::max<SInt16>(indent, 0));
}

// Shared by both constructors. The row call names LTableView because this class's own RemoveRows
// works through items: there are none yet, so it would return at once and leave the base's rows in
// place.
void LOutlineTable::InitOutline() {
  // Rows come only from items; items are the rows' data.
  LTableView::RemoveRows(fRows, 1, false);
  SetTableStorage(nullptr);
  SetTableSelector(new LTableMultiSelector(this));
}

LOutlineTable::~LOutlineTable() {
  for (LOutlineItem* item = fFirstItem; item;) {
    LOutlineItem* next = item->fNextSibling;
    delete item;
    item = next;
  }
  fFirstItem = fLastItem = nullptr;
}

// ---- Rows of items -----------------------------------------------------------------

LOutlineItem* LOutlineTable::FindItemForRow(TableIndexT row) const {
  if (row < 1 || row > fItemRows.Size()) return nullptr;
  return fItemRows.At(row - 1);
}

TableIndexT LOutlineTable::FindRowForItem(const LOutlineItem* item) const {
  // 0 means no row: for null, for an item of another table and for one hidden under a collapsed
  // super item. RemoveRows counts on this for the null super item of a top-level item.
  if (!item || item->fOutlineTable != this || !item->fRowBlock) return 0;
  return fItemRows.IndexOf(item) + 1;
}

TableIndexT LOutlineTable::RowAfterSubtree(const LOutlineItem* item) const {
  // Two walks in step, the shorter one answers: up to the first super item
  // with a next sibling (whose row follows), or down the last shown
  // sub-items to the subtree's last row. A row added at the bottom of a
  // deep chain is found in a step, not by a walk over every level above.
  const LOutlineItem* up = item;
  const LOutlineItem* down = item;
  // Take an item in row 4 with sub-items in rows 5 to 7. If its next sibling shows, the first step
  // returns that sibling's row, 8. If it is the table's last item, the climb runs out and gives
  // Size() + 1, or the descent reaches row 7 and gives 7 + 1: 8 again.
  for (;;) {
    if (up->fNextSibling && up->fNextSibling->fRowBlock) return FindRowForItem(up->fNextSibling);
    up = up->fSuperItem;
    if (!up) return fItemRows.Size() + 1;
    const LOutlineItem* last = down->fExpanded ? down->fLastSubItem : nullptr;
    if (!last || !last->fRowBlock) return FindRowForItem(down) + 1;
    down = last;
  }
}

UInt32 LOutlineTable::CountShownSubRows(const LOutlineItem* item) const {
  if (!item || !item->fRowBlock || !item->fExpanded) return 0;
  return RowAfterSubtree(item) - FindRowForItem(item) - 1;
}

void LOutlineTable::CollectShown(LOutlineItem* item, std::vector<LOutlineItem*>& out) {
  // Depth first, in row order, without recursion.
  std::vector<LOutlineItem*> stack{item};
  while (!stack.empty()) {
    LOutlineItem* at = stack.back();
    stack.pop_back();
    out.push_back(at);
    if (!at->fExpanded) continue;
    // Pushed last to first, so that the first sub-item is popped next. For A with sub-items B and
    // C, where B is expanded over D, the result is A, B, D, C.
    for (LOutlineItem* sub = at->fLastSubItem; sub; sub = sub->fPrevSibling) stack.push_back(sub);
  }
}

void LOutlineTable::ShowRows(const std::vector<LOutlineItem*>& items, TableIndexT afterRow) {
  if (items.empty()) return;
  // afterRow serves both calls unchanged: after 1-based row 7 is before 0-based index 7. Between
  // the calls the base has more rows than there are items, and FindItemForRow gives null past the
  // last item.
  LTableView::InsertRows(UInt32(items.size()), afterRow, nullptr, 0, false);
  fItemRows.Insert(afterRow, items);
}

void LOutlineTable::HideRows(TableIndexT firstRow, UInt32 count) {
  if (count == 0) return;
  // A row that goes while editing its text drops the edit.
  for (UInt32 i = 0; i < count; i++)
    if (auto* editable = dynamic_cast<LEditableOutlineItem*>(fItemRows.At(firstRow - 1 + i)))
      if (editable->IsEditing()) editable->EndInPlaceEdit(false);
  fItemRows.Erase(firstRow - 1, count);
  LTableView::RemoveRows(count, firstRow, false);
}

void LOutlineTable::ShowSubItems(LOutlineItem* item) {
  if (!item->fRowBlock) return;
  std::vector<LOutlineItem*> shown;
  for (LOutlineItem* sub = item->fFirstSubItem; sub; sub = sub->fNextSibling) CollectShown(sub, shown);
  ShowRows(shown, FindRowForItem(item));
  AdjustImageSize(false);
  Refresh();
}

void LOutlineTable::HideSubItems(LOutlineItem* item) {
  if (!item->fRowBlock) return;
  const TableIndexT row = FindRowForItem(item);
  // Needs the item's fExpanded still set: RowAfterSubtree may walk down the shown sub-items, and
  // with the flag cleared that walk would stop at the item itself and give a count of 0.
  HideRows(row + 1, RowAfterSubtree(item) - row - 1);
  AdjustImageSize(false);
  Refresh();
}

Boolean LOutlineTable::InsertItem(LOutlineItem* item, LOutlineItem* superItem, LOutlineItem* afterItem,
                                  Boolean refresh, Boolean adjustImageSize) {
  // The refusals come before any link or count changes, so a refused item is untouched and stays
  // the caller's.
  if (!item || item->fOutlineTable) return false;
  if (superItem && superItem->fOutlineTable != this) return false;
  if (afterItem && (afterItem->fOutlineTable != this || afterItem->fSuperItem != superItem)) return false;

  // It shows when its super item shows expanded (top-level items always);
  // its row follows the after-item's shown rows, found before linking.
  const bool shows = !superItem || (superItem->fRowBlock && superItem->fExpanded);
  TableIndexT afterRow = 0;
  // The new row is afterRow + 1, so 0 puts it first. After an item in row 4 whose sub-items fill
  // rows 5 to 7, RowAfterSubtree gives 8 and afterRow is 7. Once linked, the new item would be the
  // next sibling without a row, and the walk could climb past the siblings behind it.
  if (shows) {
    // An after-item that shows no sub-rows ends its own row: its next
    // sibling (a row far off in memory) need not be read.
    if (afterItem && !(afterItem->fExpanded && afterItem->fFirstSubItem)) afterRow = FindRowForItem(afterItem);
    else if (afterItem) afterRow = RowAfterSubtree(afterItem) - 1;
    else if (superItem) afterRow = FindRowForItem(superItem);
  }

  item->fOutlineTable = this;
  item->fSuperItem = superItem;
  item->fIndentDepth = superItem ? superItem->fIndentDepth + 1 : 0;
  LOutlineItem*& first = superItem ? superItem->fFirstSubItem : fFirstItem;
  LOutlineItem*& last = superItem ? superItem->fLastSubItem : fLastItem;
  LOutlineItem* next = afterItem ? afterItem->fNextSibling : first;
  item->fPrevSibling = afterItem;
  item->fNextSibling = next;
  if (afterItem) afterItem->fNextSibling = item;
  else first = item;
  if (next) next->fPrevSibling = item;
  else last = item;
  if (superItem) superItem->fSubItemCount++;
  else fFirstItemCount++;

  if (shows) {
    std::vector<LOutlineItem*> rows;
    CollectShown(item, rows);
    ShowRows(rows, afterRow);
    if (adjustImageSize) AdjustImageSize(false);
    if (refresh) Refresh();
  }
  item->FinishCreate();
  return true;
}

// Expects the existing sub-items to be in sort order already, as the binary search needs. An item
// equal to some of them goes after them.
LOutlineItem* LOutlineTable::FindSortedPlace(const LOutlineItem& item, const LOutlineItem* superItem) const {
  LOutlineItem* first = superItem ? superItem->fFirstSubItem : fFirstItem;
  LOutlineItem* last = superItem ? superItem->fLastSubItem : fLastItem;
  auto sortsAfter = [&item](const LOutlineItem* sub) { return sub->CompareSortOrder(item) > 0; };
  if (!superItem || (superItem->fRowBlock && superItem->fExpanded)) {
    // A binary search over the super item's shown rows. When no sub-item
    // shows rows of its own, each row is a sub-item and the prefixes kept
    // with the rows decide, reading an item only where they tie; else a
    // deeper row stands for the sub-item above it.
    const TableIndexT firstRow = superItem ? FindRowForItem(superItem) + 1 : 1;
    const TableIndexT endRow = superItem ? RowAfterSubtree(superItem) : fItemRows.Size() + 1;
    const UInt32 subItems = superItem ? superItem->fSubItemCount : fFirstItemCount;
    // A shown sub-item takes at least one row, so equal numbers mean that no deeper rows are mixed
    // in: 5 sub-items in rows 3 to 7 give 8 - 3 = 5, but two rows shown below them would make it
    // 7.
    const bool flat = endRow - firstRow == subItems;
    const SOutlineSortPrefix prefix = flat ? item.GetSortPrefix() : SOutlineSortPrefix{};
    TableIndexT lo = firstRow, hi = endRow;
    while (lo < hi) {
      const TableIndexT mid = lo + (hi - lo) / 2;
      bool after;
      if (flat) {
        const SOutlineSortPrefix key = fItemRows.KeyAt(mid - 1);
        // Where the prefixes differ they decide alone, so their order must agree with
        // CompareSortOrder, and the prefixes kept with the rows must be current.
        after = key != prefix ? key > prefix : sortsAfter(fItemRows.At(mid - 1));
      } else {
        const LOutlineItem* sub = fItemRows.At(mid - 1);
        while (sub->fSuperItem != superItem) sub = sub->fSuperItem;
        after = sortsAfter(sub);
      }
      // lo ends at the first row that sorts after the item, or at endRow. With b, d, d, f in rows
      // 1 to 4 and a new d: row 3 is equal, so lo becomes 4; row 4 sorts after, so hi becomes 4,
      // and the item goes after row 3.
      if (after) hi = mid;
      else lo = mid + 1;
    }
    // The first row that sorts after is a sub-item's own row.
    return lo == endRow ? last : fItemRows.At(lo - 1)->fPrevSibling;
  }
  // No rows to search: along the siblings.
  for (LOutlineItem* sub = first; sub; sub = sub->fNextSibling)
    if (sortsAfter(sub)) return sub->fPrevSibling;
  return last;
}

Boolean LOutlineTable::InsertItemSorted(LOutlineItem* item, LOutlineItem* superItem, Boolean refresh,
                                        Boolean adjustImageSize) {
  if (!item || item->fOutlineTable) return false;
  if (superItem && superItem->fOutlineTable != this) return false;
  return InsertItem(item, superItem, FindSortedPlace(*item, superItem), refresh, adjustImageSize);
}

void LOutlineTable::Unlink(LOutlineItem* item) {
  LOutlineItem* superItem = item->fSuperItem;
  LOutlineItem*& first = superItem ? superItem->fFirstSubItem : fFirstItem;
  LOutlineItem*& last = superItem ? superItem->fLastSubItem : fLastItem;
  if (item->fPrevSibling) item->fPrevSibling->fNextSibling = item->fNextSibling;
  else first = item->fNextSibling;
  if (item->fNextSibling) item->fNextSibling->fPrevSibling = item->fPrevSibling;
  else last = item->fPrevSibling;
  if (superItem) superItem->fSubItemCount--;
  else fFirstItemCount--;
  item->fPrevSibling = item->fNextSibling = item->fSuperItem = nullptr;
}

void LOutlineTable::RemoveItem(LOutlineItem* item, Boolean refresh, Boolean adjustImageSize) {
  if (!item || item->fOutlineTable != this) return;
  if (item->fRowBlock) {
    // Rows go while the item is still linked, since RowAfterSubtree reads its siblings and super
    // items. The item's own row is included: 8 - 4 hides rows 4 to 7.
    const TableIndexT row = FindRowForItem(item);
    HideRows(row, RowAfterSubtree(item) - row);
    if (adjustImageSize) AdjustImageSize(false);
    if (refresh) Refresh();
  }
  Unlink(item);
  delete item;
}

void LOutlineTable::RemoveAllItems(Boolean refresh) {
  while (fLastItem) RemoveItem(fLastItem, false, false);
  AdjustImageSize(false);
  if (refresh) Refresh();
}

void LOutlineTable::InsertRows(UInt32, TableIndexT, const void*, UInt32, Boolean) {}

void LOutlineTable::RemoveRows(UInt32 howMany, TableIndexT fromRow, Boolean refresh) {
  if (fromRow < 1 || fromRow > fItemRows.Size()) return;
  // Cuts howMany to the rows there are: from row 8 of 10, a request for 5 gives min(5, 3) = 3 and
  // lastRow 10. A request for 0 gives lastRow 7, and the loop does nothing.
  const TableIndexT lastRow = fromRow + std::min<UInt32>(howMany, fItemRows.Size() - fromRow + 1) - 1;
  // The items of the rows whose super item is not among them.
  std::vector<LOutlineItem*> items;
  for (TableIndexT row = fromRow; row <= lastRow; row++) {
    LOutlineItem* item = FindItemForRow(row);
    const TableIndexT superRow = FindRowForItem(item->fSuperItem);
    // A top-level item has super row 0, below fromRow, so it is listed. Items under a listed one
    // are left out: RemoveItem deletes them with it, and their pointers would be dead. The list is
    // complete before the first removal because removals shift the rows.
    if (superRow < fromRow || superRow > lastRow) items.push_back(item);
  }
  for (LOutlineItem* item : items) RemoveItem(item, false, false);
  AdjustImageSize(false);
  if (refresh) Refresh();
}

void LOutlineTable::RemoveAllRows(Boolean refresh) { RemoveAllItems(refresh); }

void LOutlineTable::GetCellData(const STableCell& cell, void* outData, UInt32& ioDataSize) const {
  LOutlineItem* item = IsValidCell(cell) ? FindItemForRow(cell.row) : nullptr;
  if (!item) {
    ioDataSize = 0;
    return;
  }
  // The pointer is copied, not the item. A null or too small buffer gets nothing, but ioDataSize
  // still reports the size needed.
  if (outData && ioDataSize >= sizeof item) std::memcpy(outData, &item, sizeof item);
  ioDataSize = sizeof item;
}

void LOutlineTable::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  LTableView::ResizeFrameBy(dWidth, dHeight, refresh);
  if (fCols == 1 && dWidth) SetColWidth(UInt16(std::max<SInt16>(fFrameSize.width, 0)), 1, 1);
}

// ---- Drawing and clicks ------------------------------------------------------------

void LOutlineTable::DrawCell(const STableCell& cell, const Rect& localRect) {
  if (LOutlineItem* item = FindItemForRow(cell.row)) item->DrawCell(cell, localRect);
}

void LOutlineTable::ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  LOutlineItem* item = FindItemForRow(cell.row);
  if (!item) return;
  Rect local;
  GetLocalCellRect(cell, local);
  // The triangle toggles whatever the item counts as its content.
  const Rect triangle = item->GetDisclosureRect(local);
  const bool onTriangle = cell.col == 1 && item->IsExpandable() && PtInRect(mouseDown.whereLocal, &triangle);
  // The marquee is tried last because TrackMarquee runs a whole drag. When it returns false, for
  // lack of a multiple selector, the click goes to the item after all.
  if (!onTriangle && !item->PointInContent(cell, local, mouseDown.whereLocal) && TrackMarquee(mouseDown)) return;
  item->ClickCell(cell, mouseDown);
}

void LOutlineTable::ClickSelectCell(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  LTableView::ClickCell(cell, mouseDown);
}

void LOutlineTable::ClickOutsideCells(const SMouseDownEvent& mouseDown) {
  if (!TrackMarquee(mouseDown)) LTableView::ClickOutsideCells(mouseDown);
}

void LOutlineTable::DrawMarquee(const Rect& localRect, const Pattern& pattern) {
  StColorPenState pen;
  StColorPenState::Normalize();
  PenPat(&pattern);
  // With exclusive-or, drawing the same rectangle in the same pattern twice leaves the pixels as
  // they were, which is how the marquee is erased.
  PenMode(patXor);
  FrameRect(&localRect);
}

Boolean LOutlineTable::TrackMarquee(const SMouseDownEvent& mouseDown) {
  if (!dynamic_cast<LTableMultiSelector*>(fSelector.get())) return false;
  StDeletionWatch watch(this);
  const UInt16 modifiers = mouseDown.macEvent.modifiers;
  const bool toggle = modifiers & cmdKey, extend = modifiers & shiftKey;
  // The selection the marquee starts from.
  DeferSelectionChanged();
  std::vector<STableCell> initial;
  if (toggle || extend)
    for (STableCell c; GetNextSelectedCell(c);) initial.push_back(c);
  else
    UnselectAllCells();
  auto initiallySelected = [&](const STableCell& c) {
    return std::binary_search(initial.begin(), initial.end(), c, [](const STableCell& a, const STableCell& b) {
      return a.row < b.row || (a.row == b.row && a.col < b.col);
    });
  };

  // Kept in image coordinates, so that the anchor stays on the same row when the drag scrolls the
  // image.
  const SPoint32 anchor = LocalToImage(mouseDown.whereLocal);
  SPoint32 current = anchor;
  // The rows last covered, to put back those the marquee leaves.
  TableIndexT coveredTop = 0, coveredBottom = 0;
  bool drawn = false;
  Pattern drawnPattern{};
  Rect drawnRect{0, 0, 0, 0};
  // Uses the stored rectangle and pattern, since GetMarqueePattern may answer differently the next
  // time and another pattern would leave marks.
  auto erase = [&] {
    if (!drawn || !FocusDraw()) return;
    DrawMarquee(drawnRect, drawnPattern);
    drawn = false;
  };

  Point lastGlobal{-32768, -32768};
  int idle = 0;
  while (StillDown()) {
    if (!FocusDraw()) break;
    Point global;
    GetGlobalMouse(&global);
    Point local = global;
    GlobalToLocal(&local);
    // Before scrolling and before rows change their highlight: either would alter the pixels under
    // the frame, and a second exclusive-or would no longer restore them.
    erase();
    const Boolean scrolled = AutoScrollImage(local);
    if (scrolled) {
      FocusDraw();
      local = global;
      GlobalToLocal(&local);
    }
    current = LocalToImage(local);
    // The rows the marquee meets, within the image.
    const SInt32 top = std::min(anchor.v, current.v), bottom = std::max(anchor.v, current.v) + 1;
    // The added 1 lets a drag without movement still cover a pixel: anchor and current both at 40
    // give 40 to 41.
    const SInt32 left = std::min(anchor.h, current.h), right = std::max(anchor.h, current.h) + 1;
    STableCell tl, br;
    const bool any = fGeometry && fGeometry->GetIntersectedCells(left, top, right, bottom, tl, br);
    const TableIndexT newTop = any ? tl.row : 0, newBottom = any ? br.row : 0;
    // Rows in the old or new range take their wanted state.
    auto apply = [&](TableIndexT from, TableIndexT to) {
      for (TableIndexT row = from; row && row <= to; row++) {
        const bool inRect = any && row >= newTop && row <= newBottom;
        for (TableIndexT col = 1; col <= fCols; col++) {
          const STableCell c(row, col);
          const bool was = initiallySelected(c);
          // Inside the marquee, Command inverts the state from the start of the drag, and wins
          // over Shift; outside, the row returns to that state. A row selected beforehand is thus
          // cleared while covered and selected again when the marquee leaves it.
          const bool want = inRect ? (toggle ? !was : true) : was;
          if (want != bool(CellIsSelected(c))) {
            if (want) fSelector->SelectCell(c);
            else fSelector->UnselectCell(c);
          }
        }
      }
    };
    // First the rows of the last pass, judged by the new range, which restores those just left;
    // then the new range, which takes in those just reached.
    apply(coveredTop, coveredBottom);
    if (any) apply(newTop, newBottom);
    coveredTop = newTop;
    coveredBottom = newBottom;
    if (FocusDraw()) {
      drawnRect = ImageToLocalRect(left, top, right, bottom);
      GetMarqueePattern(drawnPattern);
      DrawMarquee(drawnRect, drawnPattern);
      drawn = true;
    }
    if (!scrolled && global.h == lastGlobal.h && global.v == lastGlobal.v) {
      if (++idle >= kIdleOutlineTrackingSteps) break;
    } else {
      idle = 0;
    }
    lastGlobal = global;
  }
  if (watch.Gone()) return true;
  erase();
  ResumeSelectionChanged();
  return true;
}
