// Catalog and extents lookups on trees built in the test: names cut to 31
// bytes, thread records, overflow records written and read back between
// other files' records, the checks of a fork's runs, and deletions.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "formats/HFSFormat.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentListRef.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/ZSmallExtentListRef.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "storage/btree/tests/BTreeRecords.h"

using namespace btreetest;

namespace {

// Builds small B-trees in memory, fills them with hand-made catalog and extents records, and
// checks what the lookup functions return. A fork's runs are gathered from its catalog record
// first and then from the overflow records in the extents tree, so most tests lay out both halves
// and compare the result as pairs of start block and block count. Lists written by the insert
// functions are read back by the collect functions, and refusals are checked by their exact error
// code. Leaf record counts show that deletions leave neighbouring forks and files alone.
typedef std::vector<std::pair<UInt32, UInt32>> Pairs;

// Uses EXPECT because gtest's ASSERT macros need a function that returns void. After a failed
// Create the test therefore runs on with whatever pointer Create left, null if it wrote none. The
// caller owns the tree.
template <typename Descriptor>
std::unique_ptr<ZMemoryBTree> MemoryTree(UInt32 nodeSize = 512) {
  Descriptor* descriptor = Descriptor::GetShared();
  ZMemoryBTree* raw = nullptr;
  EXPECT_EQ(ZMemoryBTree::Create(&raw, descriptor, 16, nodeSize, 0, 16, 0), noErr);
  // Gives up the reference taken by GetShared. The tree goes on comparing keys through the
  // descriptor, so this relies on the tree holding a reference of its own.
  descriptor->Release();
  return std::unique_ptr<ZMemoryBTree>(raw);
}

// A failed ASSERT here returns from this helper and not from the test that called it, so later
// checks still run and may fail as a consequence.
void Insert(ZBTree* tree, const Bytes& record) {
  ASSERT_EQ(tree->Insert(record.data(), UInt32(record.size()), nullptr), noErr);
}

Pairs SmallPairs(Handle list) {
  Pairs out;
  for (UInt32 i = 0; i < GetSmallExtentCount(list); i++)
    out.push_back({GetSmallExtents(list)[i].startBlock, GetSmallExtents(list)[i].blockCount});
  return out;
}

Pairs LargePairs(Handle list) {
  Pairs out;
  for (UInt32 i = 0; i < GetLargeExtentCount(list); i++)
    out.push_back({GetLargeExtents(list)[i].startBlock, GetLargeExtents(list)[i].blockCount});
  return out;
}

// The text must fit the 255 units of the name, as nothing here checks it. Units past the length
// are not filled in, so readers must go by the length.
HFSUniStr255 UniName(const std::u16string& text) {
  HFSUniStr255 name;
  name.length = UInt16(text.size());
  for (size_t i = 0; i < text.size(); i++) name.unicode[i] = text[i];
  return name;
}

TEST(CatalogLookups, HfsNamesAreCutTo31BytesAndThreadsFoundByID) {
  auto tree = MemoryTree<ZCatalogRecord>();
  auto extents = MemoryTree<ZExtentsRecord>();
  const std::string name31(31, 'n');
  Insert(tree.get(), HfsRecord(HfsCatalogKey(2, name31), HfsFileData(30, 1)));
  Insert(tree.get(), HfsRecord(HfsCatalogKey(2, "short"), HfsFolderData(31)));
  Insert(tree.get(), HfsRecord(HfsCatalogKey(30, ""), HfsThreadData(true, 2, name31)));
  // A Pascal string: the length byte 40, then the 31 letters of the stored name and nine digits.
  // It matches the stored key only if the lookup drops everything after byte 31.
  std::string long40 = std::string(1, char(40)) + name31 + "123456789";
  UInt8* record;
  UInt32 length;
  TreePosition position;
  ASSERT_EQ(FindSmallCatalogRecord(tree.get(), 2, reinterpret_cast<const UInt8*>(long40.data()), &position, &record,
                                   &length),
            noErr);
  const UInt8* data;
  UInt32 dataLength;
  ASSERT_EQ(SmallCatalogRecordData(record, length, &data, &dataLength), noErr);
  EXPECT_EQ(GetBE32(data + kHFSFileID), 30u);
  // A thread record is keyed by the file's own ID and an empty name, so it is found without
  // knowing the parent. The null position shows that this output is optional.
  ASSERT_EQ(FindSmallCatalogThread(tree.get(), 30, nullptr, &record, &length), noErr);
  ASSERT_EQ(SmallCatalogRecordData(record, length, &data, &dataLength), noErr);
  EXPECT_EQ(data[kCatalogRecordType], kCatalogFileThreadRecord);
  // Folder 31 was inserted without a thread record, so the search misses although the folder
  // exists.
  EXPECT_EQ(FindSmallCatalogThread(tree.get(), 31, &position, nullptr, nullptr), kBTreeErrNotFound);
  EXPECT_NE(position, 0u);  // the insertion point
  // A folder is not a file.
  ZSmallExtentListRef list;
  // Length byte first and no terminating zero, as the lookup takes a Pascal string.
  const UInt8 shortName[] = {5, 's', 'h', 'o', 'r', 't'};
  EXPECT_EQ(GetSmallFileExtents(tree.get(), extents.get(), 2, shortName, kDataForkType, list, true, 512),
            kBTreeErrBadRecordType);
  // The same overlong name must be cut on this path too, which goes from the name to the catalog
  // record and on to the fork's runs.
  ASSERT_EQ(GetSmallFileExtents(tree.get(), extents.get(), 2, reinterpret_cast<const UInt8*>(long40.data()),
                                kDataForkType, list, true, 512),
            noErr);
  EXPECT_EQ(SmallPairs(list), (Pairs{{100, 1}}));
}

TEST(CatalogLookups, HfsPlusRecordsAndThreads) {
  // HFS Plus catalog keys hold names of up to 255 two-byte units, more than a 512-byte node can
  // take, hence the larger nodes.
  auto tree = MemoryTree<ZLargeCatalogRecord>(4096);
  Insert(tree.get(), HfsRecord(HfsPlusCatalogKey(2, u"Folder"), HfsPlusFolderData(40)));
  Insert(tree.get(), HfsRecord(HfsPlusCatalogKey(40, u""), HfsPlusThreadData(false, 2, u"Folder")));
  Insert(tree.get(), HfsRecord(HfsPlusCatalogKey(40, u"file"), HfsPlusFileData(41, 3)));
  UInt8* record;
  UInt32 length;
  // The stored name is in lower case, so this match depends on the key comparison ignoring case.
  ASSERT_EQ(FindLargeCatalogRecord(tree.get(), 40, UniName(u"FILE"), nullptr, &record, &length), noErr);
  const UInt8* data;
  UInt32 dataLength;
  ASSERT_EQ(LargeCatalogRecordData(record, length, &data, &dataLength), noErr);
  EXPECT_EQ(GetBE32(data + kHFSPlusFileID), 41u);
  ASSERT_EQ(FindLargeCatalogThread(tree.get(), 40, nullptr, &record, &length), noErr);
  ASSERT_EQ(LargeCatalogRecordData(record, length, &data, &dataLength), noErr);
  // HFS Plus stores the record type as a 16-bit big-endian number, while the HFS test above reads
  // a single byte.
  EXPECT_EQ(GetBE16(data + kCatalogRecordType), kCatalogFolderThreadRecord);
  // The extents tree stays empty, so the runs found below can come from nowhere but the catalog
  // record.
  auto extents = MemoryTree<ZLargeExtentsRecord>();
  ZLargeExtentListRef list;
  ASSERT_EQ(GetLargeFileExtents(tree.get(), extents.get(), 40, UniName(u"file"), kDataForkType, list, true, 4096),
            noErr);
  EXPECT_EQ(LargePairs(list), (Pairs{{1000, 3}}));
  TreePosition at;
  ASSERT_EQ(FindLargeCatalogRecord(tree.get(), 40, UniName(u"file"), &at, nullptr, nullptr), noErr);
  // Starts from a position already found instead of a name. The list still holds the data fork's
  // run from the call before, so a count of zero also shows that the call replaces the old
  // contents. An empty fork is a success, not an error.
  ASSERT_EQ(GetLargeForkExtentsAt(tree.get(), extents.get(), at, kResourceForkType, list, true, 4096), noErr);
  EXPECT_EQ(GetLargeExtentCount(list), 0u);
  EXPECT_EQ(GetLargeFileExtents(tree.get(), extents.get(), 2, UniName(u"Folder"), kDataForkType, list, true, 0),
            kBTreeErrBadRecordType);
  EXPECT_EQ(GetLargeFileExtents(tree.get(), extents.get(), 40, UniName(u"none"), kDataForkType, list, true, 0),
            kBTreeErrNotFound);
}

// An HFS catalog file record whose data fork has the given runs.
Bytes HfsFile(UInt32 id, std::vector<std::pair<UInt16, UInt16>> runs, UInt32 physical) {
  Bytes data = HfsFileData(id);
  HFSExtentDescriptor extents[kHFSExtentRecordCount];
  for (size_t i = 0; i < runs.size() && i < kHFSExtentRecordCount; i++) extents[i] = {runs[i].first, runs[i].second};
  EncodeHFSExtentRecord(extents, data.data() + kHFSFileDataExtents);
  Put32(data, kHFSFileDataLogicalSize, physical);
  Put32(data, kHFSFileDataPhysicalSize, physical);
  return HfsRecord(HfsCatalogKey(2, "f"), data);
}

TEST(ExtentsLookups, HfsForkRunsAndTheirChecks) {
  auto extents = MemoryTree<ZExtentsRecord>();
  ZSmallExtentListRef list;
  // 3 + 2 blocks of 512 bytes: 2560 bytes pass, 3072 do not.
  Bytes file = HfsFile(60, {{10, 3}, {20, 2}}, 2560);
  EXPECT_EQ(GetSmallForkExtents(file.data(), UInt32(file.size()), extents.get(), kDataForkType, list, true, 512),
            noErr);
  EXPECT_EQ(SmallPairs(list), (Pairs{{10, 3}, {20, 2}}));
  file = HfsFile(60, {{10, 3}, {20, 2}}, 3072);
  EXPECT_EQ(GetSmallForkExtents(file.data(), UInt32(file.size()), extents.get(), kDataForkType, list, true, 512),
            kBTreeErrExtentsVsSize);
  // 0x01 is neither the data nor the resource fork. The record is still the one whose size
  // disagrees with its runs, so the result shows that the fork type is judged before the sizes.
  EXPECT_EQ(GetSmallForkExtents(file.data(), UInt32(file.size()), extents.get(), 0x01, list, true, 512),
            kBTreeErrNotFound);
  // Runs out of order in the record.
  file = HfsFile(60, {{10, 3}, {0, 0}, {30, 1}}, 2048);
  EXPECT_EQ(GetSmallForkExtents(file.data(), UInt32(file.size()), extents.get(), kDataForkType, list, true, 0),
            kBTreeErrExtentOrder);
  EXPECT_EQ(GetSmallForkExtents(file.data(), UInt32(file.size()), extents.get(), kDataForkType, list, false, 0),
            noErr);
  EXPECT_EQ(SmallPairs(list), (Pairs{{10, 3}, {30, 1}}));
  // Two used descriptors and an overflow record.
  Insert(extents.get(), HfsExtentsRecord(kDataForkType, 60, 5, 1));
  file = HfsFile(60, {{10, 3}, {20, 2}}, 0);
  EXPECT_EQ(GetSmallForkExtents(file.data(), UInt32(file.size()), extents.get(), kDataForkType, list, true, 0),
            kBTreeErrExtentOrder);
  // A record too short for a file record.
  EXPECT_EQ(GetSmallForkExtents(file.data(), 60, extents.get(), kDataForkType, list, true, 0),
            kBTreeErrBadRecordLength);
}

TEST(ExtentsLookups, HfsOverflowRecordsRoundTripAmongOtherFiles) {
  auto extents = MemoryTree<ZExtentsRecord>();
  // Neighbours: the file before and after, and the other fork.
  Insert(extents.get(), HfsExtentsRecord(kDataForkType, 69, 3, 1, 1, 1));
  Insert(extents.get(), HfsExtentsRecord(kResourceForkType, 70, 3, 1));
  Insert(extents.get(), HfsExtentsRecord(kDataForkType, 71, 3, 1, 1, 1));
  ZSmallExtentListRef list;
  Pairs runs;
  // Run i starts at block 100 + 10 * i and is i + 1 blocks long. The differing lengths give each
  // overflow record a start block that can be worked out and told from the others.
  for (UInt16 i = 0; i < 10; i++) runs.push_back({UInt32(100 + 10 * i), UInt32(i + 1)});
  // A small extent is passed as one 32-bit number with the start block in the upper half and the
  // block count in the lower, so 100 and 1 become 0x00640001.
  for (const auto& r : runs) ASSERT_EQ(AppendSmallExtent(list, (r.first << 16) | r.second), noErr);
  // Takes the fork's whole list and leaves out the first three runs, which belong in the catalog
  // record. The other seven fill records of three, three and one, with start blocks 6, 21 and 45:
  // 6 + 4 + 5 + 6 = 21 and 21 + 7 + 8 + 9 = 45.
  ASSERT_EQ(InsertSmallOverflowExtents(extents.get(), 70, kDataForkType, list), noErr);
  EXPECT_EQ(extents->GetLeafRecordCount(), 3u + 3);  // seven runs in three records

  TreePosition first;
  UInt8* record;
  ASSERT_EQ(FindFirstSmallExtentRecord(extents.get(), 70, kDataForkType, &first, &record), noErr);
  EXPECT_EQ(GetBE16(record + kHFSExtentKeyStartBlock), 1 + 2 + 3);  // starts after the catalog record's runs
  TreePosition last;
  // Searches by file ID without a fork type. Keys sort by file, then fork, then start block, and
  // the resource fork's type is the higher, so its record comes last although its start block 3 is
  // below those of the data fork.
  ASSERT_EQ(FindLastSmallExtentRecord(extents.get(), 70, &last), noErr);
  UInt32 length;
  ASSERT_EQ(extents->GetRecord(last, &record, &length, false), noErr);
  EXPECT_EQ(record[kHFSExtentKeyForkType], kResourceForkType);

  ZSmallExtentListRef back;
  // The 6 is the number of blocks the catalog record accounts for, and the first overflow key must
  // equal it.
  ASSERT_EQ(CollectSmallOverflowExtents(extents.get(), 70, kDataForkType, back, true, 6, false), noErr);
  EXPECT_EQ(SmallPairs(back), Pairs(runs.begin() + 3, runs.end()));
  // Checked from the wrong start block: 23018.
  EmptySmallExtentList(back);
  EXPECT_EQ(CollectSmallOverflowExtents(extents.get(), 70, kDataForkType, back, true, 7, false), kBTreeErrBadKey);
  // All descriptors, the last record's unused one too.
  EmptySmallExtentList(back);
  // With checks off the start block 0 does no harm, although the first record starts at 6. Three
  // records of three descriptors make nine: seven runs and two unused.
  ASSERT_EQ(CollectSmallOverflowExtents(extents.get(), 70, kDataForkType, back, false, 0, true), noErr);
  EXPECT_EQ(GetSmallExtentCount(back), 9);

  // Deleting: the data fork only, then a fork with none, then the file.
  ASSERT_EQ(DeleteSmallForkExtentRecords(extents.get(), 70, kDataForkType), noErr);
  EXPECT_EQ(extents->GetLeafRecordCount(), 3u);
  EXPECT_EQ(DeleteSmallForkExtentRecords(extents.get(), 70, kDataForkType), kBTreeErrNotFound);
  // The data fork's records are already gone, yet the call succeeds because the resource fork's
  // record is still there. Not found is returned just when neither fork has any, as the repeated
  // call shows.
  EXPECT_EQ(DeleteSmallFileExtentRecords(extents.get(), 70), noErr);
  EXPECT_EQ(extents->GetLeafRecordCount(), 2u);
  EXPECT_EQ(DeleteSmallFileExtentRecords(extents.get(), 70), kBTreeErrNotFound);
  EXPECT_EQ(FindFirstSmallExtentRecord(extents.get(), 69, kDataForkType, nullptr, nullptr), noErr);
  EXPECT_EQ(FindFirstSmallExtentRecord(extents.get(), 71, kDataForkType, nullptr, nullptr), noErr);
  EXPECT_TRUE(CheckTreeInvariants(*extents));
}

// File ID 5 is the HFS bad block file, which has no catalog record to hold its first runs. The
// insert functions must therefore skip nothing for this ID and start the keys at block 0.
TEST(ExtentsLookups, TheBadBlockFileKeepsEveryRunInTheOverflowTree) {
  auto extents = MemoryTree<ZExtentsRecord>();
  ZSmallExtentListRef list;
  ASSERT_EQ(AppendSmallExtent(list, (500u << 16) | 2), noErr);
  ASSERT_EQ(InsertSmallOverflowExtents(extents.get(), 5, kDataForkType, list), noErr);
  UInt8* record;
  ASSERT_EQ(FindFirstSmallExtentRecord(extents.get(), 5, kDataForkType, nullptr, &record), noErr);
  EXPECT_EQ(GetBE16(record + kHFSExtentKeyStartBlock), 0);
  EXPECT_EQ(GetBE16(record + kHFSExtentKeySize + kHFSExtentStartBlock), 500);
  EXPECT_EQ(GetBE16(record + kHFSExtentKeySize + kHFSExtentBlockCount), 2);

  auto large = MemoryTree<ZLargeExtentsRecord>();
  ZLargeExtentListRef plus;
  // 70000 does not fit in 16 bits, so the value survives only if the start block is kept in a
  // 32-bit field.
  ASSERT_EQ(AppendLargeExtent(plus, 70000, 3), noErr);
  ASSERT_EQ(InsertLargeOverflowExtents(large.get(), 5, kDataForkType, plus), noErr);
  ASSERT_EQ(FindFirstLargeExtentRecord(large.get(), 5, kDataForkType, nullptr, &record), noErr);
  EXPECT_EQ(GetBE32(record + kHFSPlusExtentKeyStartBlock), 0u);
  EXPECT_EQ(GetBE32(record + kHFSPlusExtentKeySize + kHFSPlusExtentStartBlock), 70000u);
}

// An HFS Plus catalog file record whose data fork has the given runs.
Bytes HfsPlusFile(UInt32 id, const Pairs& runs, UInt32 totalBlocks, UInt64 logicalSize) {
  Bytes data = HfsPlusFileData(id);
  HFSPlusForkData fork;
  fork.logicalSize = logicalSize;
  fork.totalBlocks = totalBlocks;
  for (size_t i = 0; i < kHFSPlusExtentRecordCount && i < runs.size(); i++)
    fork.extents[i] = {runs[i].first, runs[i].second};
  EncodeForkData(fork, data.data() + kHFSPlusFileDataFork);
  return HfsRecord(HfsPlusCatalogKey(2, u"f"), data);
}

TEST(ExtentsLookups, HfsPlusForkRunsAcrossOverflowRecords) {
  auto extents = MemoryTree<ZLargeExtentsRecord>();
  Pairs runs;
  UInt32 total = 0;
  // Twenty runs of 1 to 20 blocks, 210 blocks in all.
  for (UInt32 i = 0; i < 20; i++) {
    runs.push_back({1000 + 100 * i, i + 1});
    total += i + 1;
  }
  ZLargeExtentListRef list;
  for (const auto& r : runs) ASSERT_EQ(AppendLargeExtent(list, r.first, r.second), noErr);
  // Skips the eight runs that the catalog record holds and puts the other twelve into records of
  // eight and four. Their start blocks are 36, the sum of 1 to 8, and 136, after another 9 + ... +
  // 16 = 100 blocks.
  ASSERT_EQ(InsertLargeOverflowExtents(extents.get(), 80, kDataForkType, list), noErr);
  Insert(extents.get(), HfsPlusExtentsRecord(kResourceForkType, 80, 1));
  Insert(extents.get(), HfsPlusExtentsRecord(kDataForkType, 81, 1));
  EXPECT_EQ(extents->GetLeafRecordCount(), 2u + 2);

  const Pairs first8(runs.begin(), runs.begin() + 8);
  // The logical size fills the 210 blocks exactly, the largest value that may pass; the later case
  // with one byte more must fail.
  Bytes file = HfsPlusFile(80, first8, total, UInt64(total) * 4096);
  ZLargeExtentListRef back;
  ASSERT_EQ(GetLargeForkExtents(file.data(), UInt32(file.size()), extents.get(), kDataForkType, back, true, 4096),
            noErr);
  EXPECT_EQ(LargePairs(back), runs);
  // Total blocks that disagree; a logical size beyond the blocks.
  file = HfsPlusFile(80, first8, total - 1, 0);
  EXPECT_EQ(GetLargeForkExtents(file.data(), UInt32(file.size()), extents.get(), kDataForkType, back, true, 4096),
            kBTreeErrExtentsVsSize);
  file = HfsPlusFile(80, first8, total, UInt64(total) * 4096 + 1);
  EXPECT_EQ(GetLargeForkExtents(file.data(), UInt32(file.size()), extents.get(), kDataForkType, back, true, 4096),
            kBTreeErrLogicalSize);
  // Seven runs in the record and overflow records after them.
  file = HfsPlusFile(80, Pairs(runs.begin(), runs.begin() + 7), total, 0);
  EXPECT_EQ(GetLargeForkExtents(file.data(), UInt32(file.size()), extents.get(), kDataForkType, back, true, 0),
            kBTreeErrBadKey);
  // The record after an unused descriptor: the fork had ended.
  ASSERT_EQ(DeleteLargeForkExtentRecords(extents.get(), 80, kDataForkType), noErr);
  Bytes ended = HfsPlusExtentsRecord(kDataForkType, 80, 36, 3);
  // The first record holds runs of 1, 2 and 3 blocks, which makes 42 the correct start block here.
  // With a good key, the unused descriptors before this record are what is left to refuse. The
  // block total of 0 is wrong too, but the order error comes first.
  Bytes more = HfsPlusExtentsRecord(kDataForkType, 80, 36 + 1 + 2 + 3, 1);
  Insert(extents.get(), ended);
  Insert(extents.get(), more);
  file = HfsPlusFile(80, first8, 0, 0);
  EXPECT_EQ(GetLargeForkExtents(file.data(), UInt32(file.size()), extents.get(), kDataForkType, back, true, 0),
            kBTreeErrExtentOrder);
  // Removes the two data fork records and the resource fork record in one call, leaving the record
  // of file 81.
  EXPECT_EQ(DeleteLargeFileExtentRecords(extents.get(), 80), noErr);
  EXPECT_EQ(extents->GetLeafRecordCount(), 1u);
  EXPECT_EQ(DeleteLargeForkExtentRecords(extents.get(), 80, kResourceForkType), kBTreeErrNotFound);
  TreePosition last;
  EXPECT_EQ(FindLastLargeExtentRecord(extents.get(), 80, &last), kBTreeErrNotFound);
  // The variable was never set in the test, so the function itself must write 0 when it finds
  // nothing.
  EXPECT_EQ(last, 0u);
}

TEST(ExtentsLookups, DeletingTheLastFileIDsResourceFork) {
  // The key after the last file ID's resource fork would wrap.
  auto extents = MemoryTree<ZLargeExtentsRecord>();
  Insert(extents.get(), HfsPlusExtentsRecord(kDataForkType, 0xFFFFFFFF, 8));
  Insert(extents.get(), HfsPlusExtentsRecord(kResourceForkType, 0xFFFFFFFF, 8));
  // Adding one to 0xFFFFFFFF gives file ID 0, which sorts before all these records, so the end of
  // the range cannot be found by looking up the next file. The data fork's record just before it
  // must stay.
  ASSERT_EQ(DeleteLargeForkExtentRecords(extents.get(), 0xFFFFFFFF, kResourceForkType), noErr);
  EXPECT_EQ(extents->GetLeafRecordCount(), 1u);
  EXPECT_EQ(FindFirstLargeExtentRecord(extents.get(), 0xFFFFFFFF, kDataForkType, nullptr, nullptr), noErr);
}

TEST(ExtentsLookups, ManyRecordsDeletedAcrossLeaves) {
  auto extents = MemoryTree<ZExtentsRecord>();
  // Start blocks run from 3 to 900 in steps of 3, the blocks in each record, so the keys follow on
  // without gaps.
  for (UInt16 s = 0; s < 300; s++)
    Insert(extents.get(), HfsExtentsRecord(kDataForkType, 90, UInt16(3 + 3 * s), 1, 1, 1));
  for (UInt16 s = 0; s < 50; s++)
    Insert(extents.get(), HfsExtentsRecord(kResourceForkType, 90, UInt16(3 + 3 * s), 1, 1, 1));
  Insert(extents.get(), HfsExtentsRecord(kDataForkType, 89, 3));
  Insert(extents.get(), HfsExtentsRecord(kDataForkType, 91, 3));
  // Guards the premise of the test: with a single leaf, the deletion would never have to cross
  // from one node to the next.
  ASSERT_GE(extents->GetHeader().treeDepth, 2);
  ASSERT_EQ(DeleteSmallForkExtentRecords(extents.get(), 90, kDataForkType), noErr);
  // What stays is the 50 resource fork records and one record each for files 89 and 91, which lie
  // directly on either side of the deleted range.
  EXPECT_EQ(extents->GetLeafRecordCount(), 52u);
  EXPECT_TRUE(CheckTreeInvariants(*extents));
  ASSERT_EQ(DeleteSmallFileExtentRecords(extents.get(), 90), noErr);
  EXPECT_EQ(extents->GetLeafRecordCount(), 2u);
  EXPECT_TRUE(CheckTreeInvariants(*extents));
}

}  // namespace
