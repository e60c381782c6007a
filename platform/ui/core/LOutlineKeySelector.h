// Keyboard selection for an outline table, as an attachment of the table
// (it runs for the key presses, commands and command status that reach
// the table's commander):
//   Up / Down      the row above the first or below the last selected row
//                  (nothing selected: Up the last row, Down the first);
//                  with Shift the selection extends to it;
//   Left / Right   collapse / expand the selected rows (Option: every
//                  level below); Left on a collapsed row selects its super
//                  item's row;
//   Select All     enabled while the table has rows; selects every row.
// Keys go to an item that is editing its text first.
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LCommander.h"

class LOutlineTable;

class LOutlineKeySelector : public LAttachment {
 public:
  // Attaches itself to the table, which owns it.
  LOutlineKeySelector(LOutlineTable* table, MessageT message = msg_AnyMessage);
  // Stream data: the attachment's; its host is the table being built.
  explicit LOutlineKeySelector(LStream* stream);
  LOutlineTable* GetOutlineTable() const { return fTable; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;
  virtual Boolean HandleKeyPress(const EventRecord& keyEvent);
  // Up or down from the selection; `extend` adds to it.
  virtual Boolean SelectRowByArrow(Boolean up, Boolean extend);
  virtual void FindCommandStatus(SCommandStatus* status, Boolean& outHandled);

  LOutlineTable* fTable = nullptr;
};
