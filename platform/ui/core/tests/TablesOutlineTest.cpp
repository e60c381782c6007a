// Outline tables: expanding, collapsing, inserting and removing items
// against a model of the tree, clicks with multiple selection, the
// marquee, keys, in-place editing and drawing.
#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/core/LOutlineKeySelector.h"
#include "platform/ui/core/LOutlineTable.h"
#include "platform/ui/core/tests/TablesTestSupport.h"

namespace {

using namespace tablestest;

std::vector<std::string>& DoubleClicks() {
  static std::vector<std::string> log;
  return log;
}

class NameItem : public LEditableOutlineItem {
 public:
  NameItem(const std::string& name, bool expandable) : fExpandable(expandable) {
    fText[0] = UInt8(name.size());
    std::memcpy(fText + 1, name.data(), name.size());
  }
  std::string Name() const { return std::string(reinterpret_cast<const char*>(fText + 1), fText[0]); }
  Boolean IsExpandable() const override { return fExpandable; }
  void DoubleClick(const STableCell&, const SMouseDownEvent&) override { DoubleClicks().push_back(Name()); }

 private:
  bool fExpandable;
};

// Broadcasts, and turns its marquee pattern one row each time it is asked
// (as a marquee of moving stripes does).
class BroadcastingOutline : public LOutlineTable, public LBroadcaster {
 public:
  using LOutlineTable::LOutlineTable;
  void GetMarqueePattern(Pattern& outPattern) const override {
    LOutlineTable::GetMarqueePattern(outPattern);
    const int turn = fMarqueeCalls++ % 8;
    Pattern turned;
    for (int i = 0; i < 8; i++) turned.pat[i] = outPattern.pat[(i + turn) % 8];
    outPattern = turned;
  }
  mutable int fMarqueeCalls = 0;
};

class TablesOutline : public TablesTest {
 protected:
  void SetUp() override {
    TablesTest::SetUp();
    DoubleClicks().clear();
    // At (8, 16): 200 x 96, six 16-pixel rows in sight.
    fOutline = new BroadcastingOutline(Info(2, 8, 16, 200, 96, fTop), SViewInfo{});
    fOutline->SetSelectionMessage(FourCC("sel "));
    fOutline->SetDoubleClickMessage(FourCC("dbl "));
    fOutline->AddListener(&fLog);
  }
  NameItem* Add(const std::string& name, bool expandable, LOutlineItem* super = nullptr, LOutlineItem* after = nullptr) {
    auto* item = new NameItem(name, expandable);
    EXPECT_TRUE(fOutline->InsertItem(item, super, after));
    return item;
  }
  // The shown rows, one space of indent per level.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    TableIndexT rows, cols;
    fOutline->GetTableSize(rows, cols);
    for (TableIndexT r = 1; r <= rows; r++) {
      auto* item = static_cast<NameItem*>(fOutline->FindItemForRow(r));
      out.push_back(std::string(item->GetIndentDepth(), ' ') + item->Name());
      EXPECT_EQ(fOutline->FindRowForItem(item), r);
    }
    return out;
  }
  std::vector<std::string> SelectedNames() {
    std::vector<std::string> out;
    for (STableCell c; fOutline->GetNextSelectedCell(c);)
      out.push_back(static_cast<NameItem*>(fOutline->FindItemForRow(c.row))->Name());
    return out;
  }
  // Port points on a row: its text, its disclosure triangle, and the empty
  // part right of the text.
  Point Text(TableIndexT row, UInt32 depth = 0) {
    return Point{SInt16(16 + (row - 1) * 16 + 8), SInt16(8 + depth * 16 + 16 + 4 + 4)};
  }
  Point Triangle(TableIndexT row, UInt32 depth = 0) {
    return Point{SInt16(16 + (row - 1) * 16 + 8), SInt16(8 + depth * 16 + 8)};
  }
  Point Empty(TableIndexT row) { return Point{SInt16(16 + (row - 1) * 16 + 8), 190}; }
  // The sampler's cells of the table's rows: glyphs, '#' where lines
  // cross, '*' where the background is not white.
  std::vector<std::string> Screen() {
    std::vector<std::string> out;
    for (SInt32 row = 0; row < 8; row++) {
      std::string s;
      for (SInt32 col = 0; col < 27; col++) {
        const SampledCell cell = cellsampler::Sample(fPort, col, row);
        s += !cell.glyph.empty() ? char(cell.glyph[0]) : cell.edges ? '#' : cell.background != 0xFFFFFF ? '*' : ' ';
      }
      out.push_back(s);
    }
    return out;
  }

  BroadcastingOutline* fOutline = nullptr;
  MessageLog fLog;
};

TEST_F(TablesOutline, ExpandCollapseInsertAndRemove) {
  NameItem* a = Add("a", true);
  NameItem* b = Add("b", true, nullptr, a);
  Add("c", false, nullptr, b);
  NameItem* a1 = Add("a1", true, a);  // under a collapsed item: no row
  Add("a2", false, a, a1);
  Add("a1x", false, a1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));
  a->Expand();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", " a1", " a2", "b", "c"}));
  a1->Expand();
  Add("a0", false, a);               // first child of an expanded item
  Add("a1y", false, a1, a1->GetFirstSubItem());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", " a0", " a1", "  a1x", "  a1y", " a2", "b", "c"}));
  // Collapsing hides everything below; expanding again shows the
  // sub-items as they were left.
  a->Collapse();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));
  a->Expand();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", " a0", " a1", "  a1x", "  a1y", " a2", "b", "c"}));
  // The image follows the rows.
  EXPECT_EQ(fOutline->GetImageSize().height, 8 * 16);
  // Removing an item takes its sub-items with it; the selection follows.
  fOutline->SelectCell(STableCell(7, 1));  // b
  fOutline->RemoveItem(a1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", " a0", " a2", "b", "c"}));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"b"}));
  fOutline->RemoveRows(2, 1);  // a and its rows
  EXPECT_EQ(Rows(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(fOutline->CountFirstLevelItems(), 2u);

  // Refused: an item already in a table, an after-item of another parent.
  auto* stray = new NameItem("x", false);
  EXPECT_FALSE(fOutline->InsertItem(stray, b, fOutline->GetFirstLevelItem()->GetNextSibling()));
  EXPECT_FALSE(fOutline->InsertItem(b, nullptr, nullptr));
  delete stray;
  fOutline->RemoveAllItems();
  EXPECT_EQ(Rows(), std::vector<std::string>{});
  EXPECT_EQ(fOutline->GetImageSize().height, 0);
}

// Random insertions, removals, expansions and collapses against a model
// that lists the shown rows by walking the tree.
TEST_F(TablesOutline, RowsMatchTheTreeThroughRandomChanges) {
  std::mt19937 random(12345);
  std::vector<NameItem*> items;
  int next = 0;
  auto model = [&] {
    std::vector<std::string> out;
    std::function<void(LOutlineItem*)> walk = [&](LOutlineItem* item) {
      for (; item; item = item->GetNextSibling()) {
        auto* n = static_cast<NameItem*>(item);
        out.push_back(std::string(n->GetIndentDepth(), ' ') + n->Name());
        if (n->IsExpanded()) walk(n->GetFirstSubItem());
      }
    };
    walk(fOutline->GetFirstLevelItem());
    return out;
  };
  for (int step = 0; step < 600; step++) {
    const int op = int(random() % 10);
    NameItem* some = items.empty() ? nullptr : items[random() % items.size()];
    if (op < 5 || !some) {
      // Insert under `some` (or at the top), first or after a sub-item.
      LOutlineItem* super = (some && random() % 3) ? some : nullptr;
      LOutlineItem* after = nullptr;
      LOutlineItem* first = super ? super->GetFirstSubItem() : fOutline->GetFirstLevelItem();
      for (LOutlineItem* s = first; s; s = s->GetNextSibling())
        if (random() % 3 == 0) after = s;
      items.push_back(Add("i" + std::to_string(next++), true, super, after));
    } else if (op < 7) {
      some->Expand();
    } else if (op < 9) {
      some->Collapse();
    } else {
      // Remove it and forget everything below it.
      std::vector<NameItem*> keep;
      for (NameItem* i : items) {
        bool below = false;
        for (LOutlineItem* up = i; up; up = up->GetSuperItem()) below = below || up == some;
        if (!below) keep.push_back(i);
      }
      fOutline->RemoveItem(some);
      items = keep;
    }
    ASSERT_EQ(Rows(), model()) << "step " << step;
  }
}

TEST_F(TablesOutline, ClicksSelectExpandAndDoubleClick) {
  NameItem* a = Add("a", true);
  NameItem* b = Add("b", false, nullptr, a);
  Add("c", false, nullptr, b);
  Add("a1", false, a);
  // The triangle expands and collapses without touching the selection.
  Click({Triangle(1)});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", " a1", "b", "c"}));
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{});
  Click({Text(3)});
  Click({Text(2, 1)}, cmdKey);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"a1", "b"}));
  Click({Text(4)}, shiftKey);  // from the last clicked (a1) to c
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"a1", "b", "c"}));
  Click({Triangle(1)});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"b", "c"}));
  // A double click on a name: the item's DoubleClick and the message.
  fLog.messages.clear();
  Click({Text(1)});
  Click({Text(1)}, 0, true);
  EXPECT_EQ(DoubleClicks(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(fLog.messages, (std::vector<MessageT>{FourCC("sel "), FourCC("dbl ")}));
}

// An item whose content starts after its triangle (as the volume
// browser's rows do): a click on the triangle still toggles, never starting
// a marquee that would clear the selection.
class TextOnlyItem : public NameItem {
 public:
  using NameItem::NameItem;
  Boolean PointInContent(const STableCell& cell, const Rect& localCellRect, Point localPt) override {
    return localPt.h >= GetDisclosureRect(localCellRect).right && NameItem::PointInContent(cell, localCellRect, localPt);
  }
};

TEST_F(TablesOutline, TheTriangleTogglesAnItemWhoseContentLeavesItOut) {
  auto* a = new TextOnlyItem("a", true);
  ASSERT_TRUE(fOutline->InsertItem(a, nullptr, nullptr));
  Add("a1", false, a);
  Add("b", false, nullptr, a);
  Click({Text(2)});
  Click({Triangle(1)});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", " a1", "b"}));
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"b"});
  EXPECT_EQ(fOutline->fMarqueeCalls, 0);
  Click({Triangle(1)});
  EXPECT_EQ(Rows(), (std::vector<std::string>{"a", "b"}));
}

struct MarqueeCase {
  const char* name;
  UInt16 modifiers;
  std::vector<TableIndexT> before;
  bool fromBelow;  // from below the rows up to row 3, else from right of row 2 down to row 4
  std::vector<std::string> after;
};

void PrintTo(const MarqueeCase& c, std::ostream* os) { *os << c.name; }

class TablesMarquee : public TablesOutline, public ::testing::WithParamInterface<MarqueeCase> {};

TEST_P(TablesMarquee, SelectsTheRowsItMeets) {
  const MarqueeCase& c = GetParam();
  LOutlineItem* after = nullptr;
  for (const char* name : {"a", "b", "c", "d", "e"}) after = Add(name, false, nullptr, after);
  for (TableIndexT r : c.before) fOutline->SelectCell(STableCell(r, 1));
  fTop->UpdatePort();
  const std::vector<std::string> before = Screen();
  fLog.messages.clear();
  const Point below{SInt16(16 + 5 * 16 + 8), 60};
  if (c.fromBelow)
    Click({below, Point{below.v, 150}, Point{SInt16(16 + 2 * 16 + 4), 150}, Point{SInt16(16 + 2 * 16 + 4), 150}},
          c.modifiers);
  else
    Click({Empty(2), Point{SInt16(16 + 3 * 16 + 4), 120}, Point{SInt16(16 + 3 * 16 + 4), 120}}, c.modifiers);
  EXPECT_EQ(SelectedNames(), c.after);
  EXPECT_EQ(fLog.messages, (std::vector<MessageT>{FourCC("sel ")}));
  EXPECT_GT(fOutline->fMarqueeCalls, 1);
  // The marquee was drawn and erased with the same pattern: what the port
  // shows once pending updates are drawn is what a full redraw shows.
  fTop->UpdatePort();
  const std::vector<std::string> now = Screen();
  const std::vector<UInt32> pixels = fPort->canvas.pixels;
  fOutline->Refresh();
  fTop->UpdatePort();
  EXPECT_TRUE(pixels == fPort->canvas.pixels);
  EXPECT_NE(before, now);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, TablesMarquee,
    ::testing::Values(MarqueeCase{"FromBelowUp", 0, {1}, true, {"c", "d", "e"}},
                      MarqueeCase{"FromBesideARowDown", 0, {5}, false, {"b", "c", "d"}},
                      MarqueeCase{"ShiftAdds", shiftKey, {1}, false, {"a", "b", "c", "d"}},
                      MarqueeCase{"CommandToggles", cmdKey, {1, 3}, false, {"a", "b", "d"}}),
    [](const ::testing::TestParamInfo<MarqueeCase>& info) { return std::string(info.param.name); });

// ---- Keys ------------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::vector<TableIndexT> before;
  UInt8 key;
  UInt16 modifiers;
  std::vector<std::string> rows;
  std::vector<std::string> selected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class TablesKeys : public TablesOutline, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(TablesKeys, MoveExtendExpandCollapse) {
  const KeyCase& c = GetParam();
  NameItem* a = Add("a", true);
  NameItem* b = Add("b", true, nullptr, a);
  Add("c", false, nullptr, b);
  NameItem* a1 = Add("a1", true, a);
  Add("a1x", false, a1);
  Add("b1", false, b);
  a->Expand();  // a, a1, b, c
  new LOutlineKeySelector(fOutline);
  for (TableIndexT r : c.before) fOutline->SelectCell(STableCell(r, 1));
  EventRecord key{};
  key.what = keyDown;
  key.message = c.key;
  key.modifiers = c.modifiers;
  EXPECT_FALSE(fOutline->ExecuteAttachments(msg_KeyPress, &key));  // handled: the host does nothing more
  EXPECT_EQ(Rows(), c.rows);
  EXPECT_EQ(SelectedNames(), c.selected);
}

const std::vector<std::string> kShown{"a", " a1", "b", "c"};

INSTANTIATE_TEST_SUITE_P(
    Tables, TablesKeys,
    ::testing::Values(KeyCase{"DownFromNothingSelectsFirst", {}, 0x1F, 0, kShown, {"a"}},
                      KeyCase{"UpFromNothingSelectsLast", {}, 0x1E, 0, kShown, {"c"}},
                      KeyCase{"DownBelowTheLastSelected", {1, 2}, 0x1F, 0, kShown, {"b"}},
                      KeyCase{"UpAboveTheFirstSelected", {2, 3}, 0x1E, 0, kShown, {"a"}},
                      KeyCase{"ShiftDownExtends", {2}, 0x1F, shiftKey, kShown, {"a1", "b"}},
                      KeyCase{"DownStaysAtTheEnd", {4}, 0x1F, 0, kShown, {"c"}},
                      KeyCase{"RightExpands", {3}, 0x1D, 0, {"a", " a1", "b", " b1", "c"}, {"b"}},
                      KeyCase{"OptionRightExpandsDeeply", {1}, 0x1D, optionKey, {"a", " a1", "  a1x", "b", "c"}, {"a"}},
                      KeyCase{"LeftCollapses", {1}, 0x1C, 0, {"a", "b", "c"}, {"a"}},
                      KeyCase{"LeftOnACollapsedSubItemGoesUp", {2}, 0x1C, 0, kShown, {"a"}}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

TEST_F(TablesOutline, SelectAllThroughTheKeySelector) {
  new LOutlineKeySelector(fOutline);
  Boolean enabled = true, usesMark = false;
  UInt16 mark = 0;
  SCommandStatus status{cmd_SelectAll, &enabled, &usesMark, &mark, nullptr};
  EXPECT_FALSE(fOutline->ExecuteAttachments(msg_CommandStatus, &status));
  EXPECT_FALSE(enabled);  // no rows
  Add("a", false);
  Add("b", false, nullptr, fOutline->GetFirstLevelItem());
  fOutline->ExecuteAttachments(msg_CommandStatus, &status);
  EXPECT_TRUE(enabled);
  EXPECT_FALSE(fOutline->ExecuteAttachments(cmd_SelectAll, nullptr));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"a", "b"}));
  // Other keys pass to the host.
  EventRecord key{};
  key.what = keyDown;
  key.message = 'q';
  EXPECT_TRUE(fOutline->ExecuteAttachments(msg_KeyPress, &key));
}

TEST_F(TablesOutline, InPlaceEditing) {
  NameItem* a = Add("alpha", false);
  Add("beta", false, nullptr, a);
  new LOutlineKeySelector(fOutline);
  Click({Text(1)});
  EXPECT_FALSE(a->IsEditing());
  Click({Text(1)});  // again, on the only selected row: edits
  ASSERT_TRUE(a->IsEditing());
  auto type = [&](UInt8 ch) {
    EventRecord key{};
    key.what = keyDown;
    key.message = ch;
    fOutline->ExecuteAttachments(msg_KeyPress, &key);
  };
  for (UInt8 ch : {UInt8(0x08), UInt8(0x08), UInt8('Z'), UInt8(0x01)}) type(ch);  // a control key is not text
  Str255 text;
  a->GetEditText(text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "alpZ");
  type(0x1B);  // Escape: the name stays
  EXPECT_EQ(a->Name(), "alpha");
  Click({Text(1)});
  type('!');
  type(0x0D);
  EXPECT_EQ(a->Name(), "alpha!");
  EXPECT_FALSE(a->IsEditing());
  // A row hidden while editing drops the edit.
  NameItem* parent = Add("p", true, nullptr, fOutline->GetFirstLevelItem()->GetNextSibling());
  NameItem* child = Add("child", false, parent);
  parent->Expand();
  ASSERT_TRUE(child->StartInPlaceEdit());
  parent->Collapse();
  EXPECT_FALSE(child->IsEditing());
  EXPECT_EQ(child->Name(), "child");
}

TEST_F(TablesOutline, DrawsIndentedNamesAndTheSelection) {
  NameItem* a = Add("a", true);
  Add("leaf", false, a);
  Add("b", false, nullptr, a);
  a->Expand();
  fOutline->SelectCell(STableCell(3, 1));
  fTop->UpdatePort();
  // Text starts after the indent and the triangle's column: x 28 (cell 3)
  // at depth 0, x 44 (cell 5) at depth 1. The triangle shows as a glyph,
  // pointing down when open; a row that does not expand has none.
  EXPECT_EQ(RowText(1, 2), " a");
  EXPECT_EQ(cellsampler::Sample(fPort, 1, 1).glyph, U"\u25BC");
  EXPECT_EQ(RowText(2), "     leaf");
  EXPECT_EQ(RowText(3), "   b");
  EXPECT_TRUE(RowInverted(3, 10));
  EXPECT_FALSE(RowInverted(2, 10));
  a->Collapse();
  fTop->UpdatePort();
  EXPECT_EQ(cellsampler::Sample(fPort, 1, 1).glyph, U"\u25B6");
  EXPECT_EQ(RowText(2), "   b");
}

// Sorted insertion: names ordered by their bytes with ASCII letters folded
// (other bytes, accented letters included, by value), as a caller that
// sorts file names might; the prefix folds the same way.
std::string Folded(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

class SortedItem : public NameItem {
 public:
  using NameItem::NameItem;
  SInt32 CompareSortOrder(const LOutlineItem& other) const override {
    const int order = Folded(Name()).compare(Folded(static_cast<const SortedItem&>(other).Name()));
    return order < 0 ? -1 : order > 0;
  }
  SOutlineSortPrefix GetSortPrefix() const override {
    const std::string folded = Folded(Name());
    return BytePrefix(reinterpret_cast<const UInt8*>(folded.data()), folded.size());
  }
};

struct SortedCase {
  const char* name;
  std::vector<std::string> names;  // in the order they arrive
};

void PrintTo(const SortedCase& c, std::ostream* os) { *os << c.name; }

// Where the sub-items go: an expanded folder whose sub-items are all rows
// of their own, one with an expanded sub-folder among them (rows that are
// not its sub-items), a collapsed one (no rows), and the top level.
enum class SortedWhere { kFlat, kWithExpandedSub, kCollapsed, kTop };

void PrintTo(SortedWhere where, std::ostream* os) {
  static const char* const kNames[] = {"flat", "with an expanded sub-folder", "collapsed", "top level"};
  *os << kNames[int(where)];
}

class TablesSorted : public TablesOutline,
                     public ::testing::WithParamInterface<std::tuple<SortedCase, SortedWhere>> {
 protected:
  SortedItem* AddSorted(const std::string& name, LOutlineItem* super, bool expandable = false) {
    auto* item = new SortedItem(name, expandable);
    EXPECT_TRUE(fOutline->InsertItemSorted(item, super));
    return item;
  }
  static std::vector<std::string> Subs(const LOutlineItem* first) {
    std::vector<std::string> out;
    for (const LOutlineItem* i = first; i; i = i->GetNextSibling())
      out.push_back(static_cast<const NameItem*>(i)->Name());
    return out;
  }
  // What the sub-items must read: the items' names in the order they
  // came, stably sorted (a name goes after those equal to it).
  static std::vector<std::string> Expected(const std::vector<SortedItem*>& arrived) {
    std::vector<std::string> names;
    for (const SortedItem* item : arrived) names.push_back(item->Name());
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return Folded(a) < Folded(b); });
    return names;
  }
};

TEST_P(TablesSorted, InsertsBeforeTheFirstThatSortsAfter) {
  const auto& [c, where] = GetParam();
  SortedItem* super = nullptr;
  if (where != SortedWhere::kTop) {
    super = new SortedItem("folder", true);
    ASSERT_TRUE(fOutline->InsertItem(super, nullptr, nullptr));
    if (where != SortedWhere::kCollapsed) super->Expand();
  }
  std::vector<SortedItem*> arrived;
  if (where == SortedWhere::kWithExpandedSub) {
    SortedItem* sub = AddSorted("m", super, true);
    AddSorted("m2", sub);
    AddSorted("m1", sub);
    sub->Expand();
    arrived.push_back(sub);
  }
  for (const std::string& name : c.names) arrived.push_back(AddSorted(name, super));
  if (where == SortedWhere::kCollapsed) super->Expand();
  const LOutlineItem* first = super ? super->GetFirstSubItem() : fOutline->GetFirstLevelItem();
  EXPECT_EQ(Subs(first), Expected(arrived));
  Rows();  // each row's item finds that row again

  // Removing every third sub-item moves the kept prefixes along with their
  // rows: the names that come after still find their places.
  std::vector<LOutlineItem*> gone;
  int i = 0;
  for (LOutlineItem* sub = super ? super->GetFirstSubItem() : fOutline->GetFirstLevelItem(); sub;
       sub = sub->GetNextSibling())
    if (i++ % 3 == 1) gone.push_back(sub);
  for (LOutlineItem* sub : gone) {
    arrived.erase(std::find(arrived.begin(), arrived.end(), sub));
    fOutline->RemoveItem(sub);
  }
  for (const std::string& name : c.names) arrived.push_back(AddSorted(name + "+", super));
  EXPECT_EQ(Subs(super ? super->GetFirstSubItem() : fOutline->GetFirstLevelItem()), Expected(arrived));
  Rows();
}

std::vector<std::string> ManyNames() {
  // Enough rows for several blocks, with long shared prefixes and ties.
  std::mt19937 random(28);
  std::vector<std::string> names;
  for (int i = 0; i < 300; i++)
    names.push_back("Disk Image " + std::to_string(random() % 120) + (random() % 2 ? ".img" : ".IMG"));
  return names;
}

INSTANTIATE_TEST_SUITE_P(
    , TablesSorted,
    ::testing::Combine(
        ::testing::Values(
            SortedCase{"EqualNamesKeepTheirArrivalOrder", {"b", "a", "B", "A", "b", "a", "c"}},
            // Past the sixteen bytes a prefix keeps.
            SortedCase{"LongSharedPrefixes",
                       {"Photographs 2024-0010", "Photographs 2024-0002", "photographs 2024-0002x",
                        "Photographs 2024-000", "Photographs 2024-0010", "Photographs 2024-00", "Photographs 2024"}},
            SortedCase{"ShortNamesAndNulBytes",
                       {"ab", std::string("ab\0", 3), "a", "", std::string("a\0b", 3), "abc", std::string("\0", 1)}},
            // Mac Roman: 0x83 is E acute, 0x8E e acute; only ASCII folds.
            SortedCase{"CaseFoldsAccentsByValue", {"e", "\x83", "\x8E", "E", "z", "Z", "\x8E" "a", "ea"}},
            SortedCase{"ManyRows", ManyNames()}),
        ::testing::Values(SortedWhere::kFlat, SortedWhere::kWithExpandedSub, SortedWhere::kCollapsed,
                          SortedWhere::kTop)));

// A shown item whose sort name changes says so, and the table's kept
// prefix follows: "cm" then goes before the renamed "cz".
TEST_F(TablesOutline, SortedInsertionFollowsARenamedItem) {
  auto* super = new SortedItem("folder", true);
  ASSERT_TRUE(fOutline->InsertItem(super, nullptr, nullptr));
  super->Expand();
  for (const char* name : {"a", "c", "e"}) ASSERT_TRUE(fOutline->InsertItemSorted(new SortedItem(name, false), super));
  Str255 renamed = {2, 'c', 'z'};
  static_cast<SortedItem*>(fOutline->FindItemForRow(3))->SetItemText(renamed);
  ASSERT_TRUE(fOutline->InsertItemSorted(new SortedItem("cm", false), super));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"folder", " a", " cm", " cz", " e"}));
  // Refused as InsertItem refuses.
  auto* inTable = static_cast<SortedItem*>(fOutline->FindItemForRow(2));
  EXPECT_FALSE(fOutline->InsertItemSorted(inTable, super));
}

}  // namespace
