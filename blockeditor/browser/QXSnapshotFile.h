// The folder-tree snapshot file: for each item of a tree in pre-order its
// UTF-16 name (u16 length, then the units), a 52-byte summary of its
// catalog information and the marker 'xxxx'; no header, count or trailer.
// A folder's contents are the items after it whose parent ID is its node ID.
#pragma once

#include "platform/files/Files.h"

constexpr OSType kQXSnapshotFileType = FourCC("Snap");
constexpr OSType kQXSnapshotCreator = FourCC("HqxX");
constexpr UInt32 kQXSnapshotMarker = 0x78787878;  // "xxxx"
constexpr UInt16 kQXSnapshotFileKind = 0x4669;    // 'Fi'
constexpr UInt16 kQXSnapshotFolderKind = 0x4472;  // 'Dr'
constexpr size_t kQXSnapshotRecordSize = 52;

// What the snapshot keeps of one item's catalog information.
constexpr FSCatalogInfoBitmap kQXSnapshotCatalogBits =
    kFSCatInfoNodeFlags | kFSCatInfoParentDirID | kFSCatInfoNodeID | kFSCatInfoCreateDate | kFSCatInfoContentMod |
    kFSCatInfoPermissions | kFSCatInfoFinderInfo | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes | kFSCatInfoValence;

// The 52-byte record between an item's name and its marker.
struct QXSnapshotRecord {
  UInt16 kind = 0;
  UInt16 nodeFlags = 0;
  UInt32 parentID = 0;
  UInt32 nodeID = 0;
  UInt32 createDate = 0;  // low 32 bits of the catalog's seconds
  UInt32 modDate = 0;
  UInt32 owner = 0;
  UInt32 group = 0;
  UInt8 reserved = 0;
  UInt8 userAccess = 0;
  UInt16 mode = 0;
  UInt64 dataSize = 0;  // a folder: its valence
  UInt64 rsrcSize = 0;
  UInt16 finderFlags = 0;

  bool IsFolder() const { return kind == kQXSnapshotFolderKind; }
  // Reserved byte, user access and mode as one word.
  UInt32 Permissions() const { return UInt32(reserved) << 24 | UInt32(userAccess) << 16 | mode; }
  UInt32 Valence() const { return UInt32(dataSize); }

  static QXSnapshotRecord FromCatalogInfo(const FSCatalogInfo& info);
  void Encode(UInt8 out[kQXSnapshotRecordSize]) const;
  static QXSnapshotRecord Decode(const UInt8 in[kQXSnapshotRecordSize]);
};

// Writes the item and, for a folder, everything below it, depth first, at
// the file's position. The first write error answers; catalog errors on an
// item leave its record with what could be read and the walk goes on.
OSErr WriteSnapshotFolder(FSIORefNum file, const FSSpec* item);

// Records the item into the open file and closes it. A file that could not
// be written whole is deleted. The note to show: 14 written, 15 not.
SInt16 SaveSnapshotToOpenFile(FSIORefNum file, const FSSpec* item);

// Closes an output file; when it is not to be kept, or closing fails, the
// file is deleted. 0 only when it was kept and closed.
OSErr CloseOutputFile(FSIORefNum file, bool keep);

// Whether the file's type and creator are those of a snapshot.
Boolean IsSnapshotFile(const FSSpec* spec);
