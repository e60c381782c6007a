// Key descriptor of a B-tree: what a key looks like, how two keys sort and
// whether a record is sound. Trees know keys only as bytes and ask their
// descriptor. A descriptor holds no per-tree state, so one instance serves
// any number of trees.
#pragma once

#include "formats/BTreeFormat.h"
#include "foundation/ZSharedObject.h"

class ZBTreeRecord : public ZSharedObject {
 public:
  ~ZBTreeRecord() override;

  // key points at the start of a leaf record; *ioLength is the record's
  // stored length on entry and the length its type prescribes on return.
  // 0 or a B-tree result code. Reads no byte past the stored length. The
  // base accepts everything and leaves the length alone.
  virtual OSErr ValidateLeafRecord(const UInt8* key, UInt16* ioLength) const;
  // key points at a key of an index node. The base accepts everything.
  virtual OSErr ValidateIndexKey(const UInt8* key) const;
  // Negative, 0 or positive; only the sign means anything. Reads no byte
  // beyond what the keys' length fields cover.
  virtual SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const = 0;

  // The largest key length field the tree admits (the field not counted).
  UInt16 GetMaxKeyLength() const { return fMaxKeyLength; }
  // Length of every leaf record when all have one size, else 0.
  UInt16 GetFixedRecordSize() const { return fFixedRecordSize; }
  bool HasBigKeys() const { return fBigKeys; }
  bool HasVariableIndexKeys() const { return fVariableIndexKeys; }

  // Bytes of the key: its length field and the bytes it counts.
  UInt32 KeyBytes(const UInt8* key) const { return fBigKeys ? 2 + UInt32(GetBE16(key)) : 1 + UInt32(key[0]); }

 protected:
  // A descriptor that only orders keys (small keys of up to 37 bytes unless
  // the subclass says otherwise, no fixed size, fixed-size index keys).
  ZBTreeRecord();
  ZBTreeRecord(UInt16 maxKeyLength, UInt16 fixedRecordSize, bool bigKeys, bool variableIndexKeys);

  // Fields of a key, read only where the key's length field covers them;
  // a field beyond the key reads as 0.
  UInt8 KeyByte(const UInt8* key, UInt32 offset) const { return offset < KeyBytes(key) ? key[offset] : 0; }
  UInt16 KeyField16(const UInt8* key, UInt32 offset) const {
    return offset + 2 <= KeyBytes(key) ? GetBE16(key + offset) : 0;
  }
  UInt32 KeyField32(const UInt8* key, UInt32 offset) const {
    return offset + 4 <= KeyBytes(key) ? GetBE32(key + offset) : 0;
  }

  UInt16 fMaxKeyLength;
  UInt16 fFixedRecordSize;
  bool fBigKeys;
  bool fVariableIndexKeys;
};

// A copy of a leaf record in a zeroed buffer, so that validators read fixed
// offsets without passing the record's stored length: bytes beyond it read
// as 0.
class PaddedRecord {
 public:
  enum : UInt32 { kCapacity = 2048 };
  PaddedRecord(const UInt8* record, UInt32 length);
  const UInt8* Bytes() const { return fBytes; }

 private:
  UInt8 fBytes[kCapacity];
};

// Compares two unsigned values and answers -1, 0 or 1.
template <typename T>
inline SInt32 CompareUnsigned(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}
