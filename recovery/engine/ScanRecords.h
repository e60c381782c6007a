// The records the volume scan keeps in its two memory B-trees, and their key
// descriptors. They are the interface between the scan and the catalog
// rebuild and never go to disk. Big-endian as stored, read and written
// through the accessors below.
#pragma once

#include <cstring>

#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "storage/btree/ZBTreeRecord.h"

// One item found by the scan, keyed by its ID: 92 bytes for folders, folder
// threads and placeholder folders, 128 for files. Bytes not set are 0.
class ScanCatalogEntry {
 public:
  enum : UInt32 { kFolderSize = 92, kFileSize = 128, kKeyLengthValue = 5 };

  enum Kind : UInt16 {
    kFolder = 1,
    kFile = 2,
    kFolderThread = 3,
    kPlaceholder = 7597,  // a folder known only as someone's parent
  };

  enum Offset : UInt32 {
    kKeyLength = 0,
    kItemID = 2,  // the key
    kKindOffset = 6,
    kFlags = 8,
    kParentID = 10,
    kNameOffset = 14,  // byte offset of the name in the scan's name list
    kCreateDate = 18,
    kContentModDate = 22,
    kAccessDate = 26,
    kBackupDate = 30,
    kOwnerID = 34,
    kGroupID = 38,
    kPermissions = 42,  // admin flags, owner flags, file mode
    kSpecial = 46,
    kTextEncoding = 50,
    kPosition = 54,  // 1 beyond the node's declared record count, else 2
    kValence = 56,
    kUserInfo = 60,    // 16 bytes
    kFinderInfo = 76,  // 16 bytes
    kDataLogicalSize = 92,
    kDataClumpSize = 100,
    kDataTotalBlocks = 104,
    kRsrcLogicalSize = 108,
    kRsrcClumpSize = 116,
    kRsrcTotalBlocks = 120,
    kHFSFileType = 126,
    kExtentsOnUsedBlocks = 127,
  };

  ScanCatalogEntry() { Clear(); }
  ScanCatalogEntry(UInt32 itemID, Kind kind) {
    Clear();
    SetItemID(itemID);
    SetKind(kind);
  }
  // A copy of a stored record; bytes beyond its length read as 0.
  static ScanCatalogEntry FromRecord(const UInt8* record, UInt32 length) {
    ScanCatalogEntry e;
    std::memcpy(e.fBytes, record, length < kFileSize ? length : kFileSize);
    return e;
  }

  void Clear() {
    std::memset(fBytes, 0, sizeof fBytes);
    fBytes[kKeyLength] = kKeyLengthValue;
  }
  UInt8* Bytes() { return fBytes; }
  const UInt8* Bytes() const { return fBytes; }
  // Stored size: files carry their forks.
  UInt32 Size() const { return GetKind() == kFile ? kFileSize : kFolderSize; }

  UInt32 GetItemID() const { return Get32(kItemID); }
  void SetItemID(UInt32 id) { Put32(kItemID, id); }
  UInt16 GetKind() const { return GetBE16(fBytes + kKindOffset); }
  void SetKind(UInt16 kind) { PutBE16(fBytes + kKindOffset, kind); }
  UInt16 GetFlags() const { return GetBE16(fBytes + kFlags); }
  void SetFlags(UInt16 flags) { PutBE16(fBytes + kFlags, flags); }
  UInt32 GetParentID() const { return Get32(kParentID); }
  void SetParentID(UInt32 id) { Put32(kParentID, id); }
  UInt32 GetNameOffset() const { return Get32(kNameOffset); }
  void SetNameOffset(UInt32 offset) { Put32(kNameOffset, offset); }
  UInt32 GetDate(Offset which) const { return Get32(which); }
  void SetDate(Offset which, UInt32 date) { Put32(which, date); }
  UInt32 GetOwnerID() const { return Get32(kOwnerID); }
  UInt32 GetGroupID() const { return Get32(kGroupID); }
  UInt32 GetPermissions() const { return Get32(kPermissions); }
  UInt32 GetSpecial() const { return Get32(kSpecial); }
  UInt32 GetTextEncoding() const { return Get32(kTextEncoding); }
  // The BSD information of an HFS Plus record: owner, group, the flags and
  // mode as one word, and the special word.
  HFSPlusBSDInfo GetBSDInfo() const {
    const UInt32 permissions = GetPermissions();
    HFSPlusBSDInfo info;
    info.ownerID = GetOwnerID();
    info.groupID = GetGroupID();
    info.adminFlags = UInt8(permissions >> 24);
    info.ownerFlags = UInt8(permissions >> 16);
    info.fileMode = UInt16(permissions);
    info.special = GetSpecial();
    return info;
  }
  void SetBSDInfo(const HFSPlusBSDInfo& info) {
    Put32(kOwnerID, info.ownerID);
    Put32(kGroupID, info.groupID);
    Put32(kPermissions, UInt32(info.adminFlags) << 24 | UInt32(info.ownerFlags) << 16 | info.fileMode);
    Put32(kSpecial, info.special);
  }
  UInt8 GetPosition() const { return fBytes[kPosition]; }
  void SetPosition(UInt8 position) { fBytes[kPosition] = position; }
  SInt32 GetValence() const { return SInt32(Get32(kValence)); }
  void SetValence(SInt32 valence) { Put32(kValence, UInt32(valence)); }
  const UInt8* GetUserInfo() const { return fBytes + kUserInfo; }
  const UInt8* GetFinderInfo() const { return fBytes + kFinderInfo; }

  // Files. fork 0 data, 0xFF resource.
  UInt64 GetLogicalSize(UInt8 fork) const { return GetBE64(fBytes + (fork ? kRsrcLogicalSize : kDataLogicalSize)); }
  UInt32 GetClumpSize(UInt8 fork) const { return Get32(fork ? kRsrcClumpSize : kDataClumpSize); }
  UInt32 GetTotalBlocks(UInt8 fork) const { return Get32(fork ? kRsrcTotalBlocks : kDataTotalBlocks); }
  void SetFork(UInt8 fork, UInt64 logicalSize, UInt32 clumpSize, UInt32 totalBlocks) {
    PutBE64(fBytes + (fork ? kRsrcLogicalSize : kDataLogicalSize), logicalSize);
    Put32(fork ? kRsrcClumpSize : kDataClumpSize, clumpSize);
    Put32(fork ? kRsrcTotalBlocks : kDataTotalBlocks, totalBlocks);
  }
  UInt8 GetHFSFileType() const { return fBytes[kHFSFileType]; }
  bool HasExtentsOnUsedBlocks() const { return fBytes[kExtentsOnUsedBlocks] != 0; }

  UInt32 Get32(UInt32 offset) const { return GetBE32(fBytes + offset); }
  void Put32(UInt32 offset, UInt32 value) { PutBE32(fBytes + offset, value); }

  // Fields of a record in a tree, without a copy.
  static UInt32 ItemIDOf(const UInt8* record) { return GetBE32(record + kItemID); }
  static UInt16 KindOf(const UInt8* record) { return GetBE16(record + kKindOffset); }
  static UInt32 ParentIDOf(const UInt8* record) { return GetBE32(record + kParentID); }
  static UInt32 NameOffsetOf(const UInt8* record) { return GetBE32(record + kNameOffset); }

  // The search key of an item ID (key length and ID: 6 bytes).
  static void MakeKey(UInt32 itemID, UInt8 key[6]) {
    key[0] = kKeyLengthValue;
    key[1] = 0;
    PutBE32(key + 2, itemID);
  }

 private:
  UInt8 fBytes[kFileSize];
};

// One extent of a fork found by the scan (20 bytes), keyed by file ID,
// fork and the number of the fork's blocks that lie before it.
class ScanExtentEntry {
 public:
  enum : UInt32 { kSize = 20, kKeyLengthValue = 9 };
  enum Offset : UInt32 {
    kKeyLength = 0,
    kFork = 1,  // 0 data, 0xFF resource
    kFileID = 2,
    kFileStart = 6,  // blocks of the fork before this extent
    kFirstBlock = 10,
    kBlockCount = 14,
    kPosition = 18,  // 2 from an extents leaf record, 0 from a file record
  };

  ScanExtentEntry() {
    std::memset(fBytes, 0, sizeof fBytes);
    fBytes[kKeyLength] = kKeyLengthValue;
  }
  ScanExtentEntry(UInt32 fileID, UInt8 fork, UInt32 fileStart, UInt32 firstBlock, UInt32 blockCount,
                  UInt8 position)
      : ScanExtentEntry() {
    fBytes[kFork] = fork;
    PutBE32(fBytes + kFileID, fileID);
    PutBE32(fBytes + kFileStart, fileStart);
    PutBE32(fBytes + kFirstBlock, firstBlock);
    PutBE32(fBytes + kBlockCount, blockCount);
    fBytes[kPosition] = position;
  }
  static ScanExtentEntry FromRecord(const UInt8* record, UInt32 length) {
    ScanExtentEntry e;
    std::memcpy(e.fBytes, record, length < kSize ? length : kSize);
    return e;
  }

  UInt8* Bytes() { return fBytes; }
  const UInt8* Bytes() const { return fBytes; }
  UInt8 GetFork() const { return fBytes[kFork]; }
  UInt32 GetFileID() const { return GetBE32(fBytes + kFileID); }
  UInt32 GetFileStart() const { return GetBE32(fBytes + kFileStart); }
  UInt32 GetFirstBlock() const { return GetBE32(fBytes + kFirstBlock); }
  UInt32 GetBlockCount() const { return GetBE32(fBytes + kBlockCount); }
  UInt8 GetPosition() const { return fBytes[kPosition]; }

 private:
  UInt8 fBytes[kSize];
};

// Key descriptor of the scan catalog tree: item IDs, unsigned.
class JmScavengeCatalogRecord : public ZBTreeRecord {
 public:
  JmScavengeCatalogRecord();
  ~JmScavengeCatalogRecord() override;
  SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const override;
};

// Key descriptor of the scan extents tree: file ID, then fork, then the
// file-relative start.
class JmScavengeExtentRecord : public ZBTreeRecord {
 public:
  JmScavengeExtentRecord();
  ~JmScavengeExtentRecord() override;
  SInt32 CompareKeys(const UInt8* key1, const UInt8* key2) const override;
};
