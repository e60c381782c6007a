// Descriptors, lists, records and Apple events.

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/events/AEStore.h"

namespace {

// Builds, copies, reads and edits Apple event descriptors. A plain descriptor keeps its bytes in
// its handle, while a list, record or event keeps an AENode tree in Table() and its handle serves
// as the key. Reads copy a node out with AENodeFromDesc, GetKeyedNode or GetNthNode, and Deliver
// or DeliverPtr then coerces and returns it. Writes make the node first and then place it.
// gTableLock guards the table and is not recursive, so code that holds it must not call
// AENodeFromDesc, AEDescFromNode or AEDisposeDesc.
std::mutex gTableLock;
// Composite descriptors by their data handle.
std::unordered_map<Handle, std::unique_ptr<AENode>>& Table() {
  static auto* table = new std::unordered_map<Handle, std::unique_ptr<AENode>>;
  return *table;
}

// The caller must hold gTableLock. The result stays good until that entry is erased or replaced;
// adding others does not move it, because the map holds nodes by unique_ptr.
AENode* FindLocked(Handle h) {
  if (h == nullptr) return nullptr;
  auto it = Table().find(h);
  return it == Table().end() ? nullptr : it->second.get();
}

// Types whose descriptors are always composite: a plain descriptor of one
// of these did not come from us.
bool NeedsComposite(DescType t) { return t == typeAEList || t == typeAERecord || t == typeAppleEvent; }

SInt16 gReturnID = 0;
// Counts through the SInt16 range and goes round: 32767 is followed by -32768, and -2 is followed
// by 1 because -1 and 0 are skipped.
SInt16 NextReturnID() {
  // Never 0 or -1 (kAutoGenerateReturnID).
  do {
    ++gReturnID;
  } while (gReturnID == 0 || gReturnID == kAutoGenerateReturnID);
  return gReturnID;
}

// FSSpec as the 70 bytes of an 'fss ' descriptor.
constexpr Size kFSSDataSize = 70;

// An existing key gets its node replaced in place, so its index stays the same; a new key goes to
// the end.
void PutKeyed(std::vector<AEItem>& items, AEKeyword key, AENode&& node) {
  for (AEItem& item : items) {
    if (item.key == key) {
      item.node = std::move(node);
      return;
    }
  }
  items.push_back(AEItem{key, std::move(node)});
}

// Sets type, kind and bytes but not items or attributes, so pass a fresh node. A null ptr is
// accepted only with size 0.
OSErr NodeFromPtr(DescType type, const void* ptr, Size size, AENode* out) {
  if (size < 0 || (size > 0 && ptr == nullptr)) return paramErr;
  out->type = type;
  out->kind = AENode::kData;
  AEDataFromPtr(type, ptr, size, &out->bytes);
  return noErr;
}

// Gets an item's descriptor, coerced unless '****'.
OSErr Deliver(const AENode& node, DescType desiredType, AEDesc* result) {
  if (desiredType == typeWildCard || desiredType == node.type) return AEDescFromNode(node, result);
  AENode coerced;
  OSErr err = AECoerceNode(node, desiredType, &coerced);
  if (err != noErr) return err;
  return AEDescFromNode(std::move(coerced), result);
}

// Copies a node's bytes to the caller's buffer, after coercion if another type is asked for. The
// outputs are written only once every check has passed. typeCode and actualSize may be null.
OSErr DeliverPtr(const AENode& node, DescType desiredType, DescType* typeCode, void* dataPtr, Size maximumSize,
                 Size* actualSize) {
  if (maximumSize < 0) return paramErr;
  AENode coerced;
  const AENode* src = &node;
  if (desiredType != typeWildCard && desiredType != node.type) {
    OSErr err = AECoerceNode(node, desiredType, &coerced);
    if (err != noErr) return err;
    src = &coerced;
  }
  // A list, record or event has no flat bytes to copy out, so it is refused here even when the
  // wildcard was asked for.
  if (src->kind != AENode::kData) return errAEWrongDataType;
  if (typeCode) *typeCode = src->type;
  // actual is the full length, not the number of bytes copied: 10 bytes read with maximumSize 4
  // give 4 bytes and an actual size of 10.
  Size actual = 0;
  AEDataToPtr(src->type, src->bytes, dataPtr, maximumSize, &actual);
  if (actualSize) *actualSize = actual;
  return noErr;
}

// The items of a list, record or event (its parameters) for reading.
template <typename F>
OSErr WithItems(const AEDesc* desc, F f) {
  if (desc == nullptr) return paramErr;
  return AEWithComposite(desc, [&](AENode& n) -> OSErr { return f(n); });
}

// Copies the node out, so the caller can coerce it or build a descriptor after WithItems has
// returned.
OSErr GetKeyedNode(const AEDesc* desc, AEKeyword key, bool attribute, AENode* out) {
  return WithItems(desc, [&](AENode& n) -> OSErr {
    if (attribute && n.kind != AENode::kEvent) return errAENotAppleEvent;
    // Parameters and record fields both live in n.items, so records and events pass this test; a
    // list has no keys to search by.
    if (!attribute && n.kind == AENode::kList) return errAEWrongDataType;
    const AEItem* item = AEFindItem(attribute ? n.attributes : n.items, key);
    if (item == nullptr) return errAEDescNotFound;
    *out = item->node;
    return noErr;
  });
}

OSErr PutKeyedNode(AEDesc* desc, AEKeyword key, bool attribute, AENode&& node) {
  return WithItems(desc, [&](AENode& n) -> OSErr {
    if (attribute && n.kind != AENode::kEvent) return errAENotAppleEvent;
    if (!attribute && n.kind == AENode::kList) return errAEWrongDataType;
    PutKeyed(attribute ? n.attributes : n.items, key, std::move(node));
    return noErr;
  });
}

// Later items move down by one index. The return must follow the erase, which makes the iterator
// invalid.
OSErr DeleteKeyed(AEDesc* desc, AEKeyword key, bool attribute) {
  return WithItems(desc, [&](AENode& n) -> OSErr {
    if (attribute && n.kind != AENode::kEvent) return errAENotAppleEvent;
    if (!attribute && n.kind == AENode::kList) return errAEWrongDataType;
    auto& items = attribute ? n.attributes : n.items;
    for (auto it = items.begin(); it != items.end(); ++it) {
      if (it->key == key) {
        items.erase(it);
        return noErr;
      }
    }
    return errAEDescNotFound;
  });
}

// Index counts from 1, and the test for index < 1 comes before the cast, as a negative long would
// become a huge size_t.
OSErr GetNthNode(const AEDesc* desc, long index, AEKeyword* key, AENode* out) {
  return WithItems(desc, [&](AENode& n) -> OSErr {
    if (index < 1 || size_t(index) > n.items.size()) return errAEIllegalIndex;
    const AEItem& item = n.items[size_t(index) - 1];
    // List items are stored with key 0, and callers are told typeWildCard instead; items of
    // records and events report their own key.
    if (key) *key = n.kind == AENode::kList ? typeWildCard : item.key;
    *out = item.node;
    return noErr;
  });
}

}  // namespace

// Store ------------------------------------------------------------------------

AENode* AELockComposite(const AEDesc* desc) {
  // On a non-null result gTableLock is still held, and the caller must call AEUnlockComposite
  // after using the node. On null the lock is not held.
  if (desc == nullptr || desc->dataHandle == nullptr) return nullptr;
  gTableLock.lock();
  AENode* n = FindLocked(desc->dataHandle);
  if (n == nullptr) gTableLock.unlock();
  return n;
}

void AEUnlockComposite() { gTableLock.unlock(); }

// Copies any descriptor into a node. A handle found in the table gives its whole tree, another
// handle is read as plain bytes, and a null handle gives an empty node.
OSErr AENodeFromDesc(const AEDesc* desc, AENode* out) {
  if (desc == nullptr) return paramErr;
  {
    std::lock_guard<std::mutex> lock(gTableLock);
    if (AENode* n = FindLocked(desc->dataHandle)) {
      *out = *n;
      // The type comes from the descriptor and not from the stored node, so a descriptorType
      // changed by the caller carries over to the copy.
      out->type = desc->descriptorType;
      return noErr;
    }
  }
  if (NeedsComposite(desc->descriptorType)) return errAENotAEDesc;
  out->type = desc->descriptorType;
  out->kind = AENode::kData;
  out->items.clear();
  out->attributes.clear();
  out->bytes.clear();
  if (desc->dataHandle != nullptr) {
    if (!IsValidHandle(desc->dataHandle)) return errAENotAEDesc;
    Size n = GetHandleSize(desc->dataHandle);
    if (n > 0) out->bytes.assign(reinterpret_cast<UInt8*>(*desc->dataHandle),
                                 reinterpret_cast<UInt8*>(*desc->dataHandle) + n);
  }
  return noErr;
}

// The caller releases the new descriptor with AEDisposeDesc. out is reset first without releasing
// what it held, so it must not own a handle on entry; on failure it is null.
OSErr AEDescFromNode(AENode&& node, AEDesc* out) {
  if (out == nullptr) return paramErr;
  AEInitializeDesc(out);
  if (node.kind == AENode::kData) {
    // Only typeNull without bytes goes without a handle; an empty node of another type still gets
    // a handle of length 0.
    if (node.type == typeNull && node.bytes.empty()) return noErr;
    Handle h = nullptr;
    OSErr err = PtrToHand(node.bytes.data(), &h, long(node.bytes.size()));
    if (err != noErr) return err;
    out->descriptorType = node.type;
    out->dataHandle = h;
    return noErr;
  }
  // This handle gets no data: its value is what identifies the tree in the table.
  Handle h = NewEmptyHandle();
  if (h == nullptr) return memFullErr;
  auto owned = std::make_unique<AENode>(std::move(node));
  const DescType type = owned->type;
  {
    std::lock_guard<std::mutex> lock(gTableLock);
    Table()[h] = std::move(owned);
  }
  out->descriptorType = type;
  out->dataHandle = h;
  return noErr;
}

OSErr AEDescFromNode(const AENode& node, AEDesc* out) { return AEDescFromNode(AENode(node), out); }

const AEItem* AEFindItem(const std::vector<AEItem>& items, AEKeyword key) {
  for (const AEItem& item : items)
    if (item.key == key) return &item;
  return nullptr;
}

// Converts the caller's layout to the stored one. An FSSpec is written field by field, vRefNum at
// 0, parID at 2 and name at 6 (2 + 4 + 64 = 70), so struct padding stays out. Data shorter than an
// FSSpec is stored as given.
void AEDataFromPtr(DescType type, const void* ptr, Size size, std::vector<UInt8>* out) {
  const UInt8* p = static_cast<const UInt8*>(ptr);
  if (type == typeFSS && size >= Size(sizeof(FSSpec))) {
    FSSpec spec;
    std::memcpy(&spec, ptr, sizeof spec);
    out->assign(kFSSDataSize, 0);
    std::memcpy(out->data(), &spec.vRefNum, 2);
    std::memcpy(out->data() + 2, &spec.parID, 4);
    std::memcpy(out->data() + 6, spec.name, 64);
    return;
  }
  if (size > 0)
    out->assign(p, p + size);
  else
    out->clear();
}

// The reverse of AEDataFromPtr. The 70 bytes become an FSSpec only if the whole struct fits;
// otherwise they are copied raw, as far as there is room.
void AEDataToPtr(DescType type, const std::vector<UInt8>& bytes, void* ptr, Size maximumSize, Size* actualSize) {
  if (type == typeFSS && bytes.size() == size_t(kFSSDataSize) && maximumSize >= Size(sizeof(FSSpec))) {
    FSSpec spec;
    std::memset(&spec, 0, sizeof spec);
    std::memcpy(&spec.vRefNum, bytes.data(), 2);
    std::memcpy(&spec.parID, bytes.data() + 2, 4);
    std::memcpy(spec.name, bytes.data() + 6, 64);
    std::memcpy(ptr, &spec, sizeof spec);
    *actualSize = sizeof spec;
    return;
  }
  Size n = Size(bytes.size());
  if (ptr != nullptr && maximumSize > 0 && n > 0) std::memcpy(ptr, bytes.data(), size_t(std::min(n, maximumSize)));
  *actualSize = n;
}

// Descriptors --------------------------------------------------------------------

void AEInitializeDesc(AEDesc* desc) {
  desc->descriptorType = typeNull;
  desc->dataHandle = nullptr;
}

// Copies the caller's data. Types that need a tree are refused; AECreateList and
// AECreateAppleEvent make those. result is null on failure.
OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result) {
  if (result == nullptr) return paramErr;
  AEInitializeDesc(result);
  if (NeedsComposite(typeCode)) return errAEWrongDataType;
  AENode node;
  OSErr err = NodeFromPtr(typeCode, dataPtr, dataSize, &node);
  if (err != noErr) return err;
  // A typed descriptor keeps its (possibly empty) handle; only 'null' has none.
  if (typeCode == typeNull && node.bytes.empty()) return noErr;
  Handle h = nullptr;
  err = PtrToHand(node.bytes.data(), &h, long(node.bytes.size()));
  if (err != noErr) return err;
  result->descriptorType = typeCode;
  result->dataHandle = h;
  return noErr;
}

// The caller's descriptor is reset first, so a second call on the same variable does nothing.
// Other copies of the struct still hold the old handle and must not be used again.
OSErr AEDisposeDesc(AEDesc* theAEDesc) {
  if (theAEDesc == nullptr) return paramErr;
  Handle h = theAEDesc->dataHandle;
  AEInitializeDesc(theAEDesc);
  if (h == nullptr) return noErr;
  // Declared outside the lock's scope so that the tree is destroyed after the lock is released.
  std::unique_ptr<AENode> owned;
  {
    std::lock_guard<std::mutex> lock(gTableLock);
    auto it = Table().find(h);
    if (it != Table().end()) {
      owned = std::move(it->second);
      Table().erase(it);
    }
  }
  // The table entry has to go first. If the handle were freed before that, a new composite could
  // receive the same handle value and lose its own entry to the erase above.
  if (IsValidHandle(h)) DisposeHandle(h);
  return noErr;
}

OSErr AEDuplicateDesc(const AEDesc* theAEDesc, AEDesc* result) {
  if (theAEDesc == nullptr || result == nullptr) return paramErr;
  AENode node;
  OSErr err = AENodeFromDesc(theAEDesc, &node);
  if (err != noErr) {
    AEInitializeDesc(result);
    return err;
  }
  return AEDescFromNode(std::move(node), result);
}

bool AEIsListDesc(const AEDesc* desc) {
  // The kind is read from the stored node, so the answer does not depend on descriptorType. Plain
  // and null descriptors have no entry and give false.
  AENode* n = AELockComposite(desc);
  if (n == nullptr) return false;
  bool r = n->kind == AENode::kList;
  AEUnlockComposite();
  return r;
}

bool AEIsRecordDesc(const AEDesc* desc) {
  AENode* n = AELockComposite(desc);
  if (n == nullptr) return false;
  bool r = n->kind == AENode::kRecord;
  AEUnlockComposite();
  return r;
}

bool AEIsAppleEventDesc(const AEDesc* desc) {
  AENode* n = AELockComposite(desc);
  if (n == nullptr) return false;
  bool r = n->kind == AENode::kEvent;
  AEUnlockComposite();
  return r;
}

// An event counts as a record, since its parameters can be read by key in the same way.
Boolean AECheckIsRecord(const AEDesc* theDesc) { return AEIsRecordDesc(theDesc) || AEIsAppleEventDesc(theDesc); }

// Gives the stored length, so 70 for a converted FSSpec. The result 0 can mean empty data, a
// composite, or a descriptor that could not be read.
Size AEGetDescDataSize(const AEDesc* theAEDesc) {
  AENode node;
  if (theAEDesc == nullptr || AENodeFromDesc(theAEDesc, &node) != noErr || node.kind != AENode::kData) return 0;
  return Size(node.bytes.size());
}

OSErr AEGetDescData(const AEDesc* theAEDesc, void* dataPtr, Size maximumSize) {
  if (theAEDesc == nullptr || maximumSize < 0) return paramErr;
  AENode node;
  OSErr err = AENodeFromDesc(theAEDesc, &node);
  if (err != noErr) return err;
  if (node.kind != AENode::kData) return errAEWrongDataType;
  Size actual = 0;
  AEDataToPtr(node.type, node.bytes, dataPtr, maximumSize, &actual);
  return noErr;
}

// The new descriptor is made before the old one is released, so a failure leaves theAEDesc
// unchanged and dataPtr may even point into the old data.
OSErr AEReplaceDescData(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* theAEDesc) {
  if (theAEDesc == nullptr) return paramErr;
  AEDesc fresh;
  OSErr err = AECreateDesc(typeCode, dataPtr, dataSize, &fresh);
  if (err != noErr) return err;
  AEDisposeDesc(theAEDesc);
  *theAEDesc = fresh;
  return noErr;
}

// Lists and records -----------------------------------------------------------------

OSErr AECreateList(const void*, Size factoredSize, Boolean isRecord, AEDescList* resultList) {
  if (resultList == nullptr) return paramErr;
  AEInitializeDesc(resultList);
  if (factoredSize != 0) return paramErr;  // factored lists are not used
  AENode node;
  node.kind = isRecord ? AENode::kRecord : AENode::kList;
  node.type = isRecord ? typeAERecord : typeAEList;
  return AEDescFromNode(std::move(node), resultList);
}

// *theCount is 0 on failure. For an event this counts the parameters; AECountAttributes counts the
// attributes.
OSErr AECountItems(const AEDescList* theAEDescList, long* theCount) {
  if (theCount == nullptr) return paramErr;
  *theCount = 0;
  return WithItems(theAEDescList, [&](AENode& n) -> OSErr {
    *theCount = long(n.items.size());
    return noErr;
  });
}

// Stores a copy, so theAEDesc stays with the caller. The copy is complete before WithItems is
// entered, so putting a list into itself adds a snapshot of it as it was.
OSErr AEPutDesc(AEDescList* theAEDescList, long index, const AEDesc* theAEDesc) {
  if (theAEDesc == nullptr) return paramErr;
  AENode item;
  OSErr err = AENodeFromDesc(theAEDesc, &item);
  if (err != noErr) return err;
  return WithItems(theAEDescList, [&](AENode& n) -> OSErr {
    if (n.kind != AENode::kList) return errAEWrongDataType;
    if (index < 0) return errAEIllegalIndex;
    // Both 0 and count + 1 append. With three items, 0 and 4 add a fourth, 2 replaces the second,
    // and 5 is refused below, so a list has no gaps.
    if (index == 0 || size_t(index) == n.items.size() + 1) {
      n.items.push_back(AEItem{0, std::move(item)});
      return noErr;
    }
    if (size_t(index) > n.items.size()) return errAEIllegalIndex;
    n.items[size_t(index) - 1].node = std::move(item);
    return noErr;
  });
}

OSErr AEPutPtr(AEDescList* theAEDescList, long index, DescType typeCode, const void* dataPtr, Size dataSize) {
  AEDesc d;
  OSErr err = AECreateDesc(typeCode, dataPtr, dataSize, &d);
  if (err != noErr) return err;
  err = AEPutDesc(theAEDescList, index, &d);
  AEDisposeDesc(&d);
  return err;
}

// result is null on error, but theAEKeyword may already be filled in when the coercion in Deliver
// fails.
OSErr AEGetNthDesc(const AEDescList* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
                   AEDesc* result) {
  if (result == nullptr) return paramErr;
  AEInitializeDesc(result);
  AENode node;
  OSErr err = GetNthNode(theAEDescList, index, theAEKeyword, &node);
  if (err != noErr) return err;
  return Deliver(node, desiredType, result);
}

OSErr AEGetNthPtr(const AEDescList* theAEDescList, long index, DescType desiredType, AEKeyword* theAEKeyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
  AENode node;
  OSErr err = GetNthNode(theAEDescList, index, theAEKeyword, &node);
  if (err != noErr) return err;
  return DeliverPtr(node, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AESizeOfNthItem(const AEDescList* theAEDescList, long index, DescType* typeCode, Size* dataSize) {
  AENode node;
  OSErr err = GetNthNode(theAEDescList, index, nullptr, &node);
  if (err != noErr) return err;
  if (typeCode) *typeCode = node.type;
  if (dataSize) *dataSize = Size(node.bytes.size());
  return noErr;
}

// Later items move down: deleting 2 of 3 makes the old item 3 the new item 2.
OSErr AEDeleteItem(AEDescList* theAEDescList, long index) {
  return WithItems(theAEDescList, [&](AENode& n) -> OSErr {
    if (index < 1 || size_t(index) > n.items.size()) return errAEIllegalIndex;
    n.items.erase(n.items.begin() + (index - 1));
    return noErr;
  });
}

OSErr AEPutKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword, const AEDesc* theAEDesc) {
  if (theAEDesc == nullptr) return paramErr;
  AENode item;
  OSErr err = AENodeFromDesc(theAEDesc, &item);
  if (err != noErr) return err;
  return PutKeyedNode(theAERecord, theAEKeyword, false, std::move(item));
}

OSErr AEPutKeyPtr(AERecord* theAERecord, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr,
                  Size dataSize) {
  AENode item;
  // Raw bytes cannot describe a tree, so composite types must come in as a descriptor through
  // AEPutKeyDesc.
  if (NeedsComposite(typeCode)) return errAEWrongDataType;
  OSErr err = NodeFromPtr(typeCode, dataPtr, dataSize, &item);
  if (err != noErr) return err;
  return PutKeyedNode(theAERecord, theAEKeyword, false, std::move(item));
}

OSErr AEGetKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result) {
  if (result == nullptr) return paramErr;
  AEInitializeDesc(result);
  AENode node;
  OSErr err = GetKeyedNode(theAERecord, theAEKeyword, false, &node);
  if (err != noErr) return err;
  return Deliver(node, desiredType, result);
}

OSErr AEGetKeyPtr(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType desiredType, DescType* typeCode,
                  void* dataPtr, Size maximumSize, Size* actualSize) {
  AENode node;
  OSErr err = GetKeyedNode(theAERecord, theAEKeyword, false, &node);
  if (err != noErr) return err;
  return DeliverPtr(node, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AESizeOfKeyDesc(const AERecord* theAERecord, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize) {
  AENode node;
  OSErr err = GetKeyedNode(theAERecord, theAEKeyword, false, &node);
  if (err != noErr) return err;
  if (typeCode) *typeCode = node.type;
  if (dataSize) *dataSize = Size(node.bytes.size());
  return noErr;
}

OSErr AEDeleteKeyDesc(AERecord* theAERecord, AEKeyword theAEKeyword) {
  return DeleteKeyed(theAERecord, theAEKeyword, false);
}

// Apple events -------------------------------------------------------------------------

OSErr AECreateAppleEvent(AEEventClass theAEEventClass, AEEventID theAEEventID, const AEAddressDesc* target,
                         AEReturnID returnID, AETransactionID transactionID, AppleEvent* result) {
  if (result == nullptr) return paramErr;
  AEInitializeDesc(result);
  AENode event;
  event.kind = AENode::kEvent;
  event.type = typeAppleEvent;
  // The result of NodeFromPtr is not needed: the pointers passed are non-null and the sizes
  // positive, so it cannot fail.
  auto put = [&](AEKeyword key, DescType type, const void* p, Size n) {
    AENode v;
    NodeFromPtr(type, p, n, &v);
    event.attributes.push_back(AEItem{key, std::move(v)});
  };
  put(keyEventClassAttr, typeType, &theAEEventClass, 4);
  put(keyEventIDAttr, typeType, &theAEEventID, 4);
  AENode address;
  if (target != nullptr) {
    OSErr err = AENodeFromDesc(target, &address);
    if (err != noErr) return err;
  }
  event.attributes.push_back(AEItem{keyAddressAttr, std::move(address)});
  SInt16 rid = returnID == kAutoGenerateReturnID ? NextReturnID() : returnID;
  put(keyReturnIDAttr, typeSInt16, &rid, 2);
  put(keyTransactionIDAttr, typeSInt32, &transactionID, 4);
  return AEDescFromNode(std::move(event), result);
}

// Parameters are the keyed items of an event, so the parameter calls forward to the record calls.
// They accept a record too.
OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc) {
  return AEPutKeyDesc(theAppleEvent, theAEKeyword, theAEDesc);
}

OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr,
                    Size dataSize) {
  return AEPutKeyPtr(theAppleEvent, theAEKeyword, typeCode, dataPtr, dataSize);
}

OSErr AEGetParamPtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
  return AEGetKeyPtr(theAppleEvent, theAEKeyword, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEGetParamDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                     AEDesc* result) {
  return AEGetKeyDesc(theAppleEvent, theAEKeyword, desiredType, result);
}

OSErr AESizeOfParam(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode, Size* dataSize) {
  return AESizeOfKeyDesc(theAppleEvent, theAEKeyword, typeCode, dataSize);
}

OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword theAEKeyword) {
  return AEDeleteKeyDesc(theAppleEvent, theAEKeyword);
}

// Attributes are a separate list, so one keyword can be both attribute and parameter. The true
// passed on selects that list and makes a record fail with errAENotAppleEvent.
OSErr AEPutAttributeDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc) {
  if (theAEDesc == nullptr) return paramErr;
  AENode item;
  OSErr err = AENodeFromDesc(theAEDesc, &item);
  if (err != noErr) return err;
  return PutKeyedNode(theAppleEvent, theAEKeyword, true, std::move(item));
}

OSErr AEPutAttributePtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr,
                        Size dataSize) {
  AENode item;
  if (NeedsComposite(typeCode)) return errAEWrongDataType;
  OSErr err = NodeFromPtr(typeCode, dataPtr, dataSize, &item);
  if (err != noErr) return err;
  return PutKeyedNode(theAppleEvent, theAEKeyword, true, std::move(item));
}

OSErr AEGetAttributePtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                        DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
  AENode node;
  OSErr err = GetKeyedNode(theAppleEvent, theAEKeyword, true, &node);
  if (err != noErr) return err;
  return DeliverPtr(node, desiredType, typeCode, dataPtr, maximumSize, actualSize);
}

OSErr AEGetAttributeDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                         AEDesc* result) {
  if (result == nullptr) return paramErr;
  AEInitializeDesc(result);
  AENode node;
  OSErr err = GetKeyedNode(theAppleEvent, theAEKeyword, true, &node);
  if (err != noErr) return err;
  return Deliver(node, desiredType, result);
}

OSErr AESizeOfAttribute(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType* typeCode,
                        Size* dataSize) {
  AENode node;
  OSErr err = GetKeyedNode(theAppleEvent, theAEKeyword, true, &node);
  if (err != noErr) return err;
  if (typeCode) *typeCode = node.type;
  if (dataSize) *dataSize = Size(node.bytes.size());
  return noErr;
}

// A new event from AECreateAppleEvent gives 5: class, ID, address, return ID and transaction ID.
OSErr AECountAttributes(const AppleEvent* theAppleEvent, long* count) {
  if (count == nullptr) return paramErr;
  *count = 0;
  return WithItems(theAppleEvent, [&](AENode& n) -> OSErr {
    if (n.kind != AENode::kEvent) return errAENotAppleEvent;
    *count = long(n.attributes.size());
    return noErr;
  });
}

// Counts from 1 in stored order, so 3 is the address in a new event. No coercion is done.
OSErr AEGetNthAttributeDesc(const AppleEvent* theAppleEvent, long index, AEKeyword* key, AEDesc* result) {
  if (result == nullptr) return paramErr;
  AEInitializeDesc(result);
  AENode node;
  OSErr err = WithItems(theAppleEvent, [&](AENode& n) -> OSErr {
    if (n.kind != AENode::kEvent) return errAENotAppleEvent;
    if (index < 1 || size_t(index) > n.attributes.size()) return errAEIllegalIndex;
    if (key) *key = n.attributes[size_t(index) - 1].key;
    // Copied out here so that AEDescFromNode, which takes the table lock, runs after WithItems has
    // returned.
    node = n.attributes[size_t(index) - 1].node;
    return noErr;
  });
  if (err != noErr) return err;
  return AEDescFromNode(std::move(node), result);
}
