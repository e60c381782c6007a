// Table storage with one fixed-size element per cell in a ZArray, owned or
// borrowed. Element i - 1 belongs to the cell at table index i (row order).
// Reads and writes check the cell against the array, so a cell past the
// data gets nothing and changes nothing.
#pragma once

#include "foundation/ZArray.h"
#include "platform/ui/core/LTableStorage.h"

class ZArrayTableStorage : public LTableStorage {
 public:
  // A new array of that element size, owned. Throws the array's error.
  ZArrayTableStorage(LTableView* table, UInt32 elementSize, UInt32 growth);
  // Borrows the array; it outlives this storage.
  ZArrayTableStorage(LTableView* table, ZArray* array);
  ~ZArrayTableStorage() override;

  // Writes at most the element size; a shorter buffer fills the start of
  // the element and zeroes the rest. Nothing for a cell outside the data.
  void SetCellData(const STableCell& cell, const void* data, UInt32 dataSize) override;
  // A cell outside the data, or a buffer smaller than the element: size 0
  // and nothing copied. Otherwise the element and its size.
  void GetCellData(const STableCell& cell, void* outData, UInt32& ioDataSize) const override;
  Boolean FindCellData(STableCell& outCell, const void* data, UInt32 dataSize) const override;
  // The table already has its new size; failures throw the array's error.
  void InsertRows(UInt32 howMany, TableIndexT afterRow, const void* data, UInt32 dataSize) override;
  void InsertCols(UInt32 howMany, TableIndexT afterCol, const void* data, UInt32 dataSize) override;
  void RemoveRows(UInt32 howMany, TableIndexT fromRow) override;
  void RemoveCols(UInt32 howMany, TableIndexT fromCol) override;
  // Rows = elements / the table's columns; columns = the table's.
  void GetStorageSize(TableIndexT& outRows, TableIndexT& outCols) const override;

  ZArray* GetArray() const { return fArray; }

 private:
  // The element index of a cell, or -1 when it holds no element.
  SInt64 ElementIndex(const STableCell& cell) const;
  TableIndexT TableCols() const;
  void InsertCopies(UInt32 count, UInt32 index, const void* data, UInt32 dataSize);

  ZArray* fArray;
  bool fOwnsArray;
};
