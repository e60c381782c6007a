// A scratch tree written out as a compact image: header node, the tree's
// nodes renumbered level by level from the root without gaps, and the map
// nodes the image's size needs, with a header and node map describing
// exactly that.
//
// Map-node bit counts and positions are 32-bit and there are as many map
// nodes as the image needs; node numbers stay within the library's 65,535.
// A tree that does not fit, or whose levels and child pointers disagree, is
// refused before the first byte is written. The caller flushes the target:
// a disk rebuild once for all its new files.
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/BTreeFormat.h"
#include "foundation/BitMaps.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "storage/btree/ZBTree.h"
#include "storage/btree/ZBTreeManual.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/io/ZIO.h"
#include "storage/io/ZMemoryIO.h"

namespace {

OSErr WriteNodeAt(ZIO* target, UInt32 number, UInt32 nodeSize, const void* bytes) {
  UInt32 moved = 0;
  OSErr err = target->WriteAt(bytes, UInt64(number) * nodeSize, nodeSize, &moved);
  if (err == noErr && moved != nodeSize) err = ioErr;
  return err;
}

OSErr ReadNodeAt(ZIO* target, UInt32 number, UInt32 nodeSize, void* bytes) {
  UInt32 moved = 0;
  OSErr err = target->ReadAt(bytes, UInt64(number) * nodeSize, nodeSize, &moved);
  if (err == noErr && moved != nodeSize) err = eofErr;
  return err;
}

bool IsPosition(const std::vector<UInt32>& positions, UInt32 n) {
  return std::binary_search(positions.begin(), positions.end(), n);
}

// The number after n, stepping over a map-node position.
UInt32 NextNumber(const std::vector<UInt32>& positions, UInt32 n) {
  UInt32 next = n + 1;
  while (IsPosition(positions, next)) next++;
  return next;
}

}  // namespace

// The copy worked out before anything is written: the source nodes level by
// level (root first) and the number each one gets.
struct JmCatalogRebuild::CopyPlan {
  std::vector<std::vector<UInt16>> levels;
  std::vector<UInt32> newNumber;  // by source node number, 0 for none
  UInt32 next = 1;                // the number after the last node copied
};

std::vector<UInt32> JmCatalogRebuild::MapNodePositions(UInt32 nodeSize, UInt32 totalNodes) {
  std::vector<UInt32> positions;
  const UInt32 h = HeaderMapBits(nodeSize), m = MapNodeBits(nodeSize);
  if (m == 0) return positions;
  for (UInt64 c = h; c < totalNodes; c += m) positions.push_back(UInt32(c));
  return positions;
}

UInt64 JmCatalogRebuild::TreeImageBytes(ZBTree* tree) {
  const BTreeHeaderRecord& header = tree->GetHeader();
  const UInt64 nodeSize = header.nodeSize;
  const UInt64 h = HeaderMapBits(header.nodeSize), m = MapNodeBits(header.nodeSize);
  const UInt64 used = header.totalNodes >= header.freeNodes ? header.totalNodes - header.freeNodes : header.totalNodes;
  UInt64 n = used;
  // Each map node describes m nodes, itself among them.
  if (used > h && m > 1) n += (used - h + (m - 2)) / (m - 1);
  return n * nodeSize;
}

OSErr JmCatalogRebuild::WriteTreeImage(ZBTree* tree, ZIO* target, UInt64 size) {
  const UInt32 nodeSize = tree->GetNodeSize();
  if (!IsValidNodeSize(nodeSize)) return kBTreeErrBadNodeSize;
  const UInt64 total = size / nodeSize;
  if (total > kBTreeMaxNodes) return kBTreeErrTooManyNodes;
  if (total == 0) return paramErr;
  const std::vector<UInt32> positions = MapNodePositions(nodeSize, UInt32(total));
  const bool copy = tree->GetLeafRecordCount() > 0;
  CopyPlan plan;
  if (copy) {
    if (OSErr err = PlanTreeCopy(tree, UInt32(total), positions, &plan)) return err;
  }

  TreeImageParameters parameters;
  parameters.nodeSize = nodeSize;
  ZBTreeRecord* descriptor = tree->GetRecordDescriptor();
  parameters.maxKeyLength = descriptor ? descriptor->GetMaxKeyLength() : tree->GetHeader().maxKeyLength;
  parameters.bigKeys = tree->HasBigKeys();
  parameters.variableIndexKeys = tree->HasVariableIndexKeys();
  std::vector<UInt32> laid;
  // The copy writes every node below plan.next that is not a map node.
  if (OSErr err = WriteEmptyTreeImage(target, parameters, size, &laid, copy ? plan.next : 1)) return err;
  if (!copy) return noErr;
  return WriteTreeCopy(tree, target, laid, plan);
}

OSErr JmCatalogRebuild::WriteEmptyTreeImage(ZIO* target, const TreeImageParameters& parameters, UInt64 size,
                                            std::vector<UInt32>* positions, UInt32 firstZeroed) {
  positions->clear();
  const UInt32 nodeSize = parameters.nodeSize;
  if (!IsValidNodeSize(nodeSize)) return kBTreeErrBadNodeSize;
  const UInt64 total64 = size / nodeSize;
  if (total64 > kBTreeMaxNodes) return kBTreeErrTooManyNodes;
  if (total64 == 0) return paramErr;
  const UInt32 total = UInt32(total64);
  *positions = MapNodePositions(nodeSize, total);
  const UInt32 mapNodes = UInt32(positions->size());

  std::vector<UInt8> node(nodeSize);
  BuildHeaderNode(node.data(), nodeSize, total, parameters.maxKeyLength, parameters.bigKeys,
                  parameters.variableIndexKeys);
  BTreeHeaderRecord header;
  ReadHeaderCopy(node.data() + kHeaderRecordOffset, &header);
  header.freeNodes = total - 1 - mapNodes;
  WriteHeaderCopy(header, node.data() + kHeaderRecordOffset);
  SetNodeForwardLink(node.data(), BTreeNodeNumber(UInt16(mapNodes ? positions->front() : 0)));
  // A memory store still short of the image grows once, not node by node:
  // it would otherwise move its whole block for every node written.
  if (auto* memory = dynamic_cast<ZMemoryIO*>(target); memory && memory->GetLength() < UInt64(total) * nodeSize)
    (void)memory->SetLength(UInt64(total) * nodeSize);
  if (OSErr err = WriteNodeAt(target, 0, nodeSize, node.data())) return err;
  Idle();

  std::fill(node.begin(), node.end(), 0);
  for (UInt32 n = std::max<UInt32>(firstZeroed, 1); n < total; n++) {
    if (OSErr err = WriteNodeAt(target, n, nodeSize, node.data())) return err;
    Idle();
  }

  if (mapNodes > 0) {
    SetNodeKind(node.data(), kBTMapNode);
    SetNodeRecordCount(node.data(), 1);
    node[kMapNodeMapOffset] = 0x80;  // the map node's own bit: it describes itself first
    SetNodeOffset(node.data(), nodeSize, 0, kMapNodeMapOffset);
    SetNodeOffset(node.data(), nodeSize, 1, UInt16(nodeSize - 6));
    for (UInt32 k = 0; k < mapNodes; k++) {
      const UInt32 forward = k + 1 < mapNodes ? (*positions)[k + 1] : 0;
      SetNodeForwardLink(node.data(), BTreeNodeNumber(UInt16(forward)));
      if (OSErr err = WriteNodeAt(target, (*positions)[k], nodeSize, node.data())) return err;
      Idle();
    }
  }
  return noErr;
}

OSErr JmCatalogRebuild::CopyTreeNodes(ZBTree* tree, ZIO* target, const std::vector<UInt32>& positions) {
  if (tree->GetLeafRecordCount() == 0) return noErr;
  const UInt32 nodeSize = tree->GetNodeSize();
  if (!IsValidNodeSize(nodeSize)) return kBTreeErrBadNodeSize;
  // The empty image's header says how many nodes there are room for.
  std::vector<UInt8> head(nodeSize);
  if (OSErr err = ReadNodeAt(target, 0, nodeSize, head.data())) return err;
  BTreeHeaderRecord header;
  ReadHeaderCopy(head.data() + kHeaderRecordOffset, &header);
  if (header.nodeSize != nodeSize) return kBTreeErrBadNodeSize;
  if (header.totalNodes > kBTreeMaxNodes) return kBTreeErrTooManyNodes;
  if (positions != MapNodePositions(nodeSize, header.totalNodes)) return paramErr;
  CopyPlan plan;
  if (OSErr err = PlanTreeCopy(tree, header.totalNodes, positions, &plan)) return err;
  return WriteTreeCopy(tree, target, positions, plan);
}

OSErr JmCatalogRebuild::PlanTreeCopy(ZBTree* tree, UInt32 totalNodes, const std::vector<UInt32>& positions,
                                     CopyPlan* plan) {
  const BTreeHeaderRecord& source = tree->GetHeader();
  const UInt32 nodeSize = tree->GetNodeSize();
  const UInt32 sourceTotal = source.totalNodes;
  if (source.treeDepth < 1 || UInt32(source.treeDepth) > kBTreeMaxDepth) return kBTreeErrBadDepth;
  if (source.rootNode == 0 || source.rootNode >= sourceTotal) return kBTreeErrBadRoot;

  ZBTreeManual manual(tree);
  std::vector<UInt8> node(nodeSize);
  std::vector<bool> seen(sourceTotal, false);
  UInt32 reached = 0;
  std::vector<UInt32> expectedChildren;  // of the level above, in record order
  UInt32 first = source.rootNode;
  for (SInt32 height = source.treeDepth; height >= 1; height--) {
    std::vector<UInt16> level;
    std::vector<UInt32> children;
    for (UInt32 current = first; current != 0;) {
      if (current >= sourceTotal || seen[current] || ++reached >= sourceTotal) return kBTreeErrBadForwardLink;
      seen[current] = true;
      if (OSErr err = manual.ReadNode(BTreeNodeNumber(UInt16(current)), node.data())) return err;
      if (OSErr err = CheckNodeLayout(node.data(), nodeSize)) return err;
      const bool leaf = height == 1;
      if (NodeKind(node.data()) != (leaf ? kBTLeafNode : kBTIndexNode)) return kBTreeErrBadKind;
      if (NodeHeight(node.data()) != height) return kBTreeErrBadHeight;
      const UInt16 records = NodeRecordCount(node.data());
      if (records == 0) return kBTreeErrBadRecordCount;
      for (UInt16 i = 0; !leaf && i < records; i++) {
        UInt8* record;
        UInt32 length;
        if (OSErr err = tree->GetRecordInNode(node.data(), i, &record, &length)) return err;
        const UInt32 keySize = length >= 2 ? tree->KeySize(record) : length;
        if (keySize + 4 > length) return kBTreeErrBadRecordLength;
        children.push_back(GetBE32(record + keySize));
      }
      level.push_back(UInt16(current));
      current = NodeForwardLink(node.data());
    }
    // The level below must be exactly the children the index records name,
    // in their order: renumbering relies on it.
    if (height != source.treeDepth &&
        !std::equal(level.begin(), level.end(), expectedChildren.begin(), expectedChildren.end()))
      return kBTreeErrBadChild;
    plan->levels.push_back(std::move(level));
    expectedChildren = std::move(children);
    if (height > 1) first = expectedChildren.front();
  }

  plan->newNumber.assign(sourceTotal, 0);
  UInt32 n = 1;
  while (IsPosition(positions, n)) n++;
  for (const std::vector<UInt16>& level : plan->levels) {
    for (UInt16 old : level) {
      if (n >= totalNodes) return dskFulErr;  // the image is too small for the tree
      plan->newNumber[old] = n;
      n = NextNumber(positions, n);
    }
  }
  plan->next = n;
  return noErr;
}

OSErr JmCatalogRebuild::WriteTreeCopy(ZBTree* tree, ZIO* target, const std::vector<UInt32>& positions,
                                      const CopyPlan& plan) {
  const UInt32 nodeSize = tree->GetNodeSize();
  ZBTreeManual manual(tree);
  std::vector<UInt8> node(nodeSize);
  for (const std::vector<UInt16>& level : plan.levels) {
    for (size_t i = 0; i < level.size(); i++) {
      if (OSErr err = manual.ReadNode(BTreeNodeNumber(level[i]), node.data())) return err;
      const UInt32 forward = i + 1 < level.size() ? plan.newNumber[level[i + 1]] : 0;
      const UInt32 backward = i > 0 ? plan.newNumber[level[i - 1]] : 0;
      PutBE32(node.data() + kNodeForwardLink, forward);
      PutBE32(node.data() + kNodeBackwardLink, backward);
      if (NodeKind(node.data()) == kBTIndexNode) {
        for (UInt16 r = 0; r < NodeRecordCount(node.data()); r++) {
          UInt8* record;
          UInt32 length;
          if (OSErr err = tree->GetRecordInNode(node.data(), r, &record, &length)) return err;
          const UInt32 keySize = tree->KeySize(record);
          if (keySize + 4 > length) return kBTreeErrBadRecordLength;
          const UInt32 child = GetBE32(record + keySize);
          PutBE32(record + keySize, plan.newNumber[child]);
        }
      }
      if (OSErr err = WriteNodeAt(target, plan.newNumber[level[i]], nodeSize, node.data())) return err;
      Idle();
    }
  }

  // The header record and the node map.
  if (OSErr err = ReadNodeAt(target, 0, nodeSize, node.data())) return err;
  BTreeHeaderRecord header;
  ReadHeaderCopy(node.data() + kHeaderRecordOffset, &header);
  const UInt32 next = plan.next;
  const UInt32 mapNodesAbove = UInt32(positions.end() - std::upper_bound(positions.begin(), positions.end(), next));
  header.treeDepth = tree->GetHeader().treeDepth;
  header.rootNode = 1;
  header.leafRecords = tree->GetLeafRecordCount();
  header.firstLeafNode = plan.newNumber[plan.levels.back().front()];
  header.lastLeafNode = plan.newNumber[plan.levels.back().back()];
  header.freeNodes = header.totalNodes - (next + mapNodesAbove);
  WriteHeaderCopy(header, node.data() + kHeaderRecordOffset);
  const UInt32 headerBits = HeaderMapBits(nodeSize), mapBits = MapNodeBits(nodeSize);
  SetBitRange(node.data() + kHeaderMapOffset, 0, std::min(next, headerBits));
  if (OSErr err = WriteNodeAt(target, 0, nodeSize, node.data())) return err;

  UInt32 remaining = next > headerBits ? next - headerBits : 0;
  std::vector<UInt8> map(mapBits / 8);
  for (size_t k = 0; k < positions.size() && remaining > 0; k++) {
    const UInt32 bits = std::min(remaining, mapBits);
    std::fill(map.begin(), map.end(), 0);
    SetBitRange(map.data(), 0, bits);
    UInt32 moved = 0;
    OSErr err = target->WriteAt(map.data(), UInt64(positions[k]) * nodeSize + kMapNodeMapOffset, UInt32(map.size()),
                                &moved);
    if (err == noErr && moved != map.size()) err = ioErr;
    if (err != noErr) return err;
    remaining -= bits;
  }
  return noErr;
}
