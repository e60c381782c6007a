// Tables that show rows from a string list, for windows built from layouts
// with no program behind them to fill their tables (the gallery, uidump): a
// layout holds no cell data. Each class reads the 'STR#' whose ID is its
// pane ID when it is built; without one it stays empty, as the class it
// stands for does.
//
// - LStringRowsTable ('tabv'): the strings fill the cells row by row, as
//   many rows as they need; each cell draws its string.
// - LStringRowsColumn ('colv'): one string a row.
// - LStringRowsOutline ('otab'): one item a string; two leading spaces a
//   level nest an item under the one before it (a level deeper than the
//   item before it has counts as one deeper). Items with sub-items start
//   expanded.
//
// The strings are Mac Roman, cut to 255 bytes; drawing cuts them at the
// cell's right edge.
#pragma once

#include "platform/ui/core/LColumnView.h"
#include "platform/ui/core/LOutlineTable.h"
#include "platform/ui/core/LTableView.h"

class LStringRowsTable : public LTableView {
 public:
  explicit LStringRowsTable(LStream* stream);
  void FinishCreateSelf() override;
  void DrawCell(const STableCell& cell, const Rect& localRect) override;
};

class LStringRowsColumn : public LColumnView {
 public:
  explicit LStringRowsColumn(LStream* stream);
  void FinishCreateSelf() override;
  void DrawCell(const STableCell& cell, const Rect& localRect) override;
};

class LStringRowsOutline : public LOutlineTable {
 public:
  explicit LStringRowsOutline(LStream* stream);
  void FinishCreateSelf() override;
};

// Registers the three over 'tabv', 'colv' and 'otab' (after the core's
// classes, which they replace).
void RegisterStringRowTables();
