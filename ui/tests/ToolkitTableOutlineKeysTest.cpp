// The outline key selector that keeps one row selected: Shift does not
// extend, and Select All is disabled and refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/core/LOutlineTable.h"
#include "platform/ui/core/tests/TablesTestSupport.h"
#include "ui/ZOutlineKeySingleSelector.h"

namespace {

using namespace tablestest;

class ToolkitTableOutlineKeys : public TablesTest {
 protected:
  void SetUp() override {
    // The base class goes first, because the outline is placed in its fTop.
    TablesTest::SetUp();
    fOutline = new LOutlineTable(Info(2, 8, 16, 200, 96, fTop), SViewInfo{});
    LOutlineItem* after = nullptr;
    // Four items at the top level (no parent), each inserted after the one before, so the rows run
    // from 1 to 4.
    for (int i = 0; i < 4; i++) {
      auto* item = new LOutlineItem;
      ASSERT_TRUE(fOutline->InsertItem(item, nullptr, after));
      after = item;
    }
    // The pointer is not kept: constructing the selector with the outline is enough for
    // ExecuteAttachments to reach it.
    new ZOutlineKeySingleSelector(fOutline);
  }
  std::vector<TableIndexT> SelectedRows() {
    std::vector<TableIndexT> rows;
    // A null cell starts the search, and each call moves on to the next selected cell until it
    // returns false.
    for (STableCell c; fOutline->GetNextSelectedCell(c);) rows.push_back(c.row);
    return rows;
  }
  LOutlineTable* fOutline = nullptr;
};

// The steps build on one another: row 1, then 2 and 3 going down, then back to 2. Each expects
// exactly one row, so a Shift that extended would show up as two.
TEST_F(ToolkitTableOutlineKeys, ArrowsMoveOneRowWhateverTheModifiers) {
  struct Step {
    UInt8 key;
    UInt16 modifiers;
    std::vector<TableIndexT> want;
  };
  const Step steps[] = {
      {0x1F, shiftKey, {1}},  // nothing selected: Down takes the first row
      {0x1F, shiftKey, {2}},  // Shift moves instead of extending
      {0x1F, 0, {3}},
      {0x1E, shiftKey, {2}},
  };
  for (const Step& s : steps) {
    EventRecord key{};
    key.what = keyDown;
    key.message = s.key;
    key.modifiers = s.modifiers;
    // False means that the attachment dealt with the key and the host must not act on it too.
    EXPECT_FALSE(fOutline->ExecuteAttachments(msg_KeyPress, &key));
    EXPECT_EQ(SelectedRows(), s.want) << int(s.key) << " " << s.modifiers;
  }
}

TEST_F(ToolkitTableOutlineKeys, SelectAllIsDisabledAndRefused) {
  Boolean enabled = true, usesMark = false;
  UInt16 mark = 0;
  // The status points at the locals above, and enabled starts as true, so the selector has to
  // write the false itself.
  SCommandStatus status{cmd_SelectAll, &enabled, &usesMark, &mark, nullptr};
  EXPECT_FALSE(fOutline->ExecuteAttachments(msg_CommandStatus, &status)) << "the host's own status is not asked";
  EXPECT_FALSE(enabled);
  // False again stops the host from carrying out the command, and the selection stays empty.
  EXPECT_FALSE(fOutline->ExecuteAttachments(cmd_SelectAll, nullptr));
  EXPECT_TRUE(SelectedRows().empty());
  // Other commands' status passes to the host.
  status.command = cmd_Copy;
  EXPECT_TRUE(fOutline->ExecuteAttachments(msg_CommandStatus, &status));
}

}  // namespace
