// Wiping a B-tree file's free space: free nodes whole, the gap between the
// records and the offset table of nodes in use, nothing else; nodes whose
// count or free-space offset would put the gap outside the node are left
// alone and reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "foundation/BitMaps.h"
#include "storage/btree/tests/BTreeRecords.h"
#include "storage/btree/tests/CheckerSupport.h"
#include "storage/btree/tests/TreeFiles.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/WipeBTreeFreeSpace.h"
#include "volumes/hfs/tests/TestStores.h"

using namespace btreetest;

namespace {

constexpr UInt32 kNodeSize = 512;

class WipeTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir / "tree";
    WriteFreshTreeFile(path, factory.Descriptor(), kNodeSize, 16);
    FileTree t(path, factory.Descriptor(), 0, 16);
    ASSERT_EQ(t.error, noErr);
    std::mt19937 rng(5);
    std::vector<Bytes> inserted;
    for (int i = 0; i < 600; i++) {
      Bytes r = factory.RandomRecord(rng);
      if (t->Insert(r.data(), UInt32(r.size()), nullptr) == noErr) inserted.push_back(r);
    }
    // Runs of deletions empty whole leaves; single ones leave gaps.
    for (size_t i = 0; i < inserted.size(); i++) {
      if (i % 3 != 0 && (i / 40) % 2 == 0) continue;
      TreePosition p;
      ASSERT_EQ(t->Search(inserted[i].data(), &p, nullptr, nullptr), noErr);
      ASSERT_EQ(t->Delete(p), noErr);
    }
    ASSERT_EQ(t->Flush(), noErr);
  }

  // Wipes the tree kept in the file; the file's bytes before and after.
  OSErr Wipe(const void* pattern, std::vector<BTreeNodeNumber>* skipped = nullptr,
             teststores::TestProgress* progress = nullptr) {
    before = testsupport::ReadFile(path);
    OSErr err;
    {
      FileTree t(path, factory.Descriptor(), 0, 0);
      EXPECT_EQ(t.error, noErr);
      err = WipeBTreeFreeSpace(t.tree.get(), progress, pattern, 0, skipped);
    }
    after = testsupport::ReadFile(path);
    return err;
  }

  const UInt8* Before(UInt32 n) const { return before.data() + size_t(n) * kNodeSize; }
  const UInt8* After(UInt32 n) const { return after.data() + size_t(n) * kNodeSize; }
  bool Unchanged(UInt32 n) const { return std::equal(Before(n), Before(n) + kNodeSize, After(n)); }

  testsupport::TempDir dir;
  std::string path;
  HfsPlusExtentsFactory factory;
  std::vector<UInt8> before, after;
};

TEST_F(WipeTreeTest, FreeNodesAndGapsTakeThePatternAndNothingElseChanges) {
  // A pattern of 0xFF would make every free node a leaf by its kind byte.
  std::vector<UInt8> pattern(kNodeSize);
  for (UInt32 i = 0; i < kNodeSize; i++) pattern[i] = i % 7 == 0 ? 0xFF : UInt8(0xC0 + i % 13);
  pattern[8] = 0xFF;
  std::vector<Bytes> records;
  {
    FileTree t(path, factory.Descriptor(), 0, 0, false);
    ASSERT_TRUE(CollectLeafRecords(*t.tree, &records));
  }
  teststores::TestProgress progress;
  ASSERT_EQ(Wipe(pattern.data(), nullptr, &progress), noErr);
  ASSERT_EQ(after.size(), before.size());
  TreeBytes tree(before);
  const UInt32 total = tree.Header().totalNodes;
  EXPECT_EQ(progress.value, total - 1);
  EXPECT_TRUE(Unchanged(0)) << "the header node";
  int freeNodes = 0, gaps = 0;
  for (UInt32 n = 1; n < total; n++) {
    SCOPED_TRACE(n);
    if (!tree.MapBit(n)) {
      freeNodes++;
      EXPECT_EQ(After(n)[kNodeKind], 0);
      for (UInt32 i = 0; i < kNodeSize; i++) {
        if (i != kNodeKind) {
          ASSERT_EQ(After(n)[i], pattern[i]);
        }
      }
      continue;
    }
    const UInt16 count = NodeRecordCount(Before(n));
    const UInt32 gapStart = NodeOffset(Before(n), kNodeSize, count);
    const UInt32 gapEnd = kNodeSize - 2 * (count + 1u);
    ASSERT_TRUE(std::equal(Before(n), Before(n) + gapStart, After(n)));
    ASSERT_TRUE(std::equal(Before(n) + gapEnd, Before(n) + kNodeSize, After(n) + gapEnd));
    if (gapEnd - gapStart > 2) {
      gaps++;
      ASSERT_TRUE(std::equal(pattern.begin(), pattern.begin() + (gapEnd - gapStart), After(n) + gapStart));
    } else {
      ASSERT_TRUE(Unchanged(n));
    }
  }
  EXPECT_GT(freeNodes, 5);
  EXPECT_GT(gaps, 5);
  FileTree t(path, factory.Descriptor(), 0, 0, false);
  std::vector<Bytes> again;
  ASSERT_TRUE(CollectLeafRecords(*t.tree, &again));
  EXPECT_EQ(again, records);
  ZIORef file(OpenFileStore(path, false), false);
  EXPECT_TRUE(CheckerFindsNothing(file.Get(), factory.Descriptor()));
}

TEST_F(WipeTreeTest, WithoutAPatternZeros) {
  ASSERT_EQ(Wipe(nullptr), noErr);
  TreeBytes tree(before);
  for (UInt32 n = 1; n < tree.Header().totalNodes; n++) {
    if (tree.MapBit(n)) continue;
    EXPECT_TRUE(std::all_of(After(n), After(n) + kNodeSize, [](UInt8 b) { return b == 0; })) << n;
  }
}

// Counts and free-space offsets that would put the gap outside the node,
// and gaps of two bytes or less.
TEST_F(WipeTreeTest, NodesWithoutARoomyGapAreLeftAlone) {
  TreeBytes tree(testsupport::ReadFile(path));
  const std::vector<UInt32> leaves = tree.Level(1);
  ASSERT_GE(leaves.size(), 6u);
  auto slot = [&](UInt32 n) { return NodeRecordCount(tree.Node(n)); };
  // Record count so large that the table would reach the descriptor.
  SetNodeRecordCount(tree.Node(leaves[0]), UInt16(kNodeSize / 2 - 7));
  // Free-space offset inside the descriptor.
  SetNodeOffset(tree.Node(leaves[1]), kNodeSize, slot(leaves[1]), 6);
  // Free-space offset past the table's start.
  SetNodeOffset(tree.Node(leaves[2]), kNodeSize, slot(leaves[2]), UInt16(kNodeSize - 2));
  // Count whose table would cover the whole node.
  SetNodeRecordCount(tree.Node(leaves[3]), 0xFFFF);
  // A gap of exactly two bytes, and none: untouched, not reported.
  SetNodeOffset(tree.Node(leaves[4]), kNodeSize, slot(leaves[4]),
                UInt16(kNodeSize - 2 * (slot(leaves[4]) + 1u) - 2));
  SetNodeOffset(tree.Node(leaves[5]), kNodeSize, slot(leaves[5]), UInt16(kNodeSize - 2 * (slot(leaves[5]) + 1u)));
  testsupport::WriteFile(path, tree.bytes);

  std::vector<BTreeNodeNumber> skipped;
  EXPECT_EQ(Wipe(nullptr, &skipped), kBTreeErrBadOffsets);
  std::vector<BTreeNodeNumber> expected;
  for (int i = 0; i < 4; i++) expected.push_back(BTreeNodeNumber(UInt16(leaves[i])));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(skipped, expected);
  for (int i = 0; i < 6; i++) EXPECT_TRUE(Unchanged(leaves[i])) << "leaf " << i;
  // The others were wiped all the same.
  const UInt32 freeNode = tree.FreeNode();
  ASSERT_NE(freeNode, 0u);
  EXPECT_TRUE(std::all_of(After(freeNode), After(freeNode) + kNodeSize, [](UInt8 b) { return b == 0; }));
}

TEST_F(WipeTreeTest, CancelEndsTheWipe) {
  teststores::TestProgress progress;
  progress.cancelAt = 4;
  EXPECT_EQ(Wipe(nullptr, nullptr, &progress), userCanceledErr);
  EXPECT_EQ(progress.value, 4u);
}

}  // namespace
