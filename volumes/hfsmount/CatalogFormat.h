// The catalog half of a volume format, written once over the two record
// layouts. A layout type names its records and their codecs (HFSFormat.h),
// its tree descriptors, how it stores names and how its fields map onto an
// HFSCatalogEntry; CatalogFormat does the rest (finding a record's data,
// its kind, decoding and re-encoding entries and threads) the same way for
// both.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "formats/HFSFormat.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZCatalogRecord.h"
#include "storage/btree/ZExtentsRecord.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZLargeExtentsRecord.h"
#include "volumes/hfsmount/HFSVolumeFormat.h"

// HFS: Mac OS Roman names of at most 31 bytes, keys of at most 38 bytes with
// an 8-bit length, one type byte in front of each record, fixed 46-byte
// threads, three 16-bit runs per fork, sizes below 2 GB, no owners, modes or
// access dates.
struct HFSCatalogLayout {
  using Folder = HFSCatalogFolder;
  using File = HFSCatalogFile;
  using Thread = HFSCatalogThread;
  using CatalogTree = ZCatalogRecord;
  using ExtentsTree = ZExtentsRecord;

  static constexpr UInt32 kFolderDataSize = kHFSFolderRecordSize;
  static constexpr UInt32 kFileDataSize = kHFSFileRecordSize;
  static constexpr UInt32 kExtentsPerRecord = kHFSExtentRecordCount;
  static constexpr UInt32 kMaxExtentBlocks = 0xFFFF;
  static constexpr UInt64 kMaxForkSize = 0x7FFFFFFFull;
  static constexpr bool kKeepsAccessDates = false;
  // A new file has a thread and its record is in use.
  static constexpr UInt16 kNewFileFlags = kCatalogThreadExistsMask | kHFSFileRecordUsedMask;

  static constexpr auto RecordData = SmallCatalogRecordData;
  static constexpr auto RecordType = HFSCatalogRecordType;
  // The parent and name of a record's key, its bounds checked.
  static bool KeyName(const UInt8* record, UInt32 length, UInt32* parentID, std::u16string* name);
  // The key of a name other than "." and "..": bdNamErr when the name
  // cannot be stored.
  static OSErr BuildKey(UInt32 parentID, std::u16string_view name, std::vector<UInt8>* key);

  static constexpr auto DecodeFolder = DecodeHFSCatalogFolder;
  static constexpr auto DecodeFile = DecodeHFSCatalogFile;
  static constexpr auto DecodeThread = DecodeHFSCatalogThread;
  static constexpr auto EncodeFolder = EncodeHFSCatalogFolder;
  static constexpr auto EncodeFile = EncodeHFSCatalogFile;
  static constexpr auto EncodeThread = EncodeHFSCatalogThread;

  // The entry's fields the layout has no place for.
  static void ClearAbsentFields(HFSCatalogEntry* e);
  static void TakeFolder(const Folder& r, HFSCatalogEntry* e);
  static void TakeFile(const File& r, UInt32 blockSize, HFSCatalogEntry* e);
  static void PutFolder(const HFSCatalogEntry& e, Folder* r);
  // paramErr for a fork the record cannot hold.
  static OSErr PutFile(const HFSCatalogEntry& e, UInt32 blockSize, File* r);

  static std::u16string ThreadName(const Thread& t);
  static OSErr SetThreadName(std::u16string_view name, Thread* t);
  static UInt32 ThreadSize(const Thread&) { return kHFSThreadRecordSize; }
  static bool FileHasThread(const HFSCatalogEntry& e) { return (e.flags & kCatalogThreadExistsMask) != 0; }
};

// HFS Plus: UTF-16 names of at most 255 units stored decomposed, keys of at
// most 518 bytes with a 16-bit length, a 16-bit record type, threads as
// long as their names, eight 32-bit runs per fork, 64-bit sizes, owners,
// modes, access and attribute dates, text encodings.
struct HFSPlusCatalogLayout {
  using Folder = HFSPlusCatalogFolder;
  using File = HFSPlusCatalogFile;
  using Thread = HFSPlusCatalogThread;
  using CatalogTree = ZLargeCatalogRecord;
  using ExtentsTree = ZLargeExtentsRecord;

  static constexpr UInt32 kFolderDataSize = kHFSPlusFolderRecordSize;
  static constexpr UInt32 kFileDataSize = kHFSPlusFileRecordSize;
  static constexpr UInt32 kExtentsPerRecord = kHFSPlusExtentRecordCount;
  static constexpr UInt32 kMaxExtentBlocks = 0xFFFFFFFFu;
  static constexpr UInt64 kMaxForkSize = 0x7FFFFFFFFFFFFFFFull;
  static constexpr bool kKeepsAccessDates = true;
  static constexpr UInt16 kNewFileFlags = kCatalogThreadExistsMask;

  static constexpr auto RecordData = LargeCatalogRecordData;
  static constexpr auto RecordType = HFSPlusCatalogRecordType;
  static bool KeyName(const UInt8* record, UInt32 length, UInt32* parentID, std::u16string* name);
  // bdNamErr for a name with ':', errFSNameTooLong past 255 units stored.
  static OSErr BuildKey(UInt32 parentID, std::u16string_view name, std::vector<UInt8>* key);

  static constexpr auto DecodeFolder = DecodeHFSPlusCatalogFolder;
  static constexpr auto DecodeFile = DecodeHFSPlusCatalogFile;
  static constexpr auto DecodeThread = DecodeHFSPlusCatalogThread;
  static constexpr auto EncodeFolder = EncodeHFSPlusCatalogFolder;
  static constexpr auto EncodeFile = EncodeHFSPlusCatalogFile;
  static constexpr auto EncodeThread = EncodeHFSPlusCatalogThread;

  static void ClearAbsentFields(HFSCatalogEntry*) {}
  static void TakeFolder(const Folder& r, HFSCatalogEntry* e);
  static void TakeFile(const File& r, UInt32 blockSize, HFSCatalogEntry* e);
  static void PutFolder(const HFSCatalogEntry& e, Folder* r);
  static OSErr PutFile(const HFSCatalogEntry& e, UInt32 blockSize, File* r);

  static std::u16string ThreadName(const Thread& t);
  static OSErr SetThreadName(std::u16string_view name, Thread* t);
  static UInt32 ThreadSize(const Thread& t) { return HFSPlusThreadRecordSize(t.nodeName.length); }
  static bool FileHasThread(const HFSCatalogEntry&) { return true; }
};

template <class Layout>
class CatalogFormat : public HFSVolumeFormat {
 public:
  OSErr OpenCatalogTree(ZIOBTree** outTree, ZIO* file) const override;
  OSErr OpenExtentsTree(ZIOBTree** outTree, ZIO* file) const override;
  OSErr MakeKey(UInt32 parentID, std::u16string_view name, std::vector<UInt8>* key) const override;
  RecordKind KindOf(const UInt8* record, UInt32 length) const override;
  OSErr DecodeEntry(const UInt8* record, UInt32 length, HFSCatalogEntry* entry) const override;
  OSErr EncodeEntry(const HFSCatalogEntry& entry, std::vector<UInt8>* record) const override;
  void InitEntry(HFSCatalogEntry* entry) const override;
  OSErr DecodeThread(const UInt8* record, UInt32 length, UInt32* parentID, std::u16string* name) const override;
  OSErr EncodeThread(UInt32 nodeID, bool folder, UInt32 parentID, std::u16string_view name,
                     std::vector<UInt8>* record) const override;
  bool FileHasThread(const HFSCatalogEntry& entry) const override { return Layout::FileHasThread(entry); }

  UInt32 ExtentsPerRecord() const override { return Layout::kExtentsPerRecord; }
  UInt32 MaxExtentBlocks() const override { return Layout::kMaxExtentBlocks; }
  UInt64 MaxForkSize() const override { return Layout::kMaxForkSize; }
};

extern template class CatalogFormat<HFSCatalogLayout>;
extern template class CatalogFormat<HFSPlusCatalogLayout>;
