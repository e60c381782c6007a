// The List Manager's cells: rows in blocks of about kBlockRows, with the
// first row of every block in a small sorted array. Finding a row is a
// binary search over the blocks; inserting or deleting rows moves the rows
// of one block and the block starts after it, so a 32,767-row list costs
// little more per row than a short one and stays in few cache lines.
// Each row and block knows its count of selected cells, so the next selected
// cell is found without visiting unselected blocks. Column edits visit every
// row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

namespace lists {

struct CellData {
  std::string bytes;
  bool selected = false;
};

class CellStore {
 public:
  static constexpr SInt32 kBlockRows = 128;

  SInt32 Rows() const { return starts_.empty() ? 0 : starts_.back(); }
  SInt32 Columns() const { return columns_; }

  // Inserts `count` empty rows before `row` (0 <= row <= Rows()).
  void InsertRows(SInt32 row, SInt32 count);
  void DeleteRows(SInt32 row, SInt32 count);
  void InsertColumns(SInt32 column, SInt32 count);
  void DeleteColumns(SInt32 column, SInt32 count);

  // The cell, or null outside the store.
  const CellData* Get(SInt32 row, SInt32 column) const;
  // Changes a cell's bytes (inside the store only).
  void SetBytes(SInt32 row, SInt32 column, const void* data, size_t length);
  void AppendBytes(SInt32 row, SInt32 column, const void* data, size_t length);
  // Sets the selection; answers whether it changed.
  bool SetSelected(SInt32 row, SInt32 column, bool selected);

  SInt64 SelectedCount() const;
  // The first selected cell at or after (row, column) row by row.
  bool FindSelected(SInt32 row, SInt32 column, SInt32* outRow, SInt32* outColumn) const;
  // The last selected cell, row by row.
  bool FindLastSelected(SInt32* outRow, SInt32* outColumn) const;
  // Calls fn for each row from `first` up to (not including) `end`.
  void ForRows(SInt32 first, SInt32 end, const std::function<void(SInt32 row, const std::vector<CellData>&)>& fn) const;

 private:
  struct Row {
    std::vector<CellData> cells;
    SInt32 selected = 0;
  };
  struct Block {
    std::vector<Row> rows;
    SInt64 selected = 0;
  };

  // The block holding `row` (< Rows()) and the row's index in it.
  size_t BlockOf(SInt32 row) const;
  CellData* Cell(SInt32 row, SInt32 column, Row** rowOut, Block** blockOut);
  void SplitBlock(size_t b);
  void Restart(size_t fromBlock);

  std::vector<Block> blocks_;
  std::vector<SInt32> starts_;  // first row of each block, then the row count
  SInt32 columns_ = 0;
};

}  // namespace lists
