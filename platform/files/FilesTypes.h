// Types and constants of the File Manager API: file and volume identifiers,
// catalog and volume information, fork information and Finder information.
//
// FSCatalogInfo's finderInfo and extFinderInfo hold the 16-byte records in
// their on-disk (big-endian) byte order, exactly as HFS Plus and AppleDouble
// store them; FInfo, FXInfo, DInfo and DXInfo are the unpacked forms, and
// the Pack/Unpack functions convert between the two.
#pragma once

#include "formats/HFSSignatures.h"
#include "platform/toolbox/ToolboxTypes.h"

typedef SInt16 FSIORefNum;
typedef unsigned long ByteCount;
typedef unsigned long ItemCount;
typedef UInt32 FSVolumeInfoBitmap;
typedef UInt32 FSIteratorFlags;

constexpr FSVolumeRefNum kFSInvalidVolumeRefNum = 0;

// Well-known catalog node IDs.
enum : HFSCatalogNodeID {
  fsRtParID = 1,  // the parent of every volume's root
  fsRtDirID = 2,  // the root folder
};

// Opaque reference to a file or folder.
struct FSRef {
  UInt8 hidden[80];
};
typedef FSRef* FSRefPtr;

// Older file specification: volume, parent folder and a name of at most 63
// bytes (31 in practice) in the volume's script.
struct FSSpec {
  FSVolumeRefNum vRefNum;
  SInt32 parID;
  Str63 name;
};
typedef FSSpec* FSSpecPtr;

// Seconds since 1904-01-01 00:00 UTC (48 bits) and a fraction in 1/65536 s.
struct UTCDateTime {
  UInt16 highSeconds;
  UInt32 lowSeconds;
  UInt16 fraction;
};

struct FSCatalogInfo {
  UInt16 nodeFlags;
  FSVolumeRefNum volume;
  HFSCatalogNodeID parentDirID;
  HFSCatalogNodeID nodeID;
  UInt8 sharingFlags;
  UInt8 userPrivileges;
  UInt8 reserved1;
  UInt8 reserved2;
  UTCDateTime createDate;
  UTCDateTime contentModDate;
  UTCDateTime attributeModDate;
  UTCDateTime accessDate;
  UTCDateTime backupDate;
  // userID, groupID, (reserved byte, user access byte, 16-bit mode), reserved.
  UInt32 permissions[4];
  UInt8 finderInfo[16];
  UInt8 extFinderInfo[16];
  UInt64 dataLogicalSize;
  UInt64 dataPhysicalSize;
  UInt64 rsrcLogicalSize;
  UInt64 rsrcPhysicalSize;
  UInt32 valence;
  TextEncoding textEncodingHint;
};

enum : FSCatalogInfoBitmap {
  kFSCatInfoNone = 0x00000000,
  kFSCatInfoTextEncoding = 0x00000001,
  kFSCatInfoNodeFlags = 0x00000002,
  kFSCatInfoVolume = 0x00000004,
  kFSCatInfoParentDirID = 0x00000008,
  kFSCatInfoNodeID = 0x00000010,
  kFSCatInfoCreateDate = 0x00000020,
  kFSCatInfoContentMod = 0x00000040,
  kFSCatInfoAttrMod = 0x00000080,
  kFSCatInfoAccessDate = 0x00000100,
  kFSCatInfoBackupDate = 0x00000200,
  kFSCatInfoPermissions = 0x00000400,
  kFSCatInfoFinderInfo = 0x00000800,
  kFSCatInfoFinderXInfo = 0x00001000,
  kFSCatInfoValence = 0x00002000,
  kFSCatInfoDataSizes = 0x00004000,
  kFSCatInfoRsrcSizes = 0x00008000,
  kFSCatInfoSharingFlags = 0x00010000,
  kFSCatInfoUserPrivs = 0x00020000,
  kFSCatInfoUserAccess = 0x00080000,
  kFSCatInfoAllDates = 0x000003E0,
  kFSCatInfoGettableInfo = 0x0003FFFF,
  kFSCatInfoSettableInfo = 0x00001FE3,
};

// Node flags (also the attribute byte of the older catalog calls).
enum : UInt16 {
  kFSNodeLockedMask = 0x0001,
  kFSNodeResOpenMask = 0x0004,
  kFSNodeDataOpenMask = 0x0008,
  kFSNodeIsDirectoryMask = 0x0010,
  kFSNodeForkOpenMask = 0x0080,
};

// Finder flags.
enum : UInt16 {
  kIsOnDesk = 0x0001,
  kHasBeenInited = 0x0100,
  kHasCustomIcon = 0x0400,
  kIsStationery = 0x0800,
  kNameLocked = 0x1000,
  kHasBundle = 0x2000,
  kIsInvisible = 0x4000,
  kIsAlias = 0x8000,
};

// Finder information of a file and of a folder, unpacked.
struct FInfo {
  OSType fdType;
  OSType fdCreator;
  UInt16 fdFlags;
  Point fdLocation;
  SInt16 fdFldr;
};
struct FXInfo {
  SInt16 fdIconID;
  SInt16 fdReserved[3];
  SInt8 fdScript;
  SInt8 fdXFlags;
  SInt16 fdComment;
  SInt32 fdPutAway;
};
struct DInfo {
  Rect frRect;
  UInt16 frFlags;
  Point frLocation;
  SInt16 frView;
};
struct DXInfo {
  Point frScroll;
  SInt32 frOpenChain;
  SInt8 frScript;
  SInt8 frXFlags;
  SInt16 frComment;
  SInt32 frPutAway;
};

void UnpackFInfo(const UInt8 bytes[16], FInfo* info);
void PackFInfo(const FInfo& info, UInt8 bytes[16]);
void UnpackFXInfo(const UInt8 bytes[16], FXInfo* info);
void PackFXInfo(const FXInfo& info, UInt8 bytes[16]);
void UnpackDInfo(const UInt8 bytes[16], DInfo* info);
void PackDInfo(const DInfo& info, UInt8 bytes[16]);
void UnpackDXInfo(const UInt8 bytes[16], DXInfo* info);
void PackDXInfo(const DXInfo& info, UInt8 bytes[16]);

struct FSVolumeInfo {
  UTCDateTime createDate;
  UTCDateTime modifyDate;
  UTCDateTime backupDate;
  UTCDateTime checkedDate;
  UInt32 fileCount;
  UInt32 folderCount;
  UInt64 totalBytes;
  UInt64 freeBytes;
  UInt32 blockSize;
  UInt32 totalBlocks;
  UInt32 freeBlocks;
  UInt32 nextAllocation;
  UInt32 rsrcClumpSize;
  UInt32 dataClumpSize;
  HFSCatalogNodeID nextCatalogID;
  UInt8 finderInfo[32];
  UInt16 flags;
  UInt16 filesystemID;
  UInt16 signature;
  UInt16 driveNumber;
  SInt16 driverRefNum;
};

enum : FSVolumeInfoBitmap {
  kFSVolInfoNone = 0x0000,
  kFSVolInfoCreateDate = 0x0001,
  kFSVolInfoModDate = 0x0002,
  kFSVolInfoBackupDate = 0x0004,
  kFSVolInfoCheckedDate = 0x0008,
  kFSVolInfoFileCount = 0x0010,
  kFSVolInfoDirCount = 0x0020,
  kFSVolInfoSizes = 0x0040,
  kFSVolInfoBlocks = 0x0080,
  kFSVolInfoNextAlloc = 0x0100,
  kFSVolInfoRsrcClump = 0x0200,
  kFSVolInfoDataClump = 0x0400,
  kFSVolInfoNextID = 0x0800,
  kFSVolInfoFinderInfo = 0x1000,
  kFSVolInfoFlags = 0x2000,
  kFSVolInfoFSInfo = 0x4000,
  kFSVolInfoDriveInfo = 0x8000,
  kFSVolInfoGettableInfo = 0xFFFF,
};

// Volume flags and attribute bits.
enum : UInt16 {
  kFSVolFlagDefaultVolumeMask = 0x0020,
  kFSVolFlagFilesOpenMask = 0x0040,
  kFSVolFlagHardwareLockedMask = 0x0080,
  kFSVolFlagSoftwareLockedMask = 0x8000,
};

// Signatures and file-system IDs the volumes report: the HFS and HFS Plus
// signature words (formats/HFSSignatures.h), and for host volumes a
// file-system ID of their own, so that nothing takes them for HFS disks.
enum : UInt16 {
  kHostFileSystemID = 0x4C58,  // 'LX'
};

struct FSForkInfo {
  SInt8 flags;
  SInt8 permissions;
  FSVolumeRefNum volume;
  UInt32 reserved2;
  HFSCatalogNodeID nodeID;
  UInt32 forkID;
  UInt64 currentPosition;
  UInt64 logicalEOF;
  UInt64 physicalEOF;
  UInt64 process;
};

// Positioning modes of reads, writes and position calls; the cache hints
// may be or'ed in and are ignored (every transfer goes through at once).
enum : UInt16 {
  fsAtMark = 0,
  fsFromStart = 1,
  fsFromLEOF = 2,
  fsFromMark = 3,
  pleaseCacheMask = 0x0010,
  noCacheMask = 0x0020,
  rdVerifyMask = 0x0040,
};

// Catalog iteration.
typedef struct OpaqueFSIterator* FSIterator;
enum : FSIteratorFlags {
  kFSIterateFlat = 0,
  kFSIterateSubtree = 1,
  kFSIterateDelete = 2,
};

// Position of FSIterateForks; set initialize to 0 before the first call.
struct CatPositionRec {
  SInt32 initialize;
  SInt16 priv[6];
};

// Date conversions of the catalog's UTC dates.
UTCDateTime UnixToUTCDateTime(SInt64 seconds, long nanoseconds = 0);
SInt64 UTCDateTimeToUnix(const UTCDateTime& date);
bool IsZeroUTCDateTime(const UTCDateTime& date);

// File ID results.
enum : OSErr {
  fidNotFound = -1300,  // no file has that ID
  fidExists = -5035,    // the file has its ID already
};
