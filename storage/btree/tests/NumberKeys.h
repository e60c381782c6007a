// A test descriptor with small keys holding one 32-bit number, and records
// of any length built on it: trees whose node layout a test can predict.
#pragma once

#include <vector>

#include "platform/toolbox/BigEndian.h"
#include "storage/btree/ZBTreeRecord.h"

namespace btreetest {

// Where the number lies in a number key.
constexpr UInt32 kNumberKeyValue = 2;

class NumberKeys : public ZBTreeRecord {
 public:
  // maxKeyLength above 5 widens the fixed-size index keys.
  explicit NumberKeys(UInt16 maxKeyLength = 5, UInt16 fixedRecordSize = 0)
      : ZBTreeRecord(maxKeyLength, fixedRecordSize, false, false) {}
  SInt32 CompareKeys(const UInt8* a, const UInt8* b) const override {
    return CompareUnsigned(KeyField32(a, kNumberKeyValue), KeyField32(b, kNumberKeyValue));
  }
};

// Key [5][0][number], then filler up to the length.
inline std::vector<UInt8> NumberRecord(UInt32 number, UInt32 length, UInt8 keyLength = 5) {
  std::vector<UInt8> r(length, UInt8(number));
  r[0] = keyLength;
  r[1] = 0;
  PutBE32(r.data() + kNumberKeyValue, number);
  for (UInt32 i = 6; i < UInt32(keyLength) + 1 && i < length; i++) r[i] = 0;
  return r;
}

inline std::vector<UInt8> NumberKey(UInt32 number) { return NumberRecord(number, 6); }

}  // namespace btreetest
