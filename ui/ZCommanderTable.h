// A table that is itself a commander: it can become the target, answers
// Select All, and moves its selection with the arrow keys through its
// selector (Shift extends with a multiple selector, Command jumps to an
// edge), Home and End to the first and last rows, Page Up and Page Down
// by the rows its frame shows less one. Layout data: the table's fields, then one byte "wants focus".
#pragma once

#include "platform/events/Events.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LTableView.h"

class ZCommanderTable : public LTableView, public LCommander {
 public:
  ZCommanderTable(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, Boolean wantsFocus = true);
  explicit ZCommanderTable(LStream* stream);
  ~ZCommanderTable() override;

  // Turning it off while the table is the target hands the target to the
  // super commander.
  void SetWantsFocus(Boolean wantsFocus);
  Boolean GetWantsFocus() const { return fWantsFocus; }

  void Click(SMouseDownEvent& mouseDown) override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;

  // Printable keys; nothing here.
  virtual void HandleTypeAhead(const EventRecord& keyEvent);
  virtual void HandleNavigationKey(const EventRecord& keyEvent);

  // Each takes the cell moved from and leaves it on the cell it reached.
  virtual void SelectFirstCell(STableCell& outCell);
  virtual void SelectLastCell(STableCell& outCell);
  virtual void SelectToTop(STableCell& ioCell, Boolean extend);
  virtual void SelectToLeftEnd(STableCell& ioCell, Boolean extend);
  virtual void SelectToRightEnd(STableCell& ioCell, Boolean extend);
  virtual void SelectToBottom(STableCell& ioCell, Boolean extend);
  virtual void MoveSelectionUp(STableCell& ioCell, Boolean extend);
  virtual void MoveSelectionLeft(STableCell& ioCell, Boolean extend);
  virtual void MoveSelectionRight(STableCell& ioCell, Boolean extend);
  virtual void MoveSelectionDown(STableCell& ioCell, Boolean extend);

 protected:
  // Whether the selector keeps several cells.
  Boolean HasMultipleSelector() const;

 private:
  // One step (dRow, dCol in -1..1) from the cell when the neighbour exists.
  void Move(STableCell& ioCell, SInt32 dRow, SInt32 dCol, Boolean extend);
  // To the edge in that direction.
  void SelectTo(STableCell& ioCell, SInt32 dRow, SInt32 dCol, Boolean extend);

  Boolean fWantsFocus = true;
};
