// An ordered array of fixed-size items, 1-based as the class library
// counts, with iterators that stay on the right item while items are
// inserted or removed under them (an iterator walking the array may remove
// the item it is on). TArray<T> is the typed form for trivially copyable T.
#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/toolbox/ToolboxTypes.h"

typedef SInt32 ArrayIndexT;
constexpr ArrayIndexT LArray_IndexBad = 0;
constexpr ArrayIndexT LArray_IndexFirst = 1;
constexpr ArrayIndexT LArray_IndexLast = 0x7FFFFFFF;  // "after the end" when inserting

class LArrayIterator;

class LArray {
 public:
  explicit LArray(UInt32 itemSize);
  LArray(const LArray& other);  // items only; iterators stay with the original
  LArray& operator=(const LArray& other);
  virtual ~LArray();

  UInt32 GetItemSize() const { return fItemSize; }
  UInt32 GetCount() const { return UInt32(fData.size() / fItemSize); }
  bool ValidIndex(ArrayIndexT index) const { return index >= 1 && UInt32(index) <= GetCount(); }

  // Inserts `count` copies of the item before `index` (LArray_IndexLast or
  // past the end: at the end); answers the index of the first.
  ArrayIndexT InsertItemsAt(UInt32 count, ArrayIndexT index, const void* item);
  ArrayIndexT AddItem(const void* item) { return InsertItemsAt(1, LArray_IndexLast, item); }
  void RemoveItemsAt(UInt32 count, ArrayIndexT index);
  void RemoveAllItems() { RemoveItemsAt(GetCount(), 1); }
  // Removes the first item equal to `item`.
  void Remove(const void* item);
  // False when the index is not valid.
  bool FetchItemAt(ArrayIndexT index, void* outItem) const;
  bool AssignItemsAt(UInt32 count, ArrayIndexT index, const void* item);
  // The first index of an equal item, or LArray_IndexBad.
  ArrayIndexT FetchIndexOf(const void* item) const;
  void SwapItems(ArrayIndexT a, ArrayIndexT b);
  void MoveItem(ArrayIndexT from, ArrayIndexT to);

  const UInt8* ItemPtr(ArrayIndexT index) const { return fData.data() + size_t(index - 1) * fItemSize; }

 private:
  friend class LArrayIterator;
  void ItemsInserted(ArrayIndexT index, UInt32 count);
  void ItemsRemoved(ArrayIndexT index, UInt32 count);

  UInt32 fItemSize;
  std::vector<UInt8> fData;
  std::vector<LArrayIterator*> fIterators;
};

class LArrayIterator {
 public:
  enum { from_Start, from_End };
  explicit LArrayIterator(const LArray& array, int from = from_Start);
  ~LArrayIterator();
  LArrayIterator(const LArrayIterator&) = delete;
  LArrayIterator& operator=(const LArrayIterator&) = delete;

  // The iterator is a cursor between items: Next answers the item after
  // it and moves past it, Previous the item before it and moves back (so
  // Previous after Next answers the same item). False at the end (start).
  bool Next(void* outItem);
  bool Previous(void* outItem);
  void ResetTo(int from);
  // The item last answered; LArray_IndexBad when it was removed.
  ArrayIndexT GetCurrentIndex() const { return fCurrent; }

 private:
  friend class LArray;
  LArray* fArray;
  ArrayIndexT fCurrent = 0;  // last answered (0 none)
  ArrayIndexT fNext = 1;     // the cursor: what Next answers
};

template <class T>
class TArray : public LArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  TArray() : LArray(sizeof(T)) {}
  ArrayIndexT AddItem(const T& item) { return LArray::AddItem(&item); }
  ArrayIndexT InsertItemAt(ArrayIndexT index, const T& item) { return InsertItemsAt(1, index, &item); }
  bool FetchItemAt(ArrayIndexT index, T& item) const { return LArray::FetchItemAt(index, &item); }
  T operator[](ArrayIndexT index) const {
    T item{};
    LArray::FetchItemAt(index, &item);
    return item;
  }
  ArrayIndexT FetchIndexOf(const T& item) const { return LArray::FetchIndexOf(&item); }
  void Remove(const T& item) { LArray::Remove(&item); }
};

template <class T>
class TArrayIterator : public LArrayIterator {
 public:
  explicit TArrayIterator(const TArray<T>& array, int from = from_Start) : LArrayIterator(array, from) {}
  bool Next(T& item) { return LArrayIterator::Next(&item); }
  bool Previous(T& item) { return LArrayIterator::Previous(&item); }
};
