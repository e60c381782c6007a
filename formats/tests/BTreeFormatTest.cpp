// The node format: key forms, offset table checks, record moves inside a
// node, header node and header record, map bit counts, and the pieces of
// creating a tree file.
#include <gtest/gtest.h>

#include <vector>

#include "formats/BTreeFormat.h"

namespace {

// A key's size counts its length field and is rounded up to even. A small key has a one-byte
// length, so 6 gives 7 bytes, stored as 8, and 7 gives exactly 8. A large key has a two-byte
// length, so 6 gives 8, and 7 gives 9, stored as 10.
TEST(BTreeFormat, KeyForms) {
  UInt8 small[12] = {6};
  EXPECT_EQ(SkipSmallKey(small), small + 8);
  small[0] = 7;
  EXPECT_EQ(SkipSmallKey(small), small + 8);
  UInt8 large[12] = {0, 6};
  EXPECT_EQ(SkipLargeKey(large), large + 8);
  large[1] = 7;
  EXPECT_EQ(SkipLargeKey(large), large + 10);
  EXPECT_EQ(SmallKeySize(small), 8u);
  EXPECT_EQ(LargeKeySize(large), 10u);
}

TEST(BTreeFormat, NodeSizesAndInitialCounts) {
  EXPECT_EQ(NormalizeNodeSize(100), 512u);
  EXPECT_EQ(NormalizeNodeSize(40000), 32768u);
  EXPECT_EQ(NormalizeNodeSize(4600), 4096u);  // rounded down, never up
  // Rounding goes to a multiple of 512, not to a power of two: 1536 is three times 512 and passes
  // through unchanged.
  EXPECT_EQ(NormalizeNodeSize(1536), 1536u);  // refused later by IsValidNodeSize
  EXPECT_FALSE(IsValidNodeSize(1536));
  EXPECT_FALSE(IsValidNodeSize(256));
  EXPECT_FALSE(IsValidNodeSize(0));
  EXPECT_TRUE(IsValidNodeSize(32768));

  // A count in range is kept, as 32 is for 4096-byte nodes. A smaller one is raised to a floor
  // that depends on the node size (16, 1 and 4 here), and 2000 is cut to 1024.
  EXPECT_EQ(InitialTreeNodeCount(512, 3), 16u);
  EXPECT_EQ(InitialTreeNodeCount(8192, 0), 1u);
  EXPECT_EQ(InitialTreeNodeCount(16384, 0), 4u);
  EXPECT_EQ(InitialTreeNodeCount(4096, 2000), 1024u);
  EXPECT_EQ(InitialTreeNodeCount(4096, 32), 32u);
}

// The header node's map has all but 256 bytes of the node, a map node's all but 20: (512 - 256) *
// 8 = 2048 and (512 - 20) * 8 = 3936. From 16384-byte nodes on the counts pass 65535, so a 16-bit
// result would lose their high bits.
TEST(BTreeFormat, MapBitCountsKeepTheirFullWidth) {
  EXPECT_EQ(HeaderMapBits(512), 2048u);
  EXPECT_EQ(MapNodeBits(512), 3936u);
  EXPECT_EQ(HeaderMapBits(4096), 30720u);
  EXPECT_EQ(MapNodeBits(4096), 32608u);
  EXPECT_EQ(HeaderMapBits(16384), 129024u);
  EXPECT_EQ(HeaderMapBits(32768), 260096u);
  EXPECT_EQ(MapNodeBits(32768), 261984u);
}

TEST(BTreeFormat, FreshHeaderNode) {
  // The 0xEE fill shows that the builder clears the node itself, since the map bytes are later
  // expected to be zero.
  std::vector<UInt8> node(512, 0xEE);
  BuildHeaderNode(node.data(), 512, 16, 37, true, false);
  EXPECT_EQ(NodeKind(node.data()), kBTHeaderNode);
  EXPECT_EQ(NodeHeight(node.data()), 0);
  EXPECT_EQ(NodeRecordCount(node.data()), 3);
  EXPECT_EQ(NodeForwardLink(node.data()), 0u);
  // The three records are the header (14 to 120), a reserved one (120 to 248) and the map (248 to
  // 504). The fourth offset marks free space, here empty, as the four 2-byte table entries take up
  // the last 8 bytes.
  EXPECT_EQ(NodeOffset(node.data(), 512, 0), 14);
  EXPECT_EQ(NodeOffset(node.data(), 512, 1), 120);
  EXPECT_EQ(NodeOffset(node.data(), 512, 2), 248);
  EXPECT_EQ(NodeOffset(node.data(), 512, 3), 504);
  EXPECT_EQ(CheckNodeLayout(node.data(), 512), noErr);
  BTreeHeaderRecord header;
  ReadHeaderCopy(node.data() + kHeaderRecordOffset, &header);
  EXPECT_EQ(header.treeDepth, 0);
  EXPECT_EQ(header.rootNode, 0u);
  EXPECT_EQ(header.nodeSize, 512);
  EXPECT_EQ(header.maxKeyLength, 37);
  EXPECT_EQ(header.totalNodes, 16u);
  // The header node itself is in use, so 16 nodes leave 15 free, and the map starts with 0x80: the
  // highest bit of the first byte stands for node 0.
  EXPECT_EQ(header.freeNodes, 15u);
  EXPECT_EQ(GetBE32(node.data() + kHeaderRecordOffset + kHdrAttributes), UInt32(kBTBigKeysMask));
  EXPECT_EQ(node[kHeaderMapOffset], 0x80);
  for (UInt32 i = kHeaderMapOffset + 1; i < 504; i++) ASSERT_EQ(node[i], 0) << i;

  // A node size of 32768 keeps its value in the 16-bit field.
  std::vector<UInt8> big(32768);
  BuildHeaderNode(big.data(), 32768, 4, 516, true, true);
  ReadHeaderCopy(big.data() + kHeaderRecordOffset, &header);
  EXPECT_EQ(header.nodeSize, 32768);
  EXPECT_EQ(NodeOffset(big.data(), 32768, 3), 32760);
}

TEST(BTreeFormat, HeaderCopyFieldByField) {
  BTreeHeaderRecord h;
  h.treeDepth = 3;
  h.rootNode = 0x1234;
  h.leafRecords = 0x01020304;
  h.firstLeafNode = 7;
  h.lastLeafNode = 9;
  h.nodeSize = 32768;
  h.maxKeyLength = 516;
  h.totalNodes = 65535;
  h.freeNodes = 12;
  UInt8 record[kHeaderRecordLength] = {};
  WriteHeaderCopy(h, record);
  EXPECT_EQ(GetBE16(record + kHdrNodeSize), 32768);
  EXPECT_EQ(GetBE32(record + kHdrLeafRecords), 0x01020304u);
  BTreeHeaderRecord back;
  ReadHeaderCopy(record, &back);
  EXPECT_EQ(back.rootNode, h.rootNode);
  EXPECT_EQ(back.totalNodes, h.totalNodes);
  EXPECT_EQ(back.nodeSize, h.nodeSize);
  // One field at a time leaves the others.
  h.freeNodes = 99;
  // The root changes in the struct too, but must not reach the record when just the free node
  // count is written.
  h.rootNode = 5;
  WriteHeaderField(h, kHdrFieldFreeNodes, record);
  ReadHeaderCopy(record, &back);
  EXPECT_EQ(back.freeNodes, 99u);
  EXPECT_EQ(back.rootNode, 0x1234u);
}

// A leaf of 512 bytes with records of the given lengths (first byte i).
std::vector<UInt8> Leaf(const std::vector<UInt32>& lengths) {
  std::vector<UInt8> node(512, 0);
  SetNodeKind(node.data(), kBTLeafNode);
  SetNodeHeight(node.data(), 1);
  // An empty node still needs entry 0, which says where free space starts. The first record goes
  // there, so this must precede the insertions.
  SetNodeOffset(node.data(), 512, 0, 14);
  for (size_t i = 0; i < lengths.size(); i++) {
    std::vector<UInt8> record(lengths[i], UInt8(i + 1));
    PutRecordInNode(node.data(), 512, UInt16(i), record.data(), lengths[i]);
  }
  return node;
}

TEST(BTreeFormat, OffsetTableChecks) {
  std::vector<UInt8> node = Leaf({20, 30, 40});
  EXPECT_EQ(CheckNodeLayout(node.data(), 512), noErr);
  struct Damage {
    const char* name;
    UInt32 entry;
    UInt16 value;
  };
  // The sound offsets are 14, 34, 64 and 104, and the table starts at 504. Each case breaks one
  // entry: 30 falls below 34, and 508 lies inside the table.
  for (const Damage& d : {Damage{"first not at 14", 0, 16}, Damage{"decreasing", 2, 30},
                          Damage{"odd", 1, 35}, Damage{"free space in the table", 3, 508},
                          Damage{"beyond the node", 3, 0xFFFE}}) {
    std::vector<UInt8> bad(node);
    SetNodeOffset(bad.data(), 512, d.entry, d.value);
    EXPECT_EQ(CheckNodeLayout(bad.data(), 512), kBTreeErrBadOffsets) << d.name;
  }
  std::vector<UInt8> huge(node);
  // A table for 65535 records needs 65536 entries, a number that would wrap to 0 in 16 bits.
  SetNodeRecordCount(huge.data(), 0xFFFF);
  EXPECT_EQ(CheckNodeLayout(huge.data(), 512), kBTreeErrBadOffsets);
  // 250 entries take 500 bytes, so the table would start at 12, below the end of the 14-byte
  // descriptor.
  SetNodeRecordCount(huge.data(), 249);  // the table would reach the descriptor
  EXPECT_EQ(CheckNodeLayout(huge.data(), 512), kBTreeErrBadOffsets);
}

TEST(BTreeFormat, RecordMovesInsideNodes) {
  std::vector<UInt8> node = Leaf({20, 31, 40});  // 31 is stored as 32
  EXPECT_EQ(NodeOffset(node.data(), 512, 2), 14 + 20 + 32);
  EXPECT_EQ(node[14 + 20 + 31], 0);  // the pad byte
  EXPECT_EQ(node[14 + 20 + 32], 3);  // the third record moved up
  EXPECT_EQ(NodeFreeSpace(node.data(), 512), 512u - 8 - (14 + 20 + 32 + 40));

  RemoveRecordFromNode(node.data(), 512, 1);
  EXPECT_EQ(NodeRecordCount(node.data()), 2);
  // The third record slides down from 66 to 34, and free space now starts at 34 + 40 = 74.
  EXPECT_EQ(NodeOffset(node.data(), 512, 1), 34);
  EXPECT_EQ(node[34], 3);
  EXPECT_EQ(NodeOffset(node.data(), 512, 2), 74);

  std::vector<UInt8> full = Leaf({10, 12, 14, 16, 18});
  std::vector<UInt8> tail(512, 0xEE);
  // Records 2, 3 and 4 move and are numbered from 0 in the new node. The kind and height must come
  // from the source node, as the target held just 0xEE.
  MoveTailRecords(full.data(), 512, 2, tail.data());
  EXPECT_EQ(NodeRecordCount(full.data()), 2);
  EXPECT_EQ(NodeRecordCount(tail.data()), 3);
  EXPECT_EQ(NodeKind(tail.data()), kBTLeafNode);
  EXPECT_EQ(NodeHeight(tail.data()), 1);
  EXPECT_EQ(CheckNodeLayout(full.data(), 512), noErr);
  EXPECT_EQ(CheckNodeLayout(tail.data(), 512), noErr);
  EXPECT_EQ(tail[14], 3);
  EXPECT_EQ(NodeOffset(tail.data(), 512, 3), 14 + 14 + 16 + 18);
}

}  // namespace
