// Builders of sound keys and records of the HFS and HFS Plus trees, and
// random record factories for the model tests of every tree kind.
#pragma once

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/toolbox/BigEndian.h"
#include "storage/btree/ZAttributesRecord.h"
#include "storage/btree/ZBTreeRecord.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"

namespace btreetest {

typedef std::vector<UInt8> Bytes;

inline void Put16(Bytes& b, size_t at, UInt16 v) { PutBE16(b.data() + at, v); }
inline void Put32(Bytes& b, size_t at, UInt32 v) { PutBE32(b.data() + at, v); }

// --- HFS catalog ---------------------------------------------------------

// Key: length byte = 6 + name length (+1 pad when asked), reserved, parent, name.
inline Bytes HfsCatalogKey(UInt32 parent, const std::string& name, bool pad = false) {
  Bytes key(1 + 6 + name.size() + (pad ? 1 : 0), 0);
  key[0] = UInt8(key.size() - 1);
  Put32(key, 2, parent);
  key[6] = UInt8(name.size());
  std::copy(name.begin(), name.end(), key.begin() + 7);
  return key;
}

// Key followed by its data at the even offset after it.
inline Bytes HfsRecord(const Bytes& key, const Bytes& data) {
  Bytes record(key);
  if (record.size() & 1) record.push_back(0);
  record.insert(record.end(), data.begin(), data.end());
  return record;
}

inline Bytes HfsFolderData(UInt32 id) {
  Bytes d(ZCatalogRecord::kFolderDataSize, 0);
  d[0] = 1;
  Put32(d, 6, id);
  return d;
}

// A file with the given fork sizes (physical sizes in 512-byte blocks of
// one extent each).
inline Bytes HfsFileData(UInt32 id, UInt32 dataBlocks = 0, UInt32 rsrcBlocks = 0) {
  Bytes d(ZCatalogRecord::kFileDataSize, 0);
  d[0] = 2;
  Put32(d, 20, id);
  Put32(d, 26, dataBlocks * 512);  // logical
  Put32(d, 30, dataBlocks * 512);  // physical
  Put32(d, 36, rsrcBlocks * 256);
  Put32(d, 40, rsrcBlocks * 512);
  if (dataBlocks) {
    Put16(d, 74, 100);
    Put16(d, 76, UInt16(dataBlocks));
  }
  if (rsrcBlocks) {
    Put16(d, 86, 200);
    Put16(d, 88, UInt16(rsrcBlocks));
  }
  return d;
}

inline Bytes HfsThreadData(bool file, UInt32 parent, const std::string& name) {
  Bytes d(ZCatalogRecord::kThreadDataSize, 0);
  d[0] = file ? 4 : 3;
  Put32(d, 10, parent);
  d[14] = UInt8(name.size());
  for (size_t i = 0; i < name.size() && i < 31; i++) d[15 + i] = UInt8(name[i]);
  return d;
}

// --- HFS Plus catalog --------------------------------------------------------

inline Bytes HfsPlusCatalogKey(UInt32 parent, const std::u16string& name) {
  Bytes key(2 + 6 + 2 * name.size(), 0);
  Put16(key, 0, UInt16(6 + 2 * name.size()));
  Put32(key, 2, parent);
  Put16(key, 6, UInt16(name.size()));
  for (size_t i = 0; i < name.size(); i++) Put16(key, 8 + 2 * i, name[i]);
  return key;
}

inline Bytes HfsPlusFolderData(UInt32 id) {
  Bytes d(ZLargeCatalogRecord::kFolderDataSize, 0);
  Put16(d, 0, 1);
  Put32(d, 8, id);
  return d;
}

inline void PutLargeFork(Bytes& d, size_t at, UInt64 logical, UInt32 blocks, UInt32 start) {
  PutBE64(d.data() + at, logical);
  Put32(d, at + 12, blocks);
  if (blocks) {
    Put32(d, at + 16, start);
    Put32(d, at + 20, blocks);
  }
}

inline Bytes HfsPlusFileData(UInt32 id, UInt32 dataBlocks = 0, UInt32 rsrcBlocks = 0) {
  Bytes d(ZLargeCatalogRecord::kFileDataSize, 0);
  Put16(d, 0, 2);
  Put32(d, 8, id);
  PutLargeFork(d, 88, UInt64(dataBlocks) * 4096, dataBlocks, 1000);
  PutLargeFork(d, 168, UInt64(rsrcBlocks) * 4096, rsrcBlocks, 2000);
  return d;
}

inline Bytes HfsPlusThreadData(bool file, UInt32 parent, const std::u16string& name) {
  Bytes d(10 + 2 * name.size(), 0);
  Put16(d, 0, file ? 4 : 3);
  Put32(d, 4, parent);
  Put16(d, 8, UInt16(name.size()));
  for (size_t i = 0; i < name.size(); i++) Put16(d, 10 + 2 * i, name[i]);
  return d;
}

// --- Extents -----------------------------------------------------------------

inline Bytes HfsExtentsRecord(UInt8 fork, UInt32 file, UInt16 start, UInt16 c1 = 1, UInt16 c2 = 0, UInt16 c3 = 0) {
  Bytes r(20, 0);
  r[0] = 7;
  r[1] = fork;
  Put32(r, 2, file);
  Put16(r, 6, start);
  Put16(r, 8, 10);
  Put16(r, 10, c1);
  Put16(r, 12, 20);
  Put16(r, 14, c2);
  Put16(r, 16, 30);
  Put16(r, 18, c3);
  return r;
}

inline Bytes HfsPlusExtentsRecord(UInt8 fork, UInt32 file, UInt32 start, int used = 1) {
  Bytes r(76, 0);
  Put16(r, 0, 10);
  r[2] = fork;
  Put32(r, 4, file);
  Put32(r, 8, start);
  for (int i = 0; i < used && i < 8; i++) {
    Put32(r, 12 + 8 * i, 1000 + 10 * i);
    Put32(r, 16 + 8 * i, 1 + i);
  }
  return r;
}

// --- Random factories --------------------------------------------------------

// Makes random sound records of one tree kind; records of one key are
// replaced by records of another length where the kind allows.
class RecordFactory {
 public:
  virtual ~RecordFactory() {}
  virtual const char* Name() const = 0;
  virtual ZBTreeRecord* Descriptor() const = 0;
  virtual Bytes RandomRecord(std::mt19937& rng) = 0;
  virtual Bytes Replacement(const Bytes& record, std::mt19937& rng) = 0;
  // Node sizes the kind is tested with.
  virtual std::vector<UInt32> NodeSizes() const = 0;
};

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
    if (Pick(rng, 0, 4) == 0) {
      std::string threadName = RandomName(rng);
      const UInt32 id = Pick(rng, 2, 99);
      const UInt32 kind = Pick(rng, 0, 1);
      return HfsRecord(HfsCatalogKey(parent, ""), HfsThreadData(kind, id, threadName));
    }
    const std::string name = RandomName(rng);
    const Bytes key = HfsCatalogKey(parent, name, name.size() < 31 && Pick(rng, 0, 1) == 0);
    if (Pick(rng, 0, 1)) return HfsRecord(key, HfsFolderData(Pick(rng, 100, 100000)));
    const UInt32 c = Pick(rng, 0, 2), b = Pick(rng, 0, 5), a = Pick(rng, 100, 100000);
    return HfsRecord(key, HfsFileData(a, b, c));
  }
  Bytes Replacement(const Bytes& record, std::mt19937& rng) override {
    const size_t dataAt = (record[0] | 1) + 1;
    Bytes key(record.begin(), record.begin() + record[0] + 1);
    if (record[6] == 0) {
      const std::string name = RandomName(rng);
      const UInt32 id = Pick(rng, 2, 99);
      const UInt32 kind = Pick(rng, 0, 1);
      return HfsRecord(key, HfsThreadData(kind, id, name));
    }
    if (record[dataAt] == 1) {
      const UInt32 b = Pick(rng, 0, 5), a = Pick(rng, 100, 100000);
      return HfsRecord(key, HfsFileData(a, b));
    }
    return HfsRecord(key, HfsFolderData(Pick(rng, 100, 100000)));
  }

 private:
  static std::string RandomName(std::mt19937& rng) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._-";
    std::string name;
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
    const size_t keySize = GetBE16(record.data()) + 2;
    Bytes key(record.begin(), record.begin() + keySize);
    const UInt16 type = GetBE16(record.data() + keySize);
    if (type >= 3) {
      const std::u16string name = RandomName(rng);
      return HfsRecordLarge(key, HfsPlusThreadData(type == 4, Pick(rng, 2, 99), name));
    }
    if (type == 1) {
      const UInt32 b = Pick(rng, 0, 5), a = Pick(rng, 100, 100000);
      return HfsRecordLarge(key, HfsPlusFileData(a, b));
    }
    return HfsRecordLarge(key, HfsPlusFolderData(Pick(rng, 100, 100000)));
  }

 private:
  static Bytes HfsRecordLarge(const Bytes& key, const Bytes& data) {
    Bytes record(key);
    record.insert(record.end(), data.begin(), data.end());
    return record;
  }
  std::u16string RandomName(std::mt19937& rng) const {
    std::u16string name;
    const UInt32 roll = Pick(rng, 0, 19);
    UInt32 length = roll == 0 ? Pick(rng, 200, 255) : roll < 4 ? Pick(rng, 20, 80) : Pick(rng, 1, 10);
    if (fLongNames && roll > 2) length = Pick(rng, 120, 255);
    for (UInt32 i = 0; i < length; i++) {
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
    const UInt16 e = UInt16(Pick(rng, 0, 9)), d = UInt16(Pick(rng, 1, 9)), c = UInt16(Pick(rng, 0, 400) * 3);
    const UInt32 b = Pick(rng, 16, 300);
    const UInt8 a = Pick(rng, 0, 1) ? 0xFF : 0x00;
    return HfsExtentsRecord(a, b, c, d, e, 0);
  }
  Bytes Replacement(const Bytes& record, std::mt19937& rng) override {
    Bytes r(record);
    Put16(r, 10, UInt16(Pick(rng, 1, 500)));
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
    const int d = int(Pick(rng, 1, 8));
    const UInt32 c = Pick(rng, 0, 100000) * 8, b = Pick(rng, 16, 300);
    const UInt8 a = Pick(rng, 0, 1) ? 0xFF : 0x00;
    return HfsPlusExtentsRecord(a, b, c, d);
  }
  Bytes Replacement(const Bytes& record, std::mt19937& rng) override {
    Bytes r(record);
    Put32(r, 16, Pick(rng, 1, 5000));
    return r;
  }

 private:
  ZLargeExtentsRecord* fDescriptor;
};

}  // namespace btreetest
