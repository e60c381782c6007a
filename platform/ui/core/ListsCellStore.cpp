/*
 * Keeps the rows in blocks_ and, beside them, starts_, the row number at which each block begins
 * with the total last. Lookups by row go through BlockOf and Cell, which turn a row number into a
 * block and an index in it. An edit of rows changes the blocks first and calls Restart last; in
 * between, starts_ is out of date and no lookup by row may be made. The counts of selected cells
 * in rows and blocks follow the cells' flags, and the searches rely on them to skip what holds no
 * selection.
 */
#include "platform/ui/core/ListsCellStore.h"

#include <algorithm>
#include <iterator>

namespace lists {

size_t CellStore::BlockOf(SInt32 row) const {
  // starts_ has one entry per block and the total last.
  const auto it = std::upper_bound(starts_.begin(), starts_.end() - 1, row);
  // upper_bound finds the first block that starts after the row, so the one before it holds the
  // row: with starts_ {0, 128, 300}, row 128 gives distance 2 and so block 1.
  return size_t(std::distance(starts_.begin(), it) - 1);
}

// The start of fromBlock itself must still be right, since the sums go on from it; only the starts
// after it are worked out again.
void CellStore::Restart(size_t fromBlock) {
  starts_.resize(blocks_.size() + 1);
  if (blocks_.empty()) {
    // Without blocks the total goes too; Rows() takes an empty array as 0.
    starts_.clear();
    return;
  }
  SInt32 at = fromBlock == 0 ? 0 : starts_[fromBlock];
  if (fromBlock == 0) starts_[0] = 0;
  for (size_t b = fromBlock; b < blocks_.size(); b++) {
    starts_[b] = at;
    at += SInt32(blocks_[b].rows.size());
  }
  starts_[blocks_.size()] = at;
}

// Cuts an overfull block into blocks of kBlockRows rows, the last taking
// the rest (so never a block of a few rows); the first stays in place.
void CellStore::SplitBlock(size_t b) {
  if (SInt32(blocks_[b].rows.size()) <= 2 * kBlockRows) return;
  std::vector<Row> rows = std::move(blocks_[b].rows);
  // The division rounds down and the last piece takes the remainder: 300 rows make two pieces, of
  // 128 and 172 rows.
  const size_t pieces = rows.size() / size_t(kBlockRows);
  std::vector<Block> parts(pieces);
  for (size_t piece = 0; piece < pieces; piece++) {
    Block& part = parts[piece];
    const size_t at = piece * size_t(kBlockRows);
    const size_t end = piece + 1 == pieces ? rows.size() : at + size_t(kBlockRows);
    // Room for one row past the split limit, so single inserts reach the next split without moving
    // the rows to new memory.
    part.rows.reserve(2 * size_t(kBlockRows) + 1);
    part.rows.assign(std::make_move_iterator(rows.begin() + long(at)),
                     std::make_move_iterator(rows.begin() + long(end)));
    // The new blocks start with a count of 0, so it is summed again from their rows.
    for (const Row& r : part.rows) part.selected += r.selected;
  }
  blocks_[b] = std::move(parts[0]);
  blocks_.insert(blocks_.begin() + long(b) + 1, std::make_move_iterator(parts.begin() + 1),
                 std::make_move_iterator(parts.end()));
}

void CellStore::InsertRows(SInt32 row, SInt32 count) {
  if (count <= 0 || row < 0 || row > Rows()) return;
  if (blocks_.empty()) {
    blocks_.emplace_back();
    // The one block's start and the total are both 0, so Rows() still answers 0 and the insert
    // takes the append branch below.
    starts_ = {0, 0};
  }
  size_t b;
  size_t at;
  // BlockOf takes only existing rows, so an insert at the end picks the last block directly.
  if (row == Rows()) {
    b = blocks_.size() - 1;
    at = blocks_[b].rows.size();
  } else {
    b = BlockOf(row);
    at = size_t(row - starts_[b]);
  }
  // Rows without cells copy for nothing; each then gets its own.
  std::vector<Row>& rows = blocks_[b].rows;
  rows.insert(rows.begin() + long(at), size_t(count), Row{});
  // Every row must hold exactly columns_ cells, because Cell checks the column against columns_
  // alone.
  for (size_t i = at; i < at + size_t(count); i++) rows[i].cells.resize(size_t(columns_));
  // A split moves the blocks, so the rows reference must not be used after it.
  SplitBlock(b);
  Restart(b);
}

void CellStore::DeleteRows(SInt32 row, SInt32 count) {
  if (count <= 0 || row < 0 || row >= Rows()) return;
  count = std::min(count, Rows() - row);
  const size_t first = BlockOf(row);
  size_t b = first;
  SInt32 left = count;
  SInt32 at = row - starts_[b];
  // With blocks of 128 rows, deleting 100 rows at row 100 takes 28 from the first block and then
  // 72 from the start of the second.
  while (left > 0) {
    Block& block = blocks_[b];
    const SInt32 n = std::min(left, SInt32(block.rows.size()) - at);
    for (SInt32 i = at; i < at + n; i++) block.selected -= block.rows[size_t(i)].selected;
    block.rows.erase(block.rows.begin() + at, block.rows.begin() + at + n);
    left -= n;
    at = 0;
    // When an emptied block is erased the next one slides into index b, so b steps on only past a
    // block that stays.
    if (block.rows.empty())
      blocks_.erase(blocks_.begin() + long(b));
    else
      b++;
  }
  // A small block left behind joins its neighbour, so that deleting never
  // leaves a trail of tiny blocks.
  if (first < blocks_.size() && SInt32(blocks_[first].rows.size()) < kBlockRows / 4) {
    // The block before is preferred; block 0 has none and takes the one after. Either way the
    // later block's rows go behind the earlier one's, which keeps the row order.
    const size_t into = first > 0 ? first - 1 : first + 1;
    if (into < blocks_.size() && blocks_[first].rows.size() + blocks_[into].rows.size() <= size_t(2 * kBlockRows)) {
      Block& target = blocks_[std::min(first, into)];
      Block& source = blocks_[std::max(first, into)];
      target.rows.insert(target.rows.end(), std::make_move_iterator(source.rows.begin()),
                         std::make_move_iterator(source.rows.end()));
      target.selected += source.selected;
      blocks_.erase(blocks_.begin() + long(std::max(first, into)));
    }
  }
  // Starts one block early because the merge may have lengthened that block, and first itself may
  // be gone.
  Restart(first > 0 ? first - 1 : 0);
}

void CellStore::InsertColumns(SInt32 column, SInt32 count) {
  if (count <= 0 || column < 0 || column > columns_) return;
  for (Block& block : blocks_)
    for (Row& r : block.rows) r.cells.insert(r.cells.begin() + column, size_t(count), CellData{});
  // Rows inserted later take their width from this, so it changes even when there are no rows yet.
  columns_ += count;
}

void CellStore::DeleteColumns(SInt32 column, SInt32 count) {
  if (count <= 0 || column < 0 || column >= columns_) return;
  count = std::min(count, columns_ - column);
  for (Block& block : blocks_) {
    for (Row& r : block.rows) {
      // The counts come down before the erase, while the cells' flags can still be read.
      for (SInt32 c = column; c < column + count; c++) {
        if (r.cells[size_t(c)].selected) {
          r.selected--;
          block.selected--;
        }
      }
      r.cells.erase(r.cells.begin() + column, r.cells.begin() + column + count);
    }
  }
  columns_ -= count;
}

// Hands out the row and block as well, for a caller that must adjust their counts. The pointers
// hold only until rows or columns are next inserted or deleted.
CellData* CellStore::Cell(SInt32 row, SInt32 column, Row** rowOut, Block** blockOut) {
  if (column < 0 || column >= columns_ || row < 0 || row >= Rows()) return nullptr;
  const size_t b = BlockOf(row);
  Block& block = blocks_[b];
  Row& r = block.rows[size_t(row - starts_[b])];
  if (rowOut) *rowOut = &r;
  if (blockOut) *blockOut = &block;
  return &r.cells[size_t(column)];
}

const CellData* CellStore::Get(SInt32 row, SInt32 column) const {
  return const_cast<CellStore*>(this)->Cell(row, column, nullptr, nullptr);
}

void CellStore::SetBytes(SInt32 row, SInt32 column, const void* data, size_t length) {
  if (CellData* c = Cell(row, column, nullptr, nullptr)) c->bytes.assign(static_cast<const char*>(data), length);
}

void CellStore::AppendBytes(SInt32 row, SInt32 column, const void* data, size_t length) {
  if (CellData* c = Cell(row, column, nullptr, nullptr)) c->bytes.append(static_cast<const char*>(data), length);
}

bool CellStore::SetSelected(SInt32 row, SInt32 column, bool selected) {
  Row* r = nullptr;
  Block* block = nullptr;
  CellData* c = Cell(row, column, &r, &block);
  // A cell already in the wanted state must stop here, or the counts would move twice for one
  // selection.
  if (!c || c->selected == selected) return false;
  c->selected = selected;
  const int delta = selected ? 1 : -1;
  r->selected += delta;
  block->selected += delta;
  return true;
}

SInt64 CellStore::SelectedCount() const {
  SInt64 n = 0;
  for (const Block& block : blocks_) n += block.selected;
  return n;
}

bool CellStore::FindSelected(SInt32 row, SInt32 column, SInt32* outRow, SInt32* outColumn) const {
  if (row < 0) {
    row = 0;
    column = 0;
  }
  column = std::max<SInt32>(column, 0);
  // A column past the end means the start of the next row: with 3 columns, (4, 3) becomes (5, 0).
  if (column >= columns_) {
    row++;
    column = 0;
  }
  if (row >= Rows()) return false;
  for (size_t b = BlockOf(row); b < blocks_.size(); b++) {
    const Block& block = blocks_[b];
    if (block.selected == 0) continue;
    // In blocks after the first one searched the difference is negative, and the scan begins at
    // index 0.
    for (SInt32 i = std::max<SInt32>(0, row - starts_[b]); i < SInt32(block.rows.size()); i++) {
      const Row& r = block.rows[size_t(i)];
      if (r.selected == 0) continue;
      const SInt32 at = starts_[b] + i;
      for (SInt32 c = at == row ? column : 0; c < columns_; c++) {
        if (r.cells[size_t(c)].selected) {
          *outRow = at;
          *outColumn = c;
          return true;
        }
      }
    }
  }
  return false;
}

bool CellStore::FindLastSelected(SInt32* outRow, SInt32* outColumn) const {
  // The test comes before the decrement because an unsigned index cannot go below 0.
  for (size_t b = blocks_.size(); b-- > 0;) {
    const Block& block = blocks_[b];
    if (block.selected == 0) continue;
    for (size_t i = block.rows.size(); i-- > 0;) {
      const Row& r = block.rows[i];
      if (r.selected == 0) continue;
      for (SInt32 c = columns_ - 1; c >= 0; c--) {
        if (r.cells[size_t(c)].selected) {
          *outRow = starts_[b] + SInt32(i);
          *outColumn = c;
          return true;
        }
      }
    }
  }
  return false;
}

void CellStore::ForRows(SInt32 first, SInt32 end,
                        const std::function<void(SInt32, const std::vector<CellData>&)>& fn) const {
  first = std::max<SInt32>(first, 0);
  end = std::min(end, Rows());
  if (first >= end) return;
  SInt32 row = first;
  for (size_t b = BlockOf(first); b < blocks_.size() && row < end; b++) {
    const Block& block = blocks_[b];
    // row runs on across blocks, so i begins at 0 from the second block on. fn must not insert or
    // delete rows, as the loop holds a reference into the store.
    for (SInt32 i = row - starts_[b]; i < SInt32(block.rows.size()) && row < end; i++, row++)
      fn(row, block.rows[size_t(i)].cells);
  }
}

}  // namespace lists
