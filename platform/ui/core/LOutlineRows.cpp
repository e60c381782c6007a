/*
 * Keeps the shown rows as a list of blocks holding item pointers and their sort keys, with a
 * Fenwick tree over the block counts to turn a row index into a block and back. Indexes count from
 * 0. Each shown item points back to its block, so blocks are held by pointer and stay put when the
 * list grows. A remembered block speeds up nearby lookups; whatever changes the counts must bring
 * both the tree and that hint up to date.
 */
#include "platform/ui/core/LOutlineRows.h"

#include <algorithm>

#include "platform/ui/core/LOutlineItem.h"

LOutlineRows::~LOutlineRows() = default;

uint32_t LOutlineRows::CountBefore(uint32_t block) const {
  uint32_t sum = 0;
  // Each step strips the lowest set bit. For block 6, node 6 holds blocks 4 and 5, and node 4
  // holds blocks 0 to 3.
  for (uint32_t i = block; i > 0; i -= i & (0u - i)) sum += fFenwick[i];
  return sum;
}

uint32_t LOutlineRows::CountOf(uint32_t block) const {
  // The node holds the block and the nodes below it: take those away.
  const uint32_t node = block + 1, stop = node - (node & (0u - node));
  // For block 5, node 6 covers blocks 4 and 5 and stop is 4, so taking away node 5 leaves block 5
  // alone.
  uint32_t count = fFenwick[node];
  for (uint32_t i = node - 1; i > stop; i -= i & (0u - i)) count -= fFenwick[i];
  return count;
}

void LOutlineRows::FenwickAdd(uint32_t block, int32_t delta) {
  // A negative delta wraps as unsigned, and the modular sum still comes out right. Block 2 updates
  // nodes 3, 4, 8 and so on.
  for (uint32_t i = block + 1; i < fFenwick.size(); i += i & (0u - i)) fFenwick[i] += uint32_t(delta);
}

void LOutlineRows::Rebuild() {
  Forget();
  // Grown by doubling: a split adds one block at a time.
  const size_t n = fBlocks.size() + 1;
  if (fFenwick.capacity() < n) fFenwick.reserve(std::max(n, fFenwick.capacity() * 2));
  fFenwick.assign(n, 0);
  // Runs in one pass: a node is complete when reached, as its children have lower numbers, and it
  // then adds its sum to its parent (node 3 to node 4). Needed after blocks are added or removed,
  // because IndexOf trusts block->index.
  for (uint32_t b = 0; b < fBlocks.size(); b++) {
    fBlocks[b]->index = b;
    fFenwick[b + 1] += fBlocks[b]->count;
    const uint32_t parent = (b + 1) + ((b + 1) & (0u - (b + 1)));
    if (parent < fFenwick.size()) fFenwick[parent] += fFenwick[b + 1];
  }
}

uint32_t LOutlineRows::Locate(uint32_t& ioOffset) const {
  // One unsigned comparison tests both ends: with start 100 and count 50, index 120 gives 20,
  // while 90 wraps to a huge number and fails.
  if (fHintBlock != kNoHint && ioOffset - fHintStart < fHintCount) {
    ioOffset -= fHintStart;
    return fHintBlock;
  }
  const uint32_t index = ioOffset;
  // Descend the Fenwick tree for the block whose range holds the offset.
  uint32_t pos = 0, remaining = ioOffset;
  uint32_t step = 1;
  while (step * 2 < fFenwick.size()) step *= 2;
  // Counts 10, 20, 30 make nodes 10, 30, 30. Index 35 takes step 2 (5 remaining) and refuses step
  // 1, giving block 2, offset 5. The <= sends index 30 to the start of block 2, not the end of
  // block 1.
  for (; step > 0; step /= 2) {
    if (pos + step < fFenwick.size() && fFenwick[pos + step] <= remaining) {
      pos += step;
      remaining -= fFenwick[pos];
    }
  }
  // pos blocks lie wholly before the offset.
  if (pos >= fBlocks.size()) {
    // At the very end: the last block, after its entries.
    const uint32_t last = uint32_t(fBlocks.size() - 1);
    ioOffset = fBlocks[last]->count;
    return last;
  }
  ioOffset = remaining;
  Remember(pos, index - remaining, CountOf(pos));
  return pos;
}

LOutlineItem* LOutlineRows::At(uint32_t index) const {
  if (index >= fSize) return nullptr;
  uint32_t offset = index;
  const uint32_t block = Locate(offset);
  return fBlocks[block]->items[offset];
}

// The item must be shown, since its block is used unchecked.
uint32_t LOutlineRows::IndexOf(const LOutlineItem* item) const {
  const Block* block = item->fRowBlock;
  const auto end = block->items + block->count;
  const uint32_t start = CountBefore(block->index);
  Remember(block->index, start, block->count);
  return start + uint32_t(std::find(block->items, end, item) - block->items);
}

// Unlike At, this does not check the index, which must be below fSize.
SOutlineSortPrefix LOutlineRows::KeyAt(uint32_t index) const {
  uint32_t offset = index;
  const uint32_t block = Locate(offset);
  return fBlocks[block]->keys[offset];
}

void LOutlineRows::UpdateKey(const LOutlineItem* item) {
  Block* block = item->fRowBlock;
  const auto at = std::find(block->items, block->items + block->count, item);
  if (at != block->items + block->count) block->keys[at - block->items] = item->GetSortPrefix();
}

void LOutlineRows::Refill(uint32_t b, const std::vector<Entry>& entries) {
  // Half-full blocks leave room for the rows that come next; the last
  // takes the rest (under kBlockSize, so never a block of a few).
  constexpr size_t kHalf = kBlockSize / 2;
  // If kBlockSize were 8, 15 entries would make 15 / 4 = 3 pieces of 4, 4 and 7.
  const size_t pieces = entries.size() <= kBlockSize ? 1 : entries.size() / kHalf;
  std::vector<std::unique_ptr<Block>> added;
  for (size_t piece = 0; piece < pieces; piece++) {
    Block* block = fBlocks[b].get();
    if (piece > 0) {
      added.push_back(std::make_unique<Block>());
      block = added.back().get();
    }
    const size_t from = piece * kHalf;
    const size_t to = piece + 1 == pieces ? entries.size() : from + kHalf;
    block->count = uint32_t(to - from);
    for (uint32_t i = 0; i < block->count; i++) {
      const Entry& entry = entries[from + i];
      block->items[i] = entry.item;
      block->keys[i] = entry.key;
      // Entries moved to a new block must point to it, or IndexOf would search the old one.
      entry.item->fRowBlock = block;
    }
  }
  fBlocks.insert(fBlocks.begin() + long(b) + 1, std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
  Rebuild();
}

void LOutlineRows::Insert(uint32_t index, const std::vector<LOutlineItem*>& items) {
  if (items.empty()) return;
  if (index > fSize) index = fSize;
  if (fBlocks.empty()) {
    fBlocks.push_back(std::make_unique<Block>());
    Rebuild();
  }
  uint32_t offset = index;
  const uint32_t b = Locate(offset);
  Block* block = fBlocks[b].get();
  fSize += uint32_t(items.size());
  if (block->count + items.size() <= kBlockSize) {
    // Moved from the back because the ranges overlap. Items and keys shift alike, so that a slot's
    // key stays with its item.
    std::move_backward(block->items + offset, block->items + block->count, block->items + block->count + items.size());
    std::move_backward(block->keys + offset, block->keys + block->count, block->keys + block->count + items.size());
    for (size_t i = 0; i < items.size(); i++) {
      block->items[offset + i] = items[i];
      block->keys[offset + i] = items[i]->GetSortPrefix();
      items[i]->fRowBlock = block;
    }
    block->count += uint32_t(items.size());
    FenwickAdd(b, int32_t(items.size()));
    // Blocks after b start later now.
    if (fHintBlock == b) fHintCount = block->count;
    else Forget();
    return;
  }
  // Too many for the block: old and new entries are merged in row order. Old keys are reused; only
  // new items are asked for theirs.
  std::vector<Entry> entries;
  entries.reserve(block->count + items.size());
  for (uint32_t i = 0; i < offset; i++) entries.push_back({block->items[i], block->keys[i]});
  for (LOutlineItem* item : items) entries.push_back({item, item->GetSortPrefix()});
  for (uint32_t i = offset; i < block->count; i++) entries.push_back({block->items[i], block->keys[i]});
  Refill(b, entries);
}

void LOutlineRows::Erase(uint32_t index, uint32_t count) {
  if (index >= fSize || count == 0) return;
  count = std::min(count, fSize - index);
  uint32_t offset = index;
  const uint32_t first = Locate(offset);
  uint32_t b = first, left = count;
  while (left > 0 && b < fBlocks.size()) {
    Block* block = fBlocks[b].get();
    // Only the first block starts at an offset. Erasing 30 rows from index 5 of blocks 10, 20, 30
    // takes 5, 20 and 5, leaving 5, 0 and 25.
    const uint32_t n = std::min<uint32_t>(left, block->count - offset);
    for (uint32_t i = 0; i < n; i++) block->items[offset + i]->fRowBlock = nullptr;
    std::move(block->items + offset + n, block->items + block->count, block->items + offset);
    std::move(block->keys + offset + n, block->keys + block->count, block->keys + offset);
    block->count -= n;
    left -= n;
    offset = 0;
    b++;
  }
  fSize -= count;
  Forget();
  // Within one block that keeps entries only its count changes.
  if (b == first + 1 && fBlocks[first]->count > 0) {
    FenwickAdd(first, -int32_t(count));
    return;
  }
  // Empty blocks go, but partly filled ones are not merged. When no block is left, Insert makes
  // the first one again.
  fBlocks.erase(std::remove_if(fBlocks.begin(), fBlocks.end(),
                               [](const std::unique_ptr<Block>& block) { return block->count == 0; }),
                fBlocks.end());
  Rebuild();
}
