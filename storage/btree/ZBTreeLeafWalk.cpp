#include "storage/btree/ZBTreeLeafWalk.h"

#include "storage/btree/ZBTree.h"

OSErr ZBTreeLeafWalk::First(TreePosition* outPosition, UInt8** outRecord, UInt32* outLength) {
  return fTree->FirstLeafRecord(outPosition, outRecord, outLength, false);
}

OSErr ZBTreeLeafWalk::Next(TreePosition* ioPosition, UInt8** outRecord, UInt32* outLength) {
  if (ioPosition == nullptr) return kBTreeErrNotFound;
  const TreePosition from = *ioPosition;
  TreePosition to = from;
  if (OSErr err = fTree->NextRecord(&to, outRecord, outLength)) {
    if (err == kBTreeErrNotFound) *ioPosition = to;
    return err;
  }
  const UInt16 fromNode = PositionNode(from).Value(), toNode = PositionNode(to).Value();
  // A link followed, even one back to the same leaf.
  if (toNode != fromNode || PositionIndex(to) <= PositionIndex(from)) {
    // Node numbers are 16-bit: the map of entered leaves is small.
    if (fEntered.empty()) fEntered.resize(0x10000, false);
    fEntered[fromNode] = true;
    UInt8* node = nullptr;
    if (fEntered[toNode] || fTree->GetNode(PositionNode(to), &node) != noErr || NodeKind(node) != kBTLeafNode)
      return kBTreeErrBadForwardLink;
    fEntered[toNode] = true;
    // The record handed out lies in that node: fetched again, as the node
    // access above may have moved the cache's buffers.
    if (outRecord || outLength)
      if (OSErr err = fTree->GetRecord(to, outRecord, outLength, false)) return err;
  }
  *ioPosition = to;
  return noErr;
}
