/*
 * Turns key presses into selection changes on an outline table. ExecuteSelf passes each key press
 * to HandleKey, whose answer decides whether the host still sees the key. HandleKey takes its
 * starting row from CurrentRow, then replaces or extends the selection and scrolls the target into
 * view. Rows count from 1, and 0 stands for no row. Each selection change runs between
 * DeferSelectionChanged and ResumeSelectionChanged, so a new path must not return between the two.
 */
#include "blockeditor/browser/QXDiskWindowNavAttach.h"

#include <algorithm>

#include "platform/events/EventModifiers.h"
#include "platform/ui/core/LOutlineTable.h"

namespace {

enum : UInt8 {
  kHomeChar = 1,
  kEndChar = 4,
  kBackspaceChar = 8,
  kPageUpChar = 11,
  kPageDownChar = 12,
  kUpArrowChar = 30,
  kDownArrowChar = 31,
};

}  // namespace

QXDiskWindowNavAttach::QXDiskWindowNavAttach(LOutlineTable* table, DeleteAction deleteAction)
    : LAttachment(msg_KeyPress, true), fTable(table), fDelete(std::move(deleteAction)) {}

void QXDiskWindowNavAttach::ExecuteSelf(MessageT message, void* ioParam) {
  // Set anew for each message, so that the veto of an earlier key does not hold back a later one.
  SetExecuteHost(true);
  if (message != msg_KeyPress || ioParam == nullptr || fTable == nullptr) return;
  if (HandleKey(*static_cast<const EventRecord*>(ioParam))) SetExecuteHost(false);
}

// Looks for the first selected row and follows the unbroken run below it. With rows 3, 4, 5 and 8
// selected, Shift-Up starts from 3 and the other moves from 5; row 8 lies past a gap and is not
// reached. With nothing selected the answer is 1.
TableIndexT QXDiskWindowNavAttach::CurrentRow(Boolean shift, Boolean down) const {
  if (fTable == nullptr) return 0;
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  if (rows == 0) return 0;
  TableIndexT first = 0;
  for (TableIndexT row = 1; row <= rows; ++row)
    if (fTable->CellIsSelected(STableCell{row, 1})) {
      first = row;
      break;
    }
  if (first == 0) return 1;
  if (shift && !down) return first;
  TableIndexT last = first;
  while (last < rows && fTable->CellIsSelected(STableCell{last + 1, 1})) ++last;
  return last;
}

// Adds to the selection without clearing it. The shown rows of an expanded item follow it
// directly: row 4 with three of them selects 4 to 7, then row 4 itself is scrolled into view.
void QXDiskWindowNavAttach::AddRowWithShownItems(TableIndexT row) {
  fTable->SelectCell(STableCell{row, 1});
  if (LOutlineItem* item = fTable->FindItemForRow(row); item != nullptr && item->IsExpanded()) {
    const UInt32 below = fTable->CountShownSubRows(item);
    for (UInt32 k = 1; k <= below; ++k) fTable->SelectCell(STableCell{TableIndexT(row + k), 1});
  }
  fTable->ScrollCellIntoFrame(STableCell{row, 1});
}

Boolean QXDiskWindowNavAttach::HandleKey(const EventRecord& event) {
  const UInt8 key = UInt8(event.message & charCodeMask);
  const Boolean shift = (event.modifiers & shiftKey) != 0;
  const Boolean command = (event.modifiers & cmdKey) != 0;
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  switch (key) {
    case kHomeChar:
    case kEndChar:
    case kPageUpChar:
    case kPageDownChar: {
      // The selection goes to the first or last row, or a page (the rows
      // the frame shows, less one) up or down from the current row.
      if (rows == 0) return true;
      const Boolean up = key == kHomeChar || key == kPageUpChar;
      TableIndexT to = up ? 1 : rows;
      if (key == kPageUpChar || key == kPageDownChar) {
        const SInt64 rowHeight = std::max<SInt64>(fTable->GetRowHeight(1), 1);
        // A frame 200 high with rows of 18 shows 11 whole rows, so a page is 10. The lower limits
        // of 1 prevent a division by zero and let a very low frame still move by a row.
        const SInt64 page = std::max<SInt64>(fTable->GetFrameSize().height / rowHeight - 1, 1);
        // From the first selected row up, the last down; nothing selected: the first row.
        const SInt64 from = SInt64(CurrentRow(up, !up));
        // Signed arithmetic matters here: a page of 10 up from row 5 gives -5, which is held at 1.
        // Of 50 rows, a page down from 45 stops at 50.
        to = fTable->GetFirstSelectedCell().row == 0
                 ? 1
                 : TableIndexT(std::clamp<SInt64>(from + (up ? -page : page), 1, SInt64(rows)));
      }
      fTable->DeferSelectionChanged();
      fTable->UnselectAllCells();
      fTable->SelectCell(STableCell{to, 1});
      fTable->ScrollCellIntoFrame(STableCell{to, 1});
      fTable->ResumeSelectionChanged();
      return true;
    }
    case kUpArrowChar:
    case kDownArrowChar: {
      if (rows == 0) return true;
      const Boolean down = key == kDownArrowChar;
      const Boolean hadSelection = fTable->GetFirstSelectedCell().row != 0;
      const TableIndexT current = CurrentRow(shift, down);
      // A move that would leave the rows keeps the selection as it is.
      if (down ? current >= rows : (!hadSelection || (current <= 1 && !command))) return true;
      fTable->DeferSelectionChanged();
      // The current row had to be read before this, since CurrentRow finds nothing once the
      // selection is cleared.
      if (!shift) fTable->UnselectAllCells();
      if (down) {
        AddRowWithShownItems(current + 1);
      } else if (command) {
        // The current row's folder: every item beside it.
        LOutlineItem* item = fTable->FindItemForRow(current);
        LOutlineItem* parent = item != nullptr ? item->GetSuperItem() : nullptr;
        // An item without a parent stands at the top level, so its neighbours start at the table's
        // first item.
        LOutlineItem* sibling = parent != nullptr ? parent->GetFirstSubItem() : fTable->GetFirstLevelItem();
        for (; sibling != nullptr; sibling = sibling->GetNextSibling())
          if (const TableIndexT row = fTable->FindRowForItem(sibling); row != 0) AddRowWithShownItems(row);
        // Each added row was scrolled to in turn; this brings the view back to the row the move
        // began at.
        if (item != nullptr) fTable->ScrollCellIntoFrame(STableCell{current, 1});
      } else {
        // Here the current row is at least 2, because the test above has already returned for row
        // 1 without Command.
        fTable->SelectCell(STableCell{current - 1, 1});
        fTable->ScrollCellIntoFrame(STableCell{current - 1, 1});
      }
      fTable->ResumeSelectionChanged();
      return true;
    }
    case kBackspaceChar:
      // Without Command, or with no action set, the key goes on to the host.
      if (!command || !fDelete) return false;
      fDelete();
      return true;
    default:
      return false;
  }
}
