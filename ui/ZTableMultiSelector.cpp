/*
 * Keeps a table's selection as vertical runs of cells in an in-memory B-tree, and turns clicks,
 * drags, arrow keys and row or column changes into edits of those runs. Single-cell edits extend,
 * shorten or split a run; changes to many cells mostly gather a list of runs and hand it to
 * Rebuild. fAnchorCell is the fixed end of a shift selection, fExtendAnchor the cell the arrow
 * keys go on from. Replacing the selection disturbs fAnchorCell, so the click, drag and key
 * handlers set the anchors afterwards.
 */
#include "ui/ZTableMultiSelector.h"

#include <algorithm>
#include <limits>

#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LTableView.h"
#include "storage/btree/ZMemoryBTree.h"

namespace {

// Tree creation: 32 nodes of 1024 bytes, no cache class, growth 32, pack
// limit 3.
constexpr UInt32 kInitialNodes = 32;
constexpr UInt32 kNodeSize = 1024;
constexpr UInt8 kCacheSizeClass = 0;
constexpr UInt16 kGrowth = 32;
constexpr SInt16 kPackLimit = 3;

// A search key for (column, row).
void MakeKey(TableIndexT col, TableIndexT row, UInt8* key) {
  // The probe needs no row count, as CompareKeys looks at column and first row only.
  ZTableMultiSelector::Run probe;
  probe.first = row;
  probe.col = col;
  ZTableMultiSelector::EncodeRun(probe, key);
}

// Broadcasting held back while the selection is replaced, so that
// listeners never see the empty selection in between.
class StDeferSelection {
 public:
  // When not active the table is not kept, and both ends of the scope do nothing.
  StDeferSelection(LTableView* table, bool active) : fTable(active ? table : nullptr) {
    if (fTable) fTable->DeferSelectionChanged();
  }
  ~StDeferSelection() {
    if (fTable) fTable->ResumeSelectionChanged(true);
  }
  // A copy would resume the table a second time for one deferral.
  StDeferSelection(const StDeferSelection&) = delete;
  StDeferSelection& operator=(const StDeferSelection&) = delete;

 private:
  LTableView* fTable;
};

}  // namespace

// Column goes before row, so the runs of one column are neighbours in the tree. The extra rows
// take no part, so a search key can be made from a cell alone.
SInt32 ZTableMultiSelectorBTreeHandler::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  const SInt32 byCol = CompareUnsigned(KeyField32(key1, 8), KeyField32(key2, 8));
  if (byCol != 0) return byCol;
  return CompareUnsigned(KeyField32(key1, 4), KeyField32(key2, 4));
}

// After the length byte and three zero bytes come first row, column and extra rows, at the offsets
// CompareKeys and DecodeRun read. extra counts the rows after the first: rows 3 to 7 are stored as
// first 3, extra 4.
void ZTableMultiSelector::EncodeRun(const Run& run, UInt8* record) {
  record[0] = kKeyLength;
  record[1] = record[2] = record[3] = 0;
  PutBE32(record + 4, run.first);
  PutBE32(record + 8, run.col);
  PutBE32(record + 12, run.extra);
}

ZTableMultiSelector::Run ZTableMultiSelector::DecodeRun(const UInt8* record) {
  Run run;
  run.first = GetBE32(record + 4);
  run.col = GetBE32(record + 8);
  run.extra = GetBE32(record + 12);
  return run;
}

ZTableMultiSelector::ZTableMultiSelector(LTableView* table) : LTableMultiSelector(table) {
  auto* handler = new ZTableMultiSelectorBTreeHandler;
  if (ZMemoryBTree::Create(&fTree, handler, kInitialNodes, kNodeSize, kCacheSizeClass, kGrowth, kPackLimit) != 0)
    fTree = nullptr;
  // This method's own reference is given up whether or not the tree was made. After a failure
  // fTree is null, which the methods test before they use it.
  handler->Release();
  // Decides whether ReplaceWithBlock and ReplaceWithCell hold back the change reports.
  fTableIsBroadcaster = dynamic_cast<LBroadcaster*>(table) != nullptr;
}

ZTableMultiSelector::~ZTableMultiSelector() { delete fTree; }

TableIndexT ZTableMultiSelector::RowCount() const {
  TableIndexT rows = 0, cols = 0;
  if (fTable) fTable->GetTableSize(rows, cols);
  return rows;
}

TableIndexT ZTableMultiSelector::ColCount() const {
  TableIndexT rows = 0, cols = 0;
  if (fTable) fTable->GetTableSize(rows, cols);
  return cols;
}

// Copies the runs out in tree order, by column and then by first row. Because it is a copy,
// callers can rebuild the tree from what they read.
std::vector<ZTableMultiSelector::Run> ZTableMultiSelector::GetRuns() const {
  std::vector<Run> runs;
  if (!fTree || fTree->GetLeafRecordCount() == 0) return runs;
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (fTree->FirstLeafRecord(&position, &record, &length, false) != 0) return runs;
  do {
    if (length >= kRecordSize) runs.push_back(DecodeRun(record));
  } while (fTree->NextRecord(&position, &record, &length) == 0);
  return runs;
}

UInt32 ZTableMultiSelector::CountSelectedCells() const {
  UInt64 total = 0;
  // Summed in 64 bits and capped at the largest 32-bit count, as several long columns can exceed
  // it.
  for (const Run& run : GetRuns()) total += UInt64(run.extra) + 1;
  return UInt32(std::min<UInt64>(total, std::numeric_limits<UInt32>::max()));
}

bool ZTableMultiSelector::FindRun(const STableCell& cell, Run* outRun, TreePosition* outPosition) const {
  if (!fTree || cell.row == 0 || cell.col == 0) return false;
  UInt8 key[kRecordSize];
  MakeKey(cell.col, cell.row, key);
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  // An exact match means that the cell starts a run. Otherwise the position is that of the record
  // before the key's place: with rows 3 to 7 selected, the search for row 5 fails but leads to
  // that run, and the range test below accepts it.
  const OSErr err = fTree->Search(key, &position, &record, &length);
  if (err != 0) {
    // Not found: the predecessor, when there is one, may cover the cell.
    if (err != kBTreeErrNotFound || position == 0) return false;
    if (fTree->GetRecord(position, &record, &length, false) != 0) return false;
  }
  if (length < kRecordSize) return false;
  const Run run = DecodeRun(record);
  // The predecessor can belong to an earlier column or end above the cell. The sum is made in 64
  // bits so that it cannot wrap.
  if (run.col != cell.col || cell.row < run.first || UInt64(cell.row) > UInt64(run.first) + run.extra) return false;
  if (outRun) *outRun = run;
  if (outPosition) *outPosition = position;
  return true;
}

// Accepts only a run whose first row is exactly `row`, where FindRun takes any run covering the
// cell. SelectCell uses it to find a run directly below.
bool ZTableMultiSelector::FindRunStarting(TableIndexT col, TableIndexT row, Run* outRun,
                                          TreePosition* outPosition) const {
  if (!fTree) return false;
  UInt8 key[kRecordSize];
  MakeKey(col, row, key);
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (fTree->Search(key, &position, &record, &length) != 0 || length < kRecordSize) return false;
  if (outRun) *outRun = DecodeRun(record);
  if (outPosition) *outPosition = position;
  return true;
}

// SelectCell and UnselectCell leave highlighting and anchors alone when a change to the tree
// reports false.
bool ZTableMultiSelector::InsertRun(const Run& run) {
  if (!fTree) return false;
  UInt8 record[kRecordSize];
  EncodeRun(run, record);
  return fTree->Insert(record, kRecordSize, nullptr) == 0;
}

// The run is found by its column and first row; its extra need not match the stored one.
bool ZTableMultiSelector::DeleteRun(const Run& run) {
  if (!fTree) return false;
  UInt8 key[kRecordSize];
  EncodeRun(run, key);
  TreePosition position = 0;
  if (fTree->Search(key, &position, nullptr, nullptr) != 0) return false;
  return fTree->Delete(position) == 0;
}

bool ZTableMultiSelector::ReplaceRun(const Run& oldRun, const Run& newRun) {
  // The key covers the whole record, so the tree replaces none in place:
  // the run goes out and its new form comes in (or the old one back).
  if (!DeleteRun(oldRun)) return false;
  if (InsertRun(newRun)) return true;
  InsertRun(oldRun);
  return false;
}

// Replaces the whole contents; the runs must not overlap. Highlighting, anchors and the change
// report remain the caller's work.
void ZTableMultiSelector::Rebuild(const std::vector<Run>& runs) {
  if (!fTree) return;
  if (fTree->MakeEmpty() != 0) {
    // An unusable tree: start over with a fresh one.
    delete fTree;
    fTree = nullptr;
    auto* handler = new ZTableMultiSelectorBTreeHandler;
    if (ZMemoryBTree::Create(&fTree, handler, kInitialNodes, kNodeSize, kCacheSizeClass, kGrowth, kPackLimit) != 0)
      fTree = nullptr;
    handler->Release();
  }
  for (const Run& run : runs) InsertRun(run);
}

Boolean ZTableMultiSelector::CellIsSelected(const STableCell& cell) const { return FindRun(cell, nullptr, nullptr); }

// First in tree order: the top selected cell of the leftmost column with a selection. With row 5
// of column 1 and row 2 of column 2 selected this is row 5, while GetFirstSelectedRow gives 2.
STableCell ZTableMultiSelector::GetFirstSelectedCell() const {
  if (!fTree || fTree->GetLeafRecordCount() == 0) return STableCell();
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (fTree->FirstLeafRecord(&position, &record, &length, false) != 0 || length < kRecordSize) return STableCell();
  const Run run = DecodeRun(record);
  return STableCell(run.first, run.col);
}

// Looks at all runs, since tree order goes by column first. Rows count from 1, so 0 means no
// selection.
TableIndexT ZTableMultiSelector::GetFirstSelectedRow() const {
  TableIndexT best = 0;
  for (const Run& run : GetRuns())
    if (best == 0 || run.first < best) best = run.first;
  return best;
}

// The bottom cell of the rightmost selected column, which need not be in the lowest selected row.
STableCell ZTableMultiSelector::GetLastSelectedCell() const {
  if (!fTree || fTree->GetLeafRecordCount() == 0) return STableCell();
  TreePosition position = 0;
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (fTree->LastLeafRecord(&position, &record, &length, false) != 0 || length < kRecordSize) return STableCell();
  const Run run = DecodeRun(record);
  return STableCell(run.Last(), run.col);
}

TableIndexT ZTableMultiSelector::GetLastSelectedRow() const {
  TableIndexT best = 0;
  for (const Run& run : GetRuns()) best = std::max(best, run.Last());
  return best;
}

// A null ioCell gives the first cell, and passing each result back in visits the selection row by
// row. At the end ioCell is left unchanged.
Boolean ZTableMultiSelector::GetNextSelectedCell(STableCell& ioCell) const {
  // Row order: the smallest (row, column) after ioCell.
  const std::vector<Run> runs = GetRuns();
  bool found = false;
  STableCell best;
  for (const Run& run : runs) {
    // Each run offers its earliest cell after ioCell, and the smallest offer wins. After row 4,
    // column 2, a run in column 3 may offer row 4 itself, while columns 1 and 2 start at row 5.
    TableIndexT row = run.first;
    if (!ioCell.IsNullCell()) {
      // Rows at or after ioCell's row, in this column, strictly after ioCell.
      TableIndexT from = run.col > ioCell.col ? ioCell.row : ioCell.row + 1;
      // The row after the largest index wrapped to 0, so nothing can follow in this column.
      if (from == 0) continue;
      row = std::max(row, from);
    }
    if (row > run.Last()) continue;
    const STableCell candidate(row, run.col);
    if (!found || candidate.row < best.row || (candidate.row == best.row && candidate.col < best.col)) {
      best = candidate;
      found = true;
    }
  }
  if (found) ioCell = best;
  return found;
}

// Runs come column by column, so the first match is the leftmost; LastSelectedCellInRow keeps the
// last match for the rightmost.
STableCell ZTableMultiSelector::FirstSelectedCellInRow(TableIndexT row) const {
  for (const Run& run : GetRuns())
    if (run.first <= row && row <= run.Last()) return STableCell(row, run.col);
  return STableCell();
}

STableCell ZTableMultiSelector::LastSelectedCellInRow(TableIndexT row) const {
  STableCell last;
  for (const Run& run : GetRuns())
    if (run.first <= row && row <= run.Last()) last = STableCell(row, run.col);
  return last;
}

void ZTableMultiSelector::SelectCell(const STableCell& cell) {
  if (!ValidCell(cell) || CellIsSelected(cell)) return;
  Run above;
  Run below;
  bool stored = false;
  // The run above is extended in preference to the one below, and the two are not joined. With
  // rows 1 to 2 and 4 to 5 selected, adding row 3 gives 1 to 3 and 4 to 5: runs may touch but must
  // not overlap.
  if (cell.row > 1 && FindRun(STableCell(cell.row - 1, cell.col), &above, nullptr)) {
    Run grown = above;
    ++grown.extra;
    stored = ReplaceRun(above, grown);
  } else if (FindRunStarting(cell.col, cell.row + 1, &below, nullptr)) {
    Run grown = below;
    // The run below now starts one row higher, so its key changes too and it has to be replaced.
    grown.first = cell.row;
    ++grown.extra;
    stored = ReplaceRun(below, grown);
  } else {
    Run run;
    run.first = cell.row;
    run.col = cell.col;
    stored = InsertRun(run);
    // Only a cell that starts a new run becomes the anchor; extending a run leaves the anchor
    // where it was.
    if (stored) fAnchorCell = cell;
  }
  if (!stored) return;
  fTable->HiliteCell(cell, true);
  fTable->SelectionChanged();
}

void ZTableMultiSelector::SelectAllCells() {
  const TableIndexT rows = RowCount();
  const TableIndexT cols = ColCount();
  if (rows == 0 || cols == 0 || !fTree) return;
  std::vector<Run> runs;
  runs.reserve(cols);
  // One run covers a column: 10 rows and 3 columns make three runs of first 1, extra 9.
  for (TableIndexT col = 1; col <= cols; ++col) {
    Run run;
    run.first = 1;
    run.col = col;
    run.extra = rows - 1;
    runs.push_back(run);
  }
  Rebuild(runs);
  // Arrow keys go on from the bottom of column 1, while a shift selection starts from the top left
  // cell set below.
  fExtendAnchor = STableCell(rows, 1);
  fTable->HiliteSelection(true, false);
  fAnchorCell = STableCell(1, 1);
  fTable->HiliteSelection(true, true);
  fTable->SelectionChanged();
}

void ZTableMultiSelector::UnselectCell(const STableCell& cell) {
  Run run;
  if (!FindRun(cell, &run, nullptr)) return;
  bool done = false;
  if (run.extra == 0) {
    done = DeleteRun(run);
  } else if (cell.row == run.first) {
    Run shorter = run;
    ++shorter.first;
    --shorter.extra;
    done = ReplaceRun(run, shorter);
  } else if (cell.row == run.Last()) {
    Run shorter = run;
    --shorter.extra;
    done = ReplaceRun(run, shorter);
  } else {
    // Unselecting row 5 of rows 3 to 7 leaves rows 3 to 4 (extra 1) above and rows 6 to 7 (first
    // 6, extra 1) below.
    Run upper = run;
    upper.extra = cell.row - 1 - run.first;
    Run lower = run;
    lower.first = cell.row + 1;
    lower.extra = run.Last() - lower.first;
    // The lower part has a key of its own and can go in while the whole run is still there. If the
    // run then cannot be cut to the upper part, the lower one is taken out again and the selection
    // is as before.
    done = InsertRun(lower);
    if (done && !ReplaceRun(run, upper)) {
      DeleteRun(lower);
      done = false;
    }
  }
  if (!done) return;
  fTable->HiliteCell(cell, false);
  fTable->SelectionChanged();
  fExtendAnchor = STableCell();
}

// Also clears the arrow keys' starting cell, which the overload leaves to its callers.
void ZTableMultiSelector::UnselectAllCells() {
  fExtendAnchor = STableCell();
  UnselectAllCells(true);
}

void ZTableMultiSelector::UnselectAllCells(Boolean reportChange) {
  if (!fTree || fTree->GetLeafRecordCount() == 0) return;
  // Done while the runs are still in the tree, before Rebuild empties the selection.
  fTable->HiliteSelection(true, false);
  Rebuild({});
  fAnchorCell = STableCell();
  if (reportChange) fTable->SelectionChanged();
}

void ZTableMultiSelector::SelectCellBlock(const STableCell& cell1, const STableCell& cell2) {
  const TableIndexT top = std::min(cell1.row, cell2.row);
  const TableIndexT bottom = std::max(cell1.row, cell2.row);
  const TableIndexT left = std::min(cell1.col, cell2.col);
  const TableIndexT right = std::max(cell1.col, cell2.col);
  // The corners may come in either order, and a row or column of 0 selects nothing. Each newly
  // selected cell reports a change of its own; the Replace methods hold those reports back for a
  // broadcaster. The breaks at the largest index stop before the counter wraps.
  for (TableIndexT col = left; col != 0 && col <= right; ++col) {
    for (TableIndexT row = top; row != 0 && row <= bottom; ++row) {
      SelectCell(STableCell(row, col));
      if (row == std::numeric_limits<TableIndexT>::max()) break;
    }
    if (col == std::numeric_limits<TableIndexT>::max()) break;
  }
}

// The deferral spans both steps and ends with the scope, when the new block is in place. The
// anchor must not be a reference to fAnchorCell, which is cleared before the block is selected.
void ZTableMultiSelector::ReplaceWithBlock(const STableCell& anchor, const STableCell& cell) {
  StDeferSelection defer(fTable, fTableIsBroadcaster);
  UnselectAllCells(true);
  SelectCellBlock(anchor, cell);
}

void ZTableMultiSelector::ReplaceWithCell(const STableCell& cell) {
  StDeferSelection defer(fTable, fTableIsBroadcaster);
  UnselectAllCells(true);
  SelectCell(cell);
}

void ZTableMultiSelector::ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  if (!ValidCell(cell)) return;
  if (fExtendAnchor.IsNullCell()) fExtendAnchor = fAnchorCell;
  const UInt16 modifiers = mouseDown.macEvent.modifiers;
  if (modifiers & cmdKey) {
    if (CellIsSelected(cell)) {
      UnselectCell(cell);
      // With no anchor left, a following shift-click acts as a plain click.
      fAnchorCell = STableCell();
    } else {
      SelectCell(cell);
      fExtendAnchor = cell;
    }
    return;
  }
  if ((modifiers & shiftKey) && !fAnchorCell.IsNullCell()) {
    // A copy, because ReplaceWithBlock takes a reference while unselecting clears fAnchorCell and
    // SelectCell may move it. It is put back afterwards, so that repeated shift-clicks extend from
    // the same cell.
    const STableCell anchor = fAnchorCell;
    ReplaceWithBlock(anchor, cell);
    fAnchorCell = anchor;
  } else {
    // A plain click on a selected cell keeps the whole selection and only moves the anchors.
    if (!CellIsSelected(cell)) ReplaceWithCell(cell);
    fAnchorCell = cell;
  }
  fExtendAnchor = cell;
}

void ZTableMultiSelector::DragTo(const STableCell& cell) {
  if (!ValidCell(cell)) return;
  // Each call selects the block from the anchor afresh, so dragging back shrinks it. Without an
  // anchor the cell serves as its own, which gives a block of one cell.
  const STableCell anchor = fAnchorCell.IsNullCell() ? cell : fAnchorCell;
  ReplaceWithBlock(anchor, cell);
  fAnchorCell = anchor;
  fExtendAnchor = cell;
}

Boolean ZTableMultiSelector::HandleArrowKey(const EventRecord& keyEvent) {
  const UInt8 key = UInt8(keyEvent.message & charCodeMask);
  if (key != kUpArrowCharCode && key != kDownArrowCharCode) return false;
  const bool up = key == kUpArrowCharCode;
  const TableIndexT rows = RowCount();
  // True means that the key was an arrow key handled here, even if the table is empty or its edge
  // stops the move.
  if (rows == 0 || ColCount() == 0) return true;
  STableCell target;
  if (fTree && fTree->GetLeafRecordCount() != 0) {
    // Without an extend anchor (an unselected cell cleared it), from the
    // selection's end in that direction.
    STableCell from = fExtendAnchor;
    if (from.IsNullCell()) from = up ? GetFirstSelectedCell() : GetLastSelectedCell();
    // At the edge the selection stays as it is, even one of several cells.
    if (up ? from.row <= 1 : from.row >= rows) return true;
    target = STableCell(up ? from.row - 1 : from.row + 1, from.col);
    // Shift moves the free end only: with the anchor in row 4 and the extend anchor in row 6, the
    // up arrow selects rows 4 to 5.
    if (keyEvent.modifiers & shiftKey) {
      const STableCell anchor = fAnchorCell.IsNullCell() ? from : fAnchorCell;
      ReplaceWithBlock(anchor, target);
      fAnchorCell = anchor;
    } else {
      ReplaceWithCell(target);
      fAnchorCell = target;
    }
  } else {
    // With nothing selected, up starts at the first row of column 1 and down at its last.
    target = up ? STableCell(1, 1) : STableCell(rows, 1);
    SelectCell(target);
    fAnchorCell = target;
  }
  fExtendAnchor = target;
  fTable->ScrollCellIntoFrame(target);
  return true;
}

void ZTableMultiSelector::InsertRows(UInt32 howMany, TableIndexT afterRow) {
  if (howMany == 0 || !fTree || fTree->GetLeafRecordCount() == 0) return;
  std::vector<Run> runs;
  for (Run run : GetRuns()) {
    if (run.first > afterRow) {
      run.first += howMany;
      runs.push_back(run);
    } else if (run.Last() <= afterRow) {
      runs.push_back(run);
    } else {
      // The new rows split the run; they are not selected.
      Run upper = run;
      // Two rows inserted after row 4 turn a run of rows 3 to 7 into rows 3 to 4 (extra 1) and
      // rows 7 to 9 (first 7, extra 2).
      upper.extra = afterRow - run.first;
      Run lower = run;
      lower.first = afterRow + 1 + howMany;
      lower.extra = run.Last() - afterRow - 1;
      runs.push_back(upper);
      runs.push_back(lower);
    }
  }
  Rebuild(runs);
  // A null anchor has row 0, which is never greater than afterRow, so it stays null.
  if (fAnchorCell.row > afterRow) fAnchorCell.row += howMany;
  if (fExtendAnchor.row > afterRow) fExtendAnchor.row += howMany;
}

void ZTableMultiSelector::RemoveRows(UInt32 howMany, TableIndexT fromRow) {
  if (howMany == 0 || fromRow == 0 || !fTree) return;
  // In 64 bits, so that a large howMany cannot wrap the end round to a low row.
  const UInt64 end = UInt64(fromRow) + howMany;  // first row after the removed ones
  std::vector<Run> runs;
  for (const Run& run : GetRuns()) {
    // Rows before the cut stay; rows after it move up.
    UInt64 first = run.first;
    UInt64 last = run.Last();
    // Counts the rows that survive on each side of the cut. Removing rows 4 and 5 from a run of
    // rows 3 to 7 keeps 1 before and 2 after, which close up into one run of rows 3 to 5.
    UInt64 keptBefore = first < fromRow ? std::min<UInt64>(last, fromRow - 1) - first + 1 : 0;
    UInt64 afterFirst = std::max<UInt64>(first, end);
    UInt64 keptAfter = last >= afterFirst ? last - afterFirst + 1 : 0;
    if (keptBefore + keptAfter == 0) continue;
    Run joined = run;
    // With nothing kept before the cut, the run starts where its first surviving row moves to:
    // rows 5 to 8 with rows 4 and 5 removed begin at 6 - 2 = 4.
    joined.first = TableIndexT(keptBefore ? first : afterFirst - howMany);
    joined.extra = TableIndexT(keptBefore + keptAfter - 1);
    runs.push_back(joined);
  }
  Rebuild(runs);
  // An anchor below the cut moves up with its cell; one inside the removed rows is cleared.
  auto follow = [&](STableCell& cell) {
    if (cell.row >= end)
      cell.row -= howMany;
    else if (cell.row >= fromRow)
      cell = STableCell();
  };
  follow(fAnchorCell);
  follow(fExtendAnchor);
}

void ZTableMultiSelector::InsertCols(UInt32 howMany, TableIndexT afterCol) {
  if (howMany == 0 || !fTree) return;
  // A run lies within one column, so it moves as a whole and none has to be split.
  std::vector<Run> runs = GetRuns();
  for (Run& run : runs)
    if (run.col > afterCol) run.col += howMany;
  Rebuild(runs);
  if (fAnchorCell.col > afterCol) fAnchorCell.col += howMany;
  if (fExtendAnchor.col > afterCol) fExtendAnchor.col += howMany;
}

void ZTableMultiSelector::RemoveCols(UInt32 howMany, TableIndexT fromCol) {
  if (howMany == 0 || fromCol == 0 || !fTree) return;
  const UInt64 end = UInt64(fromCol) + howMany;
  std::vector<Run> runs;
  for (Run run : GetRuns()) {
    // Runs in the removed columns are dropped and those to the right move left: with columns 3 and
    // 4 removed, column 5 becomes column 3.
    if (run.col >= fromCol && run.col < end) continue;
    if (run.col >= end) run.col -= howMany;
    runs.push_back(run);
  }
  Rebuild(runs);
  // The same rule as for removed rows, applied to the anchors' columns.
  auto follow = [&](STableCell& cell) {
    if (cell.col >= end)
      cell.col -= howMany;
    else if (cell.col >= fromCol)
      cell = STableCell();
  };
  follow(fAnchorCell);
  follow(fExtendAnchor);
}
