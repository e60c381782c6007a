/*
 * Verifies that arrays of reference-counted objects hold one reference for each non-null element
 * and give it back on replacement, removal and destruction. The tests follow GetRefCount through a
 * series of edits, while a deaths counter shows when an object is really destroyed. The untyped
 * array is covered first, including insertions that fail, and then the typed one with a class
 * whose counted base sits at an offset.
 */
#include <gtest/gtest.h>

#include <memory>

#include "foundation/ZSharedObjArray.h"
#include "foundation/ZSharedObjectArray.h"

namespace {
struct Tracked : ZSharedObject {
  explicit Tracked(int* deaths = nullptr) : fDeaths(deaths) {}
  ~Tracked() override {
    if (fDeaths) ++*fDeaths;
  }
  int* fDeaths;
};

// ZSharedObject is not the first base: its address differs from the object's.
struct Other {
  virtual ~Other() {}
  long fPad[3] = {1, 2, 3};
};
// Other holds data and comes first, so converting Mixed* to ZSharedObject* shifts the address.
// Typed access has to shift it back for ValueAt to equal m.
struct Mixed : Other, ZSharedObject {
  explicit Mixed(int* deaths) : fDeaths(deaths) {}
  ~Mixed() override { ++*fDeaths; }
  int* fDeaths;
};
}  // namespace

TEST(ZSharedObjArray, HoldsOneReferencePerElement) {
  int deaths = 0;
  Tracked* a = new Tracked(&deaths);
  Tracked* b = new Tracked(&deaths);
  {
    ZSharedObjArray array(4, 0);
    ZSharedObject* obj = a;
    ASSERT_EQ(array.Append(&obj), noErr);
    ASSERT_EQ(array.AppendValue(a), noErr);
    // One reference from new and one from each append. Append takes the address of a pointer,
    // AppendValue the pointer itself.
    EXPECT_EQ(a->GetRefCount(), 3);
    ZSharedObject* none = nullptr;
    ASSERT_EQ(array.InsertAt(&none, 0), noErr);  // nulls are allowed and skipped
    ASSERT_EQ(array.InsertValueAt(b, 1), noErr);
    // The array is now [null, b, a, a].
    EXPECT_EQ(b->GetRefCount(), 2);

    array.SetAt(&obj, 2);  // the object already there: unchanged
    EXPECT_EQ(a->GetRefCount(), 3);
    array.SetValueAt(b, 2);  // a out, b in
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(b->GetRefCount(), 3);
    array.SetValueAt(a, 4);  // past the count: ignored
    EXPECT_EQ(a->GetRefCount(), 2);

    {
      ZSharedObjArray copy(array);  // both hold references
      // With [null, b, b, a] as the source, the copy adds two references to b: 3 + 2 = 5.
      EXPECT_EQ(b->GetRefCount(), 5);
      // A clone is a plain pointer array and holds none.
      ZArray* clone = nullptr;
      ASSERT_EQ(array.Clone(&clone), noErr);
      std::unique_ptr<ZArray> holder(clone);
      EXPECT_EQ(dynamic_cast<ZSharedObjArray*>(clone), nullptr);
      auto* plain = dynamic_cast<ZGenericScalarArray<ZPtrArrayItem*>*>(clone);
      ASSERT_NE(plain, nullptr);
      EXPECT_EQ(plain->ValueAt(1), ZSharedObjArray::ToItem(b));
      EXPECT_EQ(b->GetRefCount(), 5);
    }
    EXPECT_EQ(b->GetRefCount(), 3);

    array.RemoveAt(1);  // [null, b, a]
    EXPECT_EQ(b->GetRefCount(), 2);
    array.Move(2, 0);  // moves pointers only
    EXPECT_EQ(a->GetRefCount(), 2);
    EXPECT_EQ(array.ValueAt(0), a);
  }
  // Destroying the array gave every reference back.
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 1);
  EXPECT_EQ(deaths, 0);

  {
    // The array may hold the last reference.
    ZSharedObjArray array(4, 0);
    array.AppendValue(a);
    // The append raised the count to 2; this leaves only the array's reference, so RemoveAll
    // destroys the object.
    a->Release();
    array.RemoveAll();
    EXPECT_EQ(deaths, 1);
  }
  b->Release();
  EXPECT_EQ(deaths, 2);
}

TEST(ZSharedObjArray, FailedInsertionRetainsNothing) {
  // An object on the stack must keep its starting reference, since a count of zero would delete
  // something that did not come from new.
  Tracked p;
  ZSharedObjArray array(1, kArrayFixed);
  ASSERT_EQ(array.AppendValue(&p), noErr);
  EXPECT_EQ(array.AppendValue(&p), kArrayFullErr);
  EXPECT_EQ(array.InsertValueAt(&p, 0), kArrayFullErr);
  ZSharedObject* obj = &p;
  EXPECT_EQ(array.Append(&obj), kArrayFullErr);
  // The array is full as well, but the out-of-range index is what gets reported.
  EXPECT_EQ(array.InsertAt(&obj, 5), kArrayIndexErr);
  EXPECT_EQ(p.GetRefCount(), 2);
  array.RemoveAll();
  EXPECT_EQ(p.GetRefCount(), 1);
}

TEST(ZSharedObjectArray, TypedElementsKeepTheirAddresses) {
  int deaths = 0;
  Mixed* m = new Mixed(&deaths);
  {
    ZSharedObjectArray<Mixed>* array = nullptr;
    ASSERT_EQ(ZSharedObjectArray<Mixed>::Create(2, 0, &array), noErr);
    std::unique_ptr<ZSharedObjectArray<Mixed>> holder(array);
    ASSERT_EQ(array->AppendValue(m), noErr);
    ASSERT_EQ(array->InsertValueAt(m, 0), noErr);
    EXPECT_EQ(m->GetRefCount(), 3);
    EXPECT_EQ(array->ValueAt(1), m);
    EXPECT_EQ(array->IndexOfValue(m), 0);
    ZSharedObjectArray<Mixed>::Iterator it(array);
    EXPECT_EQ(it.NextValue(), m);
    EXPECT_EQ(it.NextValue(), m);
    EXPECT_EQ(it.NextValue(), nullptr);
    // Drops the creation reference and leaves the array's two, so the object dies when holder
    // deletes the array.
    m->Release();
  }
  EXPECT_EQ(deaths, 1);
}
