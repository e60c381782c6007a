// The 1024-byte header at the start of a snapshot volume file: the saved
// volume's geometry, when the last save began and finished, where in the
// file each saved structure lies (runs of 512-byte sectors) and the file's
// own extents on its volume. Big-endian; dates are seconds since 1904.
//
// Files of versions 0x4000 to 0x6002 keep their extent table elsewhere (a
// 16-bit count at 156 and up to 100 entries from 158); the extent readers
// here take the table from wherever the header's version puts it.
#pragma once

#include <vector>

#include "snapshot/KwExtent.h"
#include "snapshot/KwSectorRun.h"

// The run fields of the header, by byte offset.
enum KwRun : UInt32 {
  kRunBlock0 = 72,
  kRunPartitionMap = 80,
  kRunDriverData = 88,
  kRunHFSBootSector = 96,
  kRunHFSMasterDirectoryBlock = 104,
  kRunHFSAlternateMasterDirectoryBlock = 112,
  kRunHFSBitmap = 120,
  kRunHFSCatalogBitmap = 128,
  kRunHFSCatalogNodes = 136,
  kRunHFSExtentsBitmap = 144,
  kRunHFSExtentsNodes = 152,
  kRunHFSPlusHeader = 160,
  kRunHFSPlusAlternateHeader = 168,
  kRunHFSPlusAllocation = 176,
  kRunHFSPlusExtentsBitmap = 184,
  kRunHFSPlusExtentsNodes = 192,
  kRunHFSPlusCatalogBitmap = 200,
  kRunHFSPlusCatalogNodes = 208,
  kRunHFSPlusAttributesBitmap = 216,
  kRunHFSPlusAttributesNodes = 224,
  kRunHFSPlusStartup = 232,
};

class KwVolumeHeader {
 public:
  static constexpr UInt32 kSize = 1024;
  static constexpr OSType kSignature = 'KW05';
  static constexpr UInt32 kVersion = 0x6003;
  static constexpr OSType kFileType = 'VStp';
  static constexpr UInt32 kMaxExtents = 96;
  static constexpr UInt32 kMaxOldExtents = 100;
  // Entries of the partition map that can be marked as saved drivers.
  static constexpr UInt32 kMarkableEntries = 128;

  enum Offset : UInt32 {
    kSignatureOffset = 0,
    kVersionOffset = 4,
    kFileTypeOffset = 8,
    kHeaderDateOffset = 12,
    kDeviceSectorOffset = 16,
    kSectorsPerBlockOffset = 20,
    kVolumeSectorOffset = 24,
    kDataStartSectorOffset = 28,
    kBlockSizeOffset = 32,
    kAllocationStartOffset = 36,
    kTotalBlocksOffset = 40,
    kKindOffset = 44,
    kSaveStartDateOffset = 48,
    kSaveFinishDateOffset = 52,
    kSavedEntriesOffset = 56,
    kExtentCountOffset = 252,
    kExtentsOffset = 256,
    kOldExtentCountOffset = 156,
    kOldExtentsOffset = 158,
  };
  // The bytes a new save clears: finish date, saved-entry bitmap and runs.
  static constexpr UInt32 kSaveStateStart = kSaveFinishDateOffset;
  static constexpr UInt32 kSaveStateEnd = kExtentCountOffset;

  KwVolumeHeader() { Clear(); }
  void Clear();

  UInt8* Bytes() { return fBytes; }
  const UInt8* Bytes() const { return fBytes; }

  OSType GetSignature() const { return Get(kSignatureOffset); }
  void SetSignature(OSType s) { Put(kSignatureOffset, s); }
  UInt32 GetVersion() const { return Get(kVersionOffset); }
  void SetVersion(UInt32 v) { Put(kVersionOffset, v); }
  OSType GetFileType() const { return Get(kFileTypeOffset); }
  void SetFileType(OSType t) { Put(kFileTypeOffset, t); }
  UInt32 GetHeaderDate() const { return Get(kHeaderDateOffset); }
  void SetHeaderDate(UInt32 d) { Put(kHeaderDateOffset, d); }
  UInt32 GetDeviceSector() const { return Get(kDeviceSectorOffset); }
  void SetDeviceSector(UInt32 s) { Put(kDeviceSectorOffset, s); }
  UInt32 GetSectorsPerBlock() const { return Get(kSectorsPerBlockOffset); }
  void SetSectorsPerBlock(UInt32 n) { Put(kSectorsPerBlockOffset, n); }
  UInt32 GetVolumeSector() const { return Get(kVolumeSectorOffset); }
  void SetVolumeSector(UInt32 s) { Put(kVolumeSectorOffset, s); }
  UInt32 GetDataStartSector() const { return Get(kDataStartSectorOffset); }
  void SetDataStartSector(UInt32 s) { Put(kDataStartSectorOffset, s); }
  UInt32 GetBlockSize() const { return Get(kBlockSizeOffset); }
  void SetBlockSize(UInt32 b) { Put(kBlockSizeOffset, b); }
  UInt32 GetAllocationStart() const { return Get(kAllocationStartOffset); }
  void SetAllocationStart(UInt32 s) { Put(kAllocationStartOffset, s); }
  UInt32 GetTotalBlocks() const { return Get(kTotalBlocksOffset); }
  void SetTotalBlocks(UInt32 n) { Put(kTotalBlocksOffset, n); }
  // 0 HFS, 1 HFS Plus.
  UInt8 GetKind() const { return fBytes[kKindOffset]; }
  void SetKind(UInt8 kind) { fBytes[kKindOffset] = kind; }
  UInt32 GetSaveStartDate() const { return Get(kSaveStartDateOffset); }
  void SetSaveStartDate(UInt32 d) { Put(kSaveStartDateOffset, d); }
  UInt32 GetSaveFinishDate() const { return Get(kSaveFinishDateOffset); }
  void SetSaveFinishDate(UInt32 d) { Put(kSaveFinishDateOffset, d); }

  // Bit j (most significant bit of byte 0 first) of the saved-entry bitmap;
  // entries from 128 on cannot be marked.
  bool IsEntrySaved(UInt32 entry) const;
  void MarkEntrySaved(UInt32 entry);

  KwSectorRun GetRun(KwRun run) const { return KwSectorRun::Read(fBytes + run); }
  void SetRun(KwRun run, const KwSectorRun& value) { value.Write(fBytes + run); }

  // Zeroes the finish date, the saved-entry bitmap and every run.
  void ClearSaveState();

  // This system's own layout: "KW05", version 0x6003 and the given type.
  bool IsCurrentLayout(OSType fileType) const {
    return GetSignature() == kSignature && GetVersion() == kVersion && GetFileType() == fileType;
  }

  // The extent table of this header's version: false when its count exceeds
  // what that layout holds (96, or 100 for the older layout).
  bool GetExtents(std::vector<KwExtent>* extents) const;
  // The stored count of the current layout (unchecked).
  UInt32 GetExtentCount() const { return Get(kExtentCountOffset); }
  KwExtent GetExtent(UInt32 index) const { return KwExtent::Read(fBytes + kExtentsOffset + index * KwExtent::kSize); }
  // Writes the current layout's table: at most 96 entries are stored, the
  // rest of the table is zeroed.
  void SetExtents(const std::vector<KwExtent>& extents);

 private:
  UInt32 Get(UInt32 offset) const { return GetBE32(fBytes + offset); }
  void Put(UInt32 offset, UInt32 value) { PutBE32(fBytes + offset, value); }

  UInt8 fBytes[kSize];
};
