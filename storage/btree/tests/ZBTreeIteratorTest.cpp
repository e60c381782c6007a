// Iterators at the ends of the records, built on positions and keys in each
// mode, copied, refused positions, and an iterator that meets a damaged
// node; pins taken through iterators and manual access.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZBTreeManual.h"
#include "storage/btree/ZBTreeNodeLock.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/BTreeRecords.h"
#include "storage/btree/tests/NumberKeys.h"
#include "storage/cache/ZCache.h"

using namespace btreetest;

namespace {

class IteratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys = new NumberKeys();
    ZMemoryBTree* raw;
    ASSERT_EQ(ZMemoryBTree::Create(&raw, keys, 32, 512, 0, 16, 0), noErr);
    tree.reset(raw);
    // 10, 20, ..., 400 in leaves of about ten records.
    for (UInt32 n = 1; n <= 40; n++) {
      Bytes r = NumberRecord(n * 10, 40);
      ASSERT_EQ(tree->Insert(r.data(), 40, nullptr), noErr);
    }
    ASSERT_GE(tree->GetHeader().treeDepth, 2);
  }
  void TearDown() override {
    tree.reset();
    keys->Release();
  }
  static UInt32 Number(const UInt8* record) { return record ? GetBE32(record + kNumberKeyValue) : 0; }
  TreePosition Find(UInt32 n) {
    Bytes k = NumberKey(n);
    TreePosition p = 0;
    tree->Search(k.data(), &p, nullptr, nullptr);
    return p;
  }
  UInt32 NextNumber(ZBTreeIterator& it) {
    UInt8* r;
    UInt32 length;
    return it.Next(&r, &length) ? Number(r) : 0;
  }
  UInt32 PreviousNumber(ZBTreeIterator& it) {
    UInt8* r;
    UInt32 length;
    return it.Previous(&r, &length) ? Number(r) : 0;
  }

  NumberKeys* keys = nullptr;
  std::unique_ptr<ZMemoryBTree> tree;
};

TEST_F(IteratorTest, EndsOfTheRecords) {
  ZBTreeIterator forward(tree.get());
  EXPECT_EQ(NextNumber(forward), 10u);
  ZBTreeIterator backward(tree.get());
  EXPECT_EQ(PreviousNumber(backward), 0u);  // before the first: nothing before it
  ZBTreeIterator fromEnd(tree.get(), true);
  EXPECT_EQ(PreviousNumber(fromEnd), 400u);

  // Past the last record: false, status 0, after the last; again false;
  // then back to the last record.
  ZBTreeIterator it(tree.get(), Find(400), ZBTreeIterator::kOn);
  UInt8* r = reinterpret_cast<UInt8*>(1);
  UInt32 length = 1;
  EXPECT_FALSE(it.Next(&r, &length));
  EXPECT_EQ(r, nullptr);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(it.GetStatus(), noErr);
  EXPECT_TRUE(it.IsAfterLast());
  EXPECT_FALSE(it.Next(&r, &length));
  EXPECT_EQ(PreviousNumber(it), 400u);
  EXPECT_EQ(PreviousNumber(it), 390u);

  // The whole run both ways, across leaves.
  ZBTreeIterator walk(tree.get());
  for (UInt32 n = 1; n <= 40; n++) ASSERT_EQ(NextNumber(walk), n * 10);
  EXPECT_EQ(NextNumber(walk), 0u);
  for (UInt32 n = 40; n >= 1; n--) ASSERT_EQ(PreviousNumber(walk), n * 10);
  EXPECT_TRUE(walk.IsBeforeFirst() == false);
  EXPECT_EQ(PreviousNumber(walk), 0u);
  EXPECT_TRUE(walk.IsBeforeFirst());
}

TEST_F(IteratorTest, BuiltOnKeysAndPositionsInEachMode) {
  struct Case {
    UInt32 key;
    ZBTreeIterator::Mode mode;
    OSErr status;
    UInt32 on;    // record the iterator names (0: unpositioned)
    UInt32 next;  // what Next then yields
  };
  const Case cases[] = {
      {150, ZBTreeIterator::kBefore, noErr, 140, 150},  // found: one back
      {155, ZBTreeIterator::kBefore, kBTreeErrNotFound, 150, 160},
      {150, ZBTreeIterator::kOn, noErr, 150, 160},
      {155, ZBTreeIterator::kOn, kBTreeErrNotFound, 150, 160},
      {150, ZBTreeIterator::kAfter, noErr, 160, 170},
      {155, ZBTreeIterator::kAfter, noErr, 160, 170},
      // Below every key: before the first, status 23004.
      {5, ZBTreeIterator::kOn, kBTreeErrNotFound, 0, 10},
      {10, ZBTreeIterator::kBefore, noErr, 0, 10},
  };
  for (const Case& c : cases) {
    Bytes key = NumberKey(c.key);
    ZBTreeIterator it(tree.get(), key.data(), c.mode);
    EXPECT_EQ(it.GetStatus(), c.status) << c.key << " mode " << int(c.mode);
    UInt8* r = nullptr;
    UInt32 length;
    if (c.on == 0) {
      EXPECT_TRUE(it.IsBeforeFirst()) << c.key;
    } else {
      ASSERT_EQ(it.GetRecord(&r, &length), noErr) << c.key;
      EXPECT_EQ(Number(r), c.on) << c.key << " mode " << int(c.mode);
    }
    EXPECT_EQ(NextNumber(it), c.next) << c.key << " mode " << int(c.mode);
  }
  // Positions: mode 0 yields the record at the position on the first Next.
  for (UInt32 n : {10u, 110u, 400u}) {
    ZBTreeIterator before(tree.get(), Find(n), ZBTreeIterator::kBefore);
    EXPECT_EQ(NextNumber(before), n);
    ZBTreeIterator after(tree.get(), Find(n), ZBTreeIterator::kAfter);
    UInt8* r = nullptr;
    UInt32 length;
    if (n == 400) {
      EXPECT_TRUE(after.IsAfterLast());
    } else {
      ASSERT_EQ(after.GetRecord(&r, &length), noErr);
      EXPECT_EQ(Number(r), n + 10);
    }
  }
}

TEST_F(IteratorTest, CopiesAreIndependentLiveIterators) {
  ZBTreeIterator it(tree.get(), Find(200), ZBTreeIterator::kOn);
  ZBTreeIterator copy(it);
  EXPECT_EQ(copy.GetPosition(), it.GetPosition());
  EXPECT_EQ(copy.GetTree(), tree.get());
  EXPECT_EQ(NextNumber(copy), 210u);
  EXPECT_EQ(NextNumber(it), 210u);
  // Both follow a deletion before them.
  ASSERT_EQ(tree->Delete(Find(100)), noErr);
  UInt8* r;
  UInt32 length;
  ASSERT_EQ(copy.GetRecord(&r, &length), noErr);
  EXPECT_EQ(Number(r), 210u);
  ZBTreeIterator detached(nullptr);
  ZBTreeIterator detachedCopy(detached);
  EXPECT_TRUE(detachedCopy.IsBeforeFirst() && detachedCopy.IsAfterLast());
  EXPECT_EQ(detachedCopy.GetRecord(&r, &length), kBTreeErrNotFound);
}

TEST_F(IteratorTest, PositionsThatAreRefused) {
  ZBTreeIterator it(tree.get());
  const BTreeNodeNumber root = tree->GetHeader().Root();
  EXPECT_EQ(it.SetPosition(MakeTreePosition(root, 0)), kBTreeErrBadNode);  // an index node
  const TreePosition first = Find(10);
  EXPECT_EQ(it.SetPosition(first + 200), kBTreeErrBadIndex);
  EXPECT_EQ(it.SetPosition(0), kBTreeErrBadNode);
  EXPECT_EQ(it.SetPosition(MakeTreePosition(BTreeNodeNumber(31), 0)), kBTreeErrBadNode);  // a free node
  EXPECT_EQ(it.SetPosition(MakeTreePosition(BTreeNodeNumber(500), 0)), kBTreeErrBadNode);
  EXPECT_EQ(it.GetRecord(nullptr, nullptr), kBTreeErrNotFound);
  // A position that cannot be taken builds an unpositioned iterator.
  ZBTreeIterator refused(tree.get(), MakeTreePosition(root, 0), ZBTreeIterator::kAfter);
  EXPECT_EQ(refused.GetStatus(), kBTreeErrBadNode);
  EXPECT_EQ(refused.GetPosition(), 0u);
}

TEST_F(IteratorTest, AnErrorDetachesTheIterator) {
  ZBTreeIterator it(tree.get(), Find(10), ZBTreeIterator::kOn);
  // Damage the first leaf's forward link, then step off its end.
  UInt8* leaf;
  ASSERT_EQ(tree->GetNode(tree->GetHeader().FirstLeaf(), &leaf), noErr);
  const UInt16 count = NodeRecordCount(leaf);
  PutBE32(leaf + kNodeForwardLink, 0x7000);
  for (UInt16 i = 1; i < count; i++) ASSERT_NE(NextNumber(it), 0u);
  EXPECT_FALSE(it.Next(nullptr, nullptr));
  EXPECT_EQ(it.GetStatus(), kBTreeErrBadNode);
  EXPECT_EQ(it.GetTree(), nullptr);
  EXPECT_FALSE(it.Next(nullptr, nullptr));
  EXPECT_FALSE(it.Previous(nullptr, nullptr));
  EXPECT_EQ(it.GetStatus(), kBTreeErrBadNode);
}

TEST_F(IteratorTest, DestroyingTheTreeDetachesItsIterators) {
  ZBTreeIterator it(tree.get(), Find(10), ZBTreeIterator::kOn);
  tree.reset();
  EXPECT_EQ(it.GetTree(), nullptr);
  EXPECT_FALSE(it.Next(nullptr, nullptr));
}

// Pins are counted by a tree that records them.
class PinCountingTree : public ZMemoryBTree {
 public:
  static std::unique_ptr<PinCountingTree> Make(ZBTreeRecord* keys) {
    std::unique_ptr<PinCountingTree> tree(new PinCountingTree(keys));
    if (tree->FinishOpen() != noErr) return nullptr;
    return tree;
  }
  OSErr LockNode(BTreeNodeNumber node) override {
    if (node.Value() == 7) return kCacheErrNotCached;  // a node that cannot be pinned
    pins++;
    return noErr;
  }
  OSErr UnlockNode(BTreeNodeNumber) override {
    pins--;
    return noErr;
  }
  int pins = 0;

 private:
  explicit PinCountingTree(ZBTreeRecord* keys) : ZMemoryBTree(keys, 16, 512, 0, 8, 0) {}
};

TEST(NodeLock, PinsThroughIteratorsAndManualAccess) {
  NumberKeys* keys = new NumberKeys();
  {
    auto tree = PinCountingTree::Make(keys);
    Bytes r = NumberRecord(1, 40);
    ASSERT_EQ(tree->Insert(r.data(), 40, nullptr), noErr);
    ZBTreeIterator unpositioned(tree.get());
    {
      ZBTreeNodeLock lock(unpositioned);
      EXPECT_TRUE(lock.GetNode().IsNone());
      EXPECT_EQ(tree->pins, 0);
    }
    ZBTreeIterator on(tree.get());
    ASSERT_TRUE(on.Next(nullptr, nullptr));
    {
      ZBTreeNodeLock lock(on);
      EXPECT_EQ(lock.GetNode(), PositionNode(on.GetPosition()));
      EXPECT_EQ(tree->pins, 1);
    }
    EXPECT_EQ(tree->pins, 0);
    ZBTreeManual manual(tree.get());
    {
      // A node beyond the tree, and one the tree cannot pin: nothing to
      // unpin afterwards.
      ZBTreeNodeLock beyond(&manual, BTreeNodeNumber(16));
      ZBTreeNodeLock refused(&manual, BTreeNodeNumber(7));
      ZBTreeNodeLock pinned(&manual, BTreeNodeNumber(1));
      EXPECT_TRUE(beyond.GetNode().IsNone());
      EXPECT_TRUE(refused.GetNode().IsNone());
      EXPECT_EQ(tree->pins, 1);
    }
    EXPECT_EQ(tree->pins, 0);
  }
  keys->Release();
}

}  // namespace
