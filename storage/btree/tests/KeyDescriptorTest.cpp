// Key descriptors: a table of sound and damaged leaf records and index keys
// of each tree kind with the result and prescribed length each must give,
// the key orders, and the shared instances.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "storage/btree/ZDesktopDBRecord.h"
#include "storage/btree/tests/BTreeRecords.h"

using namespace btreetest;

namespace {

// No UInt16 length converted to int can be negative, so -1 cannot be mistaken for a prescribed
// length.
enum : int { kUnchanged = -1 };

// The result and the length are separate expectations, because a record can break a rule and still
// have a prescribed length. The descriptor pointer is borrowed from the fixture, which holds the
// reference.
struct LeafCase {
  const char* name;
  ZBTreeRecord* descriptor;
  Bytes record;
  OSErr result;
  int length;  // the prescribed length, or kUnchanged
};

// Data offset of an HFS record built by HfsRecord.
size_t HfsDataAt(const Bytes& key) { return SmallKeySize(key.data()); }

// Takes the record by value and returns the altered copy, so many cases can start from one sound
// record. The offset is not range-checked and must lie inside it. Calls nest, with the inner
// change made first.
Bytes WithByte(Bytes b, size_t at, UInt8 v) {
  b[at] = v;
  return b;
}
Bytes With16(Bytes b, size_t at, UInt16 v) {
  Put16(b, at, v);
  return b;
}
Bytes With32(Bytes b, size_t at, UInt32 v) {
  Put32(b, at, v);
  return b;
}
// Cuts the record, or lengthens it with zero bytes, without touching its length fields; that is
// how a record's size is made to disagree with its contents.
Bytes Resized(Bytes b, size_t size) {
  b.resize(size, 0);
  return b;
}

// The key length leaves out its own two bytes. For "com.x" the fixed part is 14 bytes and the name
// 10, so the key takes 24 bytes and its length field says 22. With no name the field would say 12,
// the minimum.
Bytes AttributeKey(UInt32 file, const std::u16string& name, UInt32 start) {
  Bytes key(kHFSPlusAttrKeyName + 2 * name.size(), 0);
  Put16(key, kHFSPlusAttrKeyLength, UInt16(kHFSPlusAttrKeyMinLength + 2 * name.size()));
  Put32(key, kHFSPlusAttrKeyFileID, file);
  Put32(key, kHFSPlusAttrKeyStartBlock, start);
  Put16(key, kHFSPlusAttrKeyNameLength, UInt16(name.size()));
  for (size_t i = 0; i < name.size(); i++) Put16(key, kHFSPlusAttrKeyName + 2 * i, name[i]);
  return key;
}

// Puts data straight after a key with no pad byte. That suits the keys joined here, whose names
// are 16-bit units behind an even fixed part, so the data always begins at an even offset.
Bytes Join(const Bytes& a, const Bytes& b) {
  Bytes r(a);
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

// The data area is rounded up to an even size while the size field keeps the true one: for 5
// bytes, (5 + 1) & ~1 gives 6 bytes of room and a field of 5. For 0 it stays 0. The start block is
// a parameter so that a case can give a non-zero one, which this record type must not have.
Bytes InlineAttribute(UInt32 file, UInt32 start, UInt32 size) {
  Bytes data(kHFSPlusAttrInlineBytesEarly + ((size + 1) & ~1u), 0);
  Put32(data, kHFSPlusAttrRecordType, ZAttributesRecord::kInlineData);
  Put32(data, kHFSPlusAttrInlineSizeEarly, size);
  return Join(AttributeKey(file, u"com.x", start), data);
}

// Sets just the fields that the fork rules weigh against each other: logical size, total blocks
// and the count of the first extent. Any of them can be made to contradict the others, as in (100,
// 2, 0), which claims two blocks but has no first extent.
Bytes ForkAttribute(UInt32 start, UInt64 logical, UInt32 blocks, UInt32 firstCount) {
  Bytes data(kHFSPlusAttrForkDataSize, 0);
  Put32(data, kHFSPlusAttrRecordType, ZAttributesRecord::kForkData);
  HFSPlusForkData fork;
  fork.logicalSize = logical;
  fork.totalBlocks = blocks;
  fork.extents[0].blockCount = firstCount;
  EncodeForkData(fork, data.data() + kHFSPlusAttrForkDataFork);
  return Join(AttributeKey(20, u"rsrc", start), data);
}

// Only the first three counts are set, since the order rule is about which descriptors are in use.
// Counts 1, 2, 0 are in order; 1, 0, 3 have a used descriptor after an unused one and must be
// refused.
Bytes ExtentsAttribute(UInt32 start, UInt32 c1, UInt32 c2, UInt32 c3) {
  Bytes data(kHFSPlusAttrExtentsSize, 0);
  Put32(data, kHFSPlusAttrRecordType, ZAttributesRecord::kExtents);
  HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount];
  extents[0].blockCount = c1;
  extents[1].blockCount = c2;
  extents[2].blockCount = c3;
  EncodeHFSPlusExtentRecord(extents, data.data() + kHFSPlusAttrExtentsRecord);
  return Join(AttributeKey(20, u"rsrc", start), data);
}

// The length byte and the real size are independent, so a case can state a key length that does
// not match its kind or supply a record shorter than the kind calls for. All other bytes are zero
// until a case sets them.
Bytes DesktopKey(UInt8 length, UInt8 kind, size_t size) {
  Bytes k(size, 0);
  k[0] = length;
  k[1] = kind;
  return k;
}

class KeyDescriptors : public ::testing::Test {
 protected:
  // Runs anew before each test. Every pointer stands for one reference owned by the fixture:
  // GetShared adds one to the shared instance, while the desktop descriptor is created here
  // directly.
  void SetUp() override {
    hfs = ZCatalogRecord::GetShared();
    hfsExtents = ZExtentsRecord::GetShared();
    plus = ZLargeCatalogRecord::GetShared();
    plusExtents = ZLargeExtentsRecord::GetShared();
    attributes = ZAttributesRecord::GetShared();
    desktop = new ZDesktopDBRecord();
  }
  // Gives back one reference for each pointer, so a test that releases a member itself must put a
  // held instance back before it ends.
  void TearDown() override {
    hfs->Release();
    hfsExtents->Release();
    plus->Release();
    plusExtents->Release();
    attributes->Release();
    desktop->Release();
  }
  ZCatalogRecord* hfs;
  ZExtentsRecord* hfsExtents;
  ZLargeCatalogRecord* plus;
  ZLargeExtentsRecord* plusExtents;
  ZAttributesRecord* attributes;
  ZDesktopDBRecord* desktop;
};

// Sound pieces are built first and the table derives the damaged ones from copies, mostly by
// altering one field, so that the error seen comes from that field.
TEST_F(KeyDescriptors, LeafRecordTable) {
  // HFS catalog pieces.
  const Bytes named = HfsCatalogKey(16, "name");
  // Offsets of data fields in the table are counted from here, because the key's size depends on
  // its name.
  const size_t at = HfsDataAt(named);
  const Bytes folder = HfsRecord(named, HfsFolderData(30));
  // Three data blocks and one resource block of 512 bytes. The table's logical sizes of 3 * 512 +
  // 1 and 513 are therefore each one byte more than the fork has.
  const Bytes file = HfsRecord(named, HfsFileData(31, 3, 1));
  // A thread is filed under the folder's own ID with an empty name, and its data leads back to the
  // parent and name. Folders need a name in the key and threads must not have one, so swapping the
  // two keys gives the two bad key cases.
  const Bytes threadKey = HfsCatalogKey(30, "");
  const size_t threadAt = HfsDataAt(threadKey);
  // The name in a thread must be 1 to 31 bytes long, and the table tries 0 and 32, the values just
  // outside. The record size is fixed, so the prescribed length is still given for both.
  const Bytes thread = HfsRecord(threadKey, HfsThreadData(false, 16, "name"));
  Bytes key37 = HfsCatalogKey(16, std::string(30, 'n'), true);  // 30-byte name padded to length 37
  // A 30-byte name needs a key length of 6 + 30 = 36, so 37 leaves one spare byte, which is
  // accepted. With the name length lowered to 29 the need is 35, and two spare bytes are refused.
  Bytes key37Short(key37);
  key37Short[kHFSCatalogKeyName] = 29;

  // HFS Plus catalog pieces.
  const Bytes plusNamed = HfsPlusCatalogKey(16, u"name");
  // These keys have no pad byte, so the data offset is simply the key's size.
  const size_t plusAt = plusNamed.size();
  // With four units the key length is 6 + 2 * 4 = 14. The table tries 15, which is odd, 4, which
  // is below the minimum, and 518, which is 6 + 2 * 256 and so one unit more than the 255 a name
  // may have. A unit count of 3 under length 14 is refused as well.
  const Bytes plusFolder = Join(plusNamed, HfsPlusFolderData(30));
  const Bytes plusFile = Join(plusNamed, HfsPlusFileData(31, 2, 1));
  const Bytes plusThreadKey = HfsPlusCatalogKey(30, u"");
  // The prescribed size follows the three-unit name. A stored record of 530 bytes is longer than
  // that and still passes, while 500 bytes gives kBTreeErrLongThread; both report the same
  // prescribed length, so the length alone does not tell them apart.
  const Bytes plusThread = Join(plusThreadKey, HfsPlusThreadData(true, 16, u"abc"));
  const size_t plusThreadAt = plusThreadKey.size();

  const Bytes extents = HfsExtentsRecord(0x00, 20, 0, 4, 2, 0);
  // More than two descriptors are in use, so clearing the second count leaves a used one after a
  // gap, and clearing the first breaks the rule that the first must be used.
  const Bytes largeExtents = HfsPlusExtentsRecord(0xFF, 20, 8, 3);

  // Where the key or the record type cannot be made out, the length stays as it was passed in.
  // Once the catalog record's type is known, its size is prescribed even if a later rule fails: an
  // HFS file with a logical size that is too large reports kBTreeErrLogicalSize and the full file
  // record size. Extents and attribute records that fail keep the length passed in.
  const std::vector<LeafCase> cases = {
      // HFS catalog.
      {"hfs folder", hfs, folder, noErr, int(at + kHFSFolderRecordSize)},
      {"hfs file", hfs, file, noErr, int(at + kHFSFileRecordSize)},
      {"hfs thread", hfs, thread, noErr, int(threadAt + kHFSThreadRecordSize)},
      {"hfs file cut to a folder's size", hfs, Resized(file, at + kHFSFolderRecordSize), kBTreeErrBadRecordType,
       kUnchanged},
      {"hfs folder of a file's size", hfs, Resized(folder, at + kHFSFileRecordSize), kBTreeErrBadRecordType,
       kUnchanged},
      {"hfs folder without a name", hfs, HfsRecord(threadKey, HfsFolderData(1)), kBTreeErrBadKey,
       int(threadAt + kHFSFolderRecordSize)},
      {"hfs thread with a name", hfs, HfsRecord(named, HfsThreadData(true, 16, "x")), kBTreeErrBadKey,
       int(at + kHFSThreadRecordSize)},
      {"hfs thread name empty", hfs, WithByte(thread, threadAt + kHFSThreadName, 0), kBTreeErrThreadName,
       int(threadAt + kHFSThreadRecordSize)},
      {"hfs thread name 32", hfs, WithByte(thread, threadAt + kHFSThreadName, 32), kBTreeErrThreadName,
       int(threadAt + kHFSThreadRecordSize)},
      {"hfs key length 5", hfs, WithByte(folder, kHFSCatalogKeyLength, 5), kBTreeErrBadKey, kUnchanged},
      {"hfs key length 38", hfs, WithByte(Resized(folder, 120), kHFSCatalogKeyLength, 38), kBTreeErrBadKey,
       kUnchanged},
      {"hfs name longer than key", hfs, WithByte(folder, kHFSCatalogKeyName, 9), kBTreeErrBadKey, kUnchanged},
      {"hfs key 37, name 30", hfs, HfsRecord(key37, HfsFolderData(5)), noErr, 38 + kHFSFolderRecordSize},
      {"hfs key 37, name 29", hfs, HfsRecord(key37Short, HfsFolderData(5)), kBTreeErrBadKey, kUnchanged},
      {"hfs unknown type", hfs, WithByte(folder, at + kCatalogRecordType, 7), kBTreeErrBadRecordType, kUnchanged},
      {"hfs data logical beyond physical", hfs, With32(file, at + kHFSFileDataLogicalSize, 3 * 512 + 1),
       kBTreeErrLogicalSize, int(at + kHFSFileRecordSize)},
      {"hfs resource logical beyond physical", hfs, With32(file, at + kHFSFileRsrcLogicalSize, 513),
       kBTreeErrLogicalSize, int(at + kHFSFileRecordSize)},
      {"hfs data extents out of order", hfs,
       With16(With16(file, at + kHFSFileDataExtents + kHFSExtentBlockCount, 0),
              at + kHFSFileDataExtents + kHFSExtentDescriptorSize + kHFSExtentBlockCount, 2),
       kBTreeErrExtentOrder, int(at + kHFSFileRecordSize)},
      {"hfs data blocks without extents", hfs, With16(file, at + kHFSFileDataExtents + kHFSExtentBlockCount, 0),
       kBTreeErrExtentsVsSize, int(at + kHFSFileRecordSize)},
      {"hfs resource extents without blocks", hfs,
       With32(With32(file, at + kHFSFileRsrcPhysicalSize, 0), at + kHFSFileRsrcLogicalSize, 0),
       kBTreeErrExtentsVsSize, int(at + kHFSFileRecordSize)},
      {"hfs file cut short", hfs, Resized(file, at + kHFSFileDataPhysicalSize), kBTreeErrLogicalSize,
       int(at + kHFSFileRecordSize)},
      // HFS extents.
      {"hfs extents", hfsExtents, extents, noErr, int(kHFSExtentKeySize + kHFSExtentRecordSize)},
      {"hfs extents key length 6", hfsExtents, WithByte(extents, kHFSExtentKeyLength, 6), kBTreeErrBadKey,
       kUnchanged},
      {"hfs extents fork type 1", hfsExtents, WithByte(extents, kHFSExtentKeyForkType, 1), kBTreeErrForkType,
       kUnchanged},
      {"hfs extents first count 0", hfsExtents, With16(extents, kHFSExtentKeySize + kHFSExtentBlockCount, 0),
       kBTreeErrExtentOrder, kUnchanged},
      {"hfs extents third after empty second", hfsExtents,
       With16(With16(extents, kHFSExtentKeySize + kHFSExtentDescriptorSize + kHFSExtentBlockCount, 0),
              kHFSExtentKeySize + 2 * kHFSExtentDescriptorSize + kHFSExtentBlockCount, 1),
       kBTreeErrExtentOrder, kUnchanged},
      // HFS Plus catalog.
      {"plus folder", plus, plusFolder, noErr, int(plusAt + kHFSPlusFolderRecordSize)},
      {"plus file", plus, plusFile, noErr, int(plusAt + kHFSPlusFileRecordSize)},
      {"plus thread", plus, plusThread, noErr, int(plusThreadAt + HFSPlusThreadRecordSize(3))},
      {"plus thread of 530 bytes", plus, Resized(plusThread, plusThreadAt + 530), noErr,
       int(plusThreadAt + HFSPlusThreadRecordSize(3))},
      {"plus thread of 500 bytes", plus, Resized(plusThread, plusThreadAt + 500), kBTreeErrLongThread,
       int(plusThreadAt + HFSPlusThreadRecordSize(3))},
      {"plus thread name empty", plus, With16(plusThread, plusThreadAt + kHFSPlusThreadNameLength, 0),
       kBTreeErrThreadName, int(plusThreadAt + HFSPlusThreadRecordSize(0))},
      {"plus thread with a name", plus, Join(plusNamed, HfsPlusThreadData(false, 1, u"ab")), kBTreeErrBadKey,
       int(plusAt + HFSPlusThreadRecordSize(2))},
      {"plus odd key length", plus, With16(plusFolder, kHFSPlusCatalogKeyLength, 15), kBTreeErrBadKey, kUnchanged},
      {"plus key length 4", plus, With16(plusFolder, kHFSPlusCatalogKeyLength, 4), kBTreeErrBadKey, kUnchanged},
      {"plus key length 518", plus,
       With16(With16(Resized(plusFolder, 700), kHFSPlusCatalogKeyNameLength, 256), kHFSPlusCatalogKeyLength, 518),
       kBTreeErrBadKey, kUnchanged},
      {"plus units disagree", plus, With16(plusFolder, kHFSPlusCatalogKeyNameLength, 3), kBTreeErrBadKey,
       kUnchanged},
      {"plus file cut to a folder's size", plus, Resized(plusFile, plusAt + kHFSPlusFolderRecordSize),
       kBTreeErrBadRecordType, kUnchanged},
      {"plus folder of a file's size", plus, Resized(plusFolder, plusAt + kHFSPlusFileRecordSize),
       kBTreeErrBadRecordType, kUnchanged},
      {"plus logical size without blocks", plus,
       With32(plusFile, plusAt + kHFSPlusFileDataFork + kForkTotalBlocks, 0), kBTreeErrLogicalSize,
       int(plusAt + kHFSPlusFileRecordSize)},
      {"plus first extent empty with blocks", plus,
       With32(plusFile, plusAt + kHFSPlusFileDataFork + kForkExtents + kHFSPlusExtentBlockCount, 0),
       kBTreeErrExtentsVsSize, int(plusAt + kHFSPlusFileRecordSize)},
      {"plus resource extents out of order", plus,
       With32(plusFile,
              plusAt + kHFSPlusFileResourceFork + kForkExtents + 2 * kHFSPlusExtentDescriptorSize +
                  kHFSPlusExtentBlockCount,
              1),
       kBTreeErrExtentOrder, int(plusAt + kHFSPlusFileRecordSize)},
      {"plus unknown type", plus, With16(plusFolder, plusAt + kCatalogRecordType, 5), kBTreeErrBadRecordType,
       kUnchanged},
      // HFS Plus extents.
      {"plus extents", plusExtents, largeExtents, noErr, int(kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize)},
      {"plus extents key length 12", plusExtents, With16(largeExtents, kHFSPlusExtentKeyLength, 12),
       kBTreeErrBadKey, kUnchanged},
      {"plus extents fork type 2", plusExtents, WithByte(largeExtents, kHFSPlusExtentKeyForkType, 2),
       kBTreeErrForkType, kUnchanged},
      {"plus extents first count 0", plusExtents,
       With32(largeExtents, kHFSPlusExtentKeySize + kHFSPlusExtentBlockCount, 0), kBTreeErrExtentOrder,
       kUnchanged},
      {"plus extents used after empty", plusExtents,
       With32(largeExtents, kHFSPlusExtentKeySize + kHFSPlusExtentDescriptorSize + kHFSPlusExtentBlockCount, 0),
       kBTreeErrExtentOrder, kUnchanged},
      // Attributes: keys of 24 bytes ("com.x") and 22 ("rsrc").
      {"inline attribute", attributes, InlineAttribute(20, 0, 5), noErr, 24 + kHFSPlusAttrInlineBytesEarly + 6},
      {"inline attribute with start block", attributes, InlineAttribute(20, 4, 5), kBTreeErrBadKey, kUnchanged},
      {"inline attribute of no bytes", attributes, InlineAttribute(20, 0, 0), noErr,
       24 + kHFSPlusAttrInlineBytesEarly},
      {"fork attribute", attributes, ForkAttribute(0, 100, 1, 1), noErr, 22 + kHFSPlusAttrForkDataSize},
      {"fork attribute with start block", attributes, ForkAttribute(9, 100, 1, 1), kBTreeErrBadKey, kUnchanged},
      {"fork attribute without blocks", attributes, ForkAttribute(0, 100, 0, 0), kBTreeErrLogicalSize,
       kUnchanged},
      {"fork attribute first extent empty", attributes, ForkAttribute(0, 100, 2, 0), kBTreeErrExtentsVsSize,
       kUnchanged},
      {"extents attribute", attributes, ExtentsAttribute(8, 1, 2, 0), noErr, 22 + kHFSPlusAttrExtentsSize},
      {"extents attribute at block 0", attributes, ExtentsAttribute(0, 1, 2, 0), kBTreeErrBadKey, kUnchanged},
      {"extents attribute out of order", attributes, ExtentsAttribute(8, 1, 0, 3), kBTreeErrExtentOrder,
       kUnchanged},
      {"attribute of unknown type", attributes,
       With32(ExtentsAttribute(8, 1, 0, 0), 22 + kHFSPlusAttrRecordType, 0x40), kBTreeErrBadRecordType, kUnchanged},
      {"attribute without a name", attributes,
       With16(With16(InlineAttribute(20, 0, 2), kHFSPlusAttrKeyNameLength, 0), kHFSPlusAttrKeyLength, 12),
       kBTreeErrBadKey, kUnchanged},
      {"attribute key length disagrees", attributes, With16(InlineAttribute(20, 0, 2), kHFSPlusAttrKeyLength, 20),
       kBTreeErrBadKey, kUnchanged},
      // Desktop database.
      {"desktop kind 1", desktop, WithByte(DesktopKey(11, 1, 30), 10, 0), noErr, kUnchanged},
      {"desktop kind 1 flagged", desktop, WithByte(DesktopKey(11, 1, 30), 10, 1), noErr, 22},
      {"desktop kind 1 short", desktop, DesktopKey(11, 1, 12), noErr, 22},
      {"desktop kind 1 key length 10", desktop, DesktopKey(10, 1, 30), kBTreeErrBadKey, kUnchanged},
      {"desktop kind 2", desktop, WithByte(With32(With16(DesktopKey(7, 2, 48), 6, 0x8000), 12, 16), 16, 'a'),
       noErr, 48},
      {"desktop kind 2 type 2", desktop, WithByte(With32(With16(DesktopKey(7, 2, 48), 6, 0xFFFF), 12, 2), 16, 'a'),
       noErr, 48},
      {"desktop kind 2 type 5", desktop, WithByte(With32(With16(DesktopKey(7, 2, 48), 6, 0xFFFF), 12, 5), 16, 'a'),
       kBTreeErrDesktopType, kUnchanged},
      {"desktop kind 2 no name", desktop, With32(With16(DesktopKey(7, 2, 48), 6, 0xFFFF), 12, 16),
       kBTreeErrDesktopName, kUnchanged},
      {"desktop kind 2 positive", desktop, WithByte(With32(DesktopKey(7, 2, 48), 12, 16), 16, 'a'),
       kBTreeErrBadKey, kUnchanged},
      {"desktop kind 3", desktop, WithByte(With32(DesktopKey(5, 3, 12), 2, 'ABCD'), 6, 4), noErr, 12},
      {"desktop kind 3 creator 2", desktop, With32(DesktopKey(5, 3, 12), 2, 2), noErr, 8},
      {"desktop kind 3 creator 3", desktop, With32(DesktopKey(5, 3, 12), 2, 3), kBTreeErrDesktopCreator,
       kUnchanged},
      {"desktop kind 4", desktop, DesktopKey(5, 4, 12), kBTreeErrBadRecordType, kUnchanged},
  };
  for (const LeafCase& c : cases) {
    // An exact-size copy: a read past the stored length trips the sanitizer.
    std::unique_ptr<UInt8[]> exact(new UInt8[c.record.size()]);
    std::memcpy(exact.get(), c.record.data(), c.record.size());
    // The length goes in as the stored size and comes back as the prescribed one. noErr does not
    // mean that the two agree: the short desktop record of kind 1 goes in with 12 and returns
    // noErr with 22, so a caller has to compare them.
    UInt16 length = UInt16(c.record.size());
    EXPECT_EQ(c.descriptor->ValidateLeafRecord(exact.get(), &length), c.result) << c.name;
    // kUnchanged stands for the size of the row's own record. The row name is printed because the
    // loop would otherwise not show which case failed.
    EXPECT_EQ(int(length), c.length == kUnchanged ? int(c.record.size()) : c.length) << c.name;
  }
}

TEST_F(KeyDescriptors, InlineAttributeSizeBeyondSixteenBitsMatchesNoRecord) {
  Bytes record = InlineAttribute(20, 0, 4);
  // Added to the 24-byte key in 32 bits this size wraps, 24 + 0xFFFFFFF0 giving 8, and a small
  // wrapped length might pass for a real one.
  Put32(record, 24 + kHFSPlusAttrInlineSizeEarly, 0xFFFFFFF0);  // the size field of the data at 24
  UInt16 length = UInt16(record.size());
  EXPECT_EQ(attributes->ValidateLeafRecord(record.data(), &length), noErr);
  // A length too large for 16 bits comes back as the largest value rather than cut to its low
  // bits. It differs from the stored length, so the comparison left to the caller still catches
  // the record although the result is noErr.
  EXPECT_EQ(length, 0xFFFF);
}

// The index key check gets no length argument, so it has only the key's own fields to go by.
TEST_F(KeyDescriptors, IndexKeyTable) {
  struct IndexCase {
    const char* name;
    ZBTreeRecord* descriptor;
    Bytes key;
    OSErr result;
  };
  // HFS index keys all have the full length: the short key is filled with zeros to 38 bytes and
  // its length byte set to 37, while the name length stays 3. The same key without the filling is
  // sound in a leaf but refused here.
  Bytes hfsIndex = HfsCatalogKey(16, "abc");
  hfsIndex.resize(kHFSCatalogKeyMaxLength + 1, 0);
  hfsIndex[kHFSCatalogKeyLength] = kHFSCatalogKeyMaxLength;
  const std::vector<IndexCase> cases = {
      {"hfs padded", hfs, hfsIndex, noErr},
      {"hfs unpadded", hfs, HfsCatalogKey(16, "abc"), kBTreeErrBadKey},
      {"hfs name 32", hfs, WithByte(hfsIndex, kHFSCatalogKeyName, 32), kBTreeErrBadKey},
      {"hfs extents", hfsExtents, Resized(HfsExtentsRecord(0xFF, 1, 0), kHFSExtentKeySize), noErr},
      {"hfs extents fork 3", hfsExtents,
       WithByte(Resized(HfsExtentsRecord(0xFF, 1, 0), kHFSExtentKeySize), kHFSExtentKeyForkType, 3),
       kBTreeErrForkType},
      {"plus", plus, HfsPlusCatalogKey(2, u"x"), noErr},
      {"plus empty name", plus, HfsPlusCatalogKey(2, u""), noErr},
      {"plus odd length", plus, With16(HfsPlusCatalogKey(2, u"x"), kHFSPlusCatalogKeyLength, 9), kBTreeErrBadKey},
      {"plus extents", plusExtents, Resized(HfsPlusExtentsRecord(0, 1, 0), kHFSPlusExtentKeySize), noErr},
      {"plus extents length 11", plusExtents,
       With16(Resized(HfsPlusExtentsRecord(0, 1, 0), kHFSPlusExtentKeySize + 1), kHFSPlusExtentKeyLength, 11),
       kBTreeErrBadKey},
      {"attributes", attributes, AttributeKey(1, u"a", 0), noErr},
      {"attributes no name", attributes,
       With16(With16(AttributeKey(1, u"a", 0), kHFSPlusAttrKeyNameLength, 0), kHFSPlusAttrKeyLength, 12),
       kBTreeErrBadKey},
      {"desktop kind 1", desktop, DesktopKey(37, 1, 38), noErr},
      {"desktop length 11", desktop, DesktopKey(11, 1, 38), kBTreeErrBadKey},
      {"desktop kind 2", desktop, With16(DesktopKey(37, 2, 38), 6, 0x8001), noErr},
      {"desktop kind 2 positive", desktop, DesktopKey(37, 2, 38), kBTreeErrBadKey},
      {"desktop kind 3", desktop, With32(DesktopKey(37, 3, 38), 2, 16), noErr},
      {"desktop kind 3 creator 2", desktop, With32(DesktopKey(37, 3, 38), 2, 2), kBTreeErrDesktopCreator},
      {"desktop kind 9", desktop, DesktopKey(37, 9, 38), kBTreeErrBadRecordType},
  };
  for (const IndexCase& c : cases) EXPECT_EQ(c.descriptor->ValidateIndexKey(c.key.data()), c.result) << c.name;
}

TEST_F(KeyDescriptors, DescriptorsCarryTheirTreeKinds) {
  // The maximum leaves out the length field: 37 is 6 + 31 name bytes, 516 is 6 + 2 * 255 and 522
  // is 12 + 2 * 255. A fixed record size covers key and data, 8 + 12 = 20 for HFS extents and 12 +
  // 64 = 76 for HFS Plus extents; 0 means that the size varies.
  struct Shape {
    ZBTreeRecord* d;
    UInt16 maxKey, fixed;
    bool big, variable;
  };
  for (const Shape& s : {Shape{hfs, 37, 0, false, false}, Shape{hfsExtents, 7, 20, false, false},
                         Shape{plus, 516, 0, true, true}, Shape{plusExtents, 10, 76, true, false},
                         Shape{attributes, 522, 0, true, true}, Shape{desktop, 37, 0, false, false}}) {
    EXPECT_EQ(s.d->GetMaxKeyLength(), s.maxKey);
    EXPECT_EQ(s.d->GetFixedRecordSize(), s.fixed);
    EXPECT_EQ(s.d->HasBigKeys(), s.big);
    EXPECT_EQ(s.d->HasVariableIndexKeys(), s.variable);
  }
}

TEST_F(KeyDescriptors, KeyOrders) {
  // Only the sign of an unequal comparison has a meaning, so it is reduced to -1, 0 or 1. Equal
  // keys are compared with 0 directly.
  auto sign = [](SInt32 v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
  // HFS catalog: parent IDs unsigned, then names without case.
  EXPECT_EQ(sign(hfs->CompareKeys(HfsCatalogKey(0x80000000, "a").data(), HfsCatalogKey(1, "z").data())), 1);
  // The second key also carries padding, which must not count as part of the name.
  EXPECT_EQ(hfs->CompareKeys(HfsCatalogKey(5, "ReadMe").data(), HfsCatalogKey(5, "README", true).data()), 0);
  // An empty name comes before every other, so a folder's thread stands ahead of the items filed
  // under the same ID.
  EXPECT_EQ(sign(hfs->CompareKeys(HfsCatalogKey(5, "").data(), HfsCatalogKey(5, "a").data())), -1);
  // HFS Plus catalog: folded names, ignorable characters skipped.
  EXPECT_EQ(plus->CompareKeys(HfsPlusCatalogKey(5, u"Abc").data(), HfsPlusCatalogKey(5, u"a\u200Cbc").data()), 0);
  // The lower parent ID decides although "z" comes after "a".
  EXPECT_EQ(sign(plus->CompareKeys(HfsPlusCatalogKey(4, u"z").data(), HfsPlusCatalogKey(5, u"a").data())), -1);
  // When one name begins with the whole of the other, the shorter one comes first.
  EXPECT_EQ(sign(plus->CompareKeys(HfsPlusCatalogKey(5, u"a").data(), HfsPlusCatalogKey(5, u"ab").data())), -1);
  // Extents: data fork before resource fork of one file, then start block.
  EXPECT_EQ(sign(hfsExtents->CompareKeys(HfsExtentsRecord(0x00, 9, 50).data(), HfsExtentsRecord(0xFF, 9, 0).data())),
            -1);
  // The file ID outranks the fork: file 9's resource fork still comes before file 10's data fork.
  EXPECT_EQ(sign(hfsExtents->CompareKeys(HfsExtentsRecord(0xFF, 9, 0).data(), HfsExtentsRecord(0x00, 10, 0).data())),
            -1);
  // Start blocks are unsigned. Read as signed, 0x80000000 would be negative and sort before 1.
  EXPECT_EQ(sign(plusExtents->CompareKeys(HfsPlusExtentsRecord(0x00, 9, 0x80000000).data(),
                                          HfsPlusExtentsRecord(0x00, 9, 1).data())),
            1);
  // Attributes: file ID, then name, then start block.
  EXPECT_EQ(sign(attributes->CompareKeys(AttributeKey(7, u"a", 0).data(), AttributeKey(7, u"a", 8).data())), -1);
  // The name decides before the start block, so "a" at block 100 still precedes "b" at block 0.
  EXPECT_EQ(sign(attributes->CompareKeys(AttributeKey(7, u"a", 100).data(), AttributeKey(7, u"b", 0).data())), -1);
  // Names differing only in case are one and the same key here too, so such a pair cannot be two
  // separate attributes of a file.
  EXPECT_EQ(attributes->CompareKeys(AttributeKey(7, u"Name", 0).data(), AttributeKey(7, u"name", 0).data()), 0);
  // Desktop database: kind first, then the kind's fields.
  EXPECT_EQ(sign(desktop->CompareKeys(DesktopKey(11, 1, 38).data(), DesktopKey(7, 2, 38).data())), -1);
  // 0xFFFF ranks above 0x8000 whether the field is read as signed, -1 against -32768, or as
  // unsigned.
  EXPECT_EQ(sign(desktop->CompareKeys(With16(DesktopKey(7, 2, 38), 6, 0xFFFF).data(),
                                      With16(DesktopKey(7, 2, 38), 6, 0x8000).data())),
            1);
}

TEST_F(KeyDescriptors, CompareReadsNoMoreThanTheKeysCover) {
  // Name lengths and fields beyond a damaged key's length read as absent.
  Bytes hfsKey = HfsCatalogKey(16, "ab");
  // The key length still covers just the two name bytes, so the name is cut to those and compares
  // equal to the undamaged key.
  hfsKey[kHFSCatalogKeyName] = 200;  // name length beyond the key
  // The copy has exactly the key's size, so that a memory checker can notice a read past its end.
  std::unique_ptr<UInt8[]> exact(new UInt8[hfsKey.size()]);
  std::memcpy(exact.get(), hfsKey.data(), hfsKey.size());
  EXPECT_EQ(hfs->CompareKeys(exact.get(), HfsCatalogKey(16, "ab").data()), 0);

  Bytes plusKey = HfsPlusCatalogKey(16, u"ab");
  // 255 units would reach 510 bytes into a name that has 4; the comparison must stop at the two
  // units the key length covers.
  Put16(plusKey, kHFSPlusCatalogKeyNameLength, 255);
  std::unique_ptr<UInt8[]> exactPlus(new UInt8[plusKey.size()]);
  std::memcpy(exactPlus.get(), plusKey.data(), plusKey.size());
  EXPECT_EQ(plus->CompareKeys(exactPlus.get(), HfsPlusCatalogKey(16, u"ab").data()), 0);

  // The length byte covers the fork type and nothing after it. The missing file ID counts as 0,
  // and since the file ID is compared before the fork, the key sorts before file 1 in spite of its
  // 0xFF fork type.
  const UInt8 shortKey[2] = {1, 0xFF};  // an extents key of one byte
  EXPECT_LT(hfsExtents->CompareKeys(shortKey, HfsExtentsRecord(0, 1, 0).data()), 0);
}

TEST_F(KeyDescriptors, SharedInstanceLivesWhileHeld) {
  ZLargeCatalogRecord* a = ZLargeCatalogRecord::GetShared();
  ZLargeCatalogRecord* b = ZLargeCatalogRecord::GetShared();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, plus);
  // One reference is the fixture's and two come from the calls above; each GetShared must be
  // matched by a Release.
  EXPECT_EQ(a->GetRefCount(), 3);
  a->Release();
  b->Release();
  // The fixture's holder is the last one; once it lets go a new one comes.
  plus->Release();
  // Puts a held instance back in the member, since TearDown will release it again.
  plus = ZLargeCatalogRecord::GetShared();
  // A count of 1 shows that the instance starts afresh. Its address is not compared with the old
  // one, because the allocator may hand out the same memory again.
  EXPECT_EQ(plus->GetRefCount(), 1);
}

}  // namespace
