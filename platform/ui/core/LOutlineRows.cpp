#include "platform/ui/core/LOutlineRows.h"

#include <algorithm>

#include "platform/ui/core/LOutlineItem.h"

LOutlineRows::~LOutlineRows() = default;

uint32_t LOutlineRows::CountBefore(uint32_t block) const {
  uint32_t sum = 0;
  for (uint32_t i = block; i > 0; i -= i & (0u - i)) sum += fFenwick[i];
  return sum;
}

void LOutlineRows::FenwickAdd(uint32_t block, int32_t delta) {
  for (uint32_t i = block + 1; i < fFenwick.size(); i += i & (0u - i)) fFenwick[i] += uint32_t(delta);
}

void LOutlineRows::Rebuild() {
  fFenwick.assign(fBlocks.size() + 1, 0);
  for (uint32_t b = 0; b < fBlocks.size(); b++) {
    fBlocks[b]->index = b;
    fFenwick[b + 1] += uint32_t(fBlocks[b]->items.size());
    const uint32_t parent = (b + 1) + ((b + 1) & (0u - (b + 1)));
    if (parent < fFenwick.size()) fFenwick[parent] += fFenwick[b + 1];
  }
}

uint32_t LOutlineRows::Locate(uint32_t& ioOffset) const {
  // Descend the Fenwick tree for the block whose range holds the offset.
  uint32_t pos = 0, remaining = ioOffset;
  uint32_t step = 1;
  while (step * 2 < fFenwick.size()) step *= 2;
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
    ioOffset = uint32_t(fBlocks[last]->items.size());
    return last;
  }
  ioOffset = remaining;
  return pos;
}

LOutlineItem* LOutlineRows::At(uint32_t index) const {
  if (index >= fSize) return nullptr;
  uint32_t offset = index;
  const uint32_t block = Locate(offset);
  return fBlocks[block]->items[offset];
}

uint32_t LOutlineRows::IndexOf(const LOutlineItem* item) const {
  const Block* block = item->fRowBlock;
  const auto it = std::find(block->items.begin(), block->items.end(), item);
  return CountBefore(block->index) + uint32_t(it - block->items.begin());
}

void LOutlineRows::SplitIfFull(uint32_t b) {
  Block* block = fBlocks[b].get();
  if (block->items.size() <= kBlockSize) return;
  // Split into blocks of half size each.
  std::vector<std::unique_ptr<Block>> chunks;
  const size_t n = block->items.size();
  for (size_t from = kBlockSize / 2; from < n; from += kBlockSize / 2) {
    auto chunk = std::make_unique<Block>();
    chunk->items.reserve(kBlockSize + 1);
    chunk->items.assign(block->items.begin() + long(from), block->items.begin() + long(std::min(n, from + kBlockSize / 2)));
    for (LOutlineItem* item : chunk->items) item->fRowBlock = chunk.get();
    chunks.push_back(std::move(chunk));
  }
  block->items.resize(kBlockSize / 2);
  fBlocks.insert(fBlocks.begin() + long(b) + 1, std::make_move_iterator(chunks.begin()),
                 std::make_move_iterator(chunks.end()));
  Rebuild();
}

void LOutlineRows::Insert(uint32_t index, const std::vector<LOutlineItem*>& items) {
  if (items.empty()) return;
  if (index > fSize) index = fSize;
  if (fBlocks.empty()) {
    fBlocks.push_back(std::make_unique<Block>());
    fBlocks.back()->items.reserve(kBlockSize + 1);
    Rebuild();
  }
  uint32_t offset = index;
  const uint32_t b = Locate(offset);
  Block* block = fBlocks[b].get();
  block->items.insert(block->items.begin() + offset, items.begin(), items.end());
  for (LOutlineItem* item : items) item->fRowBlock = block;
  fSize += uint32_t(items.size());
  if (block->items.size() > kBlockSize)
    SplitIfFull(b);
  else
    FenwickAdd(b, int32_t(items.size()));
}

void LOutlineRows::Erase(uint32_t index, uint32_t count) {
  if (index >= fSize || count == 0) return;
  count = std::min(count, fSize - index);
  uint32_t offset = index;
  const uint32_t first = Locate(offset);
  uint32_t b = first, left = count;
  while (left > 0 && b < fBlocks.size()) {
    Block* block = fBlocks[b].get();
    const uint32_t n = std::min<uint32_t>(left, uint32_t(block->items.size()) - offset);
    for (uint32_t i = 0; i < n; i++) block->items[offset + i]->fRowBlock = nullptr;
    block->items.erase(block->items.begin() + offset, block->items.begin() + offset + n);
    left -= n;
    offset = 0;
    b++;
  }
  fSize -= count;
  // Within one block that keeps entries only its count changes.
  if (b == first + 1 && !fBlocks[first]->items.empty()) {
    FenwickAdd(first, -int32_t(count));
    return;
  }
  fBlocks.erase(std::remove_if(fBlocks.begin(), fBlocks.end(),
                               [](const std::unique_ptr<Block>& block) { return block->items.empty(); }),
                fBlocks.end());
  Rebuild();
}
