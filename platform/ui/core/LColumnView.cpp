/*
 * Keeps a table at exactly one column that follows the frame's width. Both constructors end in
 * InitColumn, and ResizeFrameBy sets the width again whenever it changes.
 */
#include "platform/ui/core/LColumnView.h"

#include <algorithm>

#include "platform/ui/core/LStream.h"

LColumnView::LColumnView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, UInt32 dataSize)
    : LTableView(paneInfo, viewInfo) {
  SetTableStorage(new LTableArrayStorage(this, dataSize));
  InitColumn();
}

LColumnView::LColumnView(LStream* stream) : LTableView(stream) {
  SInt32 doubleClick = 0, selection = 0;
  *stream >> doubleClick >> selection;
  fDoubleClickMessage = MessageT(doubleClick);
  fSelectionMessage = MessageT(selection);
  InitColumn();
}

void LColumnView::InitColumn() {
  // With 3 columns, this removes 2 starting at column 2.
  if (fCols > 1) RemoveCols(fCols - 1, 2, false);
  if (fCols == 0) InsertCols(1, 0, nullptr, 0, false);
  SetColWidth(UInt16(std::max<SInt16>(fFrameSize.width, 0)), 1, 1);
}

void LColumnView::SelectRow(TableIndexT row) {
  if (!IsValidRow(row)) return;
  // Holds back the change notice, so that clearing the old selection and selecting the row are
  // reported together.
  DeferSelectionChanged();
  UnselectAllCells();
  SelectCell(STableCell(row, 1));
  ResumeSelectionChanged();
  ScrollCellIntoFrame(STableCell(row, 1));
}

TableIndexT LColumnView::AddRow(const void* data, UInt32 dataSize, Boolean refresh) {
  InsertRows(1, fRows, data, dataSize, refresh);
  return fRows;
}

void LColumnView::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  LTableView::ResizeFrameBy(dWidth, dHeight, refresh);
  // A negative width becomes 0 before the cast; -5 would otherwise turn into 65531.
  if (dWidth) SetColWidth(UInt16(std::max<SInt16>(fFrameSize.width, 0)), 1, 1);
}
