/*
 * Supplies the accept-everything validators that descriptors inherit unless they override them,
 * and the zero-padded record copy that leaf checks read from.
 */
#include "storage/btree/ZBTreeRecord.h"

#include <cstring>

ZBTreeRecord::ZBTreeRecord() : ZBTreeRecord(37, 0, false, false) {}

ZBTreeRecord::ZBTreeRecord(UInt16 maxKeyLength, UInt16 fixedRecordSize, bool bigKeys, bool variableIndexKeys)
    : fMaxKeyLength(maxKeyLength),
      fFixedRecordSize(fixedRecordSize),
      fBigKeys(bigKeys),
      fVariableIndexKeys(variableIndexKeys) {}

ZBTreeRecord::~ZBTreeRecord() {}

OSErr ZBTreeRecord::ValidateLeafRecord(const UInt8*, UInt16*) const { return noErr; }

OSErr ZBTreeRecord::ValidateIndexKey(const UInt8*) const { return noErr; }

PaddedRecord::PaddedRecord(const UInt8* record, UInt32 length) {
  // A longer record is cut to the buffer, and the memset then has nothing left to clear.
  UInt32 n = length < kCapacity ? length : kCapacity;
  std::memcpy(fBytes, record, n);
  std::memset(fBytes + n, 0, kCapacity - n);
}
