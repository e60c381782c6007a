// Manual node access on a tree kept in a file: parent and child navigation,
// the node number check, node copies through the cache and to the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "storage/btree/ZBTreeManual.h"
#include "storage/btree/tests/BTreeRecords.h"
#include "storage/btree/tests/NumberKeys.h"
#include "storage/btree/tests/TreeFiles.h"
#include "tests/fixtures/TestSupport.h"

using namespace btreetest;

namespace {

// Fixture with a tree stored in a file and manual access opened on it. A 512-byte node has 496
// bytes for records and their 2-byte offset slots, so a leaf holds at most eight 60-byte records.
// Thirty records therefore need several leaves under one index root.
class ManualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    keys = new NumberKeys();
    path = dir / "tree";
    WriteFreshTreeFile(path, keys, 512, 32);
    file = std::make_unique<FileTree>(path, keys);
    ASSERT_EQ(file->error, noErr);
    for (UInt32 n = 1; n <= 30; n++) {
      Bytes r = NumberRecord(n, 60);
      ASSERT_EQ((*file)->Insert(r.data(), 60, nullptr), noErr);
    }
    ASSERT_EQ((*file)->GetHeader().treeDepth, 2);
    ASSERT_EQ(ZBTreeManual::Create(&raw, file->tree.get()), noErr);
    manual.reset(raw);
  }
  // Taken down in reverse order of creation: manual access before the tree it was created on, and
  // the test's reference to the descriptor last.
  void TearDown() override {
    manual.reset();
    file.reset();
    keys->Release();
  }

  testsupport::TempDir dir;
  std::string path;
  NumberKeys* keys = nullptr;
  std::unique_ptr<FileTree> file;
  // Only carries the pointer out of Create; manual owns the object from the reset on.
  ZBTreeManual* raw = nullptr;
  std::unique_ptr<ZBTreeManual> manual;
};

TEST_F(ManualTest, ParentsAndChildren) {
  const BTreeNodeNumber root = manual->GetRootNode();
  // Starts at 1 so that the check below shows the failed call setting it to 0.
  TreePosition position = 1;
  EXPECT_EQ(manual->GetParentNode(root, &position), kBTreeErrIsRoot);
  EXPECT_EQ(position, 0u);
  UInt8* buffer;
  ASSERT_EQ(manual->GetNode(root, &buffer, true, nullptr), noErr);
  const UInt16 children = NodeRecordCount(buffer);
  ASSERT_GE(children, 2);
  // A round trip: the child that root record i names must lead back to that same record.
  for (UInt16 i = 0; i < children; i++) {
    BTreeNodeNumber child;
    ASSERT_EQ(manual->GetChildNode(MakeTreePosition(root, i), &child), noErr);
    ASSERT_EQ(manual->GetParentNode(child, &position), noErr);
    EXPECT_EQ(position, MakeTreePosition(root, i));
  }
  BTreeNodeNumber child;
  EXPECT_EQ(manual->GetChildNode(MakeTreePosition(manual->GetFirstLeafNode(), 0), &child), kBTreeErrBadKind);
  // Indexes run from 0 to children - 1, so children is the first one out of range.
  EXPECT_EQ(manual->GetChildNode(MakeTreePosition(root, children), &child), kBTreeErrBadIndex);
  EXPECT_EQ(manual->GetParentNode(BTreeNodeNumber(0), &position), kBTreeErrBadKind);  // the header node
}

TEST_F(ManualTest, NodeNumbersAreCheckedAgainstTheTotal) {
  UInt8* buffer;
  const UInt16 total = manual->GetTotalNodes();
  // The total is the first number refused and total - 1 the last accepted, which pins the boundary
  // from both sides.
  EXPECT_EQ(manual->GetNode(BTreeNodeNumber(total), &buffer, true, nullptr), kBTreeErrBadNode);
  EXPECT_EQ(manual->GetNode(BTreeNodeNumber(UInt16(total - 1)), &buffer, true, nullptr), noErr);
  EXPECT_EQ(manual->LockNode(BTreeNodeNumber(total)), kBTreeErrBadNode);
  EXPECT_EQ(manual->UnlockNode(BTreeNodeNumber(total)), kBTreeErrBadNode);
  EXPECT_EQ(manual->MarkNodeDirty(BTreeNodeNumber(total)), kBTreeErrBadNode);
  std::vector<UInt8> copy(512);
  EXPECT_EQ(manual->ReadNode(BTreeNodeNumber(total), copy.data()), kBTreeErrBadNode);
  EXPECT_EQ(manual->GetFreeNodes(), (*file)->GetHeader().freeNodes);
  EXPECT_EQ(manual->GetTreeDepth(), 2);
  EXPECT_EQ(manual->GetNodeMap(), (*file)->GetNodeMap());
  // The offset slot of record i is 2 (i + 1) bytes from the node's end.
  EXPECT_EQ(manual->GetOffsetSlot(buffer, 3), buffer + 512 - 8);
}

TEST_F(ManualTest, NodesWrittenReachTheCacheAndThenTheFile) {
  // A free node can be overwritten with bytes that are no valid node without hurting the tree.
  const BTreeNodeNumber spare(UInt16(manual->GetTotalNodes() - 1));
  ASSERT_TRUE((*file)->IsNodeFree(spare));
  std::vector<UInt8> pattern(512);
  for (size_t i = 0; i < pattern.size(); i++) pattern[i] = UInt8(i * 7);
  ASSERT_EQ(manual->WriteNode(spare, pattern.data()), noErr);
  std::vector<UInt8> back(512, 0);
  ASSERT_EQ(manual->ReadNode(spare, back.data()), noErr);
  EXPECT_EQ(back, pattern);
  ASSERT_EQ(manual->Flush(), noErr);
  const std::vector<uint8_t> bytes = testsupport::ReadFile(path);
  // Node n starts at byte n * 512 of the file; node 31 of 32, for example, starts at 15872.
  EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), bytes.begin() + size_t(spare.Value()) * 512));
  // Map bits through the tree's own operations.
  EXPECT_EQ(manual->MarkNodeUsed(spare), noErr);
  EXPECT_FALSE((*file)->IsNodeFree(spare));
  EXPECT_EQ(manual->MarkNodeFree(spare), noErr);
  // Growth through the tree's store.
  const UInt16 total = manual->GetTotalNodes();
  // FileTree's default growth is 8 nodes, so one extension takes 32 nodes to 40.
  EXPECT_EQ(manual->Extend(), noErr);
  EXPECT_EQ(manual->GetTotalNodes(), total + 8);
}

}  // namespace
