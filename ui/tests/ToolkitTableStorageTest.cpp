// Array table storage: cells map to array elements in row order, follow
// row and column changes, and reads and writes stay inside the array and
// the caller's buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/ZArray.h"
#include "platform/ui/core/tests/TablesTestSupport.h"
#include "ui/ZArrayTableStorage.h"

namespace {

using namespace tablestest;

class ToolkitTableStorage : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    fTable = new TextTable(Info(2, 0, 0, 100, 100, fTop), SViewInfo{});
    fTable->SetTableGeometry(new LTableMultiGeometry(fTable, 10, 20));
  }
  UInt32 Get(const STableCell& cell) {
    UInt32 value = 0xDEADBEEF;
    UInt32 size = sizeof value;
    fTable->GetTableStorage()->GetCellData(cell, &value, size);
    EXPECT_EQ(size, 4u);
    return value;
  }
  // The table's cells, row by row, each as the number stored in it.
  std::vector<UInt32> Grid() {
    std::vector<UInt32> out;
    TableIndexT rows = 0, cols = 0;
    fTable->GetTableSize(rows, cols);
    for (TableIndexT r = 1; r <= rows; r++)
      for (TableIndexT c = 1; c <= cols; c++) out.push_back(Get(STableCell(r, c)));
    return out;
  }
  void Number() {
    TableIndexT rows = 0, cols = 0;
    fTable->GetTableSize(rows, cols);
    for (TableIndexT r = 1; r <= rows; r++)
      for (TableIndexT c = 1; c <= cols; c++) {
        const UInt32 v = r * 10 + c;
        fTable->SetCellData(STableCell(r, c), &v, sizeof v);
      }
  }
  TextTable* fTable = nullptr;
};

TEST_F(ToolkitTableStorage, CellsFollowRowAndColumnChanges) {
  fTable->SetTableStorage(new ZArrayTableStorage(fTable, 4, 8));
  fTable->InsertCols(2, 0);
  fTable->InsertRows(3, 0);
  Number();
  EXPECT_EQ(Grid(), (std::vector<UInt32>{11, 12, 21, 22, 31, 32}));
  const UInt32 fill = 7;
  fTable->InsertRows(1, 1, &fill, sizeof fill);
  EXPECT_EQ(Grid(), (std::vector<UInt32>{11, 12, 7, 7, 21, 22, 31, 32}));
  fTable->InsertCols(1, 1, &fill, sizeof fill);
  EXPECT_EQ(Grid(), (std::vector<UInt32>{11, 7, 12, 7, 7, 7, 21, 7, 22, 31, 7, 32}));
  fTable->RemoveCols(2, 1);
  EXPECT_EQ(Grid(), (std::vector<UInt32>{12, 7, 22, 32}));
  fTable->RemoveRows(2, 2);
  EXPECT_EQ(Grid(), (std::vector<UInt32>{12, 32}));

  STableCell found;
  const UInt32 wanted = 32;
  EXPECT_TRUE(fTable->FindCellData(found, &wanted, sizeof wanted));
  EXPECT_EQ(found, STableCell(2, 1));
  EXPECT_FALSE(fTable->FindCellData(found, &wanted, 2)) << "another size never matches";
}

// Several columns: the size is counted in rows of the table's width, not
// in elements.
TEST_F(ToolkitTableStorage, StorageSizeCountsRowsOfTheTablesWidth) {
  auto* storage = new ZArrayTableStorage(fTable, 4, 8);
  fTable->SetTableStorage(storage);
  TableIndexT rows = 9, cols = 9;
  storage->GetStorageSize(rows, cols);
  EXPECT_EQ(rows, 0u);
  EXPECT_EQ(cols, 0u);
  fTable->InsertCols(3, 0);
  fTable->InsertRows(5, 0);
  storage->GetStorageSize(rows, cols);
  EXPECT_EQ(rows, 5u);
  EXPECT_EQ(cols, 3u);
}

// A borrowed array smaller than the table: cells past it read nothing and
// write nothing; short buffers are neither overread nor overfilled.
TEST_F(ToolkitTableStorage, ReadsAndWritesStayInsideArrayAndBuffer) {
  ZArray array;
  ASSERT_EQ(array.Init(4, 4, 0), 0);
  const UInt32 a = 0x11223344;
  ASSERT_EQ(array.Append(&a), 0);
  {
    fTable->InsertCols(2, 0);
    fTable->InsertRows(2, 0);  // 4 cells, 1 element
    auto* storage = new ZArrayTableStorage(fTable, &array);
    fTable->SetTableStorage(storage);

    struct Case {
      STableCell cell;
      UInt32 bufferSize;
      UInt32 wantSize;
    };
    const Case cases[] = {
        {STableCell(1, 1), 4, 4},  // the one element
        {STableCell(1, 1), 8, 4},  // a larger buffer gets the element
        {STableCell(1, 1), 3, 0},  // too small: nothing
        {STableCell(1, 2), 4, 0},  // a cell past the array
        {STableCell(2, 2), 4, 0},
        {STableCell(0, 0), 4, 0},
    };
    for (const Case& c : cases) {
      UInt8 buffer[8];
      std::memset(buffer, 0xEE, sizeof buffer);
      UInt32 size = c.bufferSize;
      storage->GetCellData(c.cell, buffer, size);
      EXPECT_EQ(size, c.wantSize) << c.cell.row << "," << c.cell.col << " size " << c.bufferSize;
      for (UInt32 i = c.wantSize; i < sizeof buffer; i++) EXPECT_EQ(buffer[i], 0xEE) << "byte " << i;
    }

    const UInt32 b = 0x55667788;
    storage->SetCellData(STableCell(2, 2), &b, sizeof b);
    EXPECT_EQ(array.GetCount(), 1u) << "a write past the array adds nothing";
    // Two bytes in: the element takes those two and zeros after them.
    const UInt8 two[2] = {0xAB, 0xCD};
    storage->SetCellData(STableCell(1, 1), two, sizeof two);
    const UInt8* stored = static_cast<const UInt8*>(array.GetPtr(0));
    EXPECT_EQ(stored[0], 0xAB);
    EXPECT_EQ(stored[1], 0xCD);
    EXPECT_EQ(stored[2], 0);
    EXPECT_EQ(stored[3], 0);
    fTable->SetTableStorage(nullptr);
  }
  EXPECT_EQ(array.GetCount(), 1u) << "the borrowed array outlives the storage";
}

}  // namespace
