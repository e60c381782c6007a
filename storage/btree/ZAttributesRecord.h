// Key descriptor of the HFS Plus attributes tree. Key: 16-bit length, pad,
// file ID (32-bit, offset 4), start block (32-bit, offset 8), name unit count
// (offset 12) and big-endian UTF-16 units (offset 14). Keys sort by file ID,
// then name, then start block.
//
// Two record layouts exist. The early published one: maximum key length
// 522, names in the HFS Plus (case-folded) order, an inline-data record's
// size at data offset 8 and its bytes from 12. The later one that current
// systems write: maximum key length 266 (names of up to 127 units), names
// in binary order, the size at data offset 12 and the bytes from 16. Fork
// data and extents records are the same in both.
#pragma once

#include "formats/HFSFormat.h"
#include "storage/btree/ZBTreeRecord.h"

class ZAttributesRecord : public ZBTreeRecord {
 public:
  enum : UInt32 { kInlineData = kHFSPlusAttrInlineData, kForkData = kHFSPlusAttrForkData, kExtents = kHFSPlusAttrExtents };
  enum Layout : UInt8 { kEarlyLayout = 0, kLaterLayout = 1 };
  enum : UInt16 { kEarlyMaxKeyLength = kHFSPlusAttrKeyMaxLengthEarly, kLaterMaxKeyLength = kHFSPlusAttrKeyMaxLengthLater };

  // The shared instance of the layout (see ZBTreeRecord).
  static ZAttributesRecord* GetShared(Layout layout = kEarlyLayout);

  explicit ZAttributesRecord(Layout layout = kEarlyLayout);
  ~ZAttributesRecord() override;

  OSErr ValidateLeafRecord(const UInt8* key, UInt16* ioLength) const override;
  OSErr ValidateIndexKey(const UInt8* key) const override;
  SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const override;

  Layout GetLayout() const { return fLayout; }
  // Where an inline-data record's size field and bytes lie in its data.
  UInt32 InlineSizeOffset() const {
    return fLayout == kEarlyLayout ? kHFSPlusAttrInlineSizeEarly : kHFSPlusAttrInlineSizeLater;
  }
  UInt32 InlineBytesOffset() const {
    return fLayout == kEarlyLayout ? kHFSPlusAttrInlineBytesEarly : kHFSPlusAttrInlineBytesLater;
  }
  // Two names equal in the layout's order (case-folded, or unit for unit).
  bool NamesEqual(const UniChar* a, size_t aLength, const UniChar* b, size_t bLength) const;

 private:
  static ZAttributesRecord* sShared[2];
  Layout fLayout;
};
