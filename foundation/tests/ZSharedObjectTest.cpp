/*
 * Follows reference counts from creation to destruction, first by hand with Retain and Release and
 * then through a holder object. A shared deaths counter tells a lowered count from an actual
 * deletion.
 */
#include <gtest/gtest.h>

#include "foundation/ZSharedObject.h"

namespace {
struct Probe : ZSharedObject {
  explicit Probe(int* deaths) : fDeaths(deaths) {}
  ~Probe() override { ++*fDeaths; }
  int* fDeaths;
};
}  // namespace

TEST(ZSharedObject, CountStartsAtOneAlsoForCopies) {
  int deaths = 0;
  Probe* a = new Probe(&deaths);
  a->Retain();
  a->Retain();
  // The copy takes over the deaths pointer but not the three references, so one counter records
  // the end of both objects.
  Probe* b = new Probe(*a);
  EXPECT_EQ(a->GetRefCount(), 3);
  EXPECT_EQ(b->GetRefCount(), 1);
  b->Release();
  EXPECT_EQ(deaths, 1);
  a->Release();
  a->Release();
  EXPECT_EQ(deaths, 1);
  a->Release();
  EXPECT_EQ(deaths, 2);
}

TEST(ZSharedObjectRef, HolderRetainsAssignsTakesAndClears) {
  int deaths = 0;
  Probe* a = new Probe(&deaths);
  {
    ZSharedObjectRef ref(a, true);
    EXPECT_EQ(a->GetRefCount(), 2);
    ref.Assign(a);  // the object already held: nothing changes
    EXPECT_EQ(a->GetRefCount(), 2);
  }
  EXPECT_EQ(a->GetRefCount(), 1);
  {
    ZSharedObjectRef adopt(a, false);  // adopts the caller's reference
    // Take empties the holder without releasing, so the end of the block leaves the count at 1.
    ZSharedObject* taken = adopt.Take();
    EXPECT_EQ(taken, a);
  }
  EXPECT_EQ(deaths, 0);
  EXPECT_EQ(a->GetRefCount(), 1);
  {
    ZSharedObjectRef ref(a, false);
    Probe* b = new Probe(&deaths);
    ref.Assign(b);  // releases a (count 1: destroyed), retains b
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(b->GetRefCount(), 2);
    b->Release();
    // After the Release above, the holder has the last reference to b, so clearing it destroys the
    // object.
    ref.Clear();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(ref.Get(), nullptr);
  }
}
