// Attributes trees: inline and fork attributes written and read back, names
// equal under the case-folded order taken as one attribute, the checks of a
// fork attribute's runs, deletion, and a tree of the later layout, which is
// read in its own name order and never written.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/HFSFormat.h"
#include "storage/btree/AttributesTree.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZLargeExtentListRef.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "storage/btree/tests/BTreeRecords.h"

using namespace btreetest;

namespace {

typedef std::vector<std::pair<UInt32, UInt32>> ExtentRuns;

// The text must fit the fixed unit array of HFSUniStr255, as nothing here cuts it.
HFSUniStr255 AttrName(const std::u16string& text) {
  HFSUniStr255 name;
  name.length = UInt16(text.size());
  for (size_t i = 0; i < text.size(); i++) name.unicode[i] = text[i];
  return name;
}

// Copies the list into plain pairs, so that a whole list can be compared with the expected runs in
// one EXPECT_EQ.
ExtentRuns LargeListRuns(Handle list) {
  ExtentRuns out;
  for (UInt32 i = 0; i < GetLargeExtentCount(list); i++)
    out.push_back({GetLargeExtents(list)[i].startBlock, GetLargeExtents(list)[i].blockCount});
  return out;
}

std::unique_ptr<ZMemoryBTree> AttributesTree(ZAttributesRecord::Layout layout) {
  ZAttributesRecord* descriptor = ZAttributesRecord::GetShared(layout);
  ZMemoryBTree* raw = nullptr;
  // 16 nodes of 4096 bytes, growing by 16. The pack limit of 0 lets the tree grow without packing
  // first.
  EXPECT_EQ(ZMemoryBTree::Create(&raw, descriptor, 16, 4096, 0, 16, 0), noErr);
  // Gives back the reference from GetShared. The tree goes on using the descriptor, so it has to
  // hold a reference of its own.
  descriptor->Release();
  return std::unique_ptr<ZMemoryBTree>(raw);
}

// An attribute record written by the test itself: key, type, then data.
Bytes RawAttribute(UInt32 fileID, UInt32 start, const std::u16string& name, const Bytes& data) {
  Bytes key(kHFSPlusAttrKeyName + 2 * name.size(), 0);
  // The length field does not count its own two bytes. A name of 4 units makes a key of 14 + 8 =
  // 22 bytes with 20 stored here.
  Put16(key, kHFSPlusAttrKeyLength, UInt16(kHFSPlusAttrKeyMinLength + 2 * name.size()));
  Put32(key, kHFSPlusAttrKeyFileID, fileID);
  Put32(key, kHFSPlusAttrKeyStartBlock, start);
  Put16(key, kHFSPlusAttrKeyNameLength, UInt16(name.size()));
  for (size_t i = 0; i < name.size(); i++) Put16(key, kHFSPlusAttrKeyName + 2 * i, name[i]);
  key.insert(key.end(), data.begin(), data.end());
  return key;
}

Bytes ExtentsData(const ExtentRuns& runs) {
  Bytes data(kHFSPlusAttrExtentsSize, 0);
  Put32(data, kHFSPlusAttrRecordType, ZAttributesRecord::kExtents);
  HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount];
  // Runs after the eighth are dropped, since one record has room for eight.
  for (size_t i = 0; i < runs.size() && i < kHFSPlusExtentRecordCount; i++) extents[i] = {runs[i].first, runs[i].second};
  EncodeHFSPlusExtentRecord(extents, data.data() + kHFSPlusAttrExtentsRecord);
  return data;
}

class AttributesTest : public ::testing::Test {
 protected:
  void SetUp() override { tree = AttributesTree(ZAttributesRecord::kEarlyLayout); }
  // A failed ASSERT in a helper returns from the helper only; the test that called it carries on,
  // already marked as failed.
  void FillList(ZLargeExtentListRef& list, const ExtentRuns& runs) {
    for (const auto& r : runs) ASSERT_EQ(AppendLargeExtent(list, r.first, r.second), noErr);
  }
  void Insert(const Bytes& record) {
    ASSERT_EQ(tree->Insert(record.data(), UInt32(record.size()), nullptr), noErr);
  }
  std::unique_ptr<ZMemoryBTree> tree;
};

TEST_F(AttributesTest, InlineAttributesWrittenAndFound) {
  // 17 bytes, an odd size, so that the record needs a pad byte.
  const std::string text = "seventeen bytes!!";
  ASSERT_EQ(InsertInlineAttribute(tree.get(), 30, AttrName(u"com.example.b"), text.data(), UInt32(text.size())),
            noErr);
  // Inserted after "com.example.b" although it sorts before it, so the search for the file's first
  // attribute below depends on key order and not on insertion order.
  ASSERT_EQ(InsertInlineAttribute(tree.get(), 30, AttrName(u"com.example.a"), "x", 1), noErr);
  ASSERT_EQ(InsertInlineAttribute(tree.get(), 31, AttrName(u"other"), "", 0), noErr);
  // Equal under the case-folded order: the same key.
  EXPECT_EQ(InsertInlineAttribute(tree.get(), 30, AttrName(u"COM.EXAMPLE.A"), "y", 1), kBTreeErrDuplicateKey);
  EXPECT_EQ(InsertInlineAttribute(tree.get(), 30, AttrName(u""), "y", 1), paramErr);

  TreePosition position;
  UInt8* record;
  UInt32 length;
  ASSERT_EQ(FindFirstAttributeOfFile(tree.get(), 30, &position, &record, &length), noErr);
  EXPECT_EQ(GetBE16(record + kHFSPlusAttrKeyName), u'c');
  // Unit 12 is the last one of the name and the only one that tells "com.example.a" from
  // "com.example.b".
  EXPECT_EQ(GetBE16(record + kHFSPlusAttrKeyName + 2 * 12), u'a');
  // IDs 29 and 32 lie on either side of the files stored. A search for 29 must not settle for the
  // first record of file 30, and one for 32 runs off the end of the tree.
  EXPECT_EQ(FindFirstAttributeOfFile(tree.get(), 29, nullptr, nullptr, nullptr), kBTreeErrNotFound);
  EXPECT_EQ(FindFirstAttributeOfFile(tree.get(), 32, nullptr, nullptr, nullptr), kBTreeErrNotFound);

  ASSERT_EQ(FindAttribute(tree.get(), 30, AttrName(u"Com.Example.B"), &position, &record, &length), noErr);
  // 14 key bytes before the name, 13 units of name, 12 bytes before the inline data and 18 bytes
  // of data make 70.
  EXPECT_EQ(length, 14u + 2 * 13 + 12 + 18);  // the data padded to even
  const UInt8* data;
  UInt32 size;
  ASSERT_EQ(GetInlineAttributeData(tree.get(), record, length, &data, &size), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), text);
  // A size the record cannot hold.
  EXPECT_EQ(GetInlineAttributeData(tree.get(), record, length - 2, &data, &size), kBTreeErrBadRecordLength);
  EXPECT_EQ(FindAttribute(tree.get(), 30, AttrName(u"com.example.c"), &position, nullptr, nullptr),
            kBTreeErrNotFound);
  EXPECT_NE(position, 0u);
}

TEST_F(AttributesTest, ForkAttributesAndTheirChecks) {
  // Nine runs: a fork-data record with eight and an extents record with one,
  // starting at the blocks of the first eight.
  ExtentRuns runs;
  UInt32 total = 0;
  for (UInt32 i = 0; i < 9; i++) {
    // Starts are 20 blocks apart and the longest run is 9 blocks, so no two runs touch and the
    // list keeps nine entries. The counts 1 to 9 add up to 45.
    runs.push_back({500 + 20 * i, i + 1});
    total += i + 1;
  }
  ZLargeExtentListRef list;
  FillList(list, runs);
  // 45 blocks of 4096 bytes hold 184,320 bytes, so a logical size of 184,220 ends inside the last
  // block.
  ASSERT_EQ(InsertForkAttribute(tree.get(), 40, AttrName(u"fork"), list, total * 4096 - 100), noErr);
  EXPECT_EQ(tree->GetLeafRecordCount(), 2u);
  TreePosition position;
  UInt8* record;
  UInt32 length;
  ASSERT_EQ(FindAttribute(tree.get(), 40, AttrName(u"fork"), &position, &record, &length), noErr);
  EXPECT_EQ(length, kHFSPlusAttrKeyName + 8u + kHFSPlusAttrForkDataSize);
  TreePosition next = position;
  ASSERT_EQ(tree->NextRecord(&next, &record, &length), noErr);
  EXPECT_EQ(length, kHFSPlusAttrKeyName + 8u + kHFSPlusAttrExtentsSize);
  // The extents record is keyed by the number of blocks before it, here 36, and not by a block
  // number on the volume.
  EXPECT_EQ(GetBE32(record + kHFSPlusAttrKeyStartBlock), 1u + 2 + 3 + 4 + 5 + 6 + 7 + 8);

  ZLargeExtentListRef back;
  // Asked for as "FORK" though stored as "fork", so the search has to fold case.
  ASSERT_EQ(GetAttributeForkExtents(tree.get(), 40, AttrName(u"FORK"), back, true, 4096), noErr);
  EXPECT_EQ(LargeListRuns(back), runs);
  EmptyLargeExtentList(back);
  // The same 45 blocks at 1024 bytes hold only 46,080 bytes, less than the stored logical size.
  EXPECT_EQ(GetAttributeForkExtents(tree.get(), 40, AttrName(u"fork"), back, true, 1024), kBTreeErrLogicalSize);

  // A second extents record, named in other letter case: the same attribute.
  Insert(RawAttribute(40, total, u"FoRk", ExtentsData({{900, 2}})));
  EmptyLargeExtentList(back);
  // With the checks off the added record is simply collected, giving 9 + 1 runs.
  ASSERT_EQ(GetAttributeForkExtents(tree.get(), 40, AttrName(u"fork"), back, false, 0), noErr);
  EXPECT_EQ(GetLargeExtentCount(back), 10u);
  EmptyLargeExtentList(back);
  // With the checks on, the runs add up to 47 blocks against the 45 in the fork data.
  EXPECT_EQ(GetAttributeForkExtents(tree.get(), 40, AttrName(u"fork"), back, true, 0), kBTreeErrExtentsVsSize);
  // One starting a block later than the runs before it ended.
  ZLargeExtentListRef eight;
  FillList(eight, ExtentRuns(runs.begin(), runs.begin() + 8));
  ASSERT_EQ(InsertForkAttribute(tree.get(), 41, AttrName(u"f"), eight, 0), noErr);
  // The first eight runs cover 36 blocks, so a following record has to start at 36; this one says
  // 37.
  Insert(RawAttribute(41, total - 9 + 1, u"f", ExtentsData({{1, 1}})));
  EmptyLargeExtentList(back);
  EXPECT_EQ(GetAttributeForkExtents(tree.get(), 41, AttrName(u"f"), back, true, 0), kBTreeErrBadKey);

  // Inline data is not fork data.
  ASSERT_EQ(InsertInlineAttribute(tree.get(), 42, AttrName(u"i"), "abc", 3), noErr);
  EXPECT_EQ(GetAttributeForkExtents(tree.get(), 42, AttrName(u"i"), back, true, 0), kBTreeErrBadRecordType);
}

TEST_F(AttributesTest, DeletingTakesEveryRecordOfTheAttribute) {
  ZLargeExtentListRef list;
  ExtentRuns runs;
  // Gaps between the runs keep them separate. Twenty runs need three records of 8, 8 and 4.
  for (UInt32 i = 0; i < 20; i++) runs.push_back({100 + 10 * i, 1});
  FillList(list, runs);
  ASSERT_EQ(InsertInlineAttribute(tree.get(), 50, AttrName(u"a"), "1", 1), noErr);
  ASSERT_EQ(InsertForkAttribute(tree.get(), 50, AttrName(u"big"), list, 0), noErr);
  ASSERT_EQ(InsertInlineAttribute(tree.get(), 50, AttrName(u"c"), "3", 1), noErr);
  ASSERT_EQ(InsertForkAttribute(tree.get(), 51, AttrName(u"last"), list, 0), noErr);
  // Two inline attributes with one record each, and two fork attributes with three records each.
  EXPECT_EQ(tree->GetLeafRecordCount(), 2u + 3 + 3);
  ASSERT_EQ(DeleteAttribute(tree.get(), 50, AttrName(u"BIG")), noErr);
  EXPECT_EQ(tree->GetLeafRecordCount(), 2u + 3);
  // "c" sorts right after "big", so it would be the first to go if the deletion ran too far.
  EXPECT_EQ(FindAttribute(tree.get(), 50, AttrName(u"c"), nullptr, nullptr, nullptr), noErr);
  // The tree's last attribute: through to its last leaf record.
  ASSERT_EQ(DeleteAttribute(tree.get(), 51, AttrName(u"last")), noErr);
  EXPECT_EQ(tree->GetLeafRecordCount(), 2u);
  EXPECT_EQ(DeleteAttribute(tree.get(), 51, AttrName(u"last")), kBTreeErrNotFound);
  ASSERT_EQ(DeleteAttribute(tree.get(), 50, AttrName(u"a")), noErr);
  ASSERT_EQ(DeleteAttribute(tree.get(), 50, AttrName(u"c")), noErr);
  EXPECT_EQ(tree->GetLeafRecordCount(), 0u);
  // Even with its last record gone, the tree must still be well formed.
  EXPECT_TRUE(CheckTreeInvariants(*tree));
}

TEST(LaterLayoutAttributes, ReadInBinaryOrderAndNeverWritten) {
  // The descriptor fixes the layout and the name order for the whole tree, so this test makes its
  // own tree and does not use the fixture.
  auto tree = AttributesTree(ZAttributesRecord::kLaterLayout);
  EXPECT_EQ(tree->GetHeader().maxKeyLength, 266);
  EXPECT_FALSE(IsAttributesTreeWritable(tree.get()));
  // Inline records of the later layout: the size at data offset 12.
  auto inlineData = [](const std::string& text) {
    // Rounds the data up to an even size: "upper" has 5 bytes and takes 6, while the size field
    // keeps 5.
    Bytes data(kHFSPlusAttrInlineBytesLater + ((text.size() + 1) & ~size_t(1)), 0);
    Put32(data, kHFSPlusAttrRecordType, ZAttributesRecord::kInlineData);
    Put32(data, kHFSPlusAttrInlineSizeLater, UInt32(text.size()));
    std::copy(text.begin(), text.end(), data.begin() + kHFSPlusAttrInlineBytesLater);
    return data;
  };
  // In binary order "B" sorts before "a"; case-folded it would not.
  for (const auto& entry : {std::pair<std::u16string, std::string>{u"B", "upper"}, {u"a", "lower"}}) {
    // Inserted through the tree itself, because InsertInlineAttribute refuses this layout, as
    // checked further down.
    Bytes record = RawAttribute(60, 0, entry.first, inlineData(entry.second));
    ASSERT_EQ(tree->Insert(record.data(), UInt32(record.size()), nullptr), noErr);
  }
  UInt8* record;
  UInt32 length;
  const UInt8* data;
  UInt32 size;
  ASSERT_EQ(FindAttribute(tree.get(), 60, AttrName(u"a"), nullptr, &record, &length), noErr);
  ASSERT_EQ(GetInlineAttributeData(tree.get(), record, length, &data, &size), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "lower");
  // A case-folded search would have found "a" here.
  EXPECT_EQ(FindAttribute(tree.get(), 60, AttrName(u"A"), nullptr, nullptr, nullptr), kBTreeErrNotFound);
  ASSERT_EQ(FindFirstAttributeOfFile(tree.get(), 60, nullptr, &record, &length), noErr);
  EXPECT_EQ(GetBE16(record + kHFSPlusAttrKeyName), u'B');

  // Writes and deletes are refused and change nothing.
  ZLargeExtentListRef list;
  ASSERT_EQ(AppendLargeExtent(list, 10, 1), noErr);
  std::vector<std::vector<UInt8>> before, after;
  // A copy of all leaf records, so that a refused call that still altered something would show up
  // in the comparison at the end.
  ASSERT_TRUE(CollectLeafRecords(*tree, &before));
  EXPECT_EQ(InsertInlineAttribute(tree.get(), 60, AttrName(u"c"), "x", 1), kAttributesErrOtherLayout);
  EXPECT_EQ(InsertForkAttribute(tree.get(), 60, AttrName(u"d"), list, 10), kAttributesErrOtherLayout);
  EXPECT_EQ(DeleteAttribute(tree.get(), 60, AttrName(u"a")), kAttributesErrOtherLayout);
  ASSERT_TRUE(CollectLeafRecords(*tree, &after));
  EXPECT_EQ(after, before);
}

}  // namespace
