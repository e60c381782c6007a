/*
 * Fills three kinds of table from string list resources and draws their cells as single lines of
 * text. Each FinishCreateSelf runs its base class first, then takes the pane's ID as the resource
 * ID and loads the strings through StringsOf. The grid and the column store Pascal strings as cell
 * data, which DrawCell later reads back; the outline builds a tree of items from the strings'
 * leading spaces instead.
 */
#include "platform/ui/core/LTableStringRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/URegistrar.h"

namespace {

// The strings of 'STR#' `id`, each as a Pascal string; none without one.
// A list whose count runs past its data gives the strings that are whole.
std::vector<std::vector<UInt8>> StringsOf(ResIDT id) {
  std::vector<std::vector<UInt8>> out;
  Handle h = GetResource(kStringListType, id);
  if (!h) return out;
  const Size size = GetHandleSize(h);
  if (size < 2) return out;
  const UInt8* p = reinterpret_cast<const UInt8*>(*h);
  const UInt16 count = UInt16((p[0] << 8) | p[1]);
  Size at = 2;
  // The tests run in this order so that the length byte is read only inside the data. With size 10
  // and at 6, a length of 3 just fits (6 + 1 + 3 = 10), while 4 ends the list.
  for (UInt16 i = 0; i < count && at < size && at + 1 + p[at] <= size; ++i) {
    out.emplace_back(p + at, p + at + 1 + p[at]);
    at += 1 + p[at];
  }
  return out;
}

// One line of text in the cell, on a line centred in its height, from its
// left edge (as a heading caption above the column stands) and cut to leave
// a gap before the next column.
void DrawCellString(const UInt8* s, const Rect& r) {
  // TruncString shortens the string in place, so it works on a copy.
  Str255 text;
  std::memcpy(text, s, s[0] + 1);
  TruncString(SInt16(std::max<SInt32>(0, SInt32(r.right) - r.left - 4)), text, truncEnd);
  // Centres a 16-pixel line with its baseline 12 below the line's top: a cell 20 high gives 2 + 12
  // = 14 below the cell's top. Cells lower than 16 start the line at their top edge.
  const SInt32 baseline = SInt32(r.top) + std::max<SInt32>(0, (SInt32(r.bottom) - r.top - 16) / 2) + 12;
  MoveTo(r.left, SInt16(std::clamp<SInt32>(baseline, -32768, 32767)));
  DrawString(text);
}

void DrawStoredString(const LTableView& table, const STableCell& cell, const Rect& r) {
  Str255 s{0};
  UInt32 size = sizeof s;
  table.GetCellData(cell, s, size);
  if (size == 0) return;
  // Size counts the length byte too, hence the 1 taken off; the return above keeps this from
  // wrapping at 0.
  s[0] = UInt8(std::min<UInt32>(s[0], size - 1));  // a cut answer keeps what came
  DrawCellString(s, r);
}

class StringItem : public LOutlineItem {
 public:
  explicit StringItem(const std::vector<UInt8>& text) { std::memcpy(fText, text.data(), text.size()); }
  Boolean IsExpandable() const override { return fHasSubItems; }
  void GetDrawContentsSelf(const STableCell&, SOutlineDrawContents& io) override {
    std::memcpy(io.outTextString, fText, fText[0] + 1);
  }
  // Set by the outline when it attaches a sub-item, and answered by IsExpandable.
  Boolean fHasSubItems = false;

 private:
  Str255 fText{0};
};

}  // namespace

LStringRowsTable::LStringRowsTable(LStream* stream) : LTableView(stream) {}

void LStringRowsTable::FinishCreateSelf() {
  LTableView::FinishCreateSelf();
  const auto strings = StringsOf(ResIDT(GetPaneID()));
  if (strings.empty() || fCols == 0) return;
  // Rounds up so that a partly filled last row is counted: 7 strings in 3 columns need (7 + 2) / 3
  // = 3 rows. The check above keeps fCols from being a zero divisor.
  const TableIndexT rows = TableIndexT((strings.size() + fCols - 1) / fCols);
  if (rows > fRows) InsertRows(rows - fRows, fRows);
  for (size_t i = 0; i < strings.size(); ++i) {
    const STableCell cell(TableIndexT(i / fCols + 1), TableIndexT(i % fCols + 1));
    SetCellData(cell, strings[i].data(), UInt32(strings[i].size()));
  }
}

void LStringRowsTable::DrawCell(const STableCell& cell, const Rect& localRect) {
  DrawStoredString(*this, cell, localRect);
}

LStringRowsColumn::LStringRowsColumn(LStream* stream) : LColumnView(stream) {}

void LStringRowsColumn::FinishCreateSelf() {
  LColumnView::FinishCreateSelf();
  const auto strings = StringsOf(ResIDT(GetPaneID()));
  if (strings.size() > fRows) InsertRows(TableIndexT(strings.size() - fRows), fRows);
  for (size_t i = 0; i < strings.size(); ++i)
    SetCellData(STableCell(TableIndexT(i + 1), 1), strings[i].data(), UInt32(strings[i].size()));
}

void LStringRowsColumn::DrawCell(const STableCell& cell, const Rect& localRect) {
  DrawStoredString(*this, cell, localRect);
}

LStringRowsOutline::LStringRowsOutline(LStream* stream) : LOutlineTable(stream) {}

void LStringRowsOutline::FinishCreateSelf() {
  LOutlineTable::FinishCreateSelf();
  std::vector<StringItem*> made;
  std::vector<StringItem*> path;  // the last item at each depth
  LOutlineItem* lastTop = nullptr;
  for (const std::vector<UInt8>& s : StringsOf(ResIDT(GetPaneID()))) {
    size_t spaces = 0;
    while (1 + spaces < s.size() && s[1 + spaces] == ' ') ++spaces;
    // Two spaces make one level, but an item can be at most one level below the one before it:
    // four spaces right after a top item give min(2, 1) = 1.
    const UInt32 depth = UInt32(std::min<size_t>(spaces / 2, path.size()));
    // The length byte is rebuilt without the leading spaces, and an odd space is dropped as well.
    std::vector<UInt8> text{UInt8(s.size() - 1 - spaces)};
    text.insert(text.end(), s.begin() + 1 + long(spaces), s.end());
    auto* item = new StringItem(text);
    // Cutting the path to this depth leaves the super item at its end and forgets deeper branches.
    path.resize(depth);
    StringItem* super = depth ? path.back() : nullptr;
    // After the last sub-item of the super item (or the last top item).
    LOutlineItem* after = super ? super->GetLastSubItem() : lastTop;
    if (super) super->fHasSubItems = true;
    if (!InsertItem(item, super, after, false, false)) {
      delete item;
      continue;
    }
    if (!super) lastTop = item;
    made.push_back(item);
    path.push_back(item);
  }
  // Expansion waits until the whole tree is built; list order puts super items before their
  // sub-items.
  for (StringItem* item : made) item->Expand();
  AdjustImageSize(false);
}

void RegisterStringRowTables() {
  URegistrar::RegisterClass<LStringRowsTable>(FourCC("tabv"));
  URegistrar::RegisterClass<LStringRowsColumn>(FourCC("colv"));
  URegistrar::RegisterClass<LStringRowsOutline>(FourCC("otab"));
}
