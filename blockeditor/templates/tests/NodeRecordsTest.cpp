// Record walking, location and offset-table rebuilding over nodes built
// here byte by byte: sound ones, and damaged ones of every kind the walk
// must stop at without reading outside the node.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockeditor/templates/QXNodeRecords.h"
#include "platform/toolbox/BigEndian.h"

namespace {

// A node of that size with records appended one after the other and the
// offset table written as it goes (and the free-space slot after them).
class NodeBuilder {
 public:
  // Byte 8 holds the node kind, -1 for a leaf. The rest starts as zero, so the record count at
  // bytes 10 and 11 begins at 0.
  explicit NodeBuilder(UInt32 size, SInt8 kind = -1) : fNode(size, 0) { fNode[8] = UInt8(kind); }
  // Appends at fNext while the table grows down from the node's end: record i has its start at
  // size - 2 * (i + 1). In a 4096-byte node the first record puts 14 at 4094. Nothing here checks
  // for room, so the caller must keep records and table from meeting.
  NodeBuilder& Add(const std::vector<UInt8>& record) {
    const UInt16 count = GetBE16(&fNode[10]);
    PutBE16(&fNode[fNode.size() - 2 * (count + 1)], UInt16(fNext));
    std::copy(record.begin(), record.end(), fNode.begin() + fNext);
    fNext += UInt32(record.size());
    PutBE16(&fNode[10], UInt16(count + 1));
    // Marks where free space starts. The next Add writes the same value to this slot as its
    // record's start, then moves the mark one slot down.
    PutBE16(&fNode[fNode.size() - 2 * (count + 2)], UInt16(fNext));
    return *this;
  }
  // Changes a single slot and leaves the count, the records and the other slots alone, so a case
  // damages one thing at a time.
  void SetOffset(UInt32 index, UInt16 offset) { PutBE16(&fNode[fNode.size() - 2 * (index + 1)], offset); }
  void SetCount(UInt16 count) { PutBE16(&fNode[10], count); }
  std::vector<UInt8>& Bytes() { return fNode; }
  UInt32 Size() const { return UInt32(fNode.size()); }

 private:
  std::vector<UInt8> fNode;
  // Records begin right after the 14-byte node descriptor.
  UInt32 fNext = 14;
};

// High byte first, the order in which HFS nodes store their numbers.
void Put16(std::vector<UInt8>& v, UInt16 x) {
  v.push_back(UInt8(x >> 8));
  v.push_back(UInt8(x));
}
void Put32(std::vector<UInt8>& v, UInt32 x) {
  Put16(v, UInt16(x >> 16));
  Put16(v, UInt16(x));
}

// HFS Plus catalog leaf record: key (parent, name), then type and body.
std::vector<UInt8> PlusLeaf(UInt32 parent, const std::string& name, SInt16 type, UInt32 id) {
  std::vector<UInt8> r;
  // The key length leaves out its own two bytes: 4 for the parent, 2 for the name count and 2 for
  // each unit, so "Disk" gives 14.
  Put16(r, UInt16(6 + 2 * name.size()));
  Put32(r, parent);
  Put16(r, UInt16(name.size()));
  for (char c : name) Put16(r, UInt16(c));
  const size_t data = r.size();
  // A folder has 88 bytes of data, a file 248, and a thread 10 plus its name. Unknown types also
  // land in the thread branch here, so the next line resets them to 88.
  size_t body = type == 1 ? 88 : type == 2 ? 248 : 10 + 2 * name.size();
  if (type < 1 || type > 4) body = 88;
  r.resize(data + body, 0);
  PutBE16(&r[data], UInt16(type));
  if (type == 1 || type == 2) {
    PutBE32(&r[data + 8], id);
  } else if (type == 3 || type == 4) {
    PutBE32(&r[data + 4], id);
    // Only the length of the thread's name is set; its units stay zero, since the record's size
    // depends on the count alone.
    PutBE16(&r[data + 8], UInt16(name.size()));
  }
  return r;
}

// HFS catalog leaf record with a key of the given length byte.
std::vector<UInt8> HFSLeaf(UInt8 keyLength, SInt8 type) {
  // The length byte and key are padded to an even size, where the data starts: 37 gives 38 bytes
  // and no pad, 10 gives 11 and one pad byte.
  std::vector<UInt8> r(1 + keyLength + ((1 + keyLength) & 1), 0);
  r[0] = keyLength;
  const size_t data = r.size();
  r.resize(data + (type == 1 ? 70 : type == 2 ? 102 : 46), 0);
  r[data] = UInt8(type);
  return r;
}

TEST(QXNodeRecords, WalkStopsAtTheFirstRecordThatDoesNotFit) {
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and must find what they damage
    // through the builder.
    void (*damage)(NodeBuilder&);
    size_t rows;
  };
  const Case cases[] = {
      {"sound", [](NodeBuilder&) {}, 3},
      {"count 0 shows no rows", [](NodeBuilder& n) { n.SetCount(0); }, 0},
      {"count past the table", [](NodeBuilder& n) { n.SetCount(60000); }, 3},
      {"second offset before the first's end", [](NodeBuilder& n) { n.SetOffset(1, 20); }, 1},
      {"offset inside the descriptor", [](NodeBuilder& n) { n.SetOffset(0, 4); }, 0},
      {"negative offset", [](NodeBuilder& n) { n.SetOffset(0, 0x8000); }, 0},
      {"offset at the node's end", [](NodeBuilder& n) { n.SetOffset(2, UInt16(n.Size())); }, 2},
      {"record running into the table", [](NodeBuilder& n) { n.SetOffset(2, UInt16(n.Size() - 200)); }, 2},
      {"key length past the record", [](NodeBuilder& n) { PutBE16(&n.Bytes()[14], 0xFFF0); }, 0},
      {"third record of type 7", [](NodeBuilder& n) {
         // The third slot, at size - 6, gives 136. The key length there is 20, so the record type
         // lies at 136 + 2 + 20 = 158.
         const UInt16 g = GetBE16(&n.Bytes()[n.Size() - 6]);
         const UInt16 k = GetBE16(&n.Bytes()[g]);
         PutBE16(&n.Bytes()[g + 2 + k], 7);
       }, 2},
      {"thread name of 300 units", [](NodeBuilder& n) {
         // The second slot gives 118 and its key length is 6, so the data starts at 126 and the
         // name count is at 134. A name of 300 units needs 610 bytes of data, but the third record
         // already starts at 136.
         const UInt16 g = GetBE16(&n.Bytes()[n.Size() - 4]);
         const UInt16 k = GetBE16(&n.Bytes()[g]);
         PutBE16(&n.Bytes()[g + 2 + k + 8], 300);
       }, 1},
  };
  for (const Case& c : cases) {
    NodeBuilder node(4096);
    // The records take 104, 18 and 270 bytes, so they start at 14, 118 and 136 and free space
    // starts at 406.
    node.Add(PlusLeaf(1, "Disk", 1, 2)).Add(PlusLeaf(2, "", 3, 1)).Add(PlusLeaf(2, "Read Me", 2, 16));
    c.damage(node);
    const auto rows = QXWalkNodeRecords(node.Bytes().data(), node.Size(), kQXCatalogLeafState, true);
    EXPECT_EQ(rows.size(), c.rows) << c.name;
    // Rows kept from a damaged node must still end inside it, as their users rely on these bounds.
    for (const QXNodeRecord& r : rows) EXPECT_LE(r.end, node.Size()) << c.name;
  }
}

TEST(QXNodeRecords, WalkOfSoundRecordsGivesTheirPlacesAndTemplates) {
  NodeBuilder plus(4096);
  plus.Add(PlusLeaf(1, "Disk", 1, 2)).Add(PlusLeaf(2, "Disk", 3, 1)).Add(PlusLeaf(2, "Read Me", 2, 16));
  const auto rows = QXWalkNodeRecords(plus.Bytes().data(), 4096, kQXCatalogLeafState, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].start, 14u);
  EXPECT_EQ(rows[0].keyLength, 14u);
  EXPECT_EQ(rows[0].dataStart, 14u + 16);
  EXPECT_EQ(rows[0].recordTemplate, kQXPlusFolderRecord);
  EXPECT_EQ(rows[1].recordTemplate, kQXPlusThreadRecord);
  EXPECT_EQ(rows[1].indexKind, 3);
  EXPECT_EQ(rows[1].end - rows[1].dataStart, 10u + 8);
  EXPECT_EQ(rows[2].recordTemplate, kQXPlusFileRecord);

  NodeBuilder hfs(512);
  // The first record is 38 + 102 bytes, so the second starts at 154; its key of 10 is padded to 12
  // bytes.
  hfs.Add(HFSLeaf(37, 2)).Add(HFSLeaf(10, 1));
  const auto old = QXWalkNodeRecords(hfs.Bytes().data(), 512, kQXCatalogLeafState, false);
  ASSERT_EQ(old.size(), 2u);
  EXPECT_EQ(old[0].dataStart, 52u) << "key length 37: data after the padded 38-byte key";
  EXPECT_EQ(old[0].recordTemplate, kQXHFSFileRecord);
  EXPECT_EQ(old[1].recordTemplate, kQXHFSFolderRecord);
  // The same bytes walked as a smaller node (a fixed-size read) stop
  // where the node ends; a size of 0 shows nothing.
  EXPECT_TRUE(QXWalkNodeRecords(hfs.Bytes().data(), 0, kQXCatalogLeafState, false).empty());
  // After the 14-byte descriptor, 15 bytes leave one, too few for a two-byte offset slot.
  EXPECT_TRUE(QXWalkNodeRecords(hfs.Bytes().data(), 15, kQXCatalogLeafState, false).empty());
}

TEST(QXNodeRecords, LocateRecordByTemplate) {
  NodeBuilder hfs(512);
  // The whole record is 38 bytes of padded key and 102 of file data, which makes the length of 140
  // expected below.
  hfs.Add(HFSLeaf(37, 2));
  QXRecordPlace place;
  ASSERT_EQ(QXLocateRecord(hfs.Bytes().data(), 512, 0, kQXHFSFileRecord, &place), QXRecordFault::kNone);
  EXPECT_EQ(place.offset, 14u);
  EXPECT_EQ(place.dataOffset, 52u);
  EXPECT_EQ(place.length, 140u);

  NodeBuilder plus(4096);
  plus.Add(PlusLeaf(1, "Disk", 1, 2)).Add(PlusLeaf(2, "Ten Units!", 3, 1));
  ASSERT_EQ(QXLocateRecord(plus.Bytes().data(), 4096, 1, kQXPlusThreadRecord, &place), QXRecordFault::kNone);
  EXPECT_EQ(place.length, (2u + 6 + 20) + 30) << "a thread of 10 units is key + 30";

  struct Case {
    const char* name;
    // The size passed to QXLocateRecord, which may be less than the 4096 bytes built. With 512,
    // the slot for index 1 is read at 508, where the node holds zeros, and offset 0 falls inside
    // the descriptor.
    UInt32 nodeSize;
    UInt32 index;
    SInt16 recordTemplate;
    void (*damage)(NodeBuilder&);
    QXRecordFault fault;
  };
  const Case cases[] = {
      {"index record template", 4096, 0, kQXPlusCatalogIndexRecord, [](NodeBuilder&) {}, QXRecordFault::kUnknownTemplate},
      {"index past the count", 4096, 2, kQXPlusFolderRecord, [](NodeBuilder&) {}, QXRecordFault::kNoSuchRecord},
      {"count past the node", 4096, 0, kQXPlusFolderRecord, [](NodeBuilder& n) { n.SetCount(3000); },
       QXRecordFault::kNoSuchRecord},
      {"node too small", 8, 0, kQXPlusFolderRecord, [](NodeBuilder&) {}, QXRecordFault::kBadNodeSize},
      {"offset in the descriptor", 4096, 0, kQXPlusFolderRecord, [](NodeBuilder& n) { n.SetOffset(0, 2); },
       QXRecordFault::kBadOffset},
      {"negative offset", 4096, 0, kQXPlusFolderRecord, [](NodeBuilder& n) { n.SetOffset(0, 0xFFFE); },
       QXRecordFault::kBadOffset},
      {"record over the table", 4096, 0, kQXPlusFolderRecord, [](NodeBuilder& n) { n.SetOffset(0, 4050); },
       QXRecordFault::kPastTable},
      {"key length past the node", 4096, 0, kQXPlusFolderRecord, [](NodeBuilder& n) { PutBE16(&n.Bytes()[14], 0x7000); },
       QXRecordFault::kPastTable},
      {"thread length past the node", 4096, 1, kQXPlusThreadRecord,
       [](NodeBuilder& n) { PutBE16(&n.Bytes()[GetBE16(&n.Bytes()[4092]) + 2 + 26 + 8], 0xFFFF); },
       QXRecordFault::kPastTable},
      {"a smaller buffer than the node", 512, 1, kQXPlusThreadRecord, [](NodeBuilder&) {},
       QXRecordFault::kBadOffset},
  };
  for (const Case& c : cases) {
    // Each case gets a fresh node, so damage never carries over to the next.
    NodeBuilder node(4096);
    node.Add(PlusLeaf(1, "Disk", 1, 2)).Add(PlusLeaf(2, "Ten Units!", 3, 1));
    c.damage(node);
    EXPECT_EQ(QXLocateRecord(node.Bytes().data(), c.nodeSize, c.index, c.recordTemplate, &place), c.fault) << c.name;
  }
}

TEST(QXNodeRecords, RebuildRestoresTheTableAndStopsAtUnknownTypes) {
  NodeBuilder plus(4096);
  plus.Add(PlusLeaf(1, "Disk", 1, 2)).Add(PlusLeaf(2, "Disk", 3, 1)).Add(PlusLeaf(2, "Read Me", 2, 16));
  const std::vector<UInt8> sound = plus.Bytes();
  // Clears three starts and the free-space slot, 8 bytes in all. The count at byte 10 stays, so
  // the rebuild still knows how many records to measure.
  std::fill(plus.Bytes().end() - 8, plus.Bytes().end(), 0);
  EXPECT_EQ(QXRebuildRecordOffsets(plus.Bytes().data(), 4096, kQXCatalogLeafState, true), 4u);
  EXPECT_EQ(plus.Bytes(), sound) << "every start and the free-space slot";

  NodeBuilder hfs(512);
  hfs.Add(HFSLeaf(37, 2)).Add(HFSLeaf(9, 3));
  const std::vector<UInt8> hfsSound = hfs.Bytes();
  // Two records and the free-space slot make 6 bytes. The key of 9 fills 10 bytes without a pad,
  // while the key of 37 fills 38.
  std::fill(hfs.Bytes().end() - 6, hfs.Bytes().end(), 0);
  EXPECT_EQ(QXRebuildRecordOffsets(hfs.Bytes().data(), 512, kQXCatalogLeafState, false), 3u);
  EXPECT_EQ(hfs.Bytes(), hfsSound);

  // A record of type 7 second: its start is known, the rest stays as it is.
  NodeBuilder odd(4096);
  odd.Add(PlusLeaf(1, "Disk", 1, 2)).Add(PlusLeaf(2, "X", 7, 1)).Add(PlusLeaf(2, "Y", 2, 17));
  // A marker in the third slot. The second record starts at 118, but with an unknown type its
  // length cannot be told, so two slots are written and this one must survive.
  odd.SetOffset(2, 0x1234);
  EXPECT_EQ(QXRebuildRecordOffsets(odd.Bytes().data(), 4096, kQXCatalogLeafState, true), 2u);
  EXPECT_EQ(GetBE16(&odd.Bytes()[4096 - 6]), 0x1234);

  // Counts past the table and tiny nodes write only inside the node.
  std::vector<UInt8> tiny(32, 0);
  // A table for 60000 records would take 120000 bytes, so the node's size has to limit the work,
  // not the count.
  PutBE16(&tiny[10], 60000);
  QXRebuildRecordOffsets(tiny.data(), 32, kQXCatalogLeafState, true);
  QXRebuildRecordOffsets(tiny.data(), 15, kQXCatalogLeafState, true);
}

}  // namespace
