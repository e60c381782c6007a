// The shown rows of an outline table, in order: items kept in blocks of at
// most kBlockSize, with a Fenwick tree over the blocks' counts. Finding the
// item of a row and the row of an item touch one block and a small array
// that stays in cache, so a binary search over tens of thousands of rows
// stays cheap; inserting moves at most one block's entries. A block holds
// its entries in itself: a lookup reads one block, not a block and then
// its entries elsewhere in memory.
// Each item knows its block (LOutlineItem's row block), kept up to date
// when entries move between blocks. Beside each entry the block keeps the
// item's sort prefix (read when the row is inserted), so that a sorted
// search reads the blocks and not the items.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <vector>

class LOutlineItem;

// An item's sort prefix (LOutlineItem::GetSortPrefix): the first sixteen
// bytes of its sort key, compared as two unsigned numbers, high first.
// Sixteen bytes tell apart most names that share a long beginning.
struct SOutlineSortPrefix {
  uint64_t high = 0;
  uint64_t low = 0;
  auto operator<=>(const SOutlineSortPrefix&) const = default;
};

class LOutlineRows {
 public:
  LOutlineRows() = default;
  ~LOutlineRows();
  LOutlineRows(const LOutlineRows&) = delete;
  LOutlineRows& operator=(const LOutlineRows&) = delete;

  uint32_t Size() const { return fSize; }
  // The item at a 0-based index, null past the end.
  LOutlineItem* At(uint32_t index) const;
  // The 0-based index of a shown item (one whose row block is set).
  uint32_t IndexOf(const LOutlineItem* item) const;
  // Inserts the items before `index`, setting their row blocks.
  void Insert(uint32_t index, const std::vector<LOutlineItem*>& items);
  // Removes `count` rows from `index`, clearing their items' row blocks.
  void Erase(uint32_t index, uint32_t count);
  // The sort prefix kept for the row at a 0-based index (below Size()).
  SOutlineSortPrefix KeyAt(uint32_t index) const;
  // Reads a shown item's sort prefix again.
  void UpdateKey(const LOutlineItem* item);

  static constexpr uint32_t kBlockSize = 64;
  struct Block {
    uint32_t index = 0;  // in the block list
    uint32_t count = 0;
    LOutlineItem* items[kBlockSize];
    SOutlineSortPrefix keys[kBlockSize];
  };

 private:
  // The block holding index (an index == Size() gives the last block) and
  // the offset in it.
  uint32_t Locate(uint32_t& ioOffset) const;
  // Remembers where a block's rows start, for the next lookups nearby.
  void Remember(uint32_t block, uint32_t start, uint32_t count) const {
    fHintBlock = block;
    fHintStart = start;
    fHintCount = count;
  }
  void Forget() const { fHintBlock = kNoHint; }
  uint32_t CountBefore(uint32_t block) const;
  // A block's count from the Fenwick tree, without reading the block.
  uint32_t CountOf(uint32_t block) const;
  void FenwickAdd(uint32_t block, int32_t delta);
  void Rebuild();
  // Block b with `entries` in place of its own, spread over it and new
  // blocks after it as needed; sets the items' row blocks.
  struct Entry {
    LOutlineItem* item;
    SOutlineSortPrefix key;
  };
  void Refill(uint32_t b, const std::vector<Entry>& entries);

  std::vector<std::unique_ptr<Block>> fBlocks;
  std::vector<uint32_t> fFenwick;  // 1-based over blocks
  uint32_t fSize = 0;
  // The block last located and the rows it covers: a binary search's last
  // probes fall in one block, and each would descend the tree again.
  static constexpr uint32_t kNoHint = UINT32_MAX;
  mutable uint32_t fHintBlock = kNoHint;
  mutable uint32_t fHintStart = 0;
  mutable uint32_t fHintCount = 0;
};
