/*
 * Exercises arrays of records, of plain pointers and of deletable objects, along with the
 * iterators that walk them. The tests build small arrays, change them by index or by value and
 * compare the contents with results worked out by hand. An array comes up either ready for use,
 * through Create or a sizing constructor, or default-constructed, in which case appending is
 * refused and lookups find nothing. Object lifetimes are observed through a counter that
 * destructors increment.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/ZGenericArray.h"
#include "foundation/ZGenericPtrArray.h"
#include "foundation/ZObjectArray.h"
#include "foundation/ZPtrArrayIterator.h"

namespace {
struct Rec {
  UInt16 a;
  UInt64 b;
};

// The counter belongs to the test and has to outlive the objects, because the destructor writes
// through the pointer.
struct Counted {
  explicit Counted(int* deaths) : fDeaths(deaths) {}
  ~Counted() { ++*fDeaths; }
  int* fDeaths;
};
}  // namespace

TEST(ZGenericArray, RecordsWithTypedIterators) {
  ZGenericArray<Rec>* array = nullptr;
  ASSERT_EQ(ZGenericArray<Rec>::Create(2, 0, &array), noErr);
  std::unique_ptr<ZGenericArray<Rec>> holder(array);
  EXPECT_EQ(array->GetElementSize(), sizeof(Rec));
  for (UInt16 i = 0; i < 5; ++i) {
    // Shifting by 40 puts the value above the low 32 bits, so an element copy that lost the upper
    // half of b would read back 0 for i = 3.
    Rec r{i, UInt64(i) << 40};
    ASSERT_EQ(array->Append(&r), noErr);
  }
  EXPECT_EQ(array->ItemPtr(3)->b, UInt64(3) << 40);

  // Starting at 1, Next copies element 1 and NextPtr points at element 2; PreviousPtr then goes
  // back over 2 and Previous over 1.
  ZGenericArray<Rec>::Iterator it(array, 1);
  Rec r{};
  ASSERT_TRUE(it.Next(r));
  EXPECT_EQ(r.a, 1);
  Rec* p = nullptr;
  ASSERT_TRUE(it.NextPtr(p));
  EXPECT_EQ(p, array->ItemPtr(2));
  ASSERT_TRUE(it.PreviousPtr(p));
  ASSERT_TRUE(it.Previous(r));
  EXPECT_EQ(r.a, 1);

  ZGenericArray<Rec> copy(*array);
  EXPECT_EQ(copy.GetCount(), 5u);
  EXPECT_EQ(copy.ItemPtr(4)->b, UInt64(4) << 40);
  // A record array has no Clone of its own: the clone is a plain array.
  ZArray* clone = nullptr;
  ASSERT_EQ(array->Clone(&clone), noErr);
  std::unique_ptr<ZArray> cloneHolder(clone);
  EXPECT_EQ(dynamic_cast<ZGenericArray<Rec>*>(clone), nullptr);
  EXPECT_EQ(clone->GetCount(), 5u);

  ZGenericArray<Rec> unset;  // uninitialised until Init
  EXPECT_EQ(unset.Append(&r), kArrayNotInitializedErr);
}

TEST(ZPtrArray, ByValueOperations) {
  int x = 1, y = 2, z = 3;
  ZGenericPtrArray<int*> array(2, 0);
  EXPECT_EQ(array.GetElementSize(), sizeof(void*));
  ASSERT_EQ(array.AppendValue(&x), noErr);
  ASSERT_EQ(array.AppendValue(&z), noErr);
  ASSERT_EQ(array.InsertValueAt(&y, 1), noErr);
  EXPECT_EQ(array.InsertValueAt(&y, 4), kArrayIndexErr);
  EXPECT_EQ(array.ValueAt(1), &y);
  EXPECT_EQ(array.IndexOfValue(&z), 2);
  EXPECT_EQ(array.IndexOfValue(nullptr), -1);
  array.SetValueAt(&x, 3);  // at the count: ignored
  EXPECT_EQ(array.GetCount(), 3u);
  array.SetValueAt(&x, 2);
  EXPECT_EQ(array.ValueAt(2), &x);
  UInt32 index = 0;
  ASSERT_EQ(array.AppendValue(nullptr, &index), noErr);
  EXPECT_EQ(index, 3u);

  // The loop reads indexes 0 to 3 and has then passed the null at 3, so stepping back meets that
  // null first and &x at 2 next. A null from NextValue can therefore mean a stored null as well as
  // the end.
  ZGenericPtrArray<int*>::Iterator it(&array);
  std::vector<int*> seen;
  while (int* p = it.NextValue()) seen.push_back(p);  // stops at the stored null
  EXPECT_EQ(seen, (std::vector<int*>{&x, &y, &x}));
  EXPECT_EQ(it.PreviousValue(), nullptr);  // the stored null again
  EXPECT_EQ(it.PreviousValue(), &x);
  it.SetIndex(0);
  EXPECT_EQ(it.PreviousValue(), nullptr);

  // The clone is a scalar array with the same pointers.
  ZArray* clone = nullptr;
  ASSERT_EQ(array.Clone(&clone), noErr);
  std::unique_ptr<ZArray> holder(clone);
  auto* scalar = dynamic_cast<ZGenericScalarArray<ZPtrArrayItem*>*>(clone);
  ASSERT_NE(scalar, nullptr);
  EXPECT_EQ(dynamic_cast<ZGenericPtrArray<int*>*>(clone), nullptr);
  EXPECT_EQ(scalar->ValueAt(1), ZGenericPtrArray<int*>::ToItem(&y));

  ZPtrArray unset;
  EXPECT_EQ(unset.ValueAt(0), nullptr);
  EXPECT_EQ(unset.IndexOfValue(nullptr), -1);
  ZPtrArrayIterator none(&unset);
  EXPECT_EQ(none.NextValue(), nullptr);
}

TEST(ZObjectArray, DeleteAllDeletesEachObjectOnce) {
  int deaths = 0;
  Counted* p = new Counted(&deaths);
  Counted* q = new Counted(&deaths);
  Counted* r = new Counted(&deaths);
  {
    ZObjectArray<Counted> array(4, 0);
    // Six non-null entries name three distinct objects, so deaths must come to 3, not 6. The cast
    // on nullptr lets the compiler deduce one element type for the braced list.
    for (Counted* c : {p, q, p, (Counted*)nullptr, q, r, p}) ASSERT_EQ(array.AppendValue(c), noErr);
    ZObjectArray<Counted>::Iterator it(&array, 5);
    array.DeleteAll();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(array.GetCount(), 0u);
    // The iterator stood at 5; emptying the array has to bring it back so that it does not point
    // past the count.
    EXPECT_TRUE(it.AtStart());
    ASSERT_EQ(array.AppendValue(new Counted(&deaths)), noErr);
    array.DeleteAll();
    EXPECT_EQ(deaths, 4);
  }
  {
    ZObjectArray<Counted> keeps(4, 0);
    Counted* s = new Counted(&deaths);
    keeps.AppendValue(s);
    keeps.RemoveAll();  // removal deletes nothing
    EXPECT_EQ(deaths, 4);
    delete s;
  }
}
