/*
 * Stores fixed-size items back to back in one byte vector, copied and compared as raw bytes and
 * addressed by indices that start at 1. Iterators register with their array, and each insertion or
 * removal passes through ItemsInserted or ItemsRemoved to shift their positions, so items may be
 * added or deleted during a walk.
 */
#include "platform/ui/core/LArray.h"

#include <algorithm>

LArray::LArray(UInt32 itemSize) : fItemSize(itemSize ? itemSize : 1) {}

// Iterators stay with the array they were made on; the copy takes only the items.
LArray::LArray(const LArray& other) : fItemSize(other.fItemSize), fData(other.fData) {}

LArray& LArray::operator=(const LArray& other) {
  if (this != &other) {
    RemoveAllItems();
    fItemSize = other.fItemSize;
    fData = other.fData;
  }
  return *this;
}

LArray::~LArray() {
  // An iterator may outlive its array: the null makes Next and Previous answer false and its
  // destructor skip unregistering.
  for (LArrayIterator* it : fIterators) it->fArray = nullptr;
}

ArrayIndexT LArray::InsertItemsAt(UInt32 count, ArrayIndexT index, const void* item) {
  const UInt32 have = GetCount();
  // An index out of range appends: with 3 items, 0 or 9 becomes 4.
  if (index < 1 || UInt32(index) > have) index = ArrayIndexT(have + 1);
  if (count == 0) return index;
  const size_t at = size_t(index - 1) * fItemSize;
  // This may move the storage, so item must not point into this array; MoveItem copies its item
  // out first.
  fData.insert(fData.begin() + long(at), size_t(count) * fItemSize, 0);
  if (item)
    for (UInt32 i = 0; i < count; ++i) std::memcpy(&fData[at + size_t(i) * fItemSize], item, fItemSize);
  ItemsInserted(index, count);
  return index;
}

void LArray::RemoveItemsAt(UInt32 count, ArrayIndexT index) {
  if (!ValidIndex(index) || count == 0) return;
  // Clipped to the tail: of 5 items, removing 4 from index 4 removes 2.
  count = std::min(count, GetCount() - UInt32(index) + 1);
  const size_t at = size_t(index - 1) * fItemSize;
  fData.erase(fData.begin() + long(at), fData.begin() + long(at + size_t(count) * fItemSize));
  ItemsRemoved(index, count);
}

void LArray::Remove(const void* item) { RemoveItemsAt(1, FetchIndexOf(item)); }

bool LArray::FetchItemAt(ArrayIndexT index, void* outItem) const {
  if (!ValidIndex(index)) return false;
  std::memcpy(outItem, ItemPtr(index), fItemSize);
  return true;
}

bool LArray::AssignItemsAt(UInt32 count, ArrayIndexT index, const void* item) {
  // All or nothing, unlike removal; the 64-bit sum keeps a huge count from wrapping.
  if (!ValidIndex(index) || UInt32(index) - 1 + SInt64(count) > GetCount()) return false;
  for (UInt32 i = 0; i < count; ++i) std::memcpy(&fData[size_t(index - 1 + i) * fItemSize], item, fItemSize);
  return true;
}

ArrayIndexT LArray::FetchIndexOf(const void* item) const {
  for (UInt32 i = 1; i <= GetCount(); ++i)
    if (std::memcmp(ItemPtr(ArrayIndexT(i)), item, fItemSize) == 0) return ArrayIndexT(i);
  return LArray_IndexBad;
}

void LArray::SwapItems(ArrayIndexT a, ArrayIndexT b) {
  if (!ValidIndex(a) || !ValidIndex(b) || a == b) return;
  std::swap_ranges(fData.begin() + long(size_t(a - 1) * fItemSize), fData.begin() + long(size_t(a) * fItemSize),
                   fData.begin() + long(size_t(b - 1) * fItemSize));
}

void LArray::MoveItem(ArrayIndexT from, ArrayIndexT to) {
  if (!ValidIndex(from) || !ValidIndex(to) || from == to) return;
  std::vector<UInt8> item(ItemPtr(from), ItemPtr(from) + fItemSize);
  RemoveItemsAt(1, from);
  // The index is the final position: moving 1 to 3 turns A B C D into B C A D.
  InsertItemsAt(1, to, item.data());
}

void LArray::ItemsInserted(ArrayIndexT index, UInt32 count) {
  for (LArrayIterator* it : fIterators) {
    if (it->fCurrent >= index) it->fCurrent += ArrayIndexT(count);
    // When fNext equals index it stays, so Next visits the new items.
    if (it->fNext > index) it->fNext += ArrayIndexT(count);
  }
}

void LArray::ItemsRemoved(ArrayIndexT index, UInt32 count) {
  const ArrayIndexT end = index + ArrayIndexT(count);  // first index after the removed ones
  for (LArrayIterator* it : fIterators) {
    if (it->fCurrent >= end)
      it->fCurrent -= ArrayIndexT(count);
    else if (it->fCurrent >= index)
      it->fCurrent = LArray_IndexBad;
    // With current 2 and next 3, removing item 2 leaves no current and next 2, the item that
    // followed.
    if (it->fNext >= end)
      it->fNext -= ArrayIndexT(count);
    else if (it->fNext > index)
      it->fNext = index;
  }
}

LArrayIterator::LArrayIterator(const LArray& array, int from) : fArray(const_cast<LArray*>(&array)) {
  fArray->fIterators.push_back(this);
  ResetTo(from);
}

LArrayIterator::~LArrayIterator() {
  if (fArray) std::erase(fArray->fIterators, this);
}

void LArrayIterator::ResetTo(int from) {
  fCurrent = LArray_IndexBad;
  fNext = (from == from_End && fArray) ? ArrayIndexT(fArray->GetCount()) + 1 : 1;
}

bool LArrayIterator::Next(void* outItem) {
  if (!fArray || !fArray->ValidIndex(fNext)) return false;
  fCurrent = fNext++;
  fArray->FetchItemAt(fCurrent, outItem);
  return true;
}

bool LArrayIterator::Previous(void* outItem) {
  if (!fArray) return false;
  const ArrayIndexT at = fNext - 1;
  if (!fArray->ValidIndex(at)) return false;
  // Next after Previous returns the same item again.
  fCurrent = fNext = at;
  fArray->FetchItemAt(at, outItem);
  return true;
}
