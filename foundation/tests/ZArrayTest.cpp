/*
 * Drives an untyped, growable element array through growth, locking, failed allocations, copying,
 * sorting and searching. Most tests fill an array through Append, change it, and compare what
 * Contents reads back with a literal vector or with a std::vector given the same changes. Capacity
 * and storage address are checked beside the contents, because they show when a reallocation took
 * place. The iterator tests rely on iterators being registered with their array, which moves them
 * on every insertion and removal and detaches them when it dies. Allocation failures are provoked
 * through a countdown outside the array, so it has to be set directly before the call meant to
 * fail.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "foundation/ZArray.h"
#include "foundation/ZArrayLocker.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

// Works only for arrays of 4-byte elements, since CopyOut writes a whole element into each SInt32.
// An empty array gives an empty vector and CopyOut is never called.
std::vector<SInt32> Contents(const ZArray& a) {
  std::vector<SInt32> v(a.GetCount());
  for (UInt32 i = 0; i < a.GetCount(); ++i) a.CopyOut(&v[i], i);
  return v;
}

// Returns void because ASSERT_EQ needs that. A failed append leaves this helper only; the calling
// test runs on and reports the wrong contents as well.
void AppendAll(ZArray& a, std::initializer_list<SInt32> values) {
  for (SInt32 v : values) ASSERT_EQ(a.Append(&v), noErr);
}

// The key has to stay the first field: the comparison is handed the element's address and reads an
// SInt32 there. The tag holds the original position, which tells equal keys apart after sorting.
struct Tagged {
  SInt32 key;
  SInt32 tag;
};

// userData must point to an int, which counts the calls. The counter is not passed on; the inner
// comparison gets null.
SInt32 CompareTaggedKeys(const void* a, const void* b, void* userData) {
  ++*static_cast<int*>(userData);
  return CompareSInt32Elements(a, b, nullptr);
}

}  // namespace

// With a step of 4 the fifth append raises the capacity to 8 and the ninth to 12. Removal gives a
// step back only when more than 4 places are spare: at count 8 of 12 there are 4 and nothing
// happens, at count 7 there are 5 and the capacity drops to 8. The slack keeps alternating appends
// and removals from reallocating each time.
TEST(ZArray, GrowsAndShrinksByOneGrowthStep) {
  ZArray a;
  ASSERT_EQ(a.Init(4, 4, 0), noErr);
  EXPECT_EQ(a.GetCapacity(), 4u);
  std::vector<UInt32> capacityAfter;
  for (SInt32 i = 0; i < 9; ++i) {
    ASSERT_EQ(a.Append(&i), noErr);
    capacityAfter.push_back(a.GetCapacity());
  }
  EXPECT_EQ(capacityAfter, (std::vector<UInt32>{4, 4, 4, 4, 8, 8, 8, 8, 12}));
  std::vector<UInt32> shrinking;
  while (a.GetCount() > 0) {
    a.RemoveAt(0);
    shrinking.push_back(a.GetCapacity());
  }
  // counts 8 ... 0: shrinks at 7 and at 3
  EXPECT_EQ(shrinking, (std::vector<UInt32>{12, 8, 8, 8, 8, 4, 4, 4, 4}));

  // Compact on an empty array still keeps room for one element, whereas RemoveAll below goes back
  // to a full step of 4.
  a.Compact();
  EXPECT_EQ(a.GetCapacity(), 1u);
  AppendAll(a, {1, 2, 3, 4, 5, 6});
  a.Compact();
  EXPECT_EQ(a.GetCapacity(), 6u);
  a.RemoveAll();
  EXPECT_EQ(a.GetCount(), 0u);
  EXPECT_EQ(a.GetCapacity(), 4u);
}

TEST(ZArray, ErrorsOfUninitialisedAndMisusedArrays) {
  ZArray a;
  SInt32 v = 7;
  EXPECT_EQ(a.InsertSpace(0), kArrayNotInitializedErr);
  EXPECT_EQ(a.Move(0, 1), kArrayNotInitializedErr);
  EXPECT_EQ(a.Append(&v), kArrayNotInitializedErr);
  EXPECT_EQ(a.GetPtr(0), nullptr);
  // The predicate accepts everything, so -1 shows that it finds no element to be called on.
  EXPECT_EQ(a.FindFirst([](const void*, void*) -> Boolean { return true; }, nullptr), -1);
  EXPECT_FALSE(a.SetLocked(true));
  EXPECT_FALSE(a.IsLocked());
  a.RemoveAll();
  a.Sort(CompareSInt32Elements, nullptr);
  // Starts out non-null so that the check below proves Clone clears the result pointer when it
  // fails.
  ZArray* copy = &a;
  EXPECT_EQ(a.Clone(&copy), kArrayNotInitializedErr);
  EXPECT_EQ(copy, nullptr);

  ASSERT_EQ(a.Init(4, 3, 0x1200), noErr);
  EXPECT_EQ(a.GetFlags(), 0x1000u);  // 0x200 is never stored
  EXPECT_FALSE(a.IsLocked());
  AppendAll(a, {1, 2});
  // A second Init must change nothing, so the old element size of 4 and capacity of 3 are checked
  // after the refusal.
  EXPECT_EQ(a.Init(8, 10, 0), kArrayAlreadyInitializedErr);
  EXPECT_EQ(a.GetElementSize(), 4u);
  EXPECT_EQ(a.GetCapacity(), 3u);
  // The count is 2, so index 2 is the last valid place to insert, meaning append, and 3 is the
  // first bad one. Of the two insertions that succeed below, the second finds the array full at 3
  // and makes it grow.
  EXPECT_EQ(a.InsertAt(&v, 3), kArrayIndexErr);
  EXPECT_EQ(a.InsertSpace(3), kArrayIndexErr);
  EXPECT_EQ(Contents(a), (std::vector<SInt32>{1, 2}));
  EXPECT_EQ(a.InsertAt(&v, 2), noErr);
  EXPECT_EQ(a.InsertAt(&v, 0), noErr);
  EXPECT_EQ(Contents(a), (std::vector<SInt32>{7, 1, 2, 7}));
}

TEST(ZArray, FullFixedOrLockedArrayRefusesInsertion) {
  // Fixed: locked from the start and for good.
  ZArray fixed;
  ASSERT_EQ(fixed.Init(4, 3, kArrayFixed), noErr);
  EXPECT_TRUE(fixed.IsLocked());
  // Unlocking a fixed array is no error, but it has no effect: the array still reports itself
  // locked.
  EXPECT_TRUE(fixed.SetLocked(false));
  EXPECT_TRUE(fixed.IsLocked());
  AppendAll(fixed, {1, 2, 3});
  SInt32 v = 9;
  // A value no append could give here, so the check after the failure shows that the index is
  // written only on success.
  UInt32 index = 99;
  EXPECT_EQ(fixed.Append(&v, &index), kArrayFullErr);
  EXPECT_EQ(index, 99u);
  EXPECT_EQ(fixed.InsertAt(&v, 0), kArrayFullErr);
  EXPECT_EQ(fixed.GetCapacity(), 3u);
  EXPECT_EQ(Contents(fixed), (std::vector<SInt32>{1, 2, 3}));
  // One element is left in three places. A growable array would shrink to 1 on Compact; this one
  // keeps its 3.
  fixed.RemoveAt(0);
  fixed.RemoveAt(0);
  fixed.Compact();
  EXPECT_EQ(fixed.GetCapacity(), 3u);  // never reallocated, not even to shrink

  // Locked: refuses while any locker lives, and nested lockers restore.
  ZArray a;
  ASSERT_EQ(a.Init(4, 2, 0), noErr);
  AppendAll(a, {1, 2});
  const void* storage = a.GetStorage();
  {
    // The array is full at 2 of 2, so each insertion would need new storage. The lock refuses
    // that, which keeps element pointers valid while a locker lives. When the inner locker ends it
    // must put back the locked state it found rather than unlock, or the outer one would lose its
    // protection.
    ZArrayLocker outer(a);
    {
      ZArrayLocker inner(a);
      EXPECT_EQ(a.InsertAt(&v, 1), kArrayFullErr);
    }
    EXPECT_TRUE(a.IsLocked());
    EXPECT_EQ(a.Append(&v), kArrayFullErr);
    EXPECT_EQ(a.GetStorage(), storage);
    EXPECT_EQ(Contents(a), (std::vector<SInt32>{1, 2}));
  }
  EXPECT_FALSE(a.IsLocked());
  EXPECT_EQ(a.InsertAt(&v, 1), noErr);
  EXPECT_EQ(Contents(a), (std::vector<SInt32>{1, 9, 2}));
}

TEST(ZArray, AllocationFailuresLeaveTheArrayAsItWas) {
  ZArray a;
  // A countdown of 1 makes the next allocation fail and is then used up, which is why the same
  // Init succeeds just below without a reset.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(a.Init(4, 2, 0), memFullErr);
  EXPECT_FALSE(a.IsInitialized());
  ASSERT_EQ(a.Init(4, 2, 0), noErr);
  AppendAll(a, {1, 2});
  SInt32 v = 3;
  // The array is full at 2 of 2, so this insertion has to allocate. The failure must come before
  // any element is shifted, as the unchanged contents show.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(a.InsertAt(&v, 0), memFullErr);
  EXPECT_EQ(Contents(a), (std::vector<SInt32>{1, 2}));
  EXPECT_EQ(a.GetCapacity(), 2u);

  // Large elements in a full array move through a scratch element.
  ZArray big;
  ASSERT_EQ(big.Init(20, 3, 0), noErr);
  for (char c : {'a', 'b', 'c'}) {
    char e[20];
    std::memset(e, c, sizeof e);
    ASSERT_EQ(big.Append(e), noErr);
  }
  // All three places are taken, so Move has to allocate its scratch element and fails before
  // touching the data. The checks read byte 19, the last of the 20, to see that whole elements are
  // moved.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(big.Move(0, 2), memFullErr);
  EXPECT_EQ(static_cast<char*>(big.GetPtr(0))[19], 'a');
  EXPECT_EQ(big.Move(0, 2), noErr);
  std::string order;
  for (UInt32 i = 0; i < 3; ++i) order += static_cast<char*>(big.GetPtr(i))[19];
  EXPECT_EQ(order, "bca");
  big.RemoveAt(2);  // now a spare element serves
  EXPECT_EQ(big.Move(1, 0), noErr);
  EXPECT_EQ(static_cast<char*>(big.GetPtr(0))[0], 'c');
  SetMemoryFailureCountdown(0);
}

// The second argument of Move is the index the element has afterwards, not a gap in the old order:
// Move(1, 3) turns 0 1 2 3 4 into 0 2 3 1 4, and Move(3, 1) is its exact inverse.
TEST(ZArray, MoveSwapAndCopies) {
  ZArray a;
  ASSERT_EQ(a.Init(4, 4, 0x10), noErr);
  AppendAll(a, {0, 1, 2, 3, 4});
  ASSERT_EQ(a.Move(1, 3), noErr);
  EXPECT_EQ(Contents(a), (std::vector<SInt32>{0, 2, 3, 1, 4}));
  ASSERT_EQ(a.Move(3, 1), noErr);
  EXPECT_EQ(Contents(a), (std::vector<SInt32>{0, 1, 2, 3, 4}));
  a.Swap(0, 4);
  EXPECT_EQ(Contents(a), (std::vector<SInt32>{4, 1, 2, 3, 0}));

  // Odd and 2-byte element sizes exchange by smaller units.
  for (UInt32 size : {3u, 6u}) {
    ZArray b;
    ASSERT_EQ(b.Init(size, 2, 0), noErr);
    // Both buffers hold 6 bytes; with an element size of 3 just the first three are taken and
    // compared.
    UInt8 x[6] = {1, 2, 3, 4, 5, 6}, y[6] = {9, 8, 7, 6, 5, 4};
    b.Append(x);
    b.Append(y);
    b.Swap(0, 1);
    EXPECT_EQ(std::memcmp(b.GetPtr(0), y, size), 0);
    EXPECT_EQ(std::memcmp(b.GetPtr(1), x, size), 0);
  }

  // The lock is set before copying to show that a copy takes it over. GetFlags still answers 0x10,
  // so the lock state is not reported among the flags.
  a.SetLocked(true);
  ZArray::Iterator it(&a, 2);
  ZArray copy(a);
  EXPECT_EQ(Contents(copy), Contents(a));
  EXPECT_EQ(copy.GetCapacity(), a.GetCapacity());
  EXPECT_EQ(copy.GetFlags(), 0x10u);
  EXPECT_TRUE(copy.IsLocked());
  EXPECT_NE(copy.GetStorage(), a.GetStorage());
  ZArray* clone = nullptr;
  ASSERT_EQ(a.Clone(&clone), noErr);
  // Clone hands a new object to the caller, who has to delete it.
  std::unique_ptr<ZArray> holder(clone);
  EXPECT_EQ(Contents(*clone), Contents(a));
  EXPECT_EQ(a.CopyInto(copy), kArrayAlreadyInitializedErr);
  // Iterators stay with the source.
  a.SetLocked(false);
  SInt32 v = 42;
  // An insertion into the clone must not move an iterator registered with the source. The same
  // insertion into the source moves it from 2 to 3.
  clone->InsertAt(&v, 0);
  EXPECT_EQ(it.GetIndex(), 2u);
  a.InsertAt(&v, 0);
  EXPECT_EQ(it.GetIndex(), 3u);
}

// A position lies between elements: at 2 in a b c d the next one is c. Changes before the position
// shift it, while changes at or behind it leave the number alone. That is why an element inserted
// at 2 is handed out next, and why removing c makes d the next one.
TEST(ZArrayIterator, StaysOnItsElement) {
  struct Case {
    bool insert;
    UInt32 at;
    SInt32 nextAfter;
  } cases[] = {
      {true, 2, 99},   // inserted exactly at the position: handed out next
      {true, 1, 'c'},  // before: still c
      {false, 1, 'c'}, // removed before: still c
      {false, 2, 'd'}, // its own element removed: the one behind it
      {true, 3, 'c'},
      {false, 3, 'c'},
  };
  for (const Case& c : cases) {
    ZArray a;
    ASSERT_EQ(a.Init(4, 2, 0), noErr);
    AppendAll(a, {'a', 'b', 'c', 'd'});
    ZArray::Iterator it(&a, 2);
    if (c.insert) {
      SInt32 v = 99;
      ASSERT_EQ(a.InsertAt(&v, c.at), noErr);
    } else {
      a.RemoveAt(c.at);
    }
    SInt32 next = 0;
    ASSERT_TRUE(it.Next(&next));
    EXPECT_EQ(next, c.nextAfter) << c.insert << " " << c.at;
  }
}

TEST(ZArrayIterator, RandomChangesWithManyLiveIterators) {
  // A fixed seed makes a failure repeatable. The vector mirrors the array's contents, and expected
  // mirrors the position of each live iterator.
  std::mt19937 rng(12345);
  ZArray a;
  ASSERT_EQ(a.Init(4, 3, 0), noErr);
  std::vector<SInt32> model;
  SInt32 nextValue = 0;
  for (int i = 0; i < 10; ++i) {
    model.push_back(nextValue);
    ASSERT_EQ(a.Append(&nextValue), noErr);
    ++nextValue;
  }
  std::vector<std::unique_ptr<ZArray::Iterator>> its;
  std::vector<UInt32> expected;
  for (UInt32 k = 0; k <= 10; k += 2) {
    its.push_back(std::make_unique<ZArray::Iterator>(&a, k));
    expected.push_back(k);
  }
  for (int step = 0; step < 3000; ++step) {
    // Below three elements an insertion is forced, so the model is never empty and the modulo in
    // the removal branch never divides by zero.
    bool insert = model.size() < 3 || rng() % 2 == 0;
    if (insert) {
      UInt32 at = rng() % (model.size() + 1);
      ASSERT_EQ(a.InsertAt(&nextValue, at), noErr);
      model.insert(model.begin() + at, nextValue++);
      // Strictly less: an iterator exactly at the insertion point stays there and will hand out
      // the new element.
      for (UInt32& e : expected)
        if (at < e) ++e;
    } else {
      UInt32 at = rng() % model.size();
      a.RemoveAt(at);
      model.erase(model.begin() + at);
      for (UInt32& e : expected)
        if (at < e) --e;
    }
    if (step % 500 == 250) {  // one iterator leaves, another comes
      // The oldest iterator goes each time. That happens at steps 250, 750 and so on, six times in
      // all, so the six original iterators are all replaced before the end.
      its.erase(its.begin());
      expected.erase(expected.begin());
      UInt32 k = rng() % (model.size() + 1);
      its.push_back(std::make_unique<ZArray::Iterator>(&a, k));
      expected.push_back(k);
    }
    for (size_t i = 0; i < its.size(); ++i) {
      ASSERT_EQ(its[i]->GetIndex(), expected[i]) << step;
      ASSERT_EQ(its[i]->AtEnd(), expected[i] >= model.size());
    }
  }
  ASSERT_EQ(Contents(a), model);
  // Walk forwards then backwards with the pointer forms.
  ZArray::Iterator walk(&a);
  std::vector<SInt32> seen;
  void* p;
  while (walk.NextPtr(&p)) seen.push_back(*static_cast<SInt32*>(p));
  EXPECT_EQ(seen, model);
  EXPECT_TRUE(walk.AtEnd());
  // Previous returns the elements last to first, so inserting each at the front rebuilds the
  // forward order.
  seen.clear();
  while (walk.PreviousPtr(&p)) seen.insert(seen.begin(), *static_cast<SInt32*>(p));
  EXPECT_EQ(seen, model);
  EXPECT_TRUE(walk.AtStart());
  a.RemoveAll();
  for (auto& it : its) EXPECT_EQ(it->GetIndex(), 0u);
}

TEST(ZArrayIterator, DetachedIteratorsAreSafe) {
  ZArray uninitialised;
  ZArray::Iterator none(nullptr), empty(&uninitialised);
  SInt32 v;
  // A detached iterator is at its start and its end at once, so a loop in either direction stops
  // immediately. One made on an uninitialised array counts as detached too: it reports no array.
  for (ZArray::Iterator* it : {&none, &empty}) {
    EXPECT_FALSE(it->Next(&v));
    EXPECT_FALSE(it->Previous(&v));
    EXPECT_TRUE(it->AtStart());
    EXPECT_TRUE(it->AtEnd());
    EXPECT_EQ(it->GetArray(), nullptr);
  }
  // On the heap, so that the array can be destroyed while iterators on it still exist.
  auto* a = new ZArray;
  ASSERT_EQ(a->Init(4, 2, 0), noErr);
  AppendAll(*a, {1, 2, 3});
  ZArray::Iterator first(a, 1), beyond(a, 10);
  // The copy is registered on its own: detaching first later leaves it attached, and the array's
  // destructor detaches it.
  ZArray::Iterator copy(first);
  EXPECT_EQ(beyond.GetIndex(), 3u);  // clamped to the count
  EXPECT_EQ(copy.GetIndex(), 1u);
  copy.SetIndex(7);
  EXPECT_EQ(copy.GetIndex(), 3u);
  first.Detach();
  EXPECT_TRUE(first.AtEnd());
  delete a;  // the others are detached now and are destroyed later
  EXPECT_EQ(beyond.GetArray(), nullptr);
  EXPECT_EQ(copy.GetArray(), nullptr);
  EXPECT_FALSE(copy.Previous(&v));
}

// The comparison counts pin the algorithm as well as the order. Pure selection needs n(n-1)/2
// calls, 6 for four elements and 66 for twelve; for 13 that would be 78, and the partition step
// brings it to 55. The sort isn't stable: in the first case the two keys of 2 end with tags 2, 0.
TEST(ZArraySort, EqualKeysEndWhereTheAlgorithmPutsThem) {
  // Golden orders: selection sort only up to 12 elements, one partition
  // step first at 13, and a run over several partitions at 30.
  struct Case {
    std::vector<SInt32> keys;
    std::vector<SInt32> tags;
    int comparisons;
  } cases[] = {
      {{2, 1, 2, 1}, {1, 3, 2, 0}, 6},
      {{3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2}, {1, 4, 7, 10, 5, 2, 8, 11, 6, 9, 3, 0}, 66},
      {{3, 1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3}, {10, 1, 4, 7, 2, 5, 11, 8, 12, 0, 9, 6, 3}, 55},
      {{5, 3, 5, 1, 3, 5, 1, 1, 3, 5, 0, 2, 2, 4, 4, 0, 5, 3, 2, 1, 0, 4, 3, 5, 1, 2, 0, 3, 4, 5},
       {20, 26, 15, 10, 19, 7, 24, 3, 6, 25, 11, 12, 18, 22, 1,
        17, 27, 8,  4,  14, 21, 13, 28, 29, 0, 23, 16, 9, 5, 2},
       167},
  };
  for (const Case& c : cases) {
    ZArray a;
    ASSERT_EQ(a.Init(sizeof(Tagged), 8, 0), noErr);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      Tagged t{c.keys[i], SInt32(i)};
      ASSERT_EQ(a.Append(&t), noErr);
    }
    int comparisons = 0;
    a.Sort(CompareTaggedKeys, &comparisons);
    std::vector<SInt32> tags;
    for (UInt32 i = 0; i < a.GetCount(); ++i) tags.push_back(static_cast<Tagged*>(a.GetPtr(i))->tag);
    EXPECT_EQ(tags, c.tags) << c.keys.size();
    EXPECT_EQ(comparisons, c.comparisons) << c.keys.size();
  }
}

TEST(ZArraySort, RandomSortedAndReverseInput) {
  std::mt19937 rng(7);
  enum Shape { kRandom, kFewKeys, kSorted, kReverse };
  for (Shape shape : {kRandom, kFewKeys, kSorted, kReverse}) {
    // The sizes cover empty and single arrays and both sides of the switch from selection to
    // partitioning between 12 and 13.
    for (UInt32 n : {0u, 1u, 2u, 12u, 13u, 14u, 40u, 1000u}) {
      std::vector<SInt32> values(n);
      for (UInt32 i = 0; i < n; ++i) {
        switch (shape) {
          case kRandom: values[i] = SInt32(rng()); break;
          case kFewKeys: values[i] = SInt32(rng() % 5) - 2; break;
          case kSorted: values[i] = SInt32(i) * 3 - 100; break;
          case kReverse: values[i] = 5000 - SInt32(i); break;
        }
      }
      ZArray a;
      ASSERT_EQ(a.Init(4, 16, 0), noErr);
      for (SInt32 v : values) ASSERT_EQ(a.Append(&v), noErr);
      a.Sort(CompareSInt32Elements, nullptr);
      std::sort(values.begin(), values.end());
      ASSERT_EQ(Contents(a), values) << shape << " " << n;
    }
  }
}

TEST(ZArraySort, SortRangeLeavesTheRestAlone) {
  ZArray a;
  ASSERT_EQ(a.Init(4, 8, 0), noErr);
  std::vector<SInt32> v = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, -1};
  for (SInt32 x : v) a.Append(&x);
  // The arguments are a start and a count, so indices 2 to 18 are sorted. The -1 at the end and
  // the 11 before it are smaller than some elements inside, and would move if the sort reached
  // past its range.
  a.SortRange(2, 17, CompareSInt32Elements, nullptr);
  std::sort(v.begin() + 2, v.begin() + 19);
  EXPECT_EQ(Contents(a), v);
}

TEST(ZArraySort, ReadyComparisons) {
  UInt32 big = 0xFFFFFFFF, one = 1;
  EXPECT_GT(CompareUInt32Elements(&big, &one, nullptr), 0);
  EXPECT_LT(CompareSInt32Elements(&big, &one, nullptr), 0);  // -1 < 1
  EXPECT_EQ(CompareUInt32Elements(&one, &one, nullptr), 0);
  UInt16 u = 0xFFFF, w = 1;
  // The 16-bit comparisons return the exact difference, which always fits an SInt32: 65535 - 1,
  // and -1 - 1 for the same bits read as signed. For the 32-bit ones the difference may not fit,
  // so only the sign is checked.
  EXPECT_EQ(CompareUInt16Elements(&u, &w, nullptr), 65534);
  EXPECT_EQ(CompareSInt16Elements(&u, &w, nullptr), -2);
}

TEST(ZArraySearch, FindFirstAndLastAgreeWithTheStandardLibrary) {
  std::mt19937 rng(99);
  for (int round = 0; round < 3; ++round) {
    std::vector<SInt32> values(200);
    for (size_t i = 0; i < values.size(); ++i)
      values[i] = round == 0 ? SInt32(rng() % 50) : round == 1 ? SInt32(i / 4) : SInt32(50 - i / 4);
    ZArray a;
    ASSERT_EQ(a.Init(4, 32, 0), noErr);
    for (SInt32 v : values) a.Append(&v);
    // The keys run past the values on both sides, so -1 and 51 are never present and test the
    // not-found answer. The rounds use random values, then rising and falling runs of four equal
    // ones, where first and last differ by 3.
    for (SInt32 key = -1; key <= 51; ++key) {
      auto pred = [](const void* e, void* user) -> Boolean {
        return *static_cast<const SInt32*>(e) == *static_cast<SInt32*>(user);
      };
      auto first = std::find(values.begin(), values.end(), key);
      auto last = std::find(values.rbegin(), values.rend(), key);
      SInt32 wantFirst = first == values.end() ? -1 : SInt32(first - values.begin());
      // Turns a reverse iterator into a forward index: for the last of 200 elements rend - last is
      // 200, giving 199.
      SInt32 wantLast = last == values.rend() ? -1 : SInt32(values.rend() - last - 1);
      ASSERT_EQ(a.FindFirst(pred, &key), wantFirst) << key;
      ASSERT_EQ(a.FindLast(pred, &key), wantLast) << key;
    }
  }
}
