/*
 * Validates and orders desktop database keys, whose second byte selects one of three layouts. Leaf
 * checks read through a padded copy and settle the record length by kind, while index keys must
 * have length 37 and get lighter tests. Comparison sorts by kind first, then by that kind's
 * fields.
 */
#include "storage/btree/ZDesktopDBRecord.h"

ZDesktopDBRecord::ZDesktopDBRecord() : ZBTreeRecord(37, 0, false, false) {}

ZDesktopDBRecord::~ZDesktopDBRecord() {}

OSErr ZDesktopDBRecord::ValidateLeafRecord(const UInt8* record, UInt16* ioLength) const {
  const PaddedRecord copy(record, *ioLength);
  const UInt8* key = copy.Bytes();
  switch (key[1]) {
    case 1:
      if (key[0] != 11) return kBTreeErrBadKey;
      // A stored length of 22 or more survives only when byte 10 is 0.
      if (key[10] != 0 || *ioLength < 22) *ioLength = 22;
      return noErr;
    case 2: {
      if (key[0] != 7 || GetBES16(key + 6) >= 0) return kBTreeErrBadKey;
      if (key[16] == 0) return kBTreeErrDesktopName;
      UInt32 type = GetBE32(key + 12);
      if (type < 16 && type != 2) return kBTreeErrDesktopType;
      *ioLength = 48;
      return noErr;
    }
    // The length covers the 6-byte key, a count byte and the counted bytes, rounded up to even:
    // counts 4 and 5 both give 7 + 5 = 12.
    case 3: {
      if (key[0] != 5) return kBTreeErrBadKey;
      UInt32 creator = GetBE32(key + 2);
      if (creator < 16 && creator != 2) return kBTreeErrDesktopCreator;
      *ioLength = UInt16(7 + (key[6] | 1));
      return noErr;
    }
    default:
      return kBTreeErrBadRecordType;
  }
}

OSErr ZDesktopDBRecord::ValidateIndexKey(const UInt8* key) const {
  if (key[0] != 37) return kBTreeErrBadKey;
  switch (key[1]) {
    case 1:
      return noErr;
    case 2:
      return GetBES16(key + 6) < 0 ? OSErr(noErr) : OSErr(kBTreeErrBadKey);
    case 3:
      return GetBE32(key + 2) >= 16 ? OSErr(noErr) : OSErr(kBTreeErrDesktopCreator);
    default:
      return kBTreeErrBadRecordType;
  }
}

SInt32 ZDesktopDBRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  SInt32 order = SInt32(KeyByte(key1, 1)) - SInt32(KeyByte(key2, 1));
  if (order != 0) return order;
  switch (KeyByte(key1, 1)) {
    case 1:
      order = CompareUnsigned(KeyField32(key1, 2), KeyField32(key2, 2));
      if (order == 0) order = CompareUnsigned(KeyField32(key1, 6), KeyField32(key2, 6));
      if (order == 0) order = SInt32(KeyByte(key1, 10)) - SInt32(KeyByte(key2, 10));
      return order;
    case 2:
      order = CompareUnsigned(KeyField32(key1, 2), KeyField32(key2, 2));
      // This field sorts as signed, so -3 comes before -2.
      if (order == 0) order = SInt32(SInt16(KeyField16(key1, 6))) - SInt32(SInt16(KeyField16(key2, 6)));
      return order;
    case 3:
      return CompareUnsigned(KeyField32(key1, 2), KeyField32(key2, 2));
    default:
      // Two keys of the same unknown kind count as equal, whatever else they hold.
      return 0;
  }
}
