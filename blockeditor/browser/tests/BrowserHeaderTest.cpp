// The browser's header and key navigation: the column geometry and the
// bands that grab a boundary, a drag that never goes below a column's
// minimum, the resize cursor, and the keys that move, extend and scroll the
// selection without ever leaving the rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/browser/QXDiskWindowHeader.h"
#include "blockeditor/browser/QXDiskWindowNavAttach.h"
#include "platform/events/EventModifiers.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/core/LOutlineTable.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"

namespace browserheader {
namespace {

// Widths 200, 80, 120, 96, 104 (minimums 96, 40, 48, 48, 48) and the kept
// sixth pair.
const char* kLayout = R"(
resource 'WIND' 900 { bounds { 64, 32, 464, 712 } procID 0 visible true goAway true refCon 0 title "Browser" }
resource 'PPob' 900 "Header test" {
    object 'wind' { windID 900 attributes 0x07000000 }
    begin
        object 'DHDR' base 'pane' { paneID 3 width 640 height 16 left 0 top 0
            extra { int16 200 int16 96 int16 80 int16 40 int16 120 int16 48 int16 96 int16 48 int16 104 int16 48
                    int16 16 int16 16 } }
    end
}
)";

class Item : public LOutlineItem {
 public:
  explicit Item(bool folder) : fFolder(folder) {}
  Boolean IsExpandable() const override { return fFolder; }

 private:
  bool fFolder;
};

class BrowserHeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fRoot = std::make_unique<testsupport::ScopedPlatformRoot>();
    URegistrar::RegisterClass<QXDiskWindowHeader>(QXDiskWindowHeader::class_ID);
    fSession.UseResources(editortest::ProgramResourceText() + kLayout);
    fApp = fSession.MakeApplication();
    fWindow = LWindow::CreateWindow(900, fApp);
    ASSERT_NE(fWindow, nullptr);
    fHeader = dynamic_cast<QXDiskWindowHeader*>(fWindow->FindPaneByID(3));
    ASSERT_NE(fHeader, nullptr);
    fWindow->Show();
    fWindow->Select();
    fSession.RunUntilIdle();
  }
  void TearDown() override { delete fWindow; }

  // A table of 18-pixel rows, `visibleRows` high, below the header.
  LOutlineTable* MakeTable(SInt16 visibleRows) {
    SPaneInfo info;
    info.paneID = 2;
    info.left = 0;
    info.top = 16;
    info.width = 640;
    info.height = SInt16(18 * visibleRows);
    info.visible = true;
    info.enabled = true;
    info.superView = fWindow;
    return new LOutlineTable(info, SViewInfo{});
  }
  Point Global(SInt16 localH, SInt16 localV) {
    Point port{localV, localH};
    fHeader->LocalToPortPoint(port);
    const Point origin = fWindow->GlobalToPortPoint(Point{0, 0});
    return Point{SInt16(port.v - origin.v), SInt16(port.h - origin.h)};
  }

  std::unique_ptr<testsupport::ScopedPlatformRoot> fRoot;
  uitest::Session fSession;
  LApplication* fApp = nullptr;
  LWindow* fWindow = nullptr;
  QXDiskWindowHeader* fHeader = nullptr;
};

TEST_F(BrowserHeaderTest, GeometryAndBands) {
  const SInt16 widths[] = {200, 80, 120, 96, 104, 16};
  const SInt16 minimums[] = {96, 40, 48, 48, 48, 16};
  SInt16 end = 0;
  for (SInt16 k = 1; k <= 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(fHeader->GetColumnWidth(k), widths[k - 1]);
    EXPECT_EQ(fHeader->GetColumnMinimum(k), minimums[k - 1]);
    if (k == 6) break;
    EXPECT_EQ(fHeader->GetColumnStart(k), end);
    end = SInt16(end + widths[k - 1]);
    EXPECT_EQ(fHeader->GetColumnEnd(k), end);
    // From 12 left to 6 right of the end grabs it; 13 left and 7 right do not.
    EXPECT_EQ(fHeader->FindBoundary(SInt16(end - 12)), k);
    EXPECT_EQ(fHeader->FindBoundary(SInt16(end)), k);
    EXPECT_EQ(fHeader->FindBoundary(SInt16(end + 6)), k);
    EXPECT_EQ(fHeader->FindBoundary(SInt16(end + 7)), 0);
    EXPECT_EQ(fHeader->FindBoundary(SInt16(end - 13)), 0);
  }
  // The lock column follows column 5: 16 wide, 12 high above the row's bottom.
  const Rect lock = fHeader->GetLockIconRect(36);
  EXPECT_EQ(lock.left, 600);
  EXPECT_EQ(lock.right, 616);
  EXPECT_EQ(lock.top, 22);
  EXPECT_EQ(lock.bottom, 34);
}

// Drags of the second boundary: to the right it widens; far left of the
// column's start, the column stays at its minimum. The first boundary
// dragged to the header's edge leaves column 1 at its minimum too.
TEST_F(BrowserHeaderTest, DragsNeverGoBelowTheMinimum) {
  struct Case {
    SInt16 column;
    SInt16 from, to;  // local h
    SInt16 width;
  };
  const Case cases[] = {
      {2, 278, 330, 130},  // grabbed 2 left of the end (280), let go at 330
      {2, 330, 10, 40},    // left of column 2's start (200)
      {1, 195, 0, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    fSession.Drag({Global(c.from, 8), Global(SInt16((c.from + c.to) / 2), 8), Global(c.to, 8)});
    fSession.RunUntilIdle();
    EXPECT_EQ(fHeader->GetColumnWidth(c.column), c.width);
  }
  // Direct settings are pinned the same way.
  fHeader->SetColumnWidth(3, -5);
  EXPECT_EQ(fHeader->GetColumnWidth(3), 48);
}

// The five titles at their columns in the screen's traits (10 points) or
// the printer's (9), and the lock icon centred in the lock column.
TEST_F(BrowserHeaderTest, TitlesAndLockIcon) {
  for (const bool printing : {false, true}) {
    SCOPED_TRACE(printing);
    fHeader->SetPrinting(printing);
    const std::vector<DrawLogEntry> log = uitest::Session::DrawLogOf([&] {
      fWindow->Refresh();
      fSession.RunUntilIdle();
    });
    std::vector<std::string> titles;
    std::vector<SInt16> lefts;
    for (const DrawLogEntry& entry : log)
      if (entry.kind == DrawLogKind::kText) {
        titles.push_back(entry.text);
        lefts.push_back(entry.point.h);
        EXPECT_EQ(entry.size, printing ? 9 : 10);
      }
    EXPECT_EQ(titles, (std::vector<std::string>{"Name", "Data", "Resource", "Type", "Creator"}));
    EXPECT_EQ(lefts, (std::vector<SInt16>{48, 201, 281, 401, 497}));
    int icons = 0;
    for (const DrawLogEntry& entry : log)
      if (entry.kind == DrawLogKind::kIcon) {
        ++icons;
        EXPECT_EQ(entry.rect.left, 600);
        EXPECT_EQ(entry.rect.right, 616);
        EXPECT_EQ(entry.extra, 5);
      }
    EXPECT_EQ(icons, 1);
  }
}

TEST_F(BrowserHeaderTest, ResizeCursorOverTheBands) {
  EventRecord event{};
  auto port = [&](SInt16 h) {
    Point p{8, h};
    fHeader->LocalToPortPoint(p);
    return p;
  };
  fHeader->MouseWithin(port(195), event);
  EXPECT_EQ(fHeader->GetCursorState(), kQXColumnResizeCursorID);
  EXPECT_EQ(ShownCursorResourceID(), kQXColumnResizeCursorID);
  fHeader->MouseWithin(port(100), event);
  EXPECT_EQ(fHeader->GetCursorState(), -1);
  fHeader->MouseWithin(port(206), event);
  fHeader->MouseLeave();
  EXPECT_EQ(fHeader->GetCursorState(), -1);
  EXPECT_EQ(ShownCursorResourceID(), kNoCursorID);
}

std::vector<TableIndexT> Selected(LOutlineTable* table) {
  std::vector<TableIndexT> rows;
  for (STableCell cell; table->GetNextSelectedCell(cell);)
    if (cell.col == 1) rows.push_back(cell.row);
  return rows;
}

EventRecord KeyEvent(UInt8 key, UInt16 modifiers = 0) {
  EventRecord event{};
  event.what = keyDown;
  event.message = key;
  event.modifiers = modifiers;
  return event;
}

// Rows: 1 A (folder, expanded: 2 a1, 3 a2 (folder, expanded: 4 x), 5 a3),
// 6 B, 7 C.
TEST_F(BrowserHeaderTest, KeysMoveAndExtendTheSelectionWithinTheRows) {
  LOutlineTable* table = MakeTable(3);
  auto* a = new Item(true);
  table->InsertItem(a, nullptr, nullptr);
  auto* a1 = new Item(false);
  table->InsertItem(a1, a, nullptr);
  auto* a2 = new Item(true);
  table->InsertItem(a2, a, a1);
  table->InsertItem(new Item(false), a2, nullptr);
  table->InsertItem(new Item(false), a, a2);
  auto* b = new Item(false);
  table->InsertItem(b, nullptr, a);
  table->InsertItem(new Item(false), nullptr, b);
  a->Expand();
  a2->Expand();
  TableIndexT rows = 0, cols = 0;
  table->GetTableSize(rows, cols);
  ASSERT_EQ(rows, 7u);
  table->SetRowHeight(18, 1, rows);
  int deletes = 0;
  QXDiskWindowNavAttach nav(table, [&] { ++deletes; });

  struct Case {
    std::vector<TableIndexT> before;
    UInt8 key;
    UInt16 modifiers;
    std::vector<TableIndexT> after;
  };
  const Case cases[] = {
      {{}, 31, 0, {2}},                  // no selection: row 1 is current
      {{2}, 31, 0, {3, 4}},              // onto an expanded folder: its rows too
      {{3, 4, 6}, 31, 0, {5}},           // from the last row of the first run
      {{2, 3}, 31, shiftKey, {2, 3, 4}},  // Shift extends
      {{7}, 31, 0, {7}},                 // the last row stays
      {{1}, 30, 0, {1}},                 // so does the first
      {{}, 30, 0, {}},
      {{5}, 30, 0, {4}},
      {{3, 4}, 30, shiftKey, {2, 3, 4}},
      {{4}, 30, cmdKey, {4}},            // the folder of x holds only x
      {{2}, 30, cmdKey, {2, 3, 4, 5}},   // a1's folder: a1, a2 with x, a3
      {{6}, 30, cmdKey, {1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << int(c.key) << " modifiers " << c.modifiers << " from "
                                    << (c.before.empty() ? 0 : c.before.front()));
    table->UnselectAllCells();
    for (TableIndexT row : c.before) table->SelectCell(STableCell{row, 1});
    const EventRecord event = KeyEvent(c.key, c.modifiers);
    EXPECT_FALSE(nav.Execute(msg_KeyPress, const_cast<EventRecord*>(&event)));
    EXPECT_EQ(Selected(table), c.after);
  }

  // Three rows in sight: a page is two rows. Home, End and the page keys
  // move the selection, never past either end, and keep it in sight.
  const SInt32 height = 18;
  auto press = [&](UInt8 key) {
    const EventRecord event = KeyEvent(key);
    return nav.Execute(msg_KeyPress, const_cast<EventRecord*>(&event));
  };
  table->UnselectAllCells();
  const struct {
    UInt8 key;
    TableIndexT row;
    SInt32 top;  // rows scrolled past
  } steps[] = {{12, 1, 0}, {12, 3, 0}, {4, 7, 4}, {12, 7, 4}, {11, 5, 4}, {11, 3, 2}, {11, 1, 0}, {1, 1, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "key " << int(step.key) << " to row " << step.row);
    EXPECT_FALSE(press(step.key));
    EXPECT_EQ(Selected(table), std::vector<TableIndexT>{step.row});
    EXPECT_EQ(table->GetScrollPosition().v, step.top * height);
  }

  // Command-Delete is the window's Delete; plain Delete and other keys pass.
  const EventRecord commandDelete = KeyEvent(8, cmdKey);
  EXPECT_FALSE(nav.Execute(msg_KeyPress, const_cast<EventRecord*>(&commandDelete)));
  EXPECT_TRUE(press(8));
  EXPECT_TRUE(press('a'));
  EXPECT_EQ(deletes, 1);
  nav.SetTable(nullptr);
  EXPECT_TRUE(press(31));
}

// A table one row high pages by one row.
TEST_F(BrowserHeaderTest, PageKeysWithAOneRowFrame) {
  LOutlineTable* table = MakeTable(1);
  LOutlineItem* after = nullptr;
  for (int k = 0; k < 4; ++k) {
    auto* item = new Item(false);
    table->InsertItem(item, nullptr, after);
    after = item;
  }
  table->SetRowHeight(18, 1, 4);
  QXDiskWindowNavAttach nav(table);
  table->SelectCell(STableCell{1, 1});
  const EventRecord down = KeyEvent(12), up = KeyEvent(11);
  nav.Execute(msg_KeyPress, const_cast<EventRecord*>(&down));
  EXPECT_EQ(Selected(table), std::vector<TableIndexT>{2});
  EXPECT_EQ(table->GetScrollPosition().v, 18);
  nav.Execute(msg_KeyPress, const_cast<EventRecord*>(&up));
  EXPECT_EQ(Selected(table), std::vector<TableIndexT>{1});
  EXPECT_EQ(table->GetScrollPosition().v, 0);
}

}  // namespace
}  // namespace browserheader
