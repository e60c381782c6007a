/*
 * Tests an array that keeps its elements ordered by a caller-supplied comparison. Entries carry a
 * key that decides the order and a tag that does not, so the tests can tell equal keys apart.
 * Random insertions and searches are checked against a sorted std::vector, and small fixed cases
 * then cover placement among equals, refusal of duplicates, a change of comparison and cloning.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "foundation/ZSortedArray.h"

namespace {
struct Entry {
  SInt32 key;
  SInt32 tag;
};

// Gives the sign of key against element. Comparing instead of subtracting avoids overflow when the
// keys are far apart.
SInt32 CompareKeys(const void* key, const void* element, void*) {
  SInt32 a = static_cast<const Entry*>(key)->key, b = static_cast<const Entry*>(element)->key;
  return a < b ? -1 : (a > b ? 1 : 0);
}
// Negation simply swaps the order, because CompareKeys yields only -1, 0 or 1.
SInt32 CompareKeysDescending(const void* key, const void* element, void* user) {
  return -CompareKeys(key, element, user);
}

std::vector<SInt32> Keys(const ZSortedArray& a) {
  std::vector<SInt32> v;
  for (UInt32 i = 0; i < a.GetCount(); ++i) v.push_back(static_cast<Entry*>(a.GetPtr(i))->key);
  return v;
}
std::vector<SInt32> Tags(const ZSortedArray& a) {
  std::vector<SInt32> v;
  for (UInt32 i = 0; i < a.GetCount(); ++i) v.push_back(static_cast<Entry*>(a.GetPtr(i))->tag);
  return v;
}

// Tags number the entries from 0 in order of arrival. A failed ASSERT returns from this helper
// alone, and the calling test carries on.
void Fill(ZSortedArray& a, std::initializer_list<SInt32> keys) {
  SInt32 tag = 0;
  for (SInt32 k : keys) {
    Entry e{k, tag++};
    ASSERT_EQ(a.Append(&e), noErr);
  }
}
}  // namespace

TEST(ZSortedArray, SearchAgreesWithTheStandardLibraryOnRandomData) {
  // A fixed seed makes every run use the same sequence, so a failure can be repeated.
  std::mt19937 rng(2024);
  // With 600 entries, a range of 10 forces long runs of equal keys, while 1 << 30 leaves nearly
  // all keys distinct.
  for (SInt32 range : {10, 1000, 1 << 30}) {
    ZSortedArray firsts(sizeof(Entry), CompareKeys, nullptr, false, 64, 0);
    ZSortedArray lasts(sizeof(Entry), CompareKeys, nullptr, false, 64, 0);
    ZSortedArray met(sizeof(Entry), CompareKeys, nullptr, false, 64, 0);
    firsts.SetEqualKeyPlacement(kSortedPlaceFirst);
    lasts.SetEqualKeyPlacement(kSortedPlaceLast);
    std::vector<SInt32> model;
    for (SInt32 i = 0; i < 600; ++i) {
      // The modulo is taken unsigned, so keys fall between 0 and range - 1. The tag i records
      // arrival.
      Entry e{SInt32(rng() % UInt32(range)), i};
      ASSERT_EQ(firsts.Append(&e), noErr);
      ASSERT_EQ(lasts.Append(&e), noErr);
      ASSERT_EQ(met.Append(&e), noErr);
      // Inserting at the upper bound keeps the model sorted without a separate sort.
      model.insert(std::upper_bound(model.begin(), model.end(), e.key), e.key);
    }
    ASSERT_EQ(Keys(firsts), model);
    ASSERT_EQ(Keys(lasts), model);
    ASSERT_EQ(Keys(met), model);
    // Placement 2 keeps equal keys in arrival order, placement 1 reverses it.
    std::vector<SInt32> lastTags = Tags(lasts), firstTags = Tags(firsts);
    for (size_t i = 1; i < model.size(); ++i) {
      // Only neighbours with equal keys say anything about placement; tags of different keys may
      // come in either order.
      if (model[i] != model[i - 1]) continue;
      ASSERT_LT(lastTags[i - 1], lastTags[i]);
      ASSERT_GT(firstTags[i - 1], firstTags[i]);
    }

    for (int probe = 0; probe < 400; ++probe) {
      Entry key{SInt32(rng() % UInt32(range)), 0};
      // Every fourth probe borrows a stored key, so hits occur even in the widest range, where a
      // random key would almost never match.
      if (probe % 4 == 0) key.key = model[rng() % model.size()];
      auto lower = std::lower_bound(model.begin(), model.end(), key.key) - model.begin();
      auto upper = std::upper_bound(model.begin(), model.end(), key.key) - model.begin();
      bool present = lower != upper;
      UInt32 index = 9999;
      ASSERT_EQ(firsts.Search(&key, &index), present);
      ASSERT_EQ(index, UInt32(lower));
      ASSERT_EQ(lasts.Search(&key, &index), present);
      // For a present key the last equal element is one before the upper bound. For an absent key
      // both bounds coincide at the insertion point.
      ASSERT_EQ(index, present ? UInt32(upper - 1) : UInt32(lower));
      ASSERT_EQ(met.Search(&key, &index), present);
      // This placement may report any member of the run, so only the bounds of the run can be
      // checked.
      if (present) {
        ASSERT_GE(index, UInt32(lower));
        ASSERT_LT(index, UInt32(upper));
      } else {
        ASSERT_EQ(index, UInt32(lower));
      }
      ASSERT_EQ(met.Search(&key), present);
    }
  }
}

TEST(ZSortedArray, PlacementOfEqualKeys) {
  // In {1, 2, 2, 2, 3} the equal keys fill indexes 1 to 3: placing first gives 1 and placing last
  // gives 4, just after the run. The remaining case expects 2, inside the run.
  struct Case {
    UInt8 placement;
    UInt32 index;
  } cases[] = {{kSortedPlaceMet, 2}, {kSortedPlaceFirst, 1}, {kSortedPlaceLast, 4}};
  for (const Case& c : cases) {
    ZSortedArray a(sizeof(Entry), CompareKeys, nullptr, false, 8, 0);
    Fill(a, {1, 2, 2, 2, 3});
    // Set only after the fill, so it governs just the entry tagged 99.
    a.SetEqualKeyPlacement(c.placement);
    Entry e{2, 99};
    UInt32 index = 0;
    ASSERT_EQ(a.Append(&e, &index), noErr);
    EXPECT_EQ(index, c.index);
    EXPECT_EQ(Tags(a)[c.index], 99);
  }
}

TEST(ZSortedArray, UniqueArrayRefusesEqualKeys) {
  ZSortedArray* a = nullptr;
  ASSERT_EQ(ZSortedArray::Create(sizeof(Entry), CompareKeys, nullptr, true, 4, 0, &a), noErr);
  std::unique_ptr<ZSortedArray> holder(a);
  // Tags follow this list, so after sorting the key 9 carries tag 2, which Find copies back below.
  Fill(*a, {5, 1, 9, 3});
  EXPECT_EQ(Keys(*a), (std::vector<SInt32>{1, 3, 5, 9}));
  Entry e{5, 42};
  UInt32 index = 0;
  // The refused append still reports where the equal key stands: 5 is at index 2 of {1, 3, 5, 9}.
  EXPECT_EQ(a->Append(&e, &index), kSortedArrayDuplicateErr);
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(a->GetCount(), 4u);

  Entry key{9, 0};
  ASSERT_TRUE(a->Find(&key, &index));
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(key.tag, 2);  // the stored element was copied over the key
  Entry big{100, -1};
  EXPECT_FALSE(a->Find(&big, &index));
  EXPECT_EQ(index, 4u);  // a key above all: the count
  EXPECT_EQ(big.tag, -1);

  ZSortedArray empty(sizeof(Entry), CompareKeys, nullptr, true, 4, 0);
  // A nonzero start value shows that a failed search writes the index too.
  index = 7;
  EXPECT_FALSE(empty.Search(&key, &index));
  EXPECT_EQ(index, 0u);
}

TEST(ZSortedArray, NewComparisonResortsAndClonesCarryTheOrder) {
  int userData = 0;
  ZSortedArray a(sizeof(Entry), CompareKeys, &userData, false, 4, 0);
  a.SetEqualKeyPlacement(kSortedPlaceLast);
  Fill(a, {4, 8, 1, 6, 3, 9, 2, 7, 5, 0, 11, 10, 12, 13});
  a.SetComparison(CompareKeysDescending);
  EXPECT_EQ(Keys(a), (std::vector<SInt32>{13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
  Entry e{-1, 0};
  UInt32 index = 0;
  // In descending order -1 belongs after the fourteen existing keys, hence index 14.
  ASSERT_EQ(a.Append(&e, &index), noErr);
  EXPECT_EQ(index, 14u);

  ZArray* cloned = nullptr;
  ASSERT_EQ(a.Clone(&cloned), noErr);
  std::unique_ptr<ZArray> holder(cloned);
  auto* clone = dynamic_cast<ZSortedArray*>(cloned);
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->GetComparison(), CompareKeysDescending);
  EXPECT_EQ(clone->GetUserData(), &userData);
  EXPECT_EQ(clone->GetEqualKeyPlacement(), kSortedPlaceLast);
  EXPECT_FALSE(clone->IsUnique());
  // Landing at 0 shows that the clone really inserts by the descending comparison; ascending order
  // would put 20 last.
  Entry f{20, 0};
  ASSERT_EQ(clone->Append(&f, &index), noErr);
  EXPECT_EQ(index, 0u);
  ZSortedArray copy(*clone);
  EXPECT_EQ(Keys(copy), Keys(*clone));
  EXPECT_EQ(copy.GetComparison(), CompareKeysDescending);
}
