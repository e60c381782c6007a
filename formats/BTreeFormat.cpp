/*
 * Reads, builds and edits B-tree nodes in place, as big-endian byte buffers that the caller owns.
 * Record bytes grow up from offset 14, while a table of 16-bit offsets grows down from the node's
 * end, with one extra entry for where free space starts; the editing functions keep both ends in
 * step. They don't check their input, so CheckNodeLayout has to pass first and the caller must
 * know that a new record fits. Links between nodes are left to the caller.
 */
#include "formats/BTreeFormat.h"

#include <cstring>

void ReadHeaderCopy(const UInt8* record, BTreeHeaderRecord* header) {
  header->treeDepth = GetBES16(record + kHdrTreeDepth);
  header->rootNode = GetBE32(record + kHdrRootNode);
  header->leafRecords = GetBE32(record + kHdrLeafRecords);
  header->firstLeafNode = GetBE32(record + kHdrFirstLeafNode);
  header->lastLeafNode = GetBE32(record + kHdrLastLeafNode);
  header->nodeSize = GetBE16(record + kHdrNodeSize);
  header->maxKeyLength = GetBE16(record + kHdrMaxKeyLength);
  header->totalNodes = GetBE32(record + kHdrTotalNodes);
  header->freeNodes = GetBE32(record + kHdrFreeNodes);
}

void WriteHeaderCopy(const BTreeHeaderRecord& header, UInt8* record) {
  for (UInt16 bit = kHdrFieldTreeDepth; bit <= kHdrFieldFreeNodes; bit <<= 1) WriteHeaderField(header, bit, record);
}

void WriteHeaderField(const BTreeHeaderRecord& header, UInt16 fieldBit, UInt8* record) {
  switch (fieldBit) {
    case kHdrFieldTreeDepth: PutBE16(record + kHdrTreeDepth, UInt16(header.treeDepth)); break;
    case kHdrFieldRootNode: PutBE32(record + kHdrRootNode, header.rootNode); break;
    case kHdrFieldLeafRecords: PutBE32(record + kHdrLeafRecords, header.leafRecords); break;
    case kHdrFieldFirstLeaf: PutBE32(record + kHdrFirstLeafNode, header.firstLeafNode); break;
    case kHdrFieldLastLeaf: PutBE32(record + kHdrLastLeafNode, header.lastLeafNode); break;
    case kHdrFieldNodeSize: PutBE16(record + kHdrNodeSize, header.nodeSize); break;
    case kHdrFieldMaxKeyLength: PutBE16(record + kHdrMaxKeyLength, header.maxKeyLength); break;
    case kHdrFieldTotalNodes: PutBE32(record + kHdrTotalNodes, header.totalNodes); break;
    case kHdrFieldFreeNodes: PutBE32(record + kHdrFreeNodes, header.freeNodes); break;
    default: break;  // the attribute bits live outside the header copy
  }
}

OSErr CheckNodeLayout(const UInt8* node, UInt32 nodeSize) {
  const UInt32 count = NodeRecordCount(node);
  // Descriptor, at least the table's own entries, and the table itself.
  if (kNodeDescriptorSize + 2 * (count + 1) > nodeSize) return kBTreeErrBadOffsets;
  const UInt32 tableStart = nodeSize - 2 * (count + 1);
  UInt32 previous = NodeOffset(node, nodeSize, 0);
  if (previous != kNodeDescriptorSize) return kBTreeErrBadOffsets;
  // The last pass, i == count, checks the free-space offset as well. Strictly rising offsets rule
  // out empty records, and later subtractions of neighbouring offsets can't wrap.
  for (UInt32 i = 1; i <= count; i++) {
    UInt32 offset = NodeOffset(node, nodeSize, i);
    if (offset <= previous || (offset & 1) != 0 || offset > tableStart) return kBTreeErrBadOffsets;
    previous = offset;
  }
  return noErr;
}

bool IsValidNodeSize(UInt32 nodeSize) {
  return nodeSize >= kBTreeMinNodeSize && nodeSize <= kBTreeMaxNodeSize && (nodeSize & (nodeSize - 1)) == 0;
}

UInt32 NormalizeNodeSize(UInt32 requested) {
  if (requested < kBTreeMinNodeSize) return kBTreeMinNodeSize;
  if (requested > kBTreeMaxNodeSize) return kBTreeMaxNodeSize;
  return requested & ~UInt32(kBTreeMinNodeSize - 1);
}

// Increments from 4 to 1024 are used as they are. Below 4, a node size of 512 gives 16 nodes; at
// 4096, increment 0 gives 2 but 3 gives 4. From 16384 up the quotient is 0, so the answer is 4.
// Node sizes under 512 would divide by zero.
UInt32 InitialTreeNodeCount(UInt32 nodeSize, UInt16 growthIncrement) {
  if (growthIncrement >= 4 && growthIncrement <= 1024) return growthIncrement;
  if (growthIncrement > 1024) return 1024;
  const UInt32 each = 16 / (nodeSize / 512);
  return growthIncrement < each ? each : 4;
}

void BuildHeaderNode(UInt8* node, UInt32 nodeSize, UInt32 totalNodes, UInt16 maxKeyLength, bool bigKeys,
                     bool variableIndexKeys) {
  std::memset(node, 0, nodeSize);
  SetNodeKind(node, kBTHeaderNode);
  SetNodeRecordCount(node, 3);
  BTreeHeaderRecord header;
  header.nodeSize = UInt16(nodeSize);
  header.maxKeyLength = maxKeyLength;
  header.totalNodes = totalNodes;
  header.freeNodes = totalNodes ? totalNodes - 1 : 0;
  WriteHeaderCopy(header, node + kHeaderRecordOffset);
  UInt32 attributes = (bigKeys ? UInt32(kBTBigKeysMask) : 0u) | (variableIndexKeys ? UInt32(kBTVariableIndexKeysMask) : 0u);
  PutBE32(node + kHeaderRecordOffset + kHdrAttributes, attributes);
  node[kHeaderMapOffset] = 0x80;  // node 0 is in use
  SetNodeOffset(node, nodeSize, 0, kHeaderRecordOffset);
  SetNodeOffset(node, nodeSize, 1, kUserRecordOffset);
  SetNodeOffset(node, nodeSize, 2, kHeaderMapOffset);
  // Entry 3 is the free-space offset. It points at the four-entry table itself (8 bytes), so the
  // map fills the node: 256 bytes, or 2048 bits, in a 512-byte node.
  SetNodeOffset(node, nodeSize, 3, UInt16(nodeSize - 8));
}

void PutRecordInNode(UInt8* node, UInt32 nodeSize, UInt16 index, const UInt8* record, UInt32 length) {
  const UInt32 stored = (length + 1) & ~UInt32(1);
  const UInt16 count = NodeRecordCount(node);
  const UInt32 at = NodeOffset(node, nodeSize, index);
  const UInt32 freeOffset = NodeOffset(node, nodeSize, count);
  // The gap must be opened before the copy, and the record must not lie in this node, since the
  // move could shift it.
  std::memmove(node + at + stored, node + at, freeOffset - at);
  std::memcpy(node + at, record, length);
  if (stored != length) node[at + length] = 0;
  // Goes from the top down because each entry is written one place higher; upward, it would
  // overwrite offsets not yet read. A 5-byte record shifts the later offsets by 6.
  for (int e = count; e >= int(index); e--)
    SetNodeOffset(node, nodeSize, UInt32(e) + 1, UInt16(NodeOffset(node, nodeSize, UInt32(e)) + stored));
  SetNodeRecordCount(node, UInt16(count + 1));
}

void RemoveRecordFromNode(UInt8* node, UInt32 nodeSize, UInt16 index) {
  const UInt16 count = NodeRecordCount(node);
  const UInt32 at = NodeOffset(node, nodeSize, index);
  const UInt32 next = NodeOffset(node, nodeSize, index + 1u);
  const UInt32 removed = next - at;
  const UInt32 freeOffset = NodeOffset(node, nodeSize, count);
  std::memmove(node + at, node + next, freeOffset - next);
  // Upward is right here, as each entry takes its value from the one above; the last pass lowers
  // the free-space offset.
  for (UInt32 e = index; e < count; e++)
    SetNodeOffset(node, nodeSize, e, UInt16(NodeOffset(node, nodeSize, e + 1) - removed));
  SetNodeRecordCount(node, UInt16(count - 1));
}

void MoveTailRecords(UInt8* source, UInt32 nodeSize, UInt16 splitIndex, UInt8* destination) {
  const UInt16 count = NodeRecordCount(source);
  const UInt32 from = NodeOffset(source, nodeSize, splitIndex);
  const UInt32 to = NodeOffset(source, nodeSize, count);
  std::memset(destination, 0, nodeSize);
  SetNodeKind(destination, NodeKind(source));
  SetNodeHeight(destination, NodeHeight(source));
  SetNodeRecordCount(destination, UInt16(count - splitIndex));
  // Offsets are rebased so that the first moved record lands at 14: one at 200 in the source
  // becomes 14, one at 230 becomes 44.
  for (UInt32 e = 0; e <= UInt32(count - splitIndex); e++)
    SetNodeOffset(destination, nodeSize, e,
                  UInt16(NodeOffset(source, nodeSize, splitIndex + e) - from + kNodeDescriptorSize));
  std::memcpy(destination + kNodeDescriptorSize, source + from, to - from);
  // Lowering the count is enough, because entry splitIndex already holds the end of the last kept
  // record and now serves as the free-space offset.
  SetNodeRecordCount(source, splitIndex);
}
