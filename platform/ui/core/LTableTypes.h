// Table cells: rows and columns are numbered from 1; row 0 or column 0
// names no cell, and (0, 0) stands for "no cell".
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

typedef UInt32 TableIndexT;

struct STableCell {
  TableIndexT row = 0;
  TableIndexT col = 0;

  STableCell() = default;
  STableCell(TableIndexT inRow, TableIndexT inCol) : row(inRow), col(inCol) {}
  Boolean IsNullCell() const { return row == 0 && col == 0; }
  void SetCell(TableIndexT inRow, TableIndexT inCol) {
    row = inRow;
    col = inCol;
  }
  bool operator==(const STableCell& other) const { return row == other.row && col == other.col; }
  bool operator!=(const STableCell& other) const { return !(*this == other); }
};

class LTableView;
