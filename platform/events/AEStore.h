// The in-process form of composite descriptors, shared by the Apple Event
// Manager's files. Not part of the public interface.
#pragma once

#include <vector>

#include "platform/events/AppleEvents.h"

struct AEItem;

struct AENode {
  enum Kind : UInt8 { kData, kList, kRecord, kEvent };
  DescType type = typeNull;
  Kind kind = kData;
  std::vector<UInt8> bytes;         // kData
  std::vector<AEItem> items;        // list items (key 0), record or event parameters
  std::vector<AEItem> attributes;   // kEvent
};

struct AEItem {
  AEKeyword key = 0;
  AENode node;
};

// Copies a descriptor into a node (errAENotAEDesc for a handle that is not
// one of ours where the type needs one).
OSErr AENodeFromDesc(const AEDesc* desc, AENode* out);
// A new descriptor holding a copy of the node.
OSErr AEDescFromNode(const AENode& node, AEDesc* out);
OSErr AEDescFromNode(AENode&& node, AEDesc* out);

// Runs `f` on the composite node of a descriptor under the table's lock;
// errAEWrongDataType when the descriptor is plain data or null. `f` answers
// an OSErr and must not call back into the table.
template <typename F>
OSErr AEWithComposite(const AEDesc* desc, F f);

// Internals of AEWithComposite.
AENode* AELockComposite(const AEDesc* desc);  // locks; null (unlocked) when none
void AEUnlockComposite();

template <typename F>
OSErr AEWithComposite(const AEDesc* desc, F f) {
  AENode* node = AELockComposite(desc);
  if (node == nullptr) return errAEWrongDataType;
  OSErr err = f(*node);
  AEUnlockComposite();
  return err;
}

// Data bytes from a caller's buffer ('fss ' from an FSSpec struct) and back
// into one (*actualSize is the full size the caller would need).
void AEDataFromPtr(DescType type, const void* ptr, Size size, std::vector<UInt8>* out);
void AEDataToPtr(DescType type, const std::vector<UInt8>& bytes, void* ptr, Size maximumSize, Size* actualSize);

// Coerces a node (built-in and installed coercions).
OSErr AECoerceNode(const AENode& from, DescType toType, AENode* out);

// Finds a keyword item in a record or event's parameters.
const AEItem* AEFindItem(const std::vector<AEItem>& items, AEKeyword key);
