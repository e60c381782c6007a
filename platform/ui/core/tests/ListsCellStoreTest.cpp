// The cell store against a plain vector of rows, through random edits that
// split and merge its blocks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/ui/core/ListsCellStore.h"

namespace {

using lists::CellData;
using lists::CellStore;

// Rows of cells; the test keeps each row at the current column count, so rows without columns are
// empty vectors.
typedef std::vector<std::vector<CellData>> Model;

// A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// as well.
void ExpectSame(const CellStore& store, const Model& model) {
  ASSERT_EQ(SInt32(model.size()), store.Rows());
  SInt64 selected = 0;
  for (size_t r = 0; r < model.size(); r++) {
    for (size_t c = 0; c < model[r].size(); c++) {
      const CellData* cell = store.Get(SInt32(r), SInt32(c));
      ASSERT_NE(nullptr, cell);
      ASSERT_EQ(model[r][c].bytes, cell->bytes) << r << "," << c;
      ASSERT_EQ(model[r][c].selected, cell->selected) << r << "," << c;
      selected += model[r][c].selected;
    }
  }
  EXPECT_EQ(selected, store.SelectedCount());
  // The selected cells in order, as FindSelected walks them.
  SInt32 row = 0, column = 0, fr, fc;
  SInt64 walked = 0;
  // The search includes its starting cell, so it resumes one column past the hit. After a hit in
  // the last column that start is beyond the row, and the store has to carry on with the next row.
  while (store.FindSelected(row, column, &fr, &fc)) {
    ASSERT_TRUE(model[size_t(fr)][size_t(fc)].selected);
    walked++;
    row = fr;
    column = fc + 1;
  }
  EXPECT_EQ(selected, walked);
  SInt32 rows = 0;
  store.ForRows(0, store.Rows(), [&](SInt32 r, const std::vector<CellData>& cells) {
    EXPECT_EQ(rows++, r);
    EXPECT_EQ(model[size_t(r)].size(), cells.size());
  });
  EXPECT_EQ(store.Rows(), rows);
}

TEST(ListsCellStore, MatchesAPlainModelThroughRandomEdits) {
  CellStore store;
  Model model;
  SInt32 columns = 0;
  // A fixed seed gives the same edits on each run, so a failing step can be reproduced.
  std::mt19937 random(42);
  // Gives 0 to n - 1, and 0 when n is 0 or less.
  auto pick = [&](SInt32 n) { return n <= 0 ? 0 : SInt32(random() % UInt32(n)); };
  for (int step = 0; step < 3000; step++) {
    const SInt32 rows = SInt32(model.size());
    switch (random() % 8) {
      case 0:
      case 1: {  // rows, sometimes many, to split blocks
        const SInt32 at = pick(rows + 1);
        const SInt32 count = random() % 10 == 0 ? 1 + pick(400) : 1 + pick(3);
        store.InsertRows(at, count);
        model.insert(model.begin() + at, size_t(count), std::vector<CellData>(size_t(columns)));
        break;
      }
      case 2: {
        if (rows == 0) break;
        const SInt32 at = pick(rows);
        // The count may run past the end: with 5 rows, deleting 3 from row 4 removes one. The
        // model is clipped by hand below, and the store must clip by itself.
        const SInt32 count = random() % 10 == 0 ? 1 + pick(300) : 1 + pick(3);
        store.DeleteRows(at, count);
        model.erase(model.begin() + at, model.begin() + std::min(rows, at + count));
        break;
      }
      case 3: {
        // Column edits touch every row, so 19 in 20 are skipped. Below four columns the edit is an
        // insertion, which soon gives the cell edits something to work on.
        if (random() % 20) break;
        const SInt32 at = pick(columns + 1);
        if (columns < 4 || random() % 2) {
          store.InsertColumns(at, 1);
          for (auto& row : model) row.insert(row.begin() + at, CellData{});
          columns++;
        } else if (columns > 0) {
          const SInt32 del = pick(columns);
          store.DeleteColumns(del, 1);
          for (auto& row : model) row.erase(row.begin() + del);
          columns--;
        }
        break;
      }
      case 4:
      case 5: {
        if (rows == 0 || columns == 0) break;
        const SInt32 r = pick(rows), c = pick(columns);
        const std::string text = "s" + std::to_string(step);
        store.SetBytes(r, c, text.data(), text.size());
        model[size_t(r)][size_t(c)].bytes = text;
        break;
      }
      default: {
        if (rows == 0 || columns == 0) break;
        const SInt32 r = pick(rows), c = pick(columns);
        const bool on = random() % 3 != 0;
        // SetSelected must report whether the state changed, so selecting a selected cell answers
        // false.
        EXPECT_EQ(model[size_t(r)][size_t(c)].selected != on, store.SetSelected(r, c, on));
        model[size_t(r)][size_t(c)].selected = on;
        break;
      }
    }
    // The comparison reads the whole store, so it runs every 100 steps; the trace names the step
    // at which a difference was first seen.
    if (step % 100 == 0) {
      SCOPED_TRACE(step);
      ASSERT_NO_FATAL_FAILURE(ExpectSame(store, model));
    }
  }
  ASSERT_NO_FATAL_FAILURE(ExpectSame(store, model));
  // Emptying the store in one call must leave no cell behind, and Get then answers null.
  store.DeleteRows(0, store.Rows());
  EXPECT_EQ(0, store.Rows());
  EXPECT_EQ(nullptr, store.Get(0, 0));
}

}  // namespace
