/*
 * Turns the messages reaching an outline table into selection changes, expansion and collapse.
 * ExecuteSelf sorts them by kind and clears the execute-host flag for those handled here, so that
 * the host acts on the rest. Key presses go through HandleKeyPress, which offers them to an item
 * being edited before treating arrows as navigation.
 */
#include "platform/ui/core/LOutlineKeySelector.h"

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LOutlineTable.h"

namespace {


}  // namespace

LOutlineKeySelector::LOutlineKeySelector(LOutlineTable* table, MessageT message)
    : LAttachment(message, true), fTable(table) {
  // With a null table nothing is attached, and fTable stays null until ExecuteSelf finds a host.
  if (table) table->AddAttachment(this, nullptr, true);
}

LOutlineKeySelector::LOutlineKeySelector(LStream* stream) : LAttachment(stream) {
  fTable = dynamic_cast<LOutlineTable*>(GetOwnerHost());
}

void LOutlineKeySelector::ExecuteSelf(MessageT message, void* ioParam) {
  if (!fTable) fTable = dynamic_cast<LOutlineTable*>(GetOwnerHost());
  // The flag outlasts a call, so it is set again for each message; otherwise one handled key would
  // keep the host from later ones.
  SetExecuteHost(true);
  if (!fTable) return;
  if (message == msg_KeyPress && ioParam) {
    if (HandleKeyPress(*static_cast<const EventRecord*>(ioParam))) SetExecuteHost(false);
  } else if (message == msg_CommandStatus && ioParam) {
    Boolean handled = false;
    FindCommandStatus(static_cast<SCommandStatus*>(ioParam), handled);
    if (handled) SetExecuteHost(false);
  } else if (message == cmd_SelectAll) {
    fTable->SelectAllCells();
    SetExecuteHost(false);
  }
}

void LOutlineKeySelector::FindCommandStatus(SCommandStatus* status, Boolean& outHandled) {
  // Without a place to write the enabled state, outHandled stays untouched and the host answers.
  if (status->command != cmd_SelectAll || !status->enabled) return;
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  *status->enabled = rows > 0;
  outHandled = true;
}

Boolean LOutlineKeySelector::HandleKeyPress(const EventRecord& keyEvent) {
  // An item editing its text takes the keys.
  const STableCell first = fTable->GetFirstSelectedCell();
  // Only the first selected row is checked for an edit. A key the editor refuses goes to the host,
  // not on to the arrow handling below.
  if (auto* editing = dynamic_cast<LEditableOutlineItem*>(fTable->FindItemForRow(first.row)))
    if (editing->IsEditing()) return editing->HandleEditKey(keyEvent);

  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  switch (ch) {
    case kUpArrowCharCode:
    case kDownArrowCharCode:
      return SelectRowByArrow(ch == kUpArrowCharCode, (keyEvent.modifiers & shiftKey) != 0);
    case kLeftArrowCharCode:
    case kRightArrowCharCode: {
      // Collect first: expanding and collapsing move the rows.
      std::vector<LOutlineItem*> items;
      for (STableCell c; fTable->GetNextSelectedCell(c);) {
        LOutlineItem* item = fTable->FindItemForRow(c.row);
        // A row with several selected cells comes up once per cell; comparing with the last item
        // keeps it once.
        if (item && (items.empty() || items.back() != item)) items.push_back(item);
      }
      // An item without sub-items is not expanded either, so Left moves from it to its super item
      // too. A collapsed top-level item falls through to a Collapse that does nothing, and the key
      // still counts as handled.
      if (ch == kLeftArrowCharCode && items.size() == 1 && !items[0]->IsExpanded() && items[0]->GetSuperItem()) {
        const TableIndexT row = fTable->FindRowForItem(items[0]->GetSuperItem());
        fTable->DeferSelectionChanged();
        fTable->UnselectAllCells();
        fTable->SelectCell(STableCell(row, 1));
        fTable->ResumeSelectionChanged();
        fTable->ScrollCellIntoFrame(STableCell(row, 1));
        return true;
      }
      for (LOutlineItem* item : items) {
        // An earlier collapse may have hidden this one.
        if (!item->IsShown()) continue;
        if (ch == kLeftArrowCharCode)
          item->Collapse();
        else if (keyEvent.modifiers & optionKey)
          item->DeepExpand();
        else
          item->Expand();
      }
      return true;
    }
    default:
      return false;
  }
}

Boolean LOutlineKeySelector::SelectRowByArrow(Boolean up, Boolean extend) {
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  if (rows == 0 || cols == 0) return true;
  const STableCell first = fTable->GetFirstSelectedCell();
  TableIndexT target;
  if (first.IsNullCell()) {
    target = up ? rows : 1;
  } else if (up) {
    // With rows 2 to 4 of 10 selected, Up gives 1 and Down gives 5. At either end the target stays
    // on the edge row.
    target = first.row > 1 ? first.row - 1 : 1;
  } else {
    const TableIndexT last = fTable->GetTableSelector()->GetLastSelectedRow();
    target = last < rows ? last + 1 : rows;
  }
  // Deferring joins the unselect and select into one change notice. With `extend` the old
  // selection stays, so Shift only ever adds a row.
  fTable->DeferSelectionChanged();
  if (!extend) fTable->UnselectAllCells();
  fTable->SelectCell(STableCell(target, 1));
  fTable->ResumeSelectionChanged();
  fTable->ScrollCellIntoFrame(STableCell(target, 1));
  return true;
}
