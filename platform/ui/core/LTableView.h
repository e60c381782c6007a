// Table views ('tabv'): a view whose image is a grid of cells. A geometry
// places the rows and columns, a selector keeps the selection and a storage
// the cells' data; the table owns all three. Drawing and hit testing cost
// the cells in sight, not the table's size.
//
// Stream data: the view fields, then rows, cols (int32), rowHeight,
// colWidth (int16) and cellDataSize (int32; 0: cells hold any size). A
// table from a stream has a mono geometry, a single selector and an array
// storage; more than 65,536 cells or cell data over 32,767 bytes throw
// paramErr (a damaged layout).
//
// The image's size follows the geometry's table size. A selected cell is
// inverted in the hilite colour while the table is active and framed while
// it is not. A table that is also an LBroadcaster sends its selection
// message (when not 0) after a selection change and its double-click
// message after a double click on a cell; ioParam is the table.
#pragma once

#include <memory>

#include "platform/ui/core/LTableGeometry.h"
#include "platform/ui/core/LTableSelector.h"
#include "platform/ui/core/LTableStorage.h"
#include "platform/ui/core/LView.h"

class LTableView : public LView {
 public:
  LTableView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo);
  explicit LTableView(LStream* stream);
  ~LTableView() override;

  // Parts; the table owns what it is given (null: none).
  void SetTableGeometry(LTableGeometry* geometry);
  LTableGeometry* GetTableGeometry() const { return fGeometry.get(); }
  void SetTableSelector(LTableSelector* selector);
  LTableSelector* GetTableSelector() const { return fSelector.get(); }
  void SetTableStorage(LTableStorage* storage);
  LTableStorage* GetTableStorage() const { return fStorage.get(); }

  // Size.
  void GetTableSize(TableIndexT& outRows, TableIndexT& outCols) const {
    outRows = fRows;
    outCols = fCols;
  }
  Boolean IsValidCell(const STableCell& cell) const;
  Boolean IsValidRow(TableIndexT row) const { return row >= 1 && row <= fRows; }
  // Row and column numbers past the end insert at the end.
  virtual void InsertRows(UInt32 howMany, TableIndexT afterRow, const void* data = nullptr, UInt32 dataSize = 0,
                          Boolean refresh = false);
  virtual void InsertCols(UInt32 howMany, TableIndexT afterCol, const void* data = nullptr, UInt32 dataSize = 0,
                          Boolean refresh = false);
  // Cut at the end; nothing from a row or column that does not exist.
  virtual void RemoveRows(UInt32 howMany, TableIndexT fromRow, Boolean refresh = false);
  virtual void RemoveAllRows(Boolean refresh = false);
  virtual void RemoveCols(UInt32 howMany, TableIndexT fromCol, Boolean refresh = false);

  // Cell data (through the storage; nothing without one).
  virtual void SetCellData(const STableCell& cell, const void* data, UInt32 dataSize);
  virtual void GetCellData(const STableCell& cell, void* outData, UInt32& ioDataSize) const;
  virtual Boolean FindCellData(STableCell& outCell, const void* data, UInt32 dataSize) const;
  // Cell <-> index in row order from 1; 0 and the null cell for none.
  UInt32 CellToIndex(const STableCell& cell) const;
  STableCell IndexToCell(UInt32 index) const;

  // Geometry.
  UInt16 GetRowHeight(TableIndexT row) const;
  void SetRowHeight(UInt16 height, TableIndexT fromRow, TableIndexT toRow);
  UInt16 GetColWidth(TableIndexT col) const;
  void SetColWidth(UInt16 width, TableIndexT fromCol, TableIndexT toCol);
  void GetImageCellBounds(const STableCell& cell, SInt32& outLeft, SInt32& outTop, SInt32& outRight,
                          SInt32& outBottom) const;
  // The cell's rectangle in local coordinates; false when no part of it
  // shows in the frame (the rectangle is then still set, cut to 16 bits).
  Boolean GetLocalCellRect(const STableCell& cell, Rect& outRect) const;
  // The cell under an image point; false when none.
  Boolean GetCellHitBy(const SPoint32& imagePt, STableCell& outCell) const;
  // The cells meeting a local rectangle; false when none.
  Boolean FetchIntersectingCells(const Rect& localRect, STableCell& outTopLeft, STableCell& outBotRight) const;
  // Marks the cell's shown part for drawing.
  void RefreshCell(const STableCell& cell);
  // Resizes the image to the geometry's table size.
  virtual void AdjustImageSize(Boolean refresh);
  // Scrolls the least that shows the whole cell (its top-left corner when
  // it is larger than the frame).
  virtual void ScrollCellIntoFrame(const STableCell& cell);
  // While a click drags: scrolls by one row or column towards a local
  // point outside the frame; true when it scrolled.
  virtual Boolean AutoScrollImage(Point localPt);

  // Selection.
  virtual Boolean CellIsSelected(const STableCell& cell) const;
  STableCell GetFirstSelectedCell() const;
  // The selected cell after ioCell in row order (from the null cell: the
  // first); false at the end.
  Boolean GetNextSelectedCell(STableCell& ioCell) const;
  virtual void SelectCell(const STableCell& cell);
  virtual void UnselectCell(const STableCell& cell);
  virtual void SelectAllCells();
  virtual void UnselectAllCells();
  // Called by the selector: (un)hilites one cell, or every selected cell,
  // in the table's present activation.
  virtual void HiliteCell(const STableCell& cell, Boolean hilite);
  virtual void HiliteSelection(Boolean active, Boolean hilite);
  virtual void SelectionChanged();
  // Between these, SelectionChanged broadcasts nothing; the end sends one
  // change when there was any (so that replacing the selection does not
  // show listeners an empty one on the way). They do not nest.
  void DeferSelectionChanged();
  // `send` false drops a change made meanwhile.
  void ResumeSelectionChanged(Boolean send = true);

  // Messages a broadcasting table sends (0: none).
  void SetSelectionMessage(MessageT message) { fSelectionMessage = message; }
  MessageT GetSelectionMessage() const { return fSelectionMessage; }
  void SetDoubleClickMessage(MessageT message) { fDoubleClickMessage = message; }
  MessageT GetDoubleClickMessage() const { return fDoubleClickMessage; }

  // Drawing and clicks.
  void DrawSelf() override;
  // Draws one cell's contents in its local rectangle (the port focused and
  // clipped to the cell); nothing here.
  virtual void DrawCell(const STableCell& cell, const Rect& localRect);
  void ClickSelf(const SMouseDownEvent& mouseDown) override;
  // A click on a cell: selection through the selector (with its drag), and
  // the double-click message on a second click.
  virtual void ClickCell(const STableCell& cell, const SMouseDownEvent& mouseDown);
  // A click on no cell: a plain click empties the selection.
  virtual void ClickOutsideCells(const SMouseDownEvent& mouseDown);

  // Coordinates. Local coordinates are the image's, less a base that keeps
  // them in 16 bits when the table is scrolled far down a large image (the
  // base is 0 while the scroll position is below 16,384).
  void PortToLocalPoint(Point& ioPoint) const override;
  void LocalToPortPoint(Point& ioPoint) const override;
  SPoint32 LocalBase() const;
  // The frame in the table's own local coordinates.
  Rect GetLocalFrame() const;
  SPoint32 PortToImage(Point portPt) const;
  SPoint32 LocalToImage(Point localPt) const;
  Rect ImageToLocalRect(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom) const;

 protected:
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void InitTable(TableIndexT rows, TableIndexT cols, UInt16 rowHeight, UInt16 colWidth, UInt32 dataSize);
  void BroadcastTableMessage(MessageT message);
  // Draws the hilite of one cell rectangle (local) for the state.
  virtual void DrawCellHilite(const Rect& localRect, Boolean active);

  TableIndexT fRows = 0;
  TableIndexT fCols = 0;
  std::unique_ptr<LTableGeometry> fGeometry;
  std::unique_ptr<LTableSelector> fSelector;
  std::unique_ptr<LTableStorage> fStorage;
  MessageT fSelectionMessage = 0;
  MessageT fDoubleClickMessage = 0;
  Boolean fDeferSelectionChanged = false;
  Boolean fSelectionChangedPending = false;
};

// Registers 'tabv', 'otab' and 'colv'.
void RegisterTableClasses();
