/*
 * Lets a table take the keyboard focus and turns keys into selection changes. HandleKeyPress sorts
 * each key into navigation, type-ahead or the inherited handling; HandleNavigationKey picks a
 * starting cell and calls one of the move methods. These work through Move for a relative step or
 * SelectTo for a run to an edge, and pass the cell by reference, so the caller can scroll to where
 * it ended up.
 */
#include "ui/ZCommanderTable.h"

#include <algorithm>

#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UModelTypes.h"
#include "ui/LNavigableTable.h"

ZCommanderTable::ZCommanderTable(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, Boolean wantsFocus)
    : LTableView(paneInfo, viewInfo), LCommander(LCommander::GetDefaultCommander()), fWantsFocus(wantsFocus) {}

ZCommanderTable::ZCommanderTable(LStream* stream)
    : LTableView(stream), LCommander(LCommander::GetDefaultCommander()) {
  UInt8 wants = 0;
  *stream >> wants;
  fWantsFocus = wants != 0;
}

ZCommanderTable::~ZCommanderTable() = default;

void ZCommanderTable::SetWantsFocus(Boolean wantsFocus) {
  fWantsFocus = wantsFocus;
  if (!wantsFocus && IsTarget()) LCommander::SwitchTarget(GetSuperCommander());
}

void ZCommanderTable::Click(SMouseDownEvent& mouseDown) {
  // The click goes on whether or not the target switch was allowed.
  if (fWantsFocus) LCommander::SwitchTarget(this);
  LTableView::Click(mouseDown);
}

Boolean ZCommanderTable::ObeyCommand(CommandT command, void* ioParam) {
  if (command == cmd_SelectAll) {
    SelectAllCells();
    return true;
  }
  // This message is a question: the answer goes into ioParam when there is one, and true only says
  // that the message was handled.
  if (command == msg_TabSelect) {
    if (ioParam) *static_cast<Boolean*>(ioParam) = fWantsFocus && IsEnabled();
    return true;
  }
  return LCommander::ObeyCommand(command, ioParam);
}

void ZCommanderTable::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark,
                                        UInt16& outMark, StringPtr outName) {
  if (command == cmd_SelectAll) {
    // One cell is the most a single selector can hold, so Select All is offered only with a
    // multiple one.
    outEnabled = HasMultipleSelector();
    return;
  }
  LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

// With no selector the cast gives null, so the answer is false.
Boolean ZCommanderTable::HasMultipleSelector() const {
  return dynamic_cast<LTableMultiSelector*>(GetTableSelector()) != nullptr;
}

Boolean ZCommanderTable::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 code = UInt8(keyEvent.message & charCodeMask);
  // Navigation keys count as handled even when the table is empty and nothing moves, so they do
  // not travel on to the super commander.
  if (IsTableNavigationKey(code)) {
    HandleNavigationKey(keyEvent);
    return true;
  }
  if (IsTableTypeAheadKey(keyEvent)) {
    HandleTypeAhead(keyEvent);
    return true;
  }
  return LCommander::HandleKeyPress(keyEvent);
}

void ZCommanderTable::HandleTypeAhead(const EventRecord&) {}

void ZCommanderTable::HandleNavigationKey(const EventRecord& keyEvent) {
  LTableSelector* selector = GetTableSelector();
  // The first and last cells exist only when there is at least one row and one column; the code
  // below relies on that.
  if (!selector || fRows == 0 || fCols == 0) return;
  const UInt8 code = UInt8(keyEvent.message & charCodeMask);
  const bool page = code == kPageUpCharCode || code == kPageDownCharCode;
  const bool end = code == kHomeCharCode || code == kEndCharCode;
  // The four arrow codes are consecutive, from left to down, so one range test covers them.
  if (!page && !end && (code < kLeftArrowCharCode || code > kDownArrowCharCode)) return;
  // With a single selector Shift is ignored and the key makes a plain move.
  const Boolean extend = (keyEvent.modifiers & shiftKey) && HasMultipleSelector();
  // Home and End go to the first and last rows, as Command-Up and Down.
  const Boolean jump = end || (keyEvent.modifiers & cmdKey) != 0;
  const bool backward =
      code == kLeftArrowCharCode || code == kUpArrowCharCode || code == kHomeCharCode || code == kPageUpCharCode;
  // Backward keys start at the first selected cell and forward keys at the last, so extending
  // grows the selection outwards.
  STableCell cell = backward ? selector->GetFirstSelectedCell() : selector->GetLastSelectedCell();
  // With no usable selection there is nothing to move from: backward keys and Page Down select the
  // first cell, while Right, Down and End select the last.
  if (cell.IsNullCell() || !IsValidCell(cell)) {
    if (backward || code == kPageDownCharCode)
      SelectFirstCell(cell);
    else
      SelectLastCell(cell);
  } else {
    switch (code) {
      case kLeftArrowCharCode:
        jump ? SelectToLeftEnd(cell, extend) : MoveSelectionLeft(cell, extend);
        break;
      case kRightArrowCharCode:
        jump ? SelectToRightEnd(cell, extend) : MoveSelectionRight(cell, extend);
        break;
      case kPageUpCharCode:
      case kPageDownCharCode: {
        // The rows that fit in the frame, less one kept in view.
        const SInt64 rowHeight = std::max<SInt64>(GetRowHeight(cell.row), 1);
        // A 200-pixel frame with 18-pixel rows fits 11, giving a step of 10. A frame shorter than
        // two rows still moves by one.
        const SInt64 step = std::max<SInt64>(GetFrameSize().height / rowHeight - 1, 1);
        // Signed 64-bit values let the target fall below row 1 before it is clamped: Page Down by
        // 10 from row 5 of 12 lands on row 12, so Move gets 7.
        const SInt64 to = std::clamp<SInt64>(SInt64(cell.row) + (backward ? -step : step), 1, fRows);
        Move(cell, SInt32(to - SInt64(cell.row)), 0, extend);
        break;
      }
      // Home shares this case because jump is already true for it; the column stays the same. End
      // reaches the default case in the same way.
      case kUpArrowCharCode:
      case kHomeCharCode:
        jump ? SelectToTop(cell, extend) : MoveSelectionUp(cell, extend);
        break;
      default:
        jump ? SelectToBottom(cell, extend) : MoveSelectionDown(cell, extend);
        break;
    }
  }
  if (!cell.IsNullCell()) ScrollCellIntoFrame(cell);
}

void ZCommanderTable::SelectFirstCell(STableCell& outCell) {
  outCell = STableCell(1, 1);
  SelectCell(outCell);
}

void ZCommanderTable::SelectLastCell(STableCell& outCell) {
  outCell = STableCell(fRows, fCols);
  SelectCell(outCell);
}

// A target outside the table leaves the cell where it is but still selects it, so Up in row 1
// without Shift reduces a larger selection to that one cell. The page keys pass a dRow of more
// than one.
void ZCommanderTable::Move(STableCell& ioCell, SInt32 dRow, SInt32 dCol, Boolean extend) {
  const SInt64 row = SInt64(ioCell.row) + dRow;
  const SInt64 col = SInt64(ioCell.col) + dCol;
  if (row >= 1 && row <= fRows && col >= 1 && col <= fCols) ioCell = STableCell(TableIndexT(row), TableIndexT(col));
  if (!extend) UnselectAllCells();
  SelectCell(ioCell);
}

void ZCommanderTable::SelectTo(STableCell& ioCell, SInt32 dRow, SInt32 dCol, Boolean extend) {
  // A zero direction keeps the cell's own row or column: from row 5, column 2 of a table with 20
  // rows, dRow 1 gives row 20, column 2.
  const STableCell edge(dRow < 0 ? 1 : dRow > 0 ? fRows : ioCell.row, dCol < 0 ? 1 : dCol > 0 ? fCols : ioCell.col);
  // Exactly one of dRow and dCol must be 1 or -1, as in the callers below; a larger step could
  // jump over the edge and the loop would not end. A cell already at the edge selects nothing
  // more.
  if (extend) {
    // Every cell from the neighbour to the edge, in turn.
    while (ioCell != edge) {
      ioCell = STableCell(TableIndexT(SInt64(ioCell.row) + dRow), TableIndexT(SInt64(ioCell.col) + dCol));
      SelectCell(ioCell);
    }
    return;
  }
  ioCell = edge;
  UnselectAllCells();
  SelectCell(ioCell);
}

// These thin virtual methods give a subclass one place per direction to change what a key does.
void ZCommanderTable::SelectToTop(STableCell& ioCell, Boolean extend) { SelectTo(ioCell, -1, 0, extend); }
void ZCommanderTable::SelectToLeftEnd(STableCell& ioCell, Boolean extend) { SelectTo(ioCell, 0, -1, extend); }
void ZCommanderTable::SelectToRightEnd(STableCell& ioCell, Boolean extend) { SelectTo(ioCell, 0, 1, extend); }
void ZCommanderTable::SelectToBottom(STableCell& ioCell, Boolean extend) { SelectTo(ioCell, 1, 0, extend); }
void ZCommanderTable::MoveSelectionUp(STableCell& ioCell, Boolean extend) { Move(ioCell, -1, 0, extend); }
void ZCommanderTable::MoveSelectionLeft(STableCell& ioCell, Boolean extend) { Move(ioCell, 0, -1, extend); }
void ZCommanderTable::MoveSelectionRight(STableCell& ioCell, Boolean extend) { Move(ioCell, 0, 1, extend); }
void ZCommanderTable::MoveSelectionDown(STableCell& ioCell, Boolean extend) { Move(ioCell, 1, 0, extend); }
