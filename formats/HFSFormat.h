// On-disk definitions of HFS and HFS Plus volumes: where the headers lie,
// the HFS Plus volume header, the HFS master directory block, extent and
// fork data records, the catalog records of both formats, the journal info
// block and journal header, and the well-known catalog node IDs.
//
// Everything on disk is big-endian and is read and written field by field:
// either through the offsets below with GetBE/PutBE, or through the
// in-memory records and their Decode/Encode functions, which touch exactly
// the published bytes of their structure. Catalog and extents keys are
// compared and checked by the key descriptors of storage/btree
// (ZCatalogRecord, ZLargeCatalogRecord, ZExtentsRecord, ZLargeExtentsRecord),
// whose record sizes are the ones used here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/HFSSignatures.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxTypes.h"

// ---------------------------------------------------------------------------
// Where things lie. Sector n is at byte n x 512 of the volume.

// Plain constants rather than an enum: positions are added to the field
// offsets of the headers below.
constexpr UInt32 kHFSSectorSize = 512;
constexpr UInt32 kHFSBootBlocksSize = 1024;  // sectors 0 and 1
constexpr UInt32 kHFSHeaderSector = 2;       // volume header or master directory block
constexpr UInt32 kHFSHeaderOffset = 1024;
constexpr UInt32 kHFSHeaderSize = 512;
// The alternate copy of either header is the second-last sector: it starts
// this many bytes before the volume's end, and the last sector is reserved.
constexpr UInt32 kHFSAlternateHeaderFromEnd = 1024;

// Byte offset of the alternate header of a volume of that many bytes (at
// least 2048; callers check).
constexpr UInt64 AlternateHeaderOffset(UInt64 volumeBytes) { return volumeBytes - kHFSAlternateHeaderFromEnd; }

// The signature word of either header: 'BD' for a master directory block,
// 'H+' or 'HX' for a volume header (both keep it in their first two bytes).
inline UInt16 HFSHeaderSignature(const UInt8* header) { return GetBE16(header); }

enum : UInt16 {
  kHFSPlusVersion = 4,          // version of an 'H+' header
  kHFSXVersion = 5,             // version of an 'HX' header
  kHFSBootBlockSignature = 0x4C4B,  // 'LK': boot blocks of a startup volume
};

// Volume attribute bits: the 32-bit `attributes` of the volume header and
// the 16-bit `drAtrb` of the master directory block share them.
enum : UInt32 {
  kVolumeHardwareLockMask = 1u << 7,
  kVolumeUnmountedMask = 1u << 8,         // cleanly unmounted
  kVolumeSparedBlocksMask = 1u << 9,      // the bad block file has extents
  kVolumeNoCacheRequiredMask = 1u << 10,
  kVolumeInconsistentMask = 1u << 11,     // boot volume left inconsistent
  kVolumeCatalogIDsReusedMask = 1u << 12,
  kVolumeJournaledMask = 1u << 13,
  kVolumeSoftwareLockMask = 1u << 15,
};

// `lastMountedVersion` values.
enum : UInt32 {
  kMountVersionMacOSX = '10.0',
  kMountVersionJournaled = 'HFSJ',
  kMountVersionChecker = 'fsck',
};

// Well-known catalog node IDs.
enum : UInt32 {
  kHFSRootParentID = 1,  // parent of the root folder; its key names the volume
  kHFSRootFolderID = 2,
  kHFSExtentsFileID = 3,
  kHFSCatalogFileID = 4,
  kHFSBadBlocksFileID = 5,
  kHFSAllocationFileID = 6,  // HFS Plus
  kHFSStartupFileID = 7,     // HFS Plus
  kHFSAttributesFileID = 8,  // HFS Plus
  kHFSRepairCatalogFileID = 14,
  kHFSBogusExtentFileID = 15,
  kHFSFirstUserCatalogNodeID = 16,
};

// Name limits.
enum : UInt32 {
  kHFSMaxVolumeNameLength = 27,  // bytes of `drVN`
  kHFSMaxFileNameLength = 31,    // bytes of a catalog name
  kHFSPlusMaxNameLength = 255,   // UTF-16 units of a catalog name
};

// Every tree of an HFS volume has nodes of this size.
enum : UInt32 { kHFSTreeNodeSize = 512 };

// B-tree header record values of the volume's trees (the header record's
// offsets are in BTreeFormat.h).
enum : UInt8 {
  kHFSBTreeType = 0,              // `btreeType` of the catalog, extents and attributes trees
  kHFSKeyCompareCaseFolding = 0xCF,  // `keyCompareType`: names sort case-insensitively
  kHFSKeyCompareBinary = 0xBC,       // `keyCompareType`: HFSX names sort by their units
};

// ---------------------------------------------------------------------------
// Extent descriptors, extent records and fork data.

enum : UInt32 {
  kHFSExtentDescriptorSize = 4,  // 16-bit start block, 16-bit block count
  kHFSExtentStartBlock = 0,
  kHFSExtentBlockCount = 2,
  kHFSExtentRecordCount = 3,
  kHFSExtentRecordSize = 12,
  kHFSPlusExtentDescriptorSize = 8,  // 32-bit start block, 32-bit block count
  kHFSPlusExtentStartBlock = 0,
  kHFSPlusExtentBlockCount = 4,
  kHFSPlusExtentRecordCount = 8,
  kHFSPlusExtentRecordSize = 64,

  // Extents overflow keys; a leaf record is the key and one extent record.
  // HFS: 8-bit key length (7), fork type, file ID, 16-bit start block.
  kHFSExtentKeyLength = 0,
  kHFSExtentKeyForkType = 1,
  kHFSExtentKeyFileID = 2,
  kHFSExtentKeyStartBlock = 6,
  kHFSExtentKeySize = 8,
  kHFSExtentKeyLengthValue = 7,
  // HFS Plus: 16-bit key length (10), fork type, pad byte, file ID, 32-bit
  // start block.
  kHFSPlusExtentKeyLength = 0,
  kHFSPlusExtentKeyForkType = 2,
  kHFSPlusExtentKeyPad = 3,
  kHFSPlusExtentKeyFileID = 4,
  kHFSPlusExtentKeyStartBlock = 8,
  kHFSPlusExtentKeySize = 12,
  kHFSPlusExtentKeyLengthValue = 10,
};

// HFS Plus fork data (80 bytes).
enum : UInt32 {
  kForkLogicalSize = 0,  // 64-bit
  kForkClumpSize = 8,    // 32-bit
  kForkTotalBlocks = 12, // 32-bit
  kForkExtents = 16,     // eight extent descriptors
  kHFSPlusForkDataSize = 80,
};

struct HFSExtentDescriptor {
  UInt16 startBlock = 0;
  UInt16 blockCount = 0;
};

struct HFSPlusExtentDescriptor {
  UInt32 startBlock = 0;
  UInt32 blockCount = 0;
};

struct HFSPlusForkData {
  UInt64 logicalSize = 0;
  UInt32 clumpSize = 0;
  UInt32 totalBlocks = 0;
  HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount];
};

// Fork types of extents overflow keys.
enum : UInt8 { kDataForkType = 0x00, kResourceForkType = 0xFF };

// Three descriptors (12 bytes).
void DecodeHFSExtentRecord(const UInt8* bytes, HFSExtentDescriptor extents[kHFSExtentRecordCount]);
void EncodeHFSExtentRecord(const HFSExtentDescriptor extents[kHFSExtentRecordCount], UInt8* bytes);
// Eight descriptors (64 bytes).
void DecodeHFSPlusExtentRecord(const UInt8* bytes, HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount]);
void EncodeHFSPlusExtentRecord(const HFSPlusExtentDescriptor extents[kHFSPlusExtentRecordCount], UInt8* bytes);
// 80 bytes.
void DecodeForkData(const UInt8* bytes, HFSPlusForkData* fork);
void EncodeForkData(const HFSPlusForkData& fork, UInt8* bytes);

// ---------------------------------------------------------------------------
// HFS Plus volume header: 512 bytes at byte 1024 of the volume.

enum : UInt32 {
  kVHSignature = 0x00,           // 16-bit 'H+' or 'HX'
  kVHVersion = 0x02,             // 16-bit
  kVHAttributes = 0x04,          // 32-bit volume attribute bits
  kVHLastMountedVersion = 0x08,  // 32-bit
  kVHJournalInfoBlock = 0x0C,    // 32-bit allocation block of the journal info block
  kVHCreateDate = 0x10,          // local time, unlike every other HFS Plus date
  kVHModifyDate = 0x14,
  kVHBackupDate = 0x18,
  kVHCheckedDate = 0x1C,
  kVHFileCount = 0x20,
  kVHFolderCount = 0x24,         // not counting the root folder
  kVHBlockSize = 0x28,
  kVHTotalBlocks = 0x2C,
  kVHFreeBlocks = 0x30,
  kVHNextAllocation = 0x34,
  kVHRsrcClumpSize = 0x38,
  kVHDataClumpSize = 0x3C,
  kVHNextCatalogID = 0x40,
  kVHWriteCount = 0x44,
  kVHEncodingsBitmap = 0x48,     // 64-bit: bit n set when encoding n names something
  kVHFinderInfo = 0x50,          // eight 32-bit words
  kVHAllocationFile = 0x70,      // fork data of each special file
  kVHExtentsFile = 0xC0,
  kVHCatalogFile = 0x110,
  kVHAttributesFile = 0x160,
  kVHStartupFile = 0x1B0,
  kVHSize = 0x200,
};

// Words of the volume header's Finder information.
enum : UInt32 {
  kFinderInfoBlessedFolder = 0,  // the system folder's ID
  kFinderInfoStartupApp = 1,
  kFinderInfoOpenFolder = 2,
  kFinderInfoClassicFolder = 3,
  kFinderInfoMacOSXFolder = 5,
  kFinderInfoVolumeID = 6,  // words 6 and 7: the 64-bit volume identifier
};

struct HFSPlusVolumeHeader {
  UInt16 signature = 0;
  UInt16 version = 0;
  UInt32 attributes = 0;
  UInt32 lastMountedVersion = 0;
  UInt32 journalInfoBlock = 0;
  UInt32 createDate = 0;
  UInt32 modifyDate = 0;
  UInt32 backupDate = 0;
  UInt32 checkedDate = 0;
  UInt32 fileCount = 0;
  UInt32 folderCount = 0;
  UInt32 blockSize = 0;
  UInt32 totalBlocks = 0;
  UInt32 freeBlocks = 0;
  UInt32 nextAllocation = 0;
  UInt32 rsrcClumpSize = 0;
  UInt32 dataClumpSize = 0;
  UInt32 nextCatalogID = 0;
  UInt32 writeCount = 0;
  UInt64 encodingsBitmap = 0;
  UInt32 finderInfo[8] = {};
  HFSPlusForkData allocationFile;
  HFSPlusForkData extentsFile;
  HFSPlusForkData catalogFile;
  HFSPlusForkData attributesFile;
  HFSPlusForkData startupFile;
};

// 512 bytes; Encode writes every byte of them.
void DecodeVolumeHeader(const UInt8* bytes, HFSPlusVolumeHeader* header);
void EncodeVolumeHeader(const HFSPlusVolumeHeader& header, UInt8* bytes);

// Offset in the volume header of a special file's fork data, by file ID
// (6 allocation, 3 extents, 4 catalog, 8 attributes, 7 startup); 0 for
// any other ID.
UInt32 SpecialForkOffset(UInt32 fileID);

// ---------------------------------------------------------------------------
// HFS master directory block: 162 bytes at the start of sector 2.

enum : UInt32 {
  kMDBSigWord = 0x00,       // 16-bit 'BD'
  kMDBCrDate = 0x02,        // local time, as every HFS date
  kMDBLsMod = 0x06,
  kMDBAtrb = 0x0A,          // 16-bit volume attribute bits
  kMDBNmFls = 0x0C,         // 16-bit files in the root folder
  kMDBVBMSt = 0x0E,         // 16-bit first sector of the volume bitmap
  kMDBAllocPtr = 0x10,      // 16-bit where the next allocation search starts
  kMDBNmAlBlks = 0x12,      // 16-bit allocation blocks
  kMDBAlBlkSiz = 0x14,      // 32-bit allocation block size, a multiple of 512
  kMDBClpSiz = 0x18,        // 32-bit default clump size
  kMDBAlBlSt = 0x1C,        // 16-bit sector of allocation block 0
  kMDBNxtCNID = 0x1E,       // 32-bit
  kMDBFreeBks = 0x22,       // 16-bit
  kMDBVN = 0x24,            // Str27: length byte and up to 27 bytes
  kMDBVolBkUp = 0x40,
  kMDBVSeqNum = 0x44,       // 16-bit
  kMDBWrCnt = 0x46,         // 32-bit
  kMDBXTClpSiz = 0x4A,      // 32-bit
  kMDBCTClpSiz = 0x4E,      // 32-bit
  kMDBNmRtDirs = 0x52,      // 16-bit folders in the root folder
  kMDBFilCnt = 0x54,        // 32-bit
  kMDBDirCnt = 0x58,        // 32-bit
  kMDBFndrInfo = 0x5C,      // eight 32-bit words
  kMDBEmbedSigWord = 0x7C,  // 16-bit 'H+' when an HFS Plus volume is embedded
  kMDBEmbedExtent = 0x7E,   // extent descriptor of the embedded volume
  kMDBXTFlSize = 0x82,      // 32-bit extents file size
  kMDBXTExtRec = 0x86,      // extent record of the extents file
  kMDBCTFlSize = 0x92,      // 32-bit catalog file size
  kMDBCTExtRec = 0x96,      // extent record of the catalog file
  kMDBSize = 0xA2,
};

struct HFSMasterDirectoryBlock {
  UInt16 drSigWord = 0;
  UInt32 drCrDate = 0;
  UInt32 drLsMod = 0;
  UInt16 drAtrb = 0;
  UInt16 drNmFls = 0;
  UInt16 drVBMSt = 0;
  UInt16 drAllocPtr = 0;
  UInt16 drNmAlBlks = 0;
  UInt32 drAlBlkSiz = 0;
  UInt32 drClpSiz = 0;
  UInt16 drAlBlSt = 0;
  UInt32 drNxtCNID = 0;
  UInt16 drFreeBks = 0;
  UInt8 drVN[kHFSMaxVolumeNameLength + 1] = {};  // length-prefixed
  UInt32 drVolBkUp = 0;
  UInt16 drVSeqNum = 0;
  UInt32 drWrCnt = 0;
  UInt32 drXTClpSiz = 0;
  UInt32 drCTClpSiz = 0;
  UInt16 drNmRtDirs = 0;
  UInt32 drFilCnt = 0;
  UInt32 drDirCnt = 0;
  UInt32 drFndrInfo[8] = {};
  UInt16 drEmbedSigWord = 0;
  HFSExtentDescriptor drEmbedExtent;
  UInt32 drXTFlSize = 0;
  HFSExtentDescriptor drXTExtRec[kHFSExtentRecordCount];
  UInt32 drCTFlSize = 0;
  HFSExtentDescriptor drCTExtRec[kHFSExtentRecordCount];
};

// 162 bytes; Encode writes exactly those (the rest of the sector is the
// caller's, normally zero).
void DecodeMasterDirectoryBlock(const UInt8* bytes, HFSMasterDirectoryBlock* mdb);
void EncodeMasterDirectoryBlock(const HFSMasterDirectoryBlock& mdb, UInt8* bytes);

// An HFS wrapper: signed 'BD' with an embedded 'H+' volume.
bool IsHFSWrapper(const HFSMasterDirectoryBlock& mdb);
// The same test on the master directory block's bytes.
inline bool IsHFSWrapperHeader(const UInt8* mdb) {
  return GetBE16(mdb + kMDBSigWord) == kHFSSigWord && GetBE16(mdb + kMDBEmbedSigWord) == kHFSPlusSigWord;
}
// Byte offset in the wrapper of its embedded volume, from the master
// directory block's bytes: drAlBlSt x 512 + drEmbedExtent.startBlock x drAlBlkSiz.
inline UInt64 EmbeddedVolumeOffset(const UInt8* mdb) {
  return UInt64(GetBE16(mdb + kMDBAlBlSt)) * kHFSSectorSize +
         UInt64(GetBE16(mdb + kMDBEmbedExtent + kHFSExtentStartBlock)) * GetBE32(mdb + kMDBAlBlkSiz);
}
// Sector of the volume at which the embedded volume begins:
// drAlBlSt + (drAlBlkSiz / 512) x drEmbedExtent.startBlock.
UInt64 EmbeddedVolumeStartSector(const HFSMasterDirectoryBlock& mdb);
// Sectors of the embedded volume: (drAlBlkSiz / 512) x drEmbedExtent.blockCount.
UInt64 EmbeddedVolumeSectorCount(const HFSMasterDirectoryBlock& mdb);

// ---------------------------------------------------------------------------
// Catalog records. The key descriptors (ZCatalogRecord, ZLargeCatalogRecord)
// take their record sizes from here; an HFS Plus thread is 10 bytes plus its
// name's units.

// Record types: HFS keeps the type in the first byte (a reserved byte
// follows), HFS Plus in a 16-bit field; the values are the same.
enum : UInt8 {
  kCatalogFolderRecord = 1,
  kCatalogFileRecord = 2,
  kCatalogFolderThreadRecord = 3,
  kCatalogFileThreadRecord = 4,
};
enum : UInt32 { kCatalogRecordType = 0 };  // offset of the type in every record

// HFS catalog key: 8-bit key length, reserved byte, parent ID, Str31 name.
enum : UInt32 {
  kHFSCatalogKeyLength = 0,
  kHFSCatalogKeyParentID = 2,
  kHFSCatalogKeyName = 6,
  kHFSCatalogKeyMinLength = 6,   // the key length byte of a key with an empty name
  kHFSCatalogKeyMaxLength = 37,  // the key length byte of an index key
};

// HFS Plus catalog key: 16-bit key length, parent ID, 16-bit unit count
// and the name's units.
enum : UInt32 {
  kHFSPlusCatalogKeyLength = 0,
  kHFSPlusCatalogKeyParentID = 2,
  kHFSPlusCatalogKeyNameLength = 6,
  kHFSPlusCatalogKeyName = 8,
  kHFSPlusCatalogKeyMinLength = 6,  // the key length of a key with an empty name
  kHFSPlusCatalogKeyMaxLength = 516,
};

// Builds a leaf key into `key` (room for 38 bytes): length 6 + the name's
// length, unpadded; the name is at most 31 bytes (longer is cut). Answers
// the key's bytes, padded to even as it is stored.
UInt32 BuildHFSCatalogKey(UInt32 parentID, ConstStr31Param name, UInt8* key);
// Builds a key into `key` (room for 518 bytes) from at most 255 units.
// Answers the key's bytes.
UInt32 BuildHFSPlusCatalogKey(UInt32 parentID, const UniChar* name, UInt32 length, UInt8* key);

// Sizes of the fixed catalog records.
enum : UInt32 {
  kHFSFolderRecordSize = 70,
  kHFSFileRecordSize = 102,
  kHFSThreadRecordSize = 46,
  kHFSPlusFolderRecordSize = 88,
  kHFSPlusFileRecordSize = 248,
};

// HFS folder record (70 bytes).
enum : UInt32 {
  kHFSFolderFlags = 2,       // 16-bit
  kHFSFolderValence = 4,     // 16-bit
  kHFSFolderID = 6,
  kHFSFolderCreateDate = 10,
  kHFSFolderModifyDate = 14,
  kHFSFolderBackupDate = 18,
  kHFSFolderUserInfo = 22,    // 16 bytes of Finder folder information
  kHFSFolderFinderInfo = 38,  // 16 bytes of extended Finder information
  kHFSFolderReserved = 54,    // 16 bytes
};

// HFS file record (102 bytes).
enum : UInt32 {
  kHFSFileFlags = 2,             // 8-bit
  kHFSFileFileType = 3,          // 8-bit, always 0
  kHFSFileUserInfo = 4,          // 16 bytes of Finder file information
  kHFSFileID = 20,
  kHFSFileDataStartBlock = 24,   // 16-bit
  kHFSFileDataLogicalSize = 26,
  kHFSFileDataPhysicalSize = 30,
  kHFSFileRsrcStartBlock = 34,   // 16-bit
  kHFSFileRsrcLogicalSize = 36,
  kHFSFileRsrcPhysicalSize = 40,
  kHFSFileCreateDate = 44,
  kHFSFileModifyDate = 48,
  kHFSFileBackupDate = 52,
  kHFSFileFinderInfo = 56,       // 16 bytes of extended Finder information
  kHFSFileClumpSize = 72,        // 16-bit
  kHFSFileDataExtents = 74,      // extent record
  kHFSFileRsrcExtents = 86,      // extent record
  kHFSFileReserved = 98,
};

// HFS thread record (46 bytes).
enum : UInt32 {
  kHFSThreadReserved = 2,  // 8 bytes
  kHFSThreadParentID = 10,
  kHFSThreadName = 14,     // Str31
};

// HFS Plus folder record (88 bytes).
enum : UInt32 {
  kHFSPlusFolderFlags = 2,
  kHFSPlusFolderValence = 4,
  kHFSPlusFolderID = 8,
  kHFSPlusFolderCreateDate = 12,
  kHFSPlusFolderContentModDate = 16,
  kHFSPlusFolderAttributeModDate = 20,
  kHFSPlusFolderAccessDate = 24,
  kHFSPlusFolderBackupDate = 28,
  kHFSPlusFolderPermissions = 32,  // BSD information, 16 bytes
  kHFSPlusFolderUserInfo = 48,
  kHFSPlusFolderFinderInfo = 64,
  kHFSPlusFolderTextEncoding = 80,
  kHFSPlusFolderFolderCount = 84,  // reserved on volumes that do not keep it
};

// HFS Plus file record (248 bytes).
enum : UInt32 {
  kHFSPlusFileFlags = 2,
  kHFSPlusFileReserved1 = 4,
  kHFSPlusFileID = 8,
  kHFSPlusFileCreateDate = 12,
  kHFSPlusFileContentModDate = 16,
  kHFSPlusFileAttributeModDate = 20,
  kHFSPlusFileAccessDate = 24,
  kHFSPlusFileBackupDate = 28,
  kHFSPlusFilePermissions = 32,
  kHFSPlusFileUserInfo = 48,
  kHFSPlusFileFinderInfo = 64,
  kHFSPlusFileTextEncoding = 80,
  kHFSPlusFileReserved2 = 84,
  kHFSPlusFileDataFork = 88,      // fork data
  kHFSPlusFileResourceFork = 168, // fork data
};

// HFS Plus thread record: 10 bytes and the name's units.
enum : UInt32 {
  kHFSPlusThreadReserved = 2,
  kHFSPlusThreadParentID = 4,
  kHFSPlusThreadNameLength = 8,
  kHFSPlusThreadName = 10,
};
constexpr UInt32 HFSPlusThreadRecordSize(UInt32 nameLength) { return kHFSPlusThreadName + 2 * nameLength; }

// Flags of catalog file (and HFS Plus folder) records.
enum : UInt16 {
  kCatalogFileLockedMask = 0x0001,
  kCatalogThreadExistsMask = 0x0002,  // HFS files with a file thread; every HFS Plus file
  kCatalogHasAttributesMask = 0x0004,
  kCatalogHasSecurityMask = 0x0008,
  kCatalogHasFolderCountMask = 0x0010,
  kCatalogHasLinkChainMask = 0x0020,
  kHFSFileRecordUsedMask = 0x0080,  // HFS filFlags: the record is in use
};

// BSD information of HFS Plus records (16 bytes).
enum : UInt32 {
  kBSDOwnerID = 0,
  kBSDGroupID = 4,
  kBSDAdminFlags = 8,  // 8-bit
  kBSDOwnerFlags = 9,  // 8-bit
  kBSDFileMode = 10,   // 16-bit type and permission bits
  kBSDSpecial = 12,    // inode number, link count or device number
  kBSDInfoSize = 16,
};

// File type bits of `fileMode` (the values every Unix shares).
enum : UInt16 {
  kBSDModeTypeMask = 0170000,
  kBSDModeDirectory = 0040000,
  kBSDModeRegular = 0100000,
  kBSDModeSymbolicLink = 0120000,
};

// ---------------------------------------------------------------------------
// Catalog keys and records as plain structures. Every field of the published
// layouts is here, reserved ones too, so that a record decoded and encoded
// again keeps every byte. Finder information stays in its on-disk byte
// order (16 bytes each); its fields belong to the Finder's own types.
//
// Decoders take the bytes available (a record's data, or a key's bytes) and
// answer false, leaving the output untouched, when those are fewer than the
// fields they read, when a name's length is beyond its limit or runs past the
// bytes, or when the record type is not the structure's. They judge nothing
// else: a key length that disagrees with its name, dates or IDs out of range
// are the caller's to weigh. Encoders write every byte of their structure
// and answer how many that is.

struct HFSCatalogKey {
  UInt8 keyLength = 0;  // bytes after this one: 6 + the name's length for a leaf key, 37 for an index key
  UInt8 reserved = 0;
  UInt32 parentID = 0;
  Str31 nodeName = {0};
};

struct HFSPlusCatalogKey {
  UInt16 keyLength = 0;  // bytes after this field: 6 + 2 x the name's units
  UInt32 parentID = 0;
  HFSUniStr255 nodeName = {};
};

// HFS records keep their type in the first byte and a reserved byte after it.
struct HFSCatalogFolder {
  UInt8 recordType = kCatalogFolderRecord;
  UInt8 recordReserved = 0;
  UInt16 flags = 0;
  UInt16 valence = 0;
  UInt32 folderID = 0;
  UInt32 createDate = 0;  // local time, as every HFS date
  UInt32 modifyDate = 0;
  UInt32 backupDate = 0;
  UInt8 userInfo[16] = {};    // Finder folder information
  UInt8 finderInfo[16] = {};  // extended Finder folder information
  UInt32 reserved[4] = {};
};

struct HFSCatalogFile {
  UInt8 recordType = kCatalogFileRecord;
  UInt8 recordReserved = 0;
  UInt8 flags = 0;
  UInt8 fileType = 0;
  UInt8 userInfo[16] = {};  // Finder file information
  UInt32 fileID = 0;
  UInt16 dataStartBlock = 0;
  UInt32 dataLogicalSize = 0;
  UInt32 dataPhysicalSize = 0;
  UInt16 rsrcStartBlock = 0;
  UInt32 rsrcLogicalSize = 0;
  UInt32 rsrcPhysicalSize = 0;
  UInt32 createDate = 0;
  UInt32 modifyDate = 0;
  UInt32 backupDate = 0;
  UInt8 finderInfo[16] = {};  // extended Finder file information
  UInt16 clumpSize = 0;
  HFSExtentDescriptor dataExtents[kHFSExtentRecordCount];
  HFSExtentDescriptor rsrcExtents[kHFSExtentRecordCount];
  UInt32 reserved = 0;
};

// A folder thread or a file thread, by its type. The bytes of the name field
// past the name are written as zeros.
struct HFSCatalogThread {
  UInt8 recordType = kCatalogFolderThreadRecord;
  UInt8 recordReserved = 0;
  UInt32 reserved[2] = {};
  UInt32 parentID = 0;
  Str31 nodeName = {0};
};

struct HFSPlusBSDInfo {
  UInt32 ownerID = 0;
  UInt32 groupID = 0;
  UInt8 adminFlags = 0;
  UInt8 ownerFlags = 0;
  UInt16 fileMode = 0;
  UInt32 special = 0;  // inode number, link count or device number
};

struct HFSPlusCatalogFolder {
  UInt16 recordType = kCatalogFolderRecord;
  UInt16 flags = 0;
  UInt32 valence = 0;
  UInt32 folderID = 0;
  UInt32 createDate = 0;
  UInt32 contentModDate = 0;
  UInt32 attributeModDate = 0;
  UInt32 accessDate = 0;
  UInt32 backupDate = 0;
  HFSPlusBSDInfo permissions;
  UInt8 userInfo[16] = {};    // Finder folder information
  UInt8 finderInfo[16] = {};  // extended Finder folder information
  UInt32 textEncoding = 0;
  UInt32 folderCount = 0;  // reserved where kCatalogHasFolderCountMask is clear
};

struct HFSPlusCatalogFile {
  UInt16 recordType = kCatalogFileRecord;
  UInt16 flags = 0;
  UInt32 reserved1 = 0;
  UInt32 fileID = 0;
  UInt32 createDate = 0;
  UInt32 contentModDate = 0;
  UInt32 attributeModDate = 0;
  UInt32 accessDate = 0;
  UInt32 backupDate = 0;
  HFSPlusBSDInfo permissions;
  UInt8 userInfo[16] = {};    // Finder file information
  UInt8 finderInfo[16] = {};  // extended Finder file information
  UInt32 textEncoding = 0;
  UInt32 reserved2 = 0;
  HFSPlusForkData dataFork;
  HFSPlusForkData resourceFork;
};

// A folder thread or a file thread, by its type.
struct HFSPlusCatalogThread {
  UInt16 recordType = kCatalogFolderThreadRecord;
  UInt16 reserved = 0;
  UInt32 parentID = 0;
  HFSUniStr255 nodeName = {};
};

// The parent ID of a key of either format (both keep it at byte 2); 0 when
// fewer than 6 bytes hold the key.
UInt32 CatalogKeyParentID(const UInt8* key, size_t length);

// A record's type from its data: 0 when fewer than 2 bytes hold it.
UInt8 HFSCatalogRecordType(const UInt8* data, size_t length);
UInt16 HFSPlusCatalogRecordType(const UInt8* data, size_t length);

// HFS key: at least 7 bytes and the name's. Encode writes the key length as
// given, the name (at most 31 bytes) and zeros to the end of the key (1 +
// keyLength bytes, at most 38), padded to even; room for 38 bytes.
bool DecodeHFSCatalogKey(const UInt8* bytes, size_t length, HFSCatalogKey* key);
UInt32 EncodeHFSCatalogKey(const HFSCatalogKey& key, UInt8* bytes);
// HFS Plus key: at least 8 bytes and the name's units. Encode writes the key
// length as given and at most 255 units; room for 518 bytes.
bool DecodeHFSPlusCatalogKey(const UInt8* bytes, size_t length, HFSPlusCatalogKey* key);
UInt32 EncodeHFSPlusCatalogKey(const HFSPlusCatalogKey& key, UInt8* bytes);

// HFS records: 70, 102 and 46 bytes. A thread decodes from 15 bytes and its
// name's; its type may be either thread type.
bool DecodeHFSCatalogFolder(const UInt8* bytes, size_t length, HFSCatalogFolder* folder);
UInt32 EncodeHFSCatalogFolder(const HFSCatalogFolder& folder, UInt8* bytes);
bool DecodeHFSCatalogFile(const UInt8* bytes, size_t length, HFSCatalogFile* file);
UInt32 EncodeHFSCatalogFile(const HFSCatalogFile& file, UInt8* bytes);
bool DecodeHFSCatalogThread(const UInt8* bytes, size_t length, HFSCatalogThread* thread);
UInt32 EncodeHFSCatalogThread(const HFSCatalogThread& thread, UInt8* bytes);

// HFS Plus records: 88 and 248 bytes; a thread 10 bytes and its name's
// units (at most 255 are written).
bool DecodeHFSPlusCatalogFolder(const UInt8* bytes, size_t length, HFSPlusCatalogFolder* folder);
UInt32 EncodeHFSPlusCatalogFolder(const HFSPlusCatalogFolder& folder, UInt8* bytes);
bool DecodeHFSPlusCatalogFile(const UInt8* bytes, size_t length, HFSPlusCatalogFile* file);
UInt32 EncodeHFSPlusCatalogFile(const HFSPlusCatalogFile& file, UInt8* bytes);
bool DecodeHFSPlusCatalogThread(const UInt8* bytes, size_t length, HFSPlusCatalogThread* thread);
UInt32 EncodeHFSPlusCatalogThread(const HFSPlusCatalogThread& thread, UInt8* bytes);
// 16 bytes, inside the folder and file records.
void DecodeHFSPlusBSDInfo(const UInt8* bytes, HFSPlusBSDInfo* info);
void EncodeHFSPlusBSDInfo(const HFSPlusBSDInfo& info, UInt8* bytes);

// ---------------------------------------------------------------------------
// Attributes tree (HFS Plus). Key: 16-bit key length, pad, file ID, start
// block, 16-bit unit count and the name's units.

enum : UInt32 {
  kHFSPlusAttrKeyLength = 0,
  kHFSPlusAttrKeyPad = 2,
  kHFSPlusAttrKeyFileID = 4,
  kHFSPlusAttrKeyStartBlock = 8,
  kHFSPlusAttrKeyNameLength = 12,
  kHFSPlusAttrKeyName = 14,
  kHFSPlusAttrKeyMinLength = 12,  // the key length of a key with an empty name
  // Maximum key lengths: the early published layout (255-unit names) and the
  // later one current systems write (127-unit names).
  kHFSPlusAttrKeyMaxLengthEarly = 522,
  kHFSPlusAttrKeyMaxLengthLater = 266,
};

// Record types: the 32-bit word that starts every record.
enum : UInt32 {
  kHFSPlusAttrInlineData = 0x10,
  kHFSPlusAttrForkData = 0x20,
  kHFSPlusAttrExtents = 0x30,
};

enum : UInt32 {
  kHFSPlusAttrRecordType = 0,
  // Fork data record: type, reserved word, the fork data (88 bytes).
  kHFSPlusAttrForkDataFork = 8,
  kHFSPlusAttrForkDataSize = 88,
  // Extents record: type, reserved word, eight descriptors (72 bytes).
  kHFSPlusAttrExtentsRecord = 8,
  kHFSPlusAttrExtentsSize = 72,
  // Inline data record: type, reserved words, the size and the bytes, padded
  // to even. The early layout keeps the size at 8 and the bytes from 12, the
  // later one the size at 12 and the bytes from 16.
  kHFSPlusAttrInlineSizeEarly = 8,
  kHFSPlusAttrInlineBytesEarly = 12,
  kHFSPlusAttrInlineSizeLater = 12,
  kHFSPlusAttrInlineBytesLater = 16,
};

// ---------------------------------------------------------------------------
// Journal info block (at allocation block `journalInfoBlock`) and the
// journal header it locates.

enum : UInt32 {
  kJournalInfoFlags = 0,
  kJournalInfoDeviceSignature = 4,  // 32 bytes
  kJournalInfoOffset = 36,          // 64-bit byte offset of the journal on the volume
  kJournalInfoSize = 44,            // 64-bit
  kJournalInfoBlockSize = 52 + 128, // with its reserved words
};

enum : UInt32 {
  kJournalInFSMask = 0x1,
  kJournalOnOtherDeviceMask = 0x2,
  kJournalNeedsInitMask = 0x4,
};

// The journal header is written in its writer's byte order; `endian`
// tells which.
enum : UInt32 {
  kJournalHeaderMagic = 0x4A4E4C78,   // 'JNLx'
  kJournalHeaderEndian = 0x12345678,
};

enum : UInt32 {
  kJournalHeaderMagicOffset = 0,
  kJournalHeaderEndianOffset = 4,
  kJournalHeaderStart = 8,    // 64-bit
  kJournalHeaderEnd = 16,     // 64-bit
  kJournalHeaderSize = 24,    // 64-bit
  kJournalHeaderBlockListHeaderSize = 32,
  kJournalHeaderChecksum = 36,
  kJournalHeaderHeaderSize = 40,
  kJournalHeaderLength = 44,
};

struct JournalHeader {
  UInt64 start = 0;
  UInt64 end = 0;
  UInt64 size = 0;
  UInt32 blockListHeaderSize = 0;
  UInt32 headerSize = 0;
};

// False when the bytes (at least kJournalHeaderLength of them) are no journal
// header in either byte order.
bool DecodeJournalHeader(const UInt8* bytes, size_t length, JournalHeader* header);
// A journal with nothing to replay.
inline bool JournalIsEmpty(const JournalHeader& header) { return header.start == header.end; }
