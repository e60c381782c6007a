/*
 * Keeps a table's cells as one flat run of equal-sized elements, row after row. The calls that
 * read or write a cell find its element through ElementIndex and leave the array alone when it
 * answers -1. The row and column calls take the width from the table, which must have its new size
 * already, and shift the elements to fit. No width is stored here, so array and table have to
 * change together.
 */
#include "ui/ZArrayTableStorage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LTableView.h"

ZArrayTableStorage::ZArrayTableStorage(LTableView* table, UInt32 elementSize, UInt32 growth)
    : LTableStorage(table), fArray(new ZArray), fOwnsArray(true) {
  const OSErr err = fArray->Init(elementSize, growth, 0);
  if (err != 0) {
    // The destructor does not run when a constructor throws, so the new array is deleted here.
    delete fArray;
    ThrowOSErr(err);
  }
}

ZArrayTableStorage::ZArrayTableStorage(LTableView* table, ZArray* array)
    : LTableStorage(table), fArray(array), fOwnsArray(false) {}

ZArrayTableStorage::~ZArrayTableStorage() {
  if (fOwnsArray) delete fArray;
}

TableIndexT ZArrayTableStorage::TableCols() const {
  TableIndexT rows = 0, cols = 0;
  if (fTable) fTable->GetTableSize(rows, cols);
  return cols;
}

SInt64 ZArrayTableStorage::ElementIndex(const STableCell& cell) const {
  if (!fArray || !fTable) return -1;
  const UInt32 index = fTable->CellToIndex(cell);
  // Table indexes count from 1 and 0 stands for no cell, so table index 5 is element 4.
  if (index == 0 || index > fArray->GetCount()) return -1;
  return SInt64(index) - 1;
}

void ZArrayTableStorage::SetCellData(const STableCell& cell, const void* data, UInt32 dataSize) {
  const SInt64 index = ElementIndex(cell);
  if (index < 0 || !data) return;
  const UInt32 size = fArray->GetElementSize();
  if (dataSize >= size) {
    fArray->SetAt(data, UInt32(index));
    return;
  }
  std::vector<UInt8> element(size, 0);
  std::memcpy(element.data(), data, dataSize);
  fArray->SetAt(element.data(), UInt32(index));
}

void ZArrayTableStorage::GetCellData(const STableCell& cell, void* outData, UInt32& ioDataSize) const {
  const SInt64 index = ElementIndex(cell);
  const UInt32 size = fArray ? fArray->GetElementSize() : 0;
  // The size passed in must cover a whole element even when outData is null and only the size is
  // wanted.
  if (index < 0 || ioDataSize < size) {
    ioDataSize = 0;
    return;
  }
  if (outData) fArray->CopyOut(outData, UInt32(index));
  ioDataSize = size;
}

Boolean ZArrayTableStorage::FindCellData(STableCell& outCell, const void* data, UInt32 dataSize) const {
  if (!fArray || !fTable || !data || dataSize != fArray->GetElementSize()) return false;
  const UInt32 count = fArray->GetCount();
  // The search goes in row order and compares whole elements byte for byte, so the first of
  // several equal ones is found.
  for (UInt32 i = 0; i < count; ++i) {
    if (std::memcmp(fArray->GetPtr(i), data, dataSize) == 0) {
      outCell = fTable->IndexToCell(i + 1);
      return !outCell.IsNullCell();
    }
  }
  return false;
}

void ZArrayTableStorage::InsertCopies(UInt32 count, UInt32 index, const void* data, UInt32 dataSize) {
  const UInt32 size = fArray->GetElementSize();
  std::vector<UInt8> element(size, 0);
  if (data) std::memcpy(element.data(), data, std::min(size, dataSize));
  index = std::min(index, fArray->GetCount());
  for (UInt32 i = 0; i < count; ++i) ThrowIfOSErr(fArray->InsertAt(element.data(), index + i));
}

void ZArrayTableStorage::InsertRows(UInt32 howMany, TableIndexT afterRow, const void* data, UInt32 dataSize) {
  if (!fArray) return;
  const UInt64 cols = TableCols();
  // Worked out in 64 bits so that large products are not cut. Two rows after row 3 in a table of 4
  // columns make 8 elements from position 12.
  const UInt64 count = UInt64(howMany) * cols;
  const UInt64 at = UInt64(afterRow) * cols;
  if (count > 0xFFFFFFFFu) ThrowOSErr(kArrayFullErr);
  InsertCopies(UInt32(count), UInt32(std::min<UInt64>(at, fArray->GetCount())), data, dataSize);
}

void ZArrayTableStorage::InsertCols(UInt32 howMany, TableIndexT afterCol, const void* data, UInt32 dataSize) {
  if (!fArray || howMany == 0) return;
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  // The table already counts the new columns; the array still has the old
  // width until every row got its share.
  if (cols < howMany) return;
  const UInt64 oldCols = cols - howMany;
  afterCol = std::min<TableIndexT>(afterCol, TableIndexT(oldCols));
  for (UInt64 row = 1; row <= rows; ++row) {
    // The rows before this one are already widened, so the new width is the stride. One column
    // added after column 1 of a table 3 wide: row 1 gets its element at 1, row 2 at 4 + 1 = 5.
    const UInt64 at = (row - 1) * cols + afterCol;
    if (at > fArray->GetCount()) break;
    InsertCopies(howMany, UInt32(at), data, dataSize);
  }
}

void ZArrayTableStorage::RemoveRows(UInt32 howMany, TableIndexT fromRow) {
  if (!fArray || fromRow == 0) return;
  const UInt64 cols = TableCols();
  const UInt64 at = UInt64(fromRow - 1) * cols;
  UInt64 count = UInt64(howMany) * cols;
  if (at >= fArray->GetCount()) return;
  count = std::min<UInt64>(count, fArray->GetCount() - at);
  // Each removal closes the gap, so the next element to go is at the same position.
  for (UInt64 i = 0; i < count; ++i) fArray->RemoveAt(UInt32(at));
}

void ZArrayTableStorage::RemoveCols(UInt32 howMany, TableIndexT fromCol) {
  if (!fArray || fromCol == 0 || howMany == 0) return;
  TableIndexT rows = 0, cols = 0;
  fTable->GetTableSize(rows, cols);
  // The table already lost the columns: each stored row is cols + howMany wide.
  const UInt64 oldCols = UInt64(cols) + howMany;
  if (fromCol > oldCols) return;
  const UInt64 removed = std::min<UInt64>(howMany, oldCols - fromCol + 1);
  for (UInt64 row = 1; row <= rows; ++row) {
    // The rows before this one are already narrowed, so the new width is the stride. Column 2
    // taken from a table 4 wide: row 1 loses position 1, row 2 loses 3 + 1 = 4.
    const UInt64 at = (row - 1) * cols + (fromCol - 1);
    for (UInt64 i = 0; i < removed && at < fArray->GetCount(); ++i) fArray->RemoveAt(UInt32(at));
  }
}

void ZArrayTableStorage::GetStorageSize(TableIndexT& outRows, TableIndexT& outCols) const {
  const TableIndexT cols = TableCols();
  const UInt32 count = fArray ? fArray->GetCount() : 0;
  if (cols == 0 || count == 0) {
    outRows = 0;
    outCols = 0;
    return;
  }
  outRows = count / cols;
  outCols = cols;
}
