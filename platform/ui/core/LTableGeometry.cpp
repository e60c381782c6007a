/*
 * Two ways of turning cells into image pixels and back. The mono geometry multiplies and divides
 * by one cell size, while the multi geometry sums its own row tree and column list, which the
 * Insert and Remove calls must keep in step with the table. Cells count from 1 but the tree and
 * the list from 0, hence the many "- 1" terms. GetIntersectedCells works for both through their
 * virtual lookups.
 */
#include "platform/ui/core/LTableGeometry.h"

#include <algorithm>

#include "platform/ui/core/LTableView.h"

TableIndexT LTableGeometry::Rows() const {
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  return rows;
}

TableIndexT LTableGeometry::Cols() const {
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  return cols;
}

Boolean LTableGeometry::GetIntersectedCells(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom,
                                            STableCell& outTopLeft, STableCell& outBotRight) const {
  outTopLeft = STableCell();
  outBotRight = STableCell();
  SInt32 width = 0, height = 0;
  GetTableDimensions(width, height);
  const TableIndexT rows = Rows(), cols = Cols();
  if (rows == 0 || cols == 0 || right <= left || bottom <= top) return false;
  if (right <= 0 || bottom <= 0 || left >= width || top >= height) return false;
  // Clamp into the table, then look up the corner cells; cells of zero
  // size are never hit, so step past them to the nearest real one.
  const SInt32 l = std::max<SInt32>(left, 0), t = std::max<SInt32>(top, 0);
  // The right and bottom edges are exclusive, so the last pixel inside is one less. With columns
  // 50 wide, a rectangle from 0 to 100 ends at pixel 99, which is column 2 and not 3.
  const SInt32 r = std::min<SInt32>(right, width) - 1, b = std::min<SInt32>(bottom, height) - 1;
  STableCell tl, br;
  if (!GetCellHitBy(l, t, tl) || !GetCellHitBy(r, b, br)) return false;
  outTopLeft = tl;
  outBotRight = br;
  return true;
}

// LTableMonoGeometry ---------------------------------------------------------------

void LTableMonoGeometry::GetImageCellBounds(const STableCell& cell, SInt32& outLeft, SInt32& outTop,
                                            SInt32& outRight, SInt32& outBottom) const {
  outLeft = outTop = outRight = outBottom = 0;
  if (cell.row < 1 || cell.row > Rows() || cell.col < 1 || cell.col > Cols()) return;
  // Widened to 64 bits before multiplying. With rows 18 high, row 3 spans 36 to 54.
  outLeft = SInt32(SInt64(cell.col - 1) * fColWidth);
  outTop = SInt32(SInt64(cell.row - 1) * fRowHeight);
  outRight = outLeft + fColWidth;
  outBottom = outTop + fRowHeight;
}

Boolean LTableMonoGeometry::GetCellHitBy(SInt32 h, SInt32 v, STableCell& outCell) const {
  // A zero width or height holds no point, and would divide by zero below.
  if (h < 0 || v < 0 || fColWidth == 0 || fRowHeight == 0) return false;
  // A pixel on a boundary belongs to the later cell: with rows 18 high, v = 35 gives row 2 and v =
  // 36 gives row 3.
  const SInt64 row = SInt64(v) / fRowHeight + 1, col = SInt64(h) / fColWidth + 1;
  if (row > Rows() || col > Cols()) return false;
  outCell.SetCell(TableIndexT(row), TableIndexT(col));
  return true;
}

void LTableMonoGeometry::GetTableDimensions(SInt32& outWidth, SInt32& outHeight) const {
  // The product is pinned to the largest SInt32 instead of wrapping negative.
  outWidth = SInt32(std::min<SInt64>(SInt64(Cols()) * fColWidth, 0x7FFFFFFF));
  outHeight = SInt32(std::min<SInt64>(SInt64(Rows()) * fRowHeight, 0x7FFFFFFF));
}

// LTableMultiGeometry --------------------------------------------------------------

LTableMultiGeometry::LTableMultiGeometry(LTableView* table, UInt16 colWidth, UInt16 rowHeight)
    : LTableGeometry(table), fDefaultColWidth(colWidth), fDefaultRowHeight(rowHeight) {
  // Both start at the table's present size, because later calls report only changes to it.
  fRows.Insert(0, Rows(), NoValue{}, rowHeight);
  fColWidths.assign(Cols(), colWidth);
}

SInt32 LTableMultiGeometry::ColLeft(TableIndexT col) const {
  SInt64 left = 0;
  // Linear in the columns; a col past the end gives the full width.
  for (TableIndexT c = 1; c < col && c <= fColWidths.size(); c++) left += fColWidths[c - 1];
  return SInt32(std::min<SInt64>(left, 0x7FFFFFFF));
}

void LTableMultiGeometry::GetImageCellBounds(const STableCell& cell, SInt32& outLeft, SInt32& outTop,
                                             SInt32& outRight, SInt32& outBottom) const {
  outLeft = outTop = outRight = outBottom = 0;
  if (cell.row < 1 || cell.row > fRows.Size() || cell.col < 1 || cell.col > fColWidths.size()) return;
  outLeft = ColLeft(cell.col);
  outRight = outLeft + fColWidths[cell.col - 1];
  // The weight before index row - 1 is the height of all earlier rows: for row 3, rows 1 and 2.
  const int64_t top = fRows.WeightBefore(cell.row - 1);
  outTop = SInt32(std::min<int64_t>(top, 0x7FFFFFFF));
  outBottom = SInt32(std::min<int64_t>(top + fRows.At(cell.row - 1)->weight, 0x7FFFFFFF));
}

Boolean LTableMultiGeometry::GetCellHitBy(SInt32 h, SInt32 v, STableCell& outCell) const {
  if (h < 0 || v < 0) return false;
  // Answers Size() for a point below the last row, which the next test turns into a miss.
  const uint32_t rowIndex = fRows.IndexAtWeight(v);
  if (rowIndex >= fRows.Size()) return false;
  SInt64 left = 0;
  for (TableIndexT c = 1; c <= fColWidths.size(); c++) {
    const SInt64 right = left + fColWidths[c - 1];
    // The span is half open, so a column of width 0 is never hit. With widths 50, 0 and 30, h = 50
    // passes columns 1 and 2 and lands in column 3.
    if (h >= left && h < right) {
      outCell.SetCell(rowIndex + 1, c);
      return true;
    }
    left = right;
  }
  return false;
}

void LTableMultiGeometry::GetTableDimensions(SInt32& outWidth, SInt32& outHeight) const {
  SInt64 width = 0;
  for (UInt16 w : fColWidths) width += w;
  outWidth = SInt32(std::min<SInt64>(width, 0x7FFFFFFF));
  outHeight = SInt32(std::min<int64_t>(fRows.TotalWeight(), 0x7FFFFFFF));
}

UInt16 LTableMultiGeometry::GetRowHeight(TableIndexT row) const {
  if (row < 1 || row > fRows.Size()) return 0;
  return UInt16(fRows.At(row - 1)->weight);
}

void LTableMultiGeometry::SetRowHeight(UInt16 height, TableIndexT fromRow, TableIndexT toRow) {
  if (fromRow > toRow) std::swap(fromRow, toRow);
  // The range is inclusive and may come in either order; it is cut to the rows that exist, so an
  // empty table changes nothing.
  fromRow = std::max<TableIndexT>(fromRow, 1);
  toRow = std::min<TableIndexT>(toRow, fRows.Size());
  // Each SetWeight also corrects the sums of the nodes above it, which the pixel lookups depend
  // on.
  for (TableIndexT row = fromRow; row <= toRow && row >= 1; row++) fRows.SetWeight(fRows.At(row - 1), height);
}

UInt16 LTableMultiGeometry::GetColWidth(TableIndexT col) const {
  if (col < 1 || col > fColWidths.size()) return 0;
  return fColWidths[col - 1];
}

void LTableMultiGeometry::SetColWidth(UInt16 width, TableIndexT fromCol, TableIndexT toCol) {
  if (fromCol > toCol) std::swap(fromCol, toCol);
  for (TableIndexT col = std::max<TableIndexT>(fromCol, 1); col <= toCol && col <= fColWidths.size(); col++)
    fColWidths[col - 1] = width;
}

void LTableMultiGeometry::InsertRows(UInt32 howMany, TableIndexT afterRow) {
  // "After row n" in 1-based rows is "before index n" in the tree: afterRow 2 puts the new rows
  // ahead of the old row 3, and 0 puts them first.
  fRows.Insert(std::min<uint32_t>(afterRow, fRows.Size()), howMany, NoValue{}, fDefaultRowHeight);
}

void LTableMultiGeometry::InsertCols(UInt32 howMany, TableIndexT afterCol) {
  const size_t at = std::min<size_t>(afterCol, fColWidths.size());
  fColWidths.insert(fColWidths.begin() + SInt64(at), howMany, fDefaultColWidth);
}

void LTableMultiGeometry::RemoveRows(UInt32 howMany, TableIndexT fromRow) {
  if (fromRow >= 1) fRows.Erase(fromRow - 1, howMany);
}

void LTableMultiGeometry::RemoveCols(UInt32 howMany, TableIndexT fromCol) {
  if (fromCol < 1 || fromCol > fColWidths.size()) return;
  // Cut to the columns left: with 5 columns, removing 10 from column 4 removes 2.
  const size_t n = std::min<size_t>(howMany, fColWidths.size() - (fromCol - 1));
  fColWidths.erase(fColWidths.begin() + SInt64(fromCol - 1), fColWidths.begin() + SInt64(fromCol - 1 + n));
}
