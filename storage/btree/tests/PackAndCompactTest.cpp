// Packing and compaction on trees kept in files: freed nodes, the records
// and iterators kept, the file agreeing afterwards, the used nodes moved to
// the lowest numbers, progress reports and a cancel part way, and the
// refusals of node relocation.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/BitMaps.h"
#include "foundation/ZProgress.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "storage/btree/tests/BTreeRecords.h"
#include "storage/btree/tests/NumberKeys.h"
#include "storage/btree/tests/TreeFiles.h"
#include "tests/fixtures/TestSupport.h"

using namespace btreetest;

namespace {

class RecordingProgress : public ZProgress {
 public:
  OSErr SetMax(UInt32 maximum) override {
    max = maximum;
    value = 0;
    return noErr;
  }
  OSErr Reset() override {
    value = 0;
    return noErr;
  }
  UInt32 GetMax() override { return max; }
  UInt32 GetValue() override { return value; }
  OSErr SetValue(UInt32 v) override {
    value = v;
    calls++;
    return cancelAfter != 0 && calls >= cancelAfter ? OSErr(userCanceledErr) : OSErr(noErr);
  }
  OSErr Finish() override {
    finished = true;
    value = max;
    return noErr;
  }
  UInt32 max = 0, value = 0;
  int calls = 0;
  int cancelAfter = 0;  // 0: never
  bool finished = false;
};

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys = new NumberKeys();
    path = dir / "tree";
    WriteFreshTreeFile(path, keys, 512, 16);
    file = std::make_unique<FileTree>(path, keys, 1, 16);
    ASSERT_EQ(file->error, noErr);
  }
  void TearDown() override {
    file.reset();
    keys->Release();
  }
  ZIOBTree* Tree() { return file->tree.get(); }
  // Records 1..count, then every other one deleted: half-empty leaves.
  void FillAndThin(UInt32 count) {
    for (UInt32 n = 1; n <= count; n++) {
      Bytes r = NumberRecord(n, 50);
      ASSERT_EQ(Tree()->Insert(r.data(), 50, nullptr), noErr);
    }
    for (UInt32 n = 1; n <= count; n += 2) {
      Bytes k = NumberKey(n);
      TreePosition p;
      ASSERT_EQ(Tree()->Search(k.data(), &p, nullptr, nullptr), noErr);
      ASSERT_EQ(Tree()->Delete(p), noErr);
    }
  }
  std::vector<std::vector<UInt8>> Records() {
    std::vector<std::vector<UInt8>> records;
    EXPECT_TRUE(CollectLeafRecords(*Tree(), &records));
    return records;
  }
  UInt32 NumberAt(const ZBTreeIterator& it) {
    UInt8* r;
    UInt32 length;
    EXPECT_EQ(it.GetRecord(&r, &length), noErr);
    return GetBE32(r + kNumberKeyValue);
  }

  testsupport::TempDir dir;
  std::string path;
  NumberKeys* keys = nullptr;
  std::unique_ptr<FileTree> file;
};

TEST_F(PackTest, PackingFreesNodesAndKeepsRecordsAndIterators) {
  FillAndThin(400);
  const BTreeHeaderRecord before = Tree()->GetHeader();
  const auto records = Records();
  // Iterators on a record near each end and one in the middle.
  std::vector<std::unique_ptr<ZBTreeIterator>> iterators;
  for (UInt32 n : {2u, 200u, 400u}) {
    Bytes k = NumberKey(n);
    iterators.push_back(std::make_unique<ZBTreeIterator>(Tree(), k.data(), ZBTreeIterator::kOn));
  }
  RecordingProgress progress;
  ASSERT_EQ(Tree()->PackNodes(&progress), noErr);
  const BTreeHeaderRecord& after = Tree()->GetHeader();
  EXPECT_EQ(after.totalNodes, before.totalNodes);
  EXPECT_GT(after.freeNodes, before.freeNodes + (before.totalNodes - before.freeNodes) / 3);
  EXPECT_EQ(Records(), records);
  EXPECT_EQ(NumberAt(*iterators[0]), 2u);
  EXPECT_EQ(NumberAt(*iterators[1]), 200u);
  EXPECT_EQ(NumberAt(*iterators[2]), 400u);
  EXPECT_TRUE(CheckTreeInvariants(*Tree()));
  EXPECT_TRUE(StoredTreeMatches(*Tree(), path));
  // One for each node looked at, and one for each node freed.
  EXPECT_GE(progress.GetValue(), after.freeNodes - before.freeNodes);
  // Packed once, packing again frees nothing.
  const UInt32 free = after.freeNodes;
  ASSERT_EQ(Tree()->PackNodes(), noErr);
  EXPECT_EQ(Tree()->GetHeader().freeNodes, free);
}

TEST_F(PackTest, CompactionMovesTheUsedNodesToTheLowestNumbers) {
  FillAndThin(600);
  const auto records = Records();
  Bytes k = NumberKey(300);
  ZBTreeIterator iterator(Tree(), k.data(), ZBTreeIterator::kOn);
  RecordingProgress progress;
  ASSERT_EQ(Tree()->Compact(&progress, false), noErr);
  const BTreeHeaderRecord& h = Tree()->GetHeader();
  const UInt32 used = h.totalNodes - h.freeNodes;
  for (UInt32 n = 0; n < h.totalNodes; n++)
    EXPECT_EQ(Tree()->IsNodeFree(BTreeNodeNumber(UInt16(n))), n >= used) << n;
  EXPECT_EQ(Records(), records);
  EXPECT_EQ(NumberAt(iterator), 300u);
  EXPECT_TRUE(CheckTreeInvariants(*Tree()));
  EXPECT_TRUE(StoredTreeMatches(*Tree(), path));
  EXPECT_TRUE(progress.finished);
  EXPECT_GT(progress.GetMax(), 0u);
  // Nothing left to gain: with the only-when-useful option nothing moves.
  const std::string before = testsupport::Sha256(path);
  ASSERT_EQ(Tree()->Compact(nullptr, true), noErr);
  EXPECT_EQ(testsupport::Sha256(path), before);
}

TEST_F(PackTest, ACancelledCompactionLeavesASoundTreeOnDisk) {
  FillAndThin(600);
  ASSERT_EQ(Tree()->Flush(), noErr);
  const auto records = Records();
  // How many reports a whole compaction makes, on a copy of the file.
  const std::string copy = dir / "copy";
  testsupport::WriteFile(copy, testsupport::ReadFile(path));
  RecordingProgress whole;
  {
    FileTree other(copy, keys, 1, 16);
    ASSERT_EQ(other->Compact(&whole, false), noErr);
  }
  ASSERT_GT(whole.calls, 30);
  // Cancelled while renumbering (in the last reports), then while packing.
  for (int cancelAfter : {whole.calls - 5, 10}) {
    RecordingProgress progress;
    progress.cancelAfter = cancelAfter;
    EXPECT_EQ(Tree()->Compact(&progress, false), userCanceledErr) << cancelAfter;
    EXPECT_FALSE(progress.finished);
    EXPECT_EQ(Records(), records);
    EXPECT_TRUE(CheckTreeInvariants(*Tree()));
    EXPECT_TRUE(StoredTreeMatches(*Tree(), path));
  }
}

TEST_F(PackTest, RelocationRefusesWhatIsNotATreeNode) {
  FillAndThin(100);
  BTreeNodeNumber moved;
  UInt16 next = 1;
  EXPECT_EQ(Tree()->RelocateNode(BTreeNodeNumber(0), &next, &moved), kBTreeErrBadNode);
  EXPECT_EQ(Tree()->RelocateNode(BTreeNodeNumber(UInt16(Tree()->GetHeader().totalNodes)), &next, &moved),
            kBTreeErrBadNode);
  // A node below the running number stays where it is.
  next = 10;
  EXPECT_EQ(Tree()->RelocateNode(BTreeNodeNumber(3), &next, &moved), noErr);
  EXPECT_EQ(moved, BTreeNodeNumber(3));
  EXPECT_EQ(next, 10);
  // A used node at the running number stays, and the number moves on.
  next = 3;
  EXPECT_EQ(Tree()->RelocateNode(BTreeNodeNumber(3), &next, &moved), noErr);
  EXPECT_EQ(next, 4);
  // The last leaf, damaged: an index-node height, then a header kind.
  ASSERT_EQ(Tree()->PackNodes(), noErr);
  const BTreeNodeNumber last = Tree()->GetHeader().LastLeaf();
  ASSERT_TRUE(FindFirstClearBit(*Tree()->GetNodeMap(), last.Value(), 1, nullptr));  // room below it
  UInt8* node;
  ASSERT_EQ(Tree()->GetNode(last, &node), noErr);
  node[kNodeHeight] = 2;
  next = 1;
  EXPECT_EQ(Tree()->RelocateNode(last, &next, &moved), kBTreeErrBadHeight);
  ASSERT_EQ(Tree()->GetNode(last, &node), noErr);
  node[kNodeHeight] = 1;
  node[kNodeKind] = UInt8(kBTHeaderNode);
  next = 1;
  EXPECT_EQ(Tree()->RelocateNode(last, &next, &moved), kBTreeErrBadKind);
  ASSERT_EQ(Tree()->GetNode(last, &node), noErr);
  node[kNodeKind] = UInt8(kBTLeafNode);
}

}  // namespace
