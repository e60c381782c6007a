// The on-disk B-tree format shared by every tree of the library: node
// descriptor, record offset table, header node and header record, map bit
// counts, key forms, the header field mask and the B-tree result codes.
// Everything on disk is big-endian and read field by field.
#pragma once

#include <compare>

#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxTypes.h"

// Result codes of the B-tree layer (core, key descriptors, store and checker).
enum : OSErr {
  kBTreeErrTooManyNodes = 23001,      // more than 65,535 nodes: refused, never wrapped
  kBTreeErrBadNodeSize = 23002,
  kBTreeErrNoDescriptor = 23003,
  kBTreeErrNotFound = 23004,
  kBTreeErrDuplicateKey = 23005,
  kBTreeErrBadNode = 23006,
  kBTreeErrBadRecordLength = 23007,
  kBTreeErrBadIndex = 23008,
  kBTreeErrNoFreeNode = 23009,
  kBTreeErrTooDeep = 23010,
  kBTreeErrNotFixedSize = 23011,
  kBTreeErrBadKind = 23012,
  kBTreeErrBadTotalNodes = 23013,
  kBTreeErrBadUsedCount = 23014,
  kBTreeErrBadMaxKeyLength = 23015,
  kBTreeErrBadLeafCount = 23016,
  kBTreeErrBadRecordCount = 23017,
  kBTreeErrBadKey = 23018,
  kBTreeErrBadRecordType = 23019,
  kBTreeErrBadDepth = 23020,
  kBTreeErrBadAttributes = 23021,
  kBTreeErrAttributesDiffer = 23022,
  kBTreeErrBadRoot = 23023,
  kBTreeErrBadFirstLeaf = 23024,
  kBTreeErrBadLastLeaf = 23025,
  kBTreeErrBadHeight = 23026,
  kBTreeErrBadMap = 23027,
  kBTreeErrBadOffsets = 23028,
  kBTreeErrEqualKeys = 23029,
  kBTreeErrKeyOrder = 23030,
  kBTreeErrBadForwardLink = 23031,
  kBTreeErrBadBackwardLink = 23032,
  kBTreeErrBadChild = 23033,
  kBTreeErrReservedField = 23035,
  kBTreeErrLongThread = 23036,
  kBTreeErrIsRoot = 23038,
  kBTreeErrExtentOrder = 23040,
  kBTreeErrExtentsVsSize = 23041,
  kBTreeErrLogicalSize = 23042,
  kBTreeErrThreadName = 23043,
  kBTreeErrForkType = 23044,
  kBTreeErrDesktopType = 23049,
  kBTreeErrDesktopName = 23050,
  kBTreeErrDesktopCreator = 23051,
  // The checker re-checked the records of one node too often.
  kBTreeErrTooManyRechecks = 25432,
};

// Limits of every tree of the library.
enum : UInt32 {
  kBTreeMinNodeSize = 512,
  kBTreeMaxNodeSize = 32768,
  kBTreeMaxNodes = 65535,  // node numbers are 16-bit
  kBTreeMaxDepth = 10,     // levels a search or path walks at most
};

// Node descriptor: the first 14 bytes of every node.
enum : UInt32 {
  kNodeForwardLink = 0,   // 32-bit
  kNodeBackwardLink = 4,  // 32-bit
  kNodeKind = 8,          // signed 8-bit
  kNodeHeight = 9,        // 8-bit
  kNodeRecordCount = 10,  // 16-bit
  kNodeReserved = 12,     // 16-bit
  kNodeDescriptorSize = 14,
};

enum : SInt8 {
  kBTEmptiedLeafNode = -2,  // a leaf freed by deletion; its record bytes stay
  kBTLeafNode = -1,
  kBTIndexNode = 0,
  kBTHeaderNode = 1,
  kBTMapNode = 2,
};

// Header node (node 0): header record, user data record and map record.
enum : UInt32 {
  kHeaderRecordOffset = 14,
  kHeaderRecordLength = 106,
  kUserRecordOffset = 120,
  kUserRecordLength = 128,
  kHeaderMapOffset = 248,
  kMapNodeMapOffset = 14,
  kHeaderCopySize = 30,  // tree depth through free nodes
};

// Fields of the header record, as offsets within the record.
enum : UInt32 {
  kHdrTreeDepth = 0,        // 16-bit
  kHdrRootNode = 2,         // 32-bit
  kHdrLeafRecords = 6,      // 32-bit
  kHdrFirstLeafNode = 10,   // 32-bit
  kHdrLastLeafNode = 14,    // 32-bit
  kHdrNodeSize = 18,        // 16-bit
  kHdrMaxKeyLength = 20,    // 16-bit
  kHdrTotalNodes = 22,      // 32-bit
  kHdrFreeNodes = 26,       // 32-bit
  kHdrReserved1 = 30,       // 16-bit
  kHdrClumpSize = 32,       // 32-bit
  kHdrBTreeType = 36,       // 8-bit
  kHdrKeyCompareType = 37,  // 8-bit
  kHdrAttributes = 38,      // 32-bit
  kHdrReserved3 = 42,       // 16 x 32-bit
};

// Bits of the header's attributes field.
enum : UInt32 {
  kBTBigKeysMask = 0x2,
  kBTVariableIndexKeysMask = 0x4,
};

// Header field mask: the header fields an operation changed, which a tree
// kept in a store writes back.
enum : UInt16 {
  kHdrFieldTreeDepth = 0x001,
  kHdrFieldRootNode = 0x002,
  kHdrFieldLeafRecords = 0x004,
  kHdrFieldFirstLeaf = 0x008,
  kHdrFieldLastLeaf = 0x010,
  kHdrFieldNodeSize = 0x020,
  kHdrFieldMaxKeyLength = 0x040,
  kHdrFieldTotalNodes = 0x080,
  kHdrFieldFreeNodes = 0x100,
  kHdrFieldBigKeys = 0x200,
  kHdrFieldVariableIndexKeys = 0x400,
  kHdrFieldAll = 0x7FF,
};

// A node number. Every tree of the library has at most 65,535 nodes, so node
// numbers are 16-bit in memory; on disk they are 32-bit with the high half 0.
// A type of its own keeps node numbers apart from indices, counts and blocks.
class BTreeNodeNumber {
 public:
  constexpr BTreeNodeNumber() : fValue(0) {}
  constexpr explicit BTreeNodeNumber(UInt16 value) : fValue(value) {}
  constexpr UInt16 Value() const { return fValue; }
  constexpr bool IsNone() const { return fValue == 0; }
  constexpr auto operator<=>(const BTreeNodeNumber&) const = default;

 private:
  UInt16 fValue;
};

// A tree position names one record: node number in the high 16 bits, record
// index in the low 16 bits; 0 is no position (node 0 never holds a record).
typedef UInt32 TreePosition;

constexpr TreePosition MakeTreePosition(BTreeNodeNumber node, UInt16 index) {
  return (TreePosition(node.Value()) << 16) | index;
}
constexpr BTreeNodeNumber PositionNode(TreePosition position) { return BTreeNodeNumber(UInt16(position >> 16)); }
constexpr UInt16 PositionIndex(TreePosition position) { return UInt16(position); }

// The in-memory copy of the header record's first 30 bytes. Node numbers keep
// their 32-bit disk form here; a tree refuses to open when any of them (or the
// total) does not fit 16 bits, so their low halves are exact.
struct BTreeHeaderRecord {
  SInt16 treeDepth = 0;
  UInt32 rootNode = 0;
  UInt32 leafRecords = 0;
  UInt32 firstLeafNode = 0;
  UInt32 lastLeafNode = 0;
  UInt16 nodeSize = 0;
  UInt16 maxKeyLength = 0;
  UInt32 totalNodes = 0;
  UInt32 freeNodes = 0;

  BTreeNodeNumber Root() const { return BTreeNodeNumber(UInt16(rootNode)); }
  BTreeNodeNumber FirstLeaf() const { return BTreeNodeNumber(UInt16(firstLeafNode)); }
  BTreeNodeNumber LastLeaf() const { return BTreeNodeNumber(UInt16(lastLeafNode)); }
};

// From and to the 30 bytes at node offset 14 of the header node.
void ReadHeaderCopy(const UInt8* record, BTreeHeaderRecord* header);
void WriteHeaderCopy(const BTreeHeaderRecord& header, UInt8* record);
// Writes one field of the mask (a single bit) into the header record.
void WriteHeaderField(const BTreeHeaderRecord& header, UInt16 fieldBit, UInt8* record);

// Node descriptor accessors.
inline UInt32 NodeForwardLink(const UInt8* node) { return GetBE32(node + kNodeForwardLink); }
inline UInt32 NodeBackwardLink(const UInt8* node) { return GetBE32(node + kNodeBackwardLink); }
inline SInt8 NodeKind(const UInt8* node) { return SInt8(node[kNodeKind]); }
inline UInt8 NodeHeight(const UInt8* node) { return node[kNodeHeight]; }
inline UInt16 NodeRecordCount(const UInt8* node) { return GetBE16(node + kNodeRecordCount); }
inline void SetNodeForwardLink(UInt8* node, BTreeNodeNumber n) { PutBE32(node + kNodeForwardLink, n.Value()); }
inline void SetNodeBackwardLink(UInt8* node, BTreeNodeNumber n) { PutBE32(node + kNodeBackwardLink, n.Value()); }
inline void SetNodeKind(UInt8* node, SInt8 kind) { node[kNodeKind] = UInt8(kind); }
inline void SetNodeHeight(UInt8* node, UInt8 height) { node[kNodeHeight] = height; }
inline void SetNodeRecordCount(UInt8* node, UInt16 count) { PutBE16(node + kNodeRecordCount, count); }

// Entry i of the record offset table, which grows down from the node's end;
// entry (record count) is the free-space offset. The caller keeps i within
// the table (CheckNodeLayout).
inline UInt16 NodeOffset(const UInt8* node, UInt32 nodeSize, UInt32 i) {
  return GetBE16(node + nodeSize - 2 * (i + 1));
}
inline void SetNodeOffset(UInt8* node, UInt32 nodeSize, UInt32 i, UInt16 offset) {
  PutBE16(node + nodeSize - 2 * (i + 1), offset);
}
// Bytes left between the records and the offset table, counting room for
// the table's current entries only.
inline UInt32 NodeFreeSpace(const UInt8* node, UInt32 nodeSize) {
  UInt32 c = NodeRecordCount(node);
  return nodeSize - 2 * (c + 1) - NodeOffset(node, nodeSize, c);
}

// 0 when the node's record count and offset table are consistent and lie
// within the node: record 0 at offset 14, entries increasing and even, the
// free-space offset not beyond the table. kBTreeErrBadOffsets otherwise.
// Every node the tree code reads records from passes this first.
OSErr CheckNodeLayout(const UInt8* node, UInt32 nodeSize);

// Node sizes: a power of two from 512 to 32768.
bool IsValidNodeSize(UInt32 nodeSize);

// Bits of the allocation map held by the header node and by one map node,
// rounded down to a multiple of 32. Computed in 32 bits: 16-bit arithmetic
// would wrap for 16 and 32 KiB nodes.
inline UInt32 HeaderMapBits(UInt32 nodeSize) { return ((nodeSize - 256) * 8) & ~UInt32(31); }
inline UInt32 MapNodeBits(UInt32 nodeSize) { return ((nodeSize - 18) * 8) & ~UInt32(31); }

// Key forms. A small key has an 8-bit length, a big key a 16-bit one; the
// stored key is padded to an even size and the record data follows it.
inline UInt32 SmallKeySize(const UInt8* key) { return (UInt32(key[0]) + 2) & ~UInt32(1); }
inline UInt32 LargeKeySize(const UInt8* key) { return (UInt32(GetBE16(key)) + 3) & ~UInt32(1); }
inline const UInt8* SkipSmallKey(const UInt8* key) { return key + (key[0] | 1) + 1; }
inline const UInt8* SkipLargeKey(const UInt8* key) { return key + LargeKeySize(key); }

// Pieces of creating a B-tree file.
// The node size a new tree file gets: clamped to 512..32768 and rounded down
// to a multiple of 512 (a size that is not a power of two is refused later,
// when the tree is opened).
UInt32 NormalizeNodeSize(UInt32 requested);
// Nodes a new tree file starts with for a growth increment.
UInt32 InitialTreeNodeCount(UInt32 nodeSize, UInt16 growthIncrement);
// Fills a node-size buffer with a fresh header node: kind 1, three records,
// total nodes, free nodes total - 1, node 0 marked in use in the map.
void BuildHeaderNode(UInt8* node, UInt32 nodeSize, UInt32 totalNodes, UInt16 maxKeyLength, bool bigKeys,
                     bool variableIndexKeys);

// Record moves inside nodes (the caller has checked the room and the index).
// Puts the record (padded to even with a zero byte) at the index.
void PutRecordInNode(UInt8* node, UInt32 nodeSize, UInt16 index, const UInt8* record, UInt32 length);
// Removes the record; the freed bytes keep their old contents.
void RemoveRecordFromNode(UInt8* node, UInt32 nodeSize, UInt16 index);
// Moves records splitIndex.. of the source into the destination, which is
// cleared first and gets the source's kind and height; the source keeps
// records 0..splitIndex-1 (the moved bytes stay behind unused).
void MoveTailRecords(UInt8* source, UInt32 nodeSize, UInt16 splitIndex, UInt8* destination);
