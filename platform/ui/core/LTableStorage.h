// Table storage: the data of each cell.
//   LTableArrayStorage  one element per cell, rows kept in a balanced tree
//                       so that inserting a row costs O(log n). With an
//                       element size the cells hold exactly that many
//                       bytes; with size 0 each cell holds any number.
// The cell <-> index mapping numbers cells in row order from 1:
// index = (row - 1) * columns + col.
#pragma once

#include <vector>

#include "platform/ui/core/LTableRowTree.h"
#include "platform/ui/core/LTableTypes.h"

class LTableStorage {
 public:
  explicit LTableStorage(LTableView* table) : fTable(table) {}
  virtual ~LTableStorage() = default;
  LTableStorage(const LTableStorage&) = delete;
  LTableStorage& operator=(const LTableStorage&) = delete;

  // Nothing for a cell outside the table.
  virtual void SetCellData(const STableCell& cell, const void* data, UInt32 dataSize) = 0;
  // ioDataSize: the buffer's size in, the data's size out. A buffer too
  // small for the data gets nothing and the size needed; null data asks
  // for the size only. 0 for a cell outside the table.
  virtual void GetCellData(const STableCell& cell, void* outData, UInt32& ioDataSize) const = 0;
  // The first cell in row order holding exactly these bytes.
  virtual Boolean FindCellData(STableCell& outCell, const void* data, UInt32 dataSize) const = 0;
  // The table already has its new size when these run; new cells hold
  // `data` (none when null).
  virtual void InsertRows(UInt32 howMany, TableIndexT afterRow, const void* data, UInt32 dataSize) = 0;
  virtual void InsertCols(UInt32 howMany, TableIndexT afterCol, const void* data, UInt32 dataSize) = 0;
  virtual void RemoveRows(UInt32 howMany, TableIndexT fromRow) = 0;
  virtual void RemoveCols(UInt32 howMany, TableIndexT fromCol) = 0;
  virtual void GetStorageSize(TableIndexT& outRows, TableIndexT& outCols) const = 0;

 protected:
  LTableView* fTable;
};

class LTableArrayStorage : public LTableStorage {
 public:
  // Builds rows and columns for the table's present size.
  LTableArrayStorage(LTableView* table, UInt32 dataSize);
  void SetCellData(const STableCell& cell, const void* data, UInt32 dataSize) override;
  void GetCellData(const STableCell& cell, void* outData, UInt32& ioDataSize) const override;
  Boolean FindCellData(STableCell& outCell, const void* data, UInt32 dataSize) const override;
  void InsertRows(UInt32 howMany, TableIndexT afterRow, const void* data, UInt32 dataSize) override;
  void InsertCols(UInt32 howMany, TableIndexT afterCol, const void* data, UInt32 dataSize) override;
  void RemoveRows(UInt32 howMany, TableIndexT fromRow) override;
  void RemoveCols(UInt32 howMany, TableIndexT fromCol) override;
  void GetStorageSize(TableIndexT& outRows, TableIndexT& outCols) const override;
  UInt32 GetDataSize() const { return fDataSize; }

 private:
  typedef std::vector<std::vector<UInt8>> RowData;  // one element per column
  std::vector<UInt8> Element(const void* data, UInt32 dataSize) const;
  const std::vector<UInt8>* Cell(const STableCell& cell) const;

  UInt32 fDataSize;
  TableIndexT fCols = 0;
  LTableRowTree<RowData> fRows;
};
