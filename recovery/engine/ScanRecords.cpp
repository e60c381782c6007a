#include "recovery/engine/ScanRecords.h"

JmScavengeCatalogRecord::JmScavengeCatalogRecord() : ZBTreeRecord(ScanCatalogEntry::kKeyLengthValue, 0, false, false) {}
JmScavengeCatalogRecord::~JmScavengeCatalogRecord() = default;

SInt32 JmScavengeCatalogRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  return CompareUnsigned(KeyField32(key1, ScanCatalogEntry::kItemID), KeyField32(key2, ScanCatalogEntry::kItemID));
}

JmScavengeExtentRecord::JmScavengeExtentRecord() : ZBTreeRecord(ScanExtentEntry::kKeyLengthValue, 0, false, false) {}
JmScavengeExtentRecord::~JmScavengeExtentRecord() = default;

SInt32 JmScavengeExtentRecord::CompareKeys(const UInt8* key1, const UInt8* key2) const {
  if (SInt32 c = CompareUnsigned(KeyField32(key1, ScanExtentEntry::kFileID), KeyField32(key2, ScanExtentEntry::kFileID)))
    return c;
  if (SInt32 d = SInt32(KeyByte(key1, ScanExtentEntry::kFork)) - SInt32(KeyByte(key2, ScanExtentEntry::kFork))) return d;
  return CompareUnsigned(KeyField32(key1, ScanExtentEntry::kFileStart), KeyField32(key2, ScanExtentEntry::kFileStart));
}
