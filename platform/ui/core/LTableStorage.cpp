/*
 * Keeps cells as byte vectors in the row nodes of a tree, with fCols as the width each row vector
 * must match. New bytes pass through Element, and access to a single cell goes through Cell, which
 * turns one-based cells into zero-based positions. Column changes edit each row first and then
 * fCols, so rows inserted later get the same width.
 */
#include "platform/ui/core/LTableStorage.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/core/LTableView.h"

LTableArrayStorage::LTableArrayStorage(LTableView* table, UInt32 dataSize) : LTableStorage(table), fDataSize(dataSize) {
  TableIndexT rows = 0, cols = 0;
  if (table) table->GetTableSize(rows, cols);
  fCols = cols;
  fRows.Insert(0, rows, RowData(cols, Element(nullptr, 0)), 0);
}

std::vector<UInt8> LTableArrayStorage::Element(const void* data, UInt32 dataSize) const {
  // Fixed-size cells always hold their size: short data is padded with
  // zeros, long data cut.
  std::vector<UInt8> element(fDataSize ? fDataSize : (data ? dataSize : 0), 0);
  // Null data leaves the element as built: zeros at a fixed size, empty otherwise, whatever
  // dataSize says.
  if (data) std::memcpy(element.data(), data, std::min<size_t>(element.size(), dataSize));
  return element;
}

const std::vector<UInt8>* LTableArrayStorage::Cell(const STableCell& cell) const {
  if (cell.row < 1 || cell.col < 1 || cell.col > fCols) return nullptr;
  // The row's upper bound isn't tested above; a null node covers it.
  const auto* node = fRows.At(cell.row - 1);
  return node ? &node->value[cell.col - 1] : nullptr;
}

void LTableArrayStorage::SetCellData(const STableCell& cell, const void* data, UInt32 dataSize) {
  if (!Cell(cell)) return;
  fRows.At(cell.row - 1)->value[cell.col - 1] = Element(data, dataSize);
}

void LTableArrayStorage::GetCellData(const STableCell& cell, void* outData, UInt32& ioDataSize) const {
  const std::vector<UInt8>* element = Cell(cell);
  if (!element) {
    ioDataSize = 0;
    return;
  }
  const UInt32 size = UInt32(element->size());
  // ioDataSize still holds the buffer's size here, so this test must come before the data's size
  // overwrites it.
  if (outData && size && ioDataSize >= size) std::memcpy(outData, element->data(), size);
  ioDataSize = size;
}

Boolean LTableArrayStorage::FindCellData(STableCell& outCell, const void* data, UInt32 dataSize) const {
  if (!data || (fDataSize && dataSize != fDataSize)) return false;
  for (uint32_t row = 0; row < fRows.Size(); row++) {
    const RowData& cells = fRows.At(row)->value;
    for (TableIndexT col = 0; col < cells.size(); col++) {
      // With variable sizes, a search for zero bytes stops at the first empty cell without
      // comparing memory.
      if (cells[col].size() == dataSize && (dataSize == 0 || std::memcmp(cells[col].data(), data, dataSize) == 0)) {
        outCell.SetCell(row + 1, col + 1);
        return true;
      }
    }
  }
  return false;
}

void LTableArrayStorage::InsertRows(UInt32 howMany, TableIndexT afterRow, const void* data, UInt32 dataSize) {
  // A one-based afterRow equals the zero-based index of the new row: after row 2, insertion is at
  // index 2, which becomes row 3. Larger values append.
  fRows.Insert(std::min<uint32_t>(afterRow, fRows.Size()), howMany, RowData(fCols, Element(data, dataSize)), 0);
}

void LTableArrayStorage::InsertCols(UInt32 howMany, TableIndexT afterCol, const void* data, UInt32 dataSize) {
  const TableIndexT at = std::min(afterCol, fCols);
  const std::vector<UInt8> element = Element(data, dataSize);
  for (uint32_t row = 0; row < fRows.Size(); row++) {
    RowData& cells = fRows.At(row)->value;
    cells.insert(cells.begin() + at, howMany, element);
  }
  fCols += howMany;
}

void LTableArrayStorage::RemoveRows(UInt32 howMany, TableIndexT fromRow) {
  if (fromRow >= 1) fRows.Erase(fromRow - 1, howMany);
}

void LTableArrayStorage::RemoveCols(UInt32 howMany, TableIndexT fromCol) {
  if (fromCol < 1 || fromCol > fCols) return;
  // Cuts the count at the last column: with 5 columns, removing 10 from column 4 gives min(10, 5 -
  // 3) = 2.
  const TableIndexT n = std::min<TableIndexT>(howMany, fCols - (fromCol - 1));
  for (uint32_t row = 0; row < fRows.Size(); row++) {
    RowData& cells = fRows.At(row)->value;
    cells.erase(cells.begin() + (fromCol - 1), cells.begin() + (fromCol - 1 + n));
  }
  fCols -= n;
}

void LTableArrayStorage::GetStorageSize(TableIndexT& outRows, TableIndexT& outCols) const {
  outRows = fRows.Size();
  // Without rows the width reads as 0, but fCols keeps it for rows inserted later.
  outCols = fRows.Size() ? fCols : 0;
}
