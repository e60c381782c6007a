// The block loop: the stream in 512-byte steps, each step judged in place in
// a read window as a possible B-tree leaf node (descriptor and offset table
// only), and the records of every leaf checked and filed. Nothing of the
// volume's own B-tree structure is trusted. Every field read lies inside the
// node, below the offset word of its record; a record that does not fit is
// skipped.
#include <algorithm>
#include <cstring>
#include <new>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/ToolboxException.h"
#include "recovery/engine/JmScavenge.h"
#include "snapshot/KwVolumeHeader.h"
#include "storage/io/ZIO.h"

namespace {

constexpr UInt32 kStep = 512;
constexpr UInt32 kFirstRecordOffset = kNodeDescriptorSize;  // 14
constexpr UInt32 kLargeExtentKeyLength = kHFSPlusExtentKeyLengthValue;  // 10
constexpr SInt32 kSmallExtentKeyLength = kHFSExtentKeyLengthValue;     // 7

// What the first records of a node look like, before any is parsed.
struct PreExamination {
  bool otherKey = false;     // a key length of 6 or more that no extents key has
  UInt32 catalogLooking = 0; // extents-sized keys that look like catalog keys
};

// HFS Plus: 16-bit key lengths; 10 is the extents key's, and a catalog key
// with a two-unit name.
PreExamination PreExamineLarge(const UInt8* node, UInt32 n, SInt32 count) {
  PreExamination x;
  UInt32 q = n - 2;
  for (SInt32 k = 0; k < count && q > kFirstRecordOffset; k++, q -= 2) {
    const UInt32 o = GetBE16(node + q);
    if (o >= q || o < kFirstRecordOffset || o + 2 > q) break;
    const UInt32 keyLength = GetBE16(node + o);
    if (keyLength == kLargeExtentKeyLength) {
      const UInt32 data = o + LargeKeySize(node + o);
      if (data + 2 <= q) {
        const UInt16 type = GetBE16(node + data);
        if (type >= 1 && type <= 4 && GetBE16(node + o + kHFSPlusCatalogKeyNameLength) == 2) x.catalogLooking++;
      }
    } else if (keyLength >= kHFSPlusCatalogKeyMinLength) {
      x.otherKey = true;
      break;
    }
  }
  return x;
}

// HFS: 8-bit key lengths; 7 is the extents key's, and a catalog key with a
// one-character name.
PreExamination PreExamineSmall(const UInt8* node, UInt32 n, SInt32 count) {
  PreExamination x;
  UInt32 q = n - 2;
  for (SInt32 k = 0; k < count && q > kFirstRecordOffset; k++, q -= 2) {
    const UInt32 o = GetBE16(node + q);
    if (o >= q || o < kFirstRecordOffset) break;
    const UInt32 keyLength = node[o];
    if (keyLength == UInt32(kSmallExtentKeyLength)) {
      const UInt32 data = o + SmallKeySize(node + o);
      if (data + 1 <= q && node[data] >= 1 && node[data] <= 3 && node[o + kHFSCatalogKeyName] == 1)
        x.catalogLooking++;
    } else if (keyLength >= kHFSCatalogKeyMinLength) {
      x.otherKey = true;
      break;
    }
  }
  return x;
}

void ReadUnits(const UInt8* bytes, UInt32 count, UniChar* out) {
  for (UInt32 i = 0; i < count; i++) out[i] = GetBE16(bytes + 2 * i);
}

// The BSD information words of an HFS Plus record into the entry.
void TakePermissions(const UInt8* bsd, ScanCatalogEntry& e) {
  e.Put32(ScanCatalogEntry::kOwnerID, GetBE32(bsd + kBSDOwnerID));
  e.Put32(ScanCatalogEntry::kGroupID, GetBE32(bsd + kBSDGroupID));
  e.Put32(ScanCatalogEntry::kPermissions, GetBE32(bsd + kBSDAdminFlags));
  e.Put32(ScanCatalogEntry::kSpecial, GetBE32(bsd + kBSDSpecial));
}

}  // namespace

// --- Read window -------------------------------------------------------------

const UInt8* JmScavenge::WindowBytes(UInt64 position, UInt32 count, OSErr* outError) {
  *outError = noErr;
  if (fWindow.empty()) {
    UInt32 size = kWindowSize;
    for (;;) {
      try {
        fWindow.assign(size, 0);
        break;
      } catch (const std::bad_alloc&) {
        size /= 2;
        if (size < count) ThrowOSErr(memFullErr);
      }
    }
    // A whole number of the largest nodes.
    if (size > count) fWindow.resize(size - size % count);
    fWindowLoaded = false;
  }
  const UInt64 size = fWindow.size();
  if (count > size) {
    *outError = paramErr;
    return nullptr;
  }
  if (fWindowLoaded && position >= fWindowStart && position + count <= fWindowStart + size)
    return fWindow.data() + (position - fWindowStart);
  UInt32 got = 0;
  OSErr err = fStream->ReadAt(fWindow.data(), position, UInt32(size), &got);
  if (err != noErr && err != eofErr) {
    fWindowLoaded = false;
    *outError = err;
    return nullptr;
  }
  got = std::min<UInt32>(got, UInt32(size));
  // Past the stream's end the window reads as zeros, never as what an
  // earlier read left there.
  std::memset(fWindow.data() + got, 0, size - got);
  fWindowStart = position;
  fWindowValid = got;
  fWindowLoaded = true;
  return fWindow.data();
}

void JmScavenge::CheckSnapshotHeader(UInt64 position, const UInt8* bytes, UInt32 available) {
  if (available < 4 || GetBE32(bytes) != KwVolumeHeader::kSignature) return;
  if (available >= KwVolumeHeader::kSize) {
    NoteSnapshotHeader(bytes, available);
    return;
  }
  // The header runs past the bytes at hand.
  OSErr err;
  if (position + KwVolumeHeader::kSize <= fWindowStart + fWindow.size() && position >= fWindowStart) {
    NoteSnapshotHeader(WindowBytes(position, KwVolumeHeader::kSize, &err), KwVolumeHeader::kSize);
    return;
  }
  UInt8 header[KwVolumeHeader::kSize] = {};
  UInt32 got = 0;
  err = fStream->ReadAt(header, position, sizeof header, &got);
  if (err == noErr || err == eofErr) NoteSnapshotHeader(header, sizeof header);
}

// --- Leaf test and dispatch ----------------------------------------------------

bool JmScavenge::IsLeaf(const UInt8* node, bool* outCatalogSized) const {
  if (node[kNodeKind] != 0xFF || node[kNodeHeight] != 1) return false;
  if (fCatalogNodeSize > 0 && GetBE16(node + fCatalogNodeSize - 2) == kFirstRecordOffset) {
    *outCatalogSized = true;
    return true;
  }
  if (fExtentsNodeSize > 0 && GetBE16(node + fExtentsNodeSize - 2) == kFirstRecordOffset) {
    *outCatalogSized = false;
    return true;
  }
  return false;
}

void JmScavenge::Dispatch(const UInt8* node, bool catalogSized) {
  if (!fGeometry.hfsPlus) {
    FileHfsLeafRecords(node, catalogSized);
    return;
  }
  FileHfsPlusCatalogRecords(node);
  FileHfsPlusExtentRecords(node);
}

void JmScavenge::ReportScanStep() {
  CheckCancel();
  ReportPhase(kPhaseScanning);
}

OSErr JmScavenge::ScanRanges() {
  if (fStream == nullptr) return noErr;
  fStreamLength = fStream->GetLength();
  const UInt64 sectors = fStreamLength / kStep;
  if (fGeometry.totalBlocks == 0) throw JmScavengeError(ScanErrorNoVolumeInfo);
  AllocateUsedBlockMap();
  SetProgressScale();

  const bool probing = fGeometry.hfsPlus && !fNodeSizesKnown;
  if (!fGeometry.hfsPlus) fCatalogNodeSize = fExtentsNodeSize = SInt16(kHFSTreeNodeSize);
  // Bytes judged at each step: the larger node size (negative sizes, from
  // 32 KiB trees, judge nothing), or the largest probe.
  UInt32 readSize = kStep;
  if (probing) {
    readSize = UInt32(kProbeNodeSize);
  } else {
    if (fCatalogNodeSize > 0) readSize = std::max<UInt32>(readSize, UInt32(fCatalogNodeSize));
    if (fExtentsNodeSize > 0) readSize = std::max<UInt32>(readSize, UInt32(fExtentsNodeSize));
  }
  const SInt16 savedCatalog = fCatalogNodeSize, savedExtents = fExtentsNodeSize;

  for (UInt64 i = 0; i < sectors && !fFinishEarly; i++) {
    CheckCancel();
    // The report (clock, cursor, stop request, event step) when the shown
    // value moves and every 32 KB between: nothing else can change the
    // stop request, and a report per sector would cost more than the read.
    const UInt32 value = UInt32(i / fProgressStep);
    if (value != fProgressValue || (i & 63) == 0) {
      fProgressValue = value;
      ReportPhase(kPhaseScanning);
    }
    const UInt64 position = i * kStep;
    OSErr err;
    const UInt8* node = WindowBytes(position, readSize, &err);
    if (node == nullptr) break;  // a read error ends the loop quietly
    CheckSnapshotHeader(position, node, readSize);
    bool catalogSized = false;
    if (!probing) {
      if (IsLeaf(node, &catalogSized) && !IsSkipped(position, readSize)) Dispatch(node, catalogSized);
      continue;
    }
    for (SInt16 m = kProbeNodeSize; m >= 512; m /= 2) {
      fCatalogNodeSize = fExtentsNodeSize = m;
      if (IsLeaf(node, &catalogSized)) {
        if (IsSkipped(position, UInt32(m))) break;
        Dispatch(node, catalogSized);
      }
    }
    fCatalogNodeSize = savedCatalog;
    fExtentsNodeSize = savedExtents;
  }
  return noErr;
}

// --- HFS Plus catalog ----------------------------------------------------------

OSErr JmScavenge::FileHfsPlusCatalogRecords(const UInt8* node) {
  if (fCatalogNodeSize <= 0) return noErr;
  const UInt32 n = UInt32(fCatalogNodeSize);
  SInt32 remaining = NodeRecordCount(node);
  const bool pastCount = GetRecoveryProgram().ScanPastRecordCount();

  bool catalog = fCatalogRecordsSeen;
  if (!catalog && remaining > 0) {
    const PreExamination x = PreExamineLarge(node, n, remaining);
    catalog = x.otherKey || x.catalogLooking == UInt32(remaining);
  }

  bool take = false, extentsSeen = false;
  for (UInt32 p = n - 2; p >= kFirstRecordOffset; p -= 2) {
    ReportScanStep();
    if (--remaining < 0 && !pastCount) break;
    const UInt32 o = GetBE16(node + p);
    if (o >= p || o >= n || o < kFirstRecordOffset || o + 2 > p) break;
    const UInt32 keyLength = GetBE16(node + o);
    if (keyLength == 0) break;
    const UInt8 marker = remaining < 0 ? 1 : 2;
    const UInt32 room = p - o;
    // Fields read only where they lie before the offset word.
    const UInt32 nameLength = room >= 8 ? GetBE16(node + o + kHFSPlusCatalogKeyNameLength) : 0;
    const UInt32 data = LargeKeySize(node + o);
    const UInt32 type = data + 2 <= room ? GetBE16(node + o + data) : 0;

    if (keyLength == kLargeExtentKeyLength && !catalog) {
      take = false;
      extentsSeen = true;
    } else if ((((nameLength >= 1 && nameLength <= 255) && type <= 2) || type > 2) &&
               keyLength == 2 * nameLength + 6 && type >= 1 && type <= 4 && catalog) {
      take = true;
      extentsSeen = false;
    }
    if (take) {
      if (keyLength <= kHFSPlusCatalogKeyMaxLength && (keyLength >= 8 || (keyLength == 6 && nameLength == 0)))
        FileHfsPlusCatalogRecord(node + o, room, marker);
      continue;
    }
    if (!extentsSeen) break;
  }
  return noErr;
}

void JmScavenge::FileHfsPlusCatalogRecord(const UInt8* record, UInt32 room, UInt8 marker) {
  const UInt32 keyBytes = LargeKeySize(record);
  if (keyBytes + 2 > room) return;
  const UInt32 keyLength = GetBE16(record);
  const UInt32 keyParent = GetBE32(record + kHFSPlusCatalogKeyParentID);
  const UInt32 nameLength = GetBE16(record + kHFSPlusCatalogKeyNameLength);
  const UInt8* data = record + keyBytes;
  const UInt32 dataRoom = room - keyBytes;
  const UInt16 type = GetBE16(data);
  UniChar name[kHFSPlusMaxNameLength];

  if (type == kCatalogFolderRecord || type == kCatalogFileRecord) {
    CheckParent(keyParent);
    if (nameLength < 1 || nameLength > kHFSPlusMaxNameLength || keyLength != 2 * nameLength + 6) return;
    const bool folder = type == kCatalogFolderRecord;
    if (dataRoom < (folder ? UInt32(kHFSPlusFolderRecordSize) : UInt32(kHFSPlusFileRecordSize))) return;
    const UInt32 id = GetBE32(data + (folder ? UInt32(kHFSPlusFolderID) : UInt32(kHFSPlusFileID)));
    if (folder && (id == 0 || keyParent == 0)) return;
    ReadUnits(record + kHFSPlusCatalogKeyName, nameLength, name);

    ScanCatalogEntry e(id, folder ? ScanCatalogEntry::kFolder : ScanCatalogEntry::kFile);
    e.SetFlags(GetBE16(data + kHFSPlusFolderFlags));
    e.SetParentID(keyParent);
    e.SetDate(ScanCatalogEntry::kCreateDate, GetBE32(data + kHFSPlusFolderCreateDate));
    e.SetDate(ScanCatalogEntry::kContentModDate, GetBE32(data + kHFSPlusFolderContentModDate));
    e.SetDate(ScanCatalogEntry::kAccessDate, GetBE32(data + kHFSPlusFolderAccessDate));
    e.SetDate(ScanCatalogEntry::kBackupDate, GetBE32(data + kHFSPlusFolderBackupDate));
    TakePermissions(data + kHFSPlusFolderPermissions, e);
    e.Put32(ScanCatalogEntry::kTextEncoding, GetBE32(data + kHFSPlusFolderTextEncoding));
    e.SetPosition(marker);
    std::memcpy(e.Bytes() + ScanCatalogEntry::kUserInfo, data + kHFSPlusFolderUserInfo, 16);
    std::memcpy(e.Bytes() + ScanCatalogEntry::kFinderInfo, data + kHFSPlusFolderFinderInfo, 16);
    fCatalogRecordsSeen = true;
    if (folder) {
      e.SetValence(SInt32(GetBE32(data + kHFSPlusFolderValence)));
      FileFolder(e, name, nameLength);
      return;
    }
    const UInt8* forks[2] = {data + kHFSPlusFileDataFork, data + kHFSPlusFileResourceFork};
    for (UInt8 f = 0; f < 2; f++)
      e.SetFork(f ? kResourceForkType : kDataForkType, GetBE64(forks[f] + kForkLogicalSize),
                GetBE32(forks[f] + kForkClumpSize), GetBE32(forks[f] + kForkTotalBlocks));
    FileFile(e, name, nameLength, forks[0] + kForkExtents, forks[1] + kForkExtents, true);
    return;
  }
  if (type == kCatalogFolderThreadRecord) {
    if (dataRoom < kHFSPlusThreadName) return;
    const UInt32 threadNameLength = GetBE16(data + kHFSPlusThreadNameLength);
    const UInt32 threadParent = GetBE32(data + kHFSPlusThreadParentID);
    if (threadNameLength < 1 || threadNameLength > kHFSPlusMaxNameLength || threadParent == 0 || keyParent == 0)
      return;
    if (dataRoom < HFSPlusThreadRecordSize(threadNameLength)) return;
    ReadUnits(data + kHFSPlusThreadName, threadNameLength, name);
    ScanCatalogEntry e(keyParent, ScanCatalogEntry::kFolderThread);
    e.SetParentID(threadParent);
    e.SetPosition(marker);
    fCatalogRecordsSeen = true;
    FileFolderThread(e, name, threadNameLength);
  }
}

// --- HFS Plus extents ----------------------------------------------------------

OSErr JmScavenge::FileHfsPlusExtentRecords(const UInt8* node) {
  // Once catalog records were found, no node is taken for an extents node.
  if (fCatalogRecordsSeen || fExtentsNodeSize <= 0) return noErr;
  const UInt32 n = UInt32(fExtentsNodeSize);
  SInt32 remaining = NodeRecordCount(node);
  const bool pastCount = GetRecoveryProgram().ScanPastRecordCount();
  if (remaining > 0) {
    const PreExamination x = PreExamineLarge(node, n, remaining);
    if (x.otherKey || x.catalogLooking == UInt32(remaining)) return noErr;
  }

  bool extentsSeen = false;
  for (UInt32 p = n - 2; p >= kFirstRecordOffset; p -= 2) {
    ReportScanStep();
    if (--remaining < 0 && !pastCount) break;
    const UInt32 o = GetBE16(node + p);
    if (o >= p || o >= n || o < kFirstRecordOffset || o + 2 > p) break;
    const UInt32 keyLength = GetBE16(node + o);
    if (keyLength == 0) break;
    if (keyLength != kLargeExtentKeyLength) {
      if (!extentsSeen) break;
      continue;
    }
    extentsSeen = true;
    const UInt8* record = node + o;
    if (kHFSPlusExtentKeySize + kHFSPlusExtentRecordSize > p - o) continue;  // does not fit
    const UInt8 fork = record[kHFSPlusExtentKeyForkType];
    if ((fork == kDataForkType || fork == kResourceForkType) && remaining >= 0)
      FileExtentRecord(GetBE32(record + kHFSPlusExtentKeyFileID), fork,
                       GetBE32(record + kHFSPlusExtentKeyStartBlock), record + kHFSPlusExtentKeySize, true);
  }
  return noErr;
}

// --- HFS -----------------------------------------------------------------------

OSErr JmScavenge::FileHfsLeafRecords(const UInt8* node, bool catalogSized) {
  const SInt16 size = catalogSized ? fCatalogNodeSize : fExtentsNodeSize;
  if (size <= 0) return noErr;
  const UInt32 n = UInt32(size);
  SInt32 remaining = NodeRecordCount(node);
  const bool pastCount = GetRecoveryProgram().ScanPastRecordCount();

  bool catalog = fCatalogRecordsSeen;
  if (!catalog && remaining > 0) {
    const PreExamination x = PreExamineSmall(node, n, remaining);
    catalog = x.otherKey || x.catalogLooking == UInt32(remaining);
  }

  bool take = false, extentsSeen = false;
  for (UInt32 p = n - 2; p >= kFirstRecordOffset; p -= 2) {
    ReportScanStep();
    if (--remaining < 0 && !pastCount) break;
    const UInt32 o = GetBE16(node + p);
    if (o >= p || o >= n || o < kFirstRecordOffset) break;
    const SInt32 keyLength = SInt8(node[o]);
    if (keyLength == 0) break;
    const UInt8 marker = remaining < 0 ? 1 : 2;
    const UInt32 room = p - o;
    const UInt32 nameLength = room > kHFSCatalogKeyName ? node[o + kHFSCatalogKeyName] : 0;

    if (keyLength == kSmallExtentKeyLength && !catalog) {
      take = false;
      extentsSeen = true;
    } else if (((keyLength + 2) & ~1) == SInt32((nameLength + 8) & ~1u) && catalog) {
      take = true;
    }
    if (take) {
      if (keyLength < 7 && !(keyLength == 6 && nameLength == 0)) continue;
      FileHfsCatalogRecord(node + o, room, marker);
      continue;
    }
    if (!extentsSeen) break;
    if (keyLength != kSmallExtentKeyLength) continue;
    const UInt8* record = node + o;
    if (kHFSExtentKeySize + kHFSExtentRecordSize > room) continue;  // does not fit
    const UInt8 fork = record[kHFSExtentKeyForkType];
    if ((fork == kDataForkType || fork == kResourceForkType) && remaining >= 0)
      FileExtentRecord(GetBE32(record + kHFSExtentKeyFileID), fork, GetBE16(record + kHFSExtentKeyStartBlock),
                       record + kHFSExtentKeySize, false);
  }
  return noErr;
}

void JmScavenge::FileHfsCatalogRecord(const UInt8* record, UInt32 room, UInt8 marker) {
  const UInt32 keyBytes = SmallKeySize(record);
  if (keyBytes + 2 > room) return;
  const UInt32 keyParent = GetBE32(record + kHFSCatalogKeyParentID);
  const UInt32 nameLength = record[kHFSCatalogKeyName];
  const UInt8* data = record + keyBytes;
  const UInt32 dataRoom = room - keyBytes;
  const UInt8 type = data[kCatalogRecordType];
  UniChar name[kHFSMaxFileNameLength];
  auto widen = [&](const UInt8* bytes, UInt32 count) {
    for (UInt32 i = 0; i < count; i++) name[i] = bytes[i];
  };

  if (type == kCatalogFolderRecord || type == kCatalogFileRecord) {
    CheckParent(keyParent);
    if (nameLength < 1 || nameLength > kHFSMaxFileNameLength) return;
    if (kHFSCatalogKeyName + 1 + nameLength > keyBytes) return;  // the name runs past its key
    const bool folder = type == kCatalogFolderRecord;
    if (dataRoom < (folder ? UInt32(kHFSFolderRecordSize) : UInt32(kHFSFileRecordSize))) return;
    widen(record + kHFSCatalogKeyName + 1, nameLength);
    if (folder) {
      const UInt32 id = GetBE32(data + kHFSFolderID);
      if (id == 0 || keyParent == 0) return;
      ScanCatalogEntry e(id, ScanCatalogEntry::kFolder);
      e.SetFlags(GetBE16(data + kHFSFolderFlags));
      e.SetValence(SInt16(GetBE16(data + kHFSFolderValence)));
      e.SetParentID(keyParent);
      e.SetDate(ScanCatalogEntry::kCreateDate, GetBE32(data + kHFSFolderCreateDate));
      e.SetDate(ScanCatalogEntry::kContentModDate, GetBE32(data + kHFSFolderModifyDate));
      e.SetDate(ScanCatalogEntry::kBackupDate, GetBE32(data + kHFSFolderBackupDate));
      std::memcpy(e.Bytes() + ScanCatalogEntry::kUserInfo, data + kHFSFolderUserInfo, 16);
      std::memcpy(e.Bytes() + ScanCatalogEntry::kFinderInfo, data + kHFSFolderFinderInfo, 16);
      e.SetPosition(marker);
      FileFolder(e, name, nameLength);
      return;
    }
    ScanCatalogEntry e(GetBE32(data + kHFSFileID), ScanCatalogEntry::kFile);
    e.SetFlags(UInt16(SInt16(SInt8(data[kHFSFileFlags]))));
    e.Bytes()[ScanCatalogEntry::kHFSFileType] = data[kHFSFileFileType];
    e.SetParentID(keyParent);
    e.SetDate(ScanCatalogEntry::kCreateDate, GetBE32(data + kHFSFileCreateDate));
    e.SetDate(ScanCatalogEntry::kContentModDate, GetBE32(data + kHFSFileModifyDate));
    e.SetDate(ScanCatalogEntry::kBackupDate, GetBE32(data + kHFSFileBackupDate));
    std::memcpy(e.Bytes() + ScanCatalogEntry::kUserInfo, data + kHFSFileUserInfo, 16);
    std::memcpy(e.Bytes() + ScanCatalogEntry::kFinderInfo, data + kHFSFileFinderInfo, 16);
    e.SetPosition(marker);
    const UInt32 clump = GetBE16(data + kHFSFileClumpSize);
    const UInt32 blockSize = fGeometry.blockSize;
    const UInt32 dataPhysical = GetBE32(data + kHFSFileDataPhysicalSize);
    const UInt32 rsrcPhysical = GetBE32(data + kHFSFileRsrcPhysicalSize);
    e.SetFork(kDataForkType, GetBE32(data + kHFSFileDataLogicalSize), clump, blockSize ? dataPhysical / blockSize : 0);
    e.SetFork(kResourceForkType, GetBE32(data + kHFSFileRsrcLogicalSize), clump,
              blockSize ? rsrcPhysical / blockSize : 0);
    FileFile(e, name, nameLength, data + kHFSFileDataExtents, data + kHFSFileRsrcExtents, false);
    return;
  }
  if (type == kCatalogFolderThreadRecord) {
    if (dataRoom < kHFSThreadRecordSize) return;
    const UInt32 threadNameLength = data[kHFSThreadName];
    const UInt32 threadParent = GetBE32(data + kHFSThreadParentID);
    if (threadNameLength < 1 || threadNameLength > kHFSMaxFileNameLength || threadParent == 0 || keyParent == 0)
      return;
    widen(data + kHFSThreadName + 1, threadNameLength);
    ScanCatalogEntry e(keyParent, ScanCatalogEntry::kFolderThread);
    e.SetParentID(threadParent);
    e.SetPosition(marker);
    FileFolderThread(e, name, threadNameLength);
  }
}
