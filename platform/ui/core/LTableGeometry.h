// Table geometry: where each row and column lies in the table's image.
//   LTableMonoGeometry   every row one height, every column one width:
//                        every lookup is arithmetic;
//   LTableMultiGeometry  a height per row (kept in a balanced tree, so a
//                        lookup by row or by pixel costs O(log n) and an
//                        insertion does not move the rows after it) and a
//                        width per column (tables have few columns).
// Image coordinates start at (0, 0) at the first cell's top-left corner.
#pragma once

#include <vector>

#include "platform/ui/core/LTableRowTree.h"
#include "platform/ui/core/LTableTypes.h"

class LTableGeometry {
 public:
  explicit LTableGeometry(LTableView* table) : fTable(table) {}
  virtual ~LTableGeometry() = default;
  LTableGeometry(const LTableGeometry&) = delete;
  LTableGeometry& operator=(const LTableGeometry&) = delete;

  // The cell's image rectangle; all 0 for a cell outside the table.
  virtual void GetImageCellBounds(const STableCell& cell, SInt32& outLeft, SInt32& outTop, SInt32& outRight,
                                  SInt32& outBottom) const = 0;
  // The cell holding the image point; false (cell unchanged) when none.
  virtual Boolean GetCellHitBy(SInt32 h, SInt32 v, STableCell& outCell) const = 0;
  virtual void GetTableDimensions(SInt32& outWidth, SInt32& outHeight) const = 0;
  // The cells an image rectangle meets, clamped to the table; false (and
  // null cells) when it meets none.
  Boolean GetIntersectedCells(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom, STableCell& outTopLeft,
                              STableCell& outBotRight) const;

  virtual UInt16 GetRowHeight(TableIndexT row) const = 0;
  virtual void SetRowHeight(UInt16 height, TableIndexT fromRow, TableIndexT toRow) = 0;
  virtual UInt16 GetColWidth(TableIndexT col) const = 0;
  virtual void SetColWidth(UInt16 width, TableIndexT fromCol, TableIndexT toCol) = 0;

  // The table changed its size (called by the table after it did).
  virtual void InsertRows(UInt32 /*howMany*/, TableIndexT /*afterRow*/) {}
  virtual void InsertCols(UInt32 /*howMany*/, TableIndexT /*afterCol*/) {}
  virtual void RemoveRows(UInt32 /*howMany*/, TableIndexT /*fromRow*/) {}
  virtual void RemoveCols(UInt32 /*howMany*/, TableIndexT /*fromCol*/) {}

 protected:
  TableIndexT Rows() const;
  TableIndexT Cols() const;
  LTableView* fTable;
};

class LTableMonoGeometry : public LTableGeometry {
 public:
  LTableMonoGeometry(LTableView* table, UInt16 colWidth, UInt16 rowHeight)
      : LTableGeometry(table), fColWidth(colWidth), fRowHeight(rowHeight) {}
  void GetImageCellBounds(const STableCell& cell, SInt32& outLeft, SInt32& outTop, SInt32& outRight,
                          SInt32& outBottom) const override;
  Boolean GetCellHitBy(SInt32 h, SInt32 v, STableCell& outCell) const override;
  void GetTableDimensions(SInt32& outWidth, SInt32& outHeight) const override;
  UInt16 GetRowHeight(TableIndexT) const override { return fRowHeight; }
  // Sets every row's height (the range is ignored: one height for all).
  void SetRowHeight(UInt16 height, TableIndexT, TableIndexT) override { fRowHeight = height; }
  UInt16 GetColWidth(TableIndexT) const override { return fColWidth; }
  void SetColWidth(UInt16 width, TableIndexT, TableIndexT) override { fColWidth = width; }

 private:
  UInt16 fColWidth;
  UInt16 fRowHeight;
};

class LTableMultiGeometry : public LTableGeometry {
 public:
  // New rows and columns take the default height and width.
  LTableMultiGeometry(LTableView* table, UInt16 colWidth, UInt16 rowHeight);
  void GetImageCellBounds(const STableCell& cell, SInt32& outLeft, SInt32& outTop, SInt32& outRight,
                          SInt32& outBottom) const override;
  Boolean GetCellHitBy(SInt32 h, SInt32 v, STableCell& outCell) const override;
  void GetTableDimensions(SInt32& outWidth, SInt32& outHeight) const override;
  UInt16 GetRowHeight(TableIndexT row) const override;
  void SetRowHeight(UInt16 height, TableIndexT fromRow, TableIndexT toRow) override;
  UInt16 GetColWidth(TableIndexT col) const override;
  void SetColWidth(UInt16 width, TableIndexT fromCol, TableIndexT toCol) override;
  void InsertRows(UInt32 howMany, TableIndexT afterRow) override;
  void InsertCols(UInt32 howMany, TableIndexT afterCol) override;
  void RemoveRows(UInt32 howMany, TableIndexT fromRow) override;
  void RemoveCols(UInt32 howMany, TableIndexT fromCol) override;
  UInt16 GetDefaultRowHeight() const { return fDefaultRowHeight; }
  UInt16 GetDefaultColWidth() const { return fDefaultColWidth; }

 private:
  struct NoValue {};
  SInt32 ColLeft(TableIndexT col) const;
  UInt16 fDefaultColWidth;
  UInt16 fDefaultRowHeight;
  LTableRowTree<NoValue> fRows;
  std::vector<UInt16> fColWidths;
};
