// The List Manager's cells: rows in a balanced tree ordered by position (a
// treap keyed by index), each row holding its columns' bytes and selection.
// Every subtree knows its row count and selected-cell count, so finding a
// row, inserting or deleting rows and finding the next selected cell cost
// the logarithm of the row count. Column edits visit every row.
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
  CellStore() = default;
  ~CellStore();
  CellStore(const CellStore&) = delete;
  CellStore& operator=(const CellStore&) = delete;

  SInt32 Rows() const;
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

  struct Node;

 private:
  Node* root_ = nullptr;
  SInt32 columns_ = 0;
  UInt32 seed_ = 0x9E3779B9u;
  UInt32 NextPriority();
};

}  // namespace lists
