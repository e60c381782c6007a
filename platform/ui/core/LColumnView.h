// Column views ('colv'): a one-column table that broadcasts, with its
// column as wide as the frame, rows of one height and a single selection
// unless given a multiple selector. It sends its selection message after
// the selection changes and its double-click message after a double click
// on a row (ioParam: the view).
//
// Stream data: the table's ('tabv'; cols is taken as 1), then
// doubleClickMessage and selectionMessage (int32).
#pragma once

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LTableView.h"

class LColumnView : public LTableView, public LBroadcaster {
 public:
  LColumnView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, UInt32 dataSize);
  explicit LColumnView(LStream* stream);

  // The first selected row, 0 when none.
  TableIndexT GetSelectedRow() const { return GetFirstSelectedCell().row; }
  // Selects the row alone and scrolls it into the frame.
  void SelectRow(TableIndexT row);
  // Appends a row holding the data; answers its row.
  TableIndexT AddRow(const void* data, UInt32 dataSize, Boolean refresh = true);

  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;

 private:
  void InitColumn();
};
