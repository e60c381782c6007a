// Builders of sound keys and records of the HFS and HFS Plus trees, and
// random record factories for the model tests of every tree kind.
#pragma once

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"

namespace btreetest {

typedef std::vector<UInt8> Bytes;

// Writes in place without growing the vector: the caller must have sized it to hold two bytes at
// this offset, which is why the builders below allocate the full zeroed record first.
inline void Put16(Bytes& b, size_t at, UInt16 v) { PutBE16(b.data() + at, v); }
inline void Put32(Bytes& b, size_t at, UInt32 v) { PutBE32(b.data() + at, v); }

// --- HFS catalog ---------------------------------------------------------

// Key: length byte = 6 + name length (+1 pad when asked), reserved, parent, name.
inline Bytes HfsCatalogKey(UInt32 parent, const std::string& name, bool pad = false) {
  // The length byte counts everything after itself. For "abc" the key takes 10 bytes and the
  // length byte is 9; with the pad it takes 11 and the byte says 10, while the name's own length
  // stays 3.
  Bytes key(kHFSCatalogKeyName + 1 + name.size() + (pad ? 1 : 0), 0);
  key[kHFSCatalogKeyLength] = UInt8(key.size() - 1);
  Put32(key, kHFSCatalogKeyParentID, parent);
  key[kHFSCatalogKeyName] = UInt8(name.size());
  std::copy(name.begin(), name.end(), key.begin() + kHFSCatalogKeyName + 1);
  return key;
}

// Key followed by its data at the even offset after it.
inline Bytes HfsRecord(const Bytes& key, const Bytes& data) {
  Bytes record(key);
  // The fill byte is not counted in the key's length byte. An 11-byte key puts its data at offset
  // 12, while a 10-byte key needs no fill.
  if (record.size() & 1) record.push_back(0);
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

// The type is a single byte here, whereas HfsPlusFolderData stores the same constant as a 16-bit
// value. Fields not set stay zero.
inline Bytes HfsFolderData(UInt32 id) {
  Bytes d(ZCatalogRecord::kFolderDataSize, 0);
  d[kCatalogRecordType] = kCatalogFolderRecord;
  Put32(d, kHFSFolderID, id);
  return d;
}

// A file with the given fork sizes (physical sizes in 512-byte blocks of
// one extent each).
inline Bytes HfsFileData(UInt32 id, UInt32 dataBlocks = 0, UInt32 rsrcBlocks = 0) {
  Bytes d(ZCatalogRecord::kFileDataSize, 0);
  d[kCatalogRecordType] = kCatalogFileRecord;
  Put32(d, kHFSFileID, id);
  Put32(d, kHFSFileDataLogicalSize, dataBlocks * 512);
  Put32(d, kHFSFileDataPhysicalSize, dataBlocks * 512);
  // The resource fork's logical size is half its physical size, so the two fields differ: 2 blocks
  // give 512 logical and 1024 physical bytes. The data fork fills its blocks completely.
  Put32(d, kHFSFileRsrcLogicalSize, rsrcBlocks * 256);
  Put32(d, kHFSFileRsrcPhysicalSize, rsrcBlocks * 512);
  // An empty fork keeps an all-zero extent record, so its extents agree with its zero sizes.
  if (dataBlocks) {
    Put16(d, size_t(kHFSFileDataExtents) + kHFSExtentStartBlock, 100);
    Put16(d, size_t(kHFSFileDataExtents) + kHFSExtentBlockCount, UInt16(dataBlocks));
  }
  if (rsrcBlocks) {
    Put16(d, size_t(kHFSFileRsrcExtents) + kHFSExtentStartBlock, 200);
    Put16(d, size_t(kHFSFileRsrcExtents) + kHFSExtentBlockCount, UInt16(rsrcBlocks));
  }
  return d;
}

// The data has one fixed size whatever the name's length, so replacing a thread by another keeps
// the record's length. Names must not exceed kHFSMaxFileNameLength, a limit that RandomName
// respects.
inline Bytes HfsThreadData(bool file, UInt32 parent, const std::string& name) {
  Bytes d(ZCatalogRecord::kThreadDataSize, 0);
  d[kCatalogRecordType] = file ? kCatalogFileThreadRecord : kCatalogFolderThreadRecord;
  Put32(d, kHFSThreadParentID, parent);
  d[kHFSThreadName] = UInt8(name.size());
  for (size_t i = 0; i < name.size() && i < kHFSMaxFileNameLength; i++) d[kHFSThreadName + 1 + i] = UInt8(name[i]);
  return d;
}

// --- HFS Plus catalog --------------------------------------------------------

inline Bytes HfsPlusCatalogKey(UInt32 parent, const std::u16string& name) {
  Bytes key(kHFSPlusCatalogKeyName + 2 * name.size(), 0);
  // The length field counts the bytes after itself: parent, name length and two bytes for each
  // UTF-16 unit. "ab" gives 6 + 4 = 10 in a key of 12 bytes, and readers add 2 to get the full
  // size.
  Put16(key, kHFSPlusCatalogKeyLength, UInt16(kHFSPlusCatalogKeyMinLength + 2 * name.size()));
  Put32(key, kHFSPlusCatalogKeyParentID, parent);
  Put16(key, kHFSPlusCatalogKeyNameLength, UInt16(name.size()));
  for (size_t i = 0; i < name.size(); i++) Put16(key, kHFSPlusCatalogKeyName + 2 * i, name[i]);
  return key;
}

inline Bytes HfsPlusFolderData(UInt32 id) {
  Bytes d(ZLargeCatalogRecord::kFolderDataSize, 0);
  Put16(d, kCatalogRecordType, kCatalogFolderRecord);
  Put32(d, kHFSPlusFolderID, id);
  return d;
}

// Describes a fork held in at most one extent, so the total block count and the extent's count are
// the same number. With no blocks the extents stay zero. The buffer must already hold a whole fork
// structure at this offset.
inline void PutLargeFork(Bytes& d, size_t at, UInt64 logical, UInt32 blocks, UInt32 start) {
  PutBE64(d.data() + at + kForkLogicalSize, logical);
  Put32(d, at + kForkTotalBlocks, blocks);
  if (blocks) {
    Put32(d, at + kForkExtents + kHFSPlusExtentStartBlock, start);
    Put32(d, at + kForkExtents + kHFSPlusExtentBlockCount, blocks);
  }
}

inline Bytes HfsPlusFileData(UInt32 id, UInt32 dataBlocks = 0, UInt32 rsrcBlocks = 0) {
  Bytes d(ZLargeCatalogRecord::kFileDataSize, 0);
  Put16(d, kCatalogRecordType, kCatalogFileRecord);
  Put32(d, kHFSPlusFileID, id);
  // Widened before multiplying, so that a large block count cannot overflow 32 bits. Three blocks
  // give a logical size of 12288. The two forks start at different blocks, 1000 and 2000.
  PutLargeFork(d, kHFSPlusFileDataFork, UInt64(dataBlocks) * 4096, dataBlocks, 1000);
  PutLargeFork(d, kHFSPlusFileResourceFork, UInt64(rsrcBlocks) * 4096, rsrcBlocks, 2000);
  return d;
}

// Unlike the HFS thread, this record is only as long as its name needs, so replacing one thread by
// another can change its length.
inline Bytes HfsPlusThreadData(bool file, UInt32 parent, const std::u16string& name) {
  Bytes d(HFSPlusThreadRecordSize(UInt32(name.size())), 0);
  Put16(d, kCatalogRecordType, file ? kCatalogFileThreadRecord : kCatalogFolderThreadRecord);
  Put32(d, kHFSPlusThreadParentID, parent);
  Put16(d, kHFSPlusThreadNameLength, UInt16(name.size()));
  for (size_t i = 0; i < name.size(); i++) Put16(d, kHFSPlusThreadName + 2 * i, name[i]);
  return d;
}

// --- Extents -----------------------------------------------------------------

inline Bytes HfsExtentsRecord(UInt8 fork, UInt32 file, UInt16 start, UInt16 c1 = 1, UInt16 c2 = 0, UInt16 c3 = 0) {
  // Key and extent record both have constant sizes, so every record of this kind has the same
  // length. The key is made of fork, file and start block; the counts passed in affect only the
  // data.
  Bytes r(kHFSExtentKeySize + kHFSExtentRecordSize, 0);
  r[kHFSExtentKeyLength] = kHFSExtentKeyLengthValue;
  r[kHFSExtentKeyForkType] = fork;
  Put32(r, kHFSExtentKeyFileID, file);
  Put16(r, kHFSExtentKeyStartBlock, start);
  HFSExtentDescriptor extents[kHFSExtentRecordCount] = {{10, c1}, {20, c2}, {30, c3}};
  EncodeHFSExtentRecord(extents, r.data() + kHFSExtentKeySize);
  return r;
}

inline Bytes HfsPlusExtentsRecord(UInt8 fork, UInt32 file, UInt32 start, int used = 1) {
  Bytes r(kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize, 0);
  Put16(r, kHFSPlusExtentKeyLength, kHFSPlusExtentKeyLengthValue);
  r[kHFSPlusExtentKeyForkType] = fork;
  Put32(r, kHFSPlusExtentKeyFileID, file);
  Put32(r, kHFSPlusExtentKeyStartBlock, start);
  HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount];
  // Extent i starts at 1000 + 10 * i and has 1 + i blocks: with three used, they are 1000/1,
  // 1010/2 and 1020/3. The bound keeps a larger `used` from writing past the array.
  for (int i = 0; i < used && i < int(kHFSPlusExtentRecordCount); i++) extents[i] = {UInt32(1000 + 10 * i), UInt32(1 + i)};
  EncodeHFSPlusExtentRecord(extents, r.data() + kHFSPlusExtentKeySize);
  return r;
}

// --- Random factories --------------------------------------------------------

// Makes random sound records of one tree kind; records of one key are
// replaced by records of another length where the kind allows.
class RecordFactory {
 public:
  // The tests own factories through pointers to this base, so the destructor must be virtual for
  // the derived one to run and release its descriptor.
  virtual ~RecordFactory() {}
  virtual const char* Name() const = 0;
  // The factory keeps its reference and gives it up in its destructor; callers borrow the pointer
  // and must not use it beyond the factory's life on the strength of this call.
  virtual ZBTreeRecord* Descriptor() const = 0;
  // Keys may repeat between calls, so a caller that needs distinct keys has to filter them, as the
  // append test does with its map.
  virtual Bytes RandomRecord(std::mt19937& rng) = 0;
  // The result must carry the same key bytes as the record given, or it would no longer replace
  // it.
  virtual Bytes Replacement(const Bytes& record, std::mt19937& rng) = 0;
  // Node sizes the kind is tested with.
  virtual std::vector<UInt32> NodeSizes() const = 0;
};

// Both ends are included, so Pick(rng, 0, 4) == 0 holds about one time in five. low must not
// exceed high.
inline UInt32 Pick(std::mt19937& rng, UInt32 low, UInt32 high) {
  return std::uniform_int_distribution<UInt32>(low, high)(rng);
}

// The generators draw their numbers one statement at a time, last argument
// first: arguments are evaluated in an order the compiler chooses, and the
// trees the tests build must not depend on the compiler.
class HfsCatalogFactory : public RecordFactory {
 public:
  HfsCatalogFactory() : fDescriptor(ZCatalogRecord::GetShared()) {}
  ~HfsCatalogFactory() override { fDescriptor->Release(); }
  const char* Name() const override { return "HfsCatalog"; }
  ZBTreeRecord* Descriptor() const override { return fDescriptor; }
  std::vector<UInt32> NodeSizes() const override { return {512}; }

  Bytes RandomRecord(std::mt19937& rng) override {
    const UInt32 parent = Pick(rng, 16, 40);
    // About one record in five is a thread, whose key has an empty name. With parents from 16 to
    // 40 there are only 25 such keys, so thread keys soon repeat.
    if (Pick(rng, 0, 4) == 0) {
      std::string threadName = RandomName(rng);
      const UInt32 id = Pick(rng, 2, 99);
      const UInt32 kind = Pick(rng, 0, 1);
      return HfsRecord(HfsCatalogKey(parent, ""), HfsThreadData(kind, id, threadName));
    }
    const std::string name = RandomName(rng);
    // A pad byte counts in the key length, so a 31-character name must go without one to stay
    // within 6 + 31 = 37. The size test comes first, so for such a name no random number is drawn.
    const Bytes key = HfsCatalogKey(parent, name, name.size() < 31 && Pick(rng, 0, 1) == 0);
    if (Pick(rng, 0, 1)) return HfsRecord(key, HfsFolderData(Pick(rng, 100, 100000)));
    // Declarators are evaluated left to right, so the order of the draws is fixed: c, then b, then
    // a. Moving the calls into the argument list below would lose that.
    const UInt32 c = Pick(rng, 0, 2), b = Pick(rng, 0, 5), a = Pick(rng, 100, 100000);
    return HfsRecord(key, HfsFileData(a, b, c));
  }
  Bytes Replacement(const Bytes& record, std::mt19937& rng) override {
    const size_t dataAt = SmallKeySize(record.data());
    // Cut by the length byte, which includes a pad but not the fill byte before the data;
    // HfsRecord adds that fill again. dataAt, by contrast, is where the data begins.
    Bytes key(record.begin(), record.begin() + record[kHFSCatalogKeyLength] + 1);
    // An empty name marks a thread, which is replaced by another thread, since a file or folder
    // does not belong under such a key.
    if (record[kHFSCatalogKeyName] == 0) {
      const std::string name = RandomName(rng);
      const UInt32 id = Pick(rng, 2, 99);
      const UInt32 kind = Pick(rng, 0, 1);
      return HfsRecord(key, HfsThreadData(kind, id, name));
    }
    // Folder and file swap places, which changes the record's length and so makes the tree resize
    // it under an unchanged key.
    if (record[dataAt + kCatalogRecordType] == kCatalogFolderRecord) {
      const UInt32 b = Pick(rng, 0, 5), a = Pick(rng, 100, 100000);
      return HfsRecord(key, HfsFileData(a, b));
    }
    return HfsRecord(key, HfsFolderData(Pick(rng, 100, 100000)));
  }

 private:
  static std::string RandomName(std::mt19937& rng) {
    // sizeof counts the terminating zero, so the last usable index is sizeof(kLetters) - 2: 66
    // characters, size 67, indexes 0 to 65.
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._-";
    std::string name;
    // One name in six has 20 to 31 characters, the rest 1 to 8. The minimum of 1 matters, because
    // an empty name would make the key a thread's.
    const UInt32 length = Pick(rng, 0, 5) == 0 ? Pick(rng, 20, 31) : Pick(rng, 1, 8);
    for (UInt32 i = 0; i < length; i++) {
      if (Pick(rng, 0, 9) == 0)
        name.push_back(char(Pick(rng, 0x80, 0x9F)));  // accented letters of both cases
      else
        name.push_back(kLetters[Pick(rng, 0, sizeof(kLetters) - 2)]);
    }
    return name;
  }
  ZCatalogRecord* fDescriptor;
};

class HfsPlusCatalogFactory : public RecordFactory {
 public:
  // Long names make deep trees of large nodes with few records.
  explicit HfsPlusCatalogFactory(bool longNames = false, std::vector<UInt32> nodeSizes = {4096, 8192, 32768})
      : fDescriptor(ZLargeCatalogRecord::GetShared()), fNodeSizes(nodeSizes), fLongNames(longNames) {}
  ~HfsPlusCatalogFactory() override { fDescriptor->Release(); }
  const char* Name() const override { return "HfsPlusCatalog"; }
  ZBTreeRecord* Descriptor() const override { return fDescriptor; }
  std::vector<UInt32> NodeSizes() const override { return fNodeSizes; }

  Bytes RandomRecord(std::mt19937& rng) override {
    const UInt32 parent = Pick(rng, 16, 60);
    // As in the HFS factory, a fifth of the records are threads under an empty name; parents from
    // 16 to 60 allow 45 different thread keys.
    if (Pick(rng, 0, 4) == 0) {
      const std::u16string name = RandomName(rng);
      const UInt32 id = Pick(rng, 2, 99);
      const bool file = Pick(rng, 0, 1);
      return HfsRecordLarge(HfsPlusCatalogKey(parent, u""), HfsPlusThreadData(file, id, name));
    }
    const Bytes key = HfsPlusCatalogKey(parent, RandomName(rng));
    if (Pick(rng, 0, 1)) return HfsRecordLarge(key, HfsPlusFolderData(Pick(rng, 100, 100000)));
    const UInt32 c = Pick(rng, 0, 2), b = Pick(rng, 0, 5), a = Pick(rng, 100, 100000);
    return HfsRecordLarge(key, HfsPlusFileData(a, b, c));
  }
  Bytes Replacement(const Bytes& record, std::mt19937& rng) override {
    // The 16-bit length leaves out its own two bytes. The data follows directly, with no fill to
    // skip, because these keys have an even size.
    const size_t keySize = GetBE16(record.data() + kHFSPlusCatalogKeyLength) + 2;
    Bytes key(record.begin(), record.begin() + keySize);
    const UInt16 type = GetBE16(record.data() + keySize + kCatalogRecordType);
    // Folder threads and file threads are the two highest record types, so one comparison catches
    // both. The new thread keeps its type and takes a fresh name, which usually changes its
    // length.
    if (type >= kCatalogFolderThreadRecord) {
      const std::u16string name = RandomName(rng);
      return HfsRecordLarge(key, HfsPlusThreadData(type == kCatalogFileThreadRecord, Pick(rng, 2, 99), name));
    }
    // Swapping folder and file data changes the record's length while the key bytes stay the same.
    if (type == kCatalogFolderRecord) {
      const UInt32 b = Pick(rng, 0, 5), a = Pick(rng, 100, 100000);
      return HfsRecordLarge(key, HfsPlusFileData(a, b));
    }
    return HfsRecordLarge(key, HfsPlusFolderData(Pick(rng, 100, 100000)));
  }

 private:
  // Needs no fill byte, unlike HfsRecord: a key here is 8 bytes plus 2 per name unit, hence even,
  // and the data starts on an even offset by itself.
  static Bytes HfsRecordLarge(const Bytes& key, const Bytes& data) {
    Bytes record(key);
    record.insert(record.end(), data.begin(), data.end());
    return record;
  }
  std::u16string RandomName(std::mt19937& rng) const {
    std::u16string name;
    const UInt32 roll = Pick(rng, 0, 19);
    // Roll 0 gives 200 to 255 units, rolls 1 to 3 give 20 to 80, and the other sixteen give 1 to
    // 10. No name is empty, since that would form a thread key.
    UInt32 length = roll == 0 ? Pick(rng, 200, 255) : roll < 4 ? Pick(rng, 20, 80) : Pick(rng, 1, 10);
    // Replaces the length for 17 of the 20 rolls, so only rolls 1 and 2 still give the middling
    // lengths. The earlier length draw has already been made, so this takes one more number from
    // the generator.
    if (fLongNames && roll > 2) length = Pick(rng, 120, 255);
    for (UInt32 i = 0; i < length; i++) {
      // One unit in 20 is Latin-1 and one in 20 Greek; the ignored character comes up once in 80.
      // The rest are only A to F in either case, so names share many letters and comparisons have
      // to look at case and later units.
      const UInt32 kind = Pick(rng, 0, 19);
      if (kind == 0)
        name.push_back(char16_t(Pick(rng, 0xC0, 0xFF)));  // Latin-1 letters, both cases
      else if (kind == 1)
        name.push_back(char16_t(Pick(rng, 0x391, 0x3C9)));  // Greek
      else if (kind == 2 && Pick(rng, 0, 3) == 0)
        name.push_back(char16_t(0x200C));  // ignored by the name order
      else
        name.push_back(char16_t(Pick(rng, 0, 1) ? Pick(rng, 'a', 'f') : Pick(rng, 'A', 'F')));
    }
    return name;
  }
  ZLargeCatalogRecord* fDescriptor;
  std::vector<UInt32> fNodeSizes;
  bool fLongNames;
};

class HfsExtentsFactory : public RecordFactory {
 public:
  HfsExtentsFactory() : fDescriptor(ZExtentsRecord::GetShared()) {}
  ~HfsExtentsFactory() override { fDescriptor->Release(); }
  const char* Name() const override { return "HfsExtents"; }
  ZBTreeRecord* Descriptor() const override { return fDescriptor; }
  std::vector<UInt32> NodeSizes() const override { return {512}; }
  Bytes RandomRecord(std::mt19937& rng) override {
    // Start blocks are multiples of 3 from 0 to 1200. The second extent's count may be 0 while the
    // first is at least 1, so no record is without blocks.
    const UInt16 e = UInt16(Pick(rng, 0, 9)), d = UInt16(Pick(rng, 1, 9)), c = UInt16(Pick(rng, 0, 400) * 3);
    const UInt32 b = Pick(rng, 16, 300);
    const UInt8 a = Pick(rng, 0, 1) ? kResourceForkType : kDataForkType;
    return HfsExtentsRecord(a, b, c, d, e, 0);
  }
  Bytes Replacement(const Bytes& record, std::mt19937& rng) override {
    Bytes r(record);
    // Overwrites the first extent's block count, which lies just past the key. Key and length stay
    // as they were, so the replacement fits exactly where the old record was.
    Put16(r, kHFSExtentKeySize + kHFSExtentBlockCount, UInt16(Pick(rng, 1, 500)));
    return r;
  }

 private:
  ZExtentsRecord* fDescriptor;
};

class HfsPlusExtentsFactory : public RecordFactory {
 public:
  HfsPlusExtentsFactory() : fDescriptor(ZLargeExtentsRecord::GetShared()) {}
  ~HfsPlusExtentsFactory() override { fDescriptor->Release(); }
  const char* Name() const override { return "HfsPlusExtents"; }
  ZBTreeRecord* Descriptor() const override { return fDescriptor; }
  std::vector<UInt32> NodeSizes() const override { return {512}; }
  Bytes RandomRecord(std::mt19937& rng) override {
    // Between one and eight extents are filled, but the record's length does not depend on it.
    const int d = int(Pick(rng, 1, 8));
    // Start blocks are multiples of 8 up to 800000, far beyond what the 16-bit start block of an
    // HFS key could hold.
    const UInt32 c = Pick(rng, 0, 100000) * 8, b = Pick(rng, 16, 300);
    const UInt8 a = Pick(rng, 0, 1) ? kResourceForkType : kDataForkType;
    return HfsPlusExtentsRecord(a, b, c, d);
  }
  Bytes Replacement(const Bytes& record, std::mt19937& rng) override {
    Bytes r(record);
    // The same in-place change as in HfsExtentsFactory, but the count is 32 bits wide here, so it
    // needs Put32.
    Put32(r, kHFSPlusExtentKeySize + kHFSPlusExtentBlockCount, Pick(rng, 1, 5000));
    return r;
  }

 private:
  ZLargeExtentsRecord* fDescriptor;
};

}  // namespace btreetest
