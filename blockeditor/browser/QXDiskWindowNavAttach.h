// Keyboard navigation of the volume browser's outline table: Home and End
// select the first and last rows, Page Up and Page Down the row a page
// away (the rows shown less one); Up and Down move or (with Shift) extend the
// selection, Command-Up adds the current row's folder, Down adds an
// expanded folder's rows too; Command-Delete deletes the selection as the
// window's Delete command does. Other keys pass to the table.
#pragma once

#include <functional>

#include "platform/events/Events.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LTableTypes.h"

class LOutlineTable;
class LOutlineItem;

class QXDiskWindowNavAttach : public LAttachment {
 public:
  // The window's Delete (collect the selection, delete it, remove the rows
  // of the deleted items).
  using DeleteAction = std::function<void()>;

  explicit QXDiskWindowNavAttach(LOutlineTable* table, DeleteAction deleteAction = nullptr);

  LOutlineTable* GetTable() const { return fTable; }
  void SetTable(LOutlineTable* table) { fTable = table; }
  void SetDeleteAction(DeleteAction action) { fDelete = std::move(action); }

  // The row the next Up or Down starts from (0 when the table is empty).
  TableIndexT CurrentRow(Boolean shift, Boolean down) const;

 protected:
  // Message 814 (ioParam: the EventRecord*): vetoes the host for the keys
  // it handles.
  void ExecuteSelf(MessageT message, void* ioParam) override;
  // True when it handled the key.
  virtual Boolean HandleKey(const EventRecord& event);

 private:
  // Selects the row and, when it is an expanded folder, the rows below it.
  void AddRowWithShownItems(TableIndexT row);

  LOutlineTable* fTable;
  DeleteAction fDelete;
};
