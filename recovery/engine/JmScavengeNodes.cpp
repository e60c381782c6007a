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
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "recovery/engine/JmScavenge.h"
#include "snapshot/KwVolumeHeader.h"
#include "storage/io/ZIO.h"

namespace {

constexpr UInt32 kStep = 512;
// The block loop looks at the clock and the progress value once in this
// many steps (128 KB): Stop is still seen at once, and a clock read per
// 32 KB had cost as much as the steps' own tests.
constexpr UInt64 kStepsPerLook = 256;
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

// The fields HFS Plus folder and file records share, into the entry.
template <typename Record>
void TakeCommonFields(const Record& r, ScanCatalogEntry& e) {
  e.SetFlags(r.flags);
  e.SetDate(ScanCatalogEntry::kCreateDate, r.createDate);
  e.SetDate(ScanCatalogEntry::kContentModDate, r.contentModDate);
  e.SetDate(ScanCatalogEntry::kAccessDate, r.accessDate);
  e.SetDate(ScanCatalogEntry::kBackupDate, r.backupDate);
  e.SetBSDInfo(r.permissions);
  e.Put32(ScanCatalogEntry::kTextEncoding, r.textEncoding);
  std::memcpy(e.Bytes() + ScanCatalogEntry::kUserInfo, r.userInfo, 16);
  std::memcpy(e.Bytes() + ScanCatalogEntry::kFinderInfo, r.finderInfo, 16);
}

// An HFS record's three descriptors in the wider form.
void Widen(const HFSExtentDescriptor (&from)[kHFSExtentRecordCount],
           HFSPlusExtentDescriptor (&to)[kHFSExtentRecordCount]) {
  for (UInt32 i = 0; i < kHFSExtentRecordCount; i++) to[i] = {from[i].startBlock, from[i].blockCount};
}

}  // namespace

// --- Read window -------------------------------------------------------------

// The window holds a read's worth of the stream and room for the part of a
// node that runs past it. Walking on, the bytes from the step on move to
// the front and the next read lands after them, so every read but a
// retried one starts at a multiple of the read size and no byte is read
// twice.
const UInt8* JmScavenge::RefillWindow(UInt64 position, UInt32 count, OSErr* outError) {
  *outError = noErr;
  if (fWindow == nullptr) {
    UInt32 size = kWindowSize;
    while ((fWindow = std::unique_ptr<UInt8[]>(new (std::nothrow) UInt8[size + kWindowSlack])) == nullptr) {
      size /= 2;
      if (size < count) ThrowOSErr(memFullErr);
    }
    fWindowBytes = size + kWindowSlack;
    fWindowRead = size;
    fWindowLoaded = false;
  }
  if (count > fWindowRead || count > kWindowSlack) {
    *outError = paramErr;
    return nullptr;
  }
  for (int fills = 0; !WindowHolds(position, count); ++fills) {
    OSErr err;
    const UInt64 end = fWindowStart + fWindowValid;
    if (fills == 2) {
      err = ioErr;  // two reads cover any request unless the store misbehaves
    } else if (fWindowLoaded && fWindowServed == fWindowValid && position >= fWindowStart && position <= end &&
               end % fWindowRead == 0) {
      // On from where the window ends: what is left of it moves to the front.
      const UInt32 keep = UInt32(end - position);
      std::memmove(fWindow.get(), fWindow.get() + (position - fWindowStart), keep);
      err = FillWindow(position, keep, end, fWindowRead);
    } else {
      const UInt64 at = position - position % fWindowRead;
      err = FillWindow(at, 0, at, fWindowRead);
    }
    if (err != noErr) {
      // Once more as a smaller window at the step; its failure ends it.
      err = FillWindow(position, 0, position, std::min(kFallbackWindowSize, fWindowRead));
      if (err != noErr) {
        *outError = err;
        return nullptr;
      }
    }
  }
  return fWindow.get() + (position - fWindowStart);
}

OSErr JmScavenge::FillWindow(UInt64 start, UInt32 keep, UInt64 at, UInt32 count) {
  UInt32 got = 0;
  const OSErr err = fStream->ReadAt(fWindow.get() + keep, at, count, &got);
  if (err != noErr && err != eofErr) {
    fWindowLoaded = false;
    return err;
  }
  got = std::min(got, count);
  fWindowStart = start;
  fWindowValid = keep + got;
  // Past the stream's end the window reads as zeros (enough of them for
  // any request), never as what an earlier read left there.
  const bool ended = got < count;
  fWindowServed = ended ? std::min(fWindowBytes, fWindowValid + kWindowSlack) : fWindowValid;
  if (ended) std::memset(fWindow.get() + fWindowValid, 0, fWindowServed - fWindowValid);
  fWindowLoaded = true;
  return noErr;
}

void JmScavenge::CheckSnapshotHeader(UInt64 position, const UInt8* bytes, UInt32 available) {
  if (available < 4 || GetBE32(bytes) != KwVolumeHeader::kSignature) return;
  if (available >= KwVolumeHeader::kSize) {
    NoteSnapshotHeader(bytes, available);
    return;
  }
  // The header runs past the bytes at hand. From the window only when no
  // read is needed: a refill would move the node the caller holds.
  if (WindowHolds(position, KwVolumeHeader::kSize)) {
    NoteSnapshotHeader(fWindow.get() + (position - fWindowStart), KwVolumeHeader::kSize);
    return;
  }
  UInt8 header[KwVolumeHeader::kSize] = {};
  UInt32 got = 0;
  const OSErr err = fStream->ReadAt(header, position, sizeof header, &got);
  if (err == noErr || err == eofErr) NoteSnapshotHeader(header, sizeof header);
}

// --- Leaf test and dispatch ----------------------------------------------------

bool JmScavenge::IsLeaf(const UInt8* node, bool* outCatalogSized) const {
  if (node[kNodeKind] != 0xFF || node[kNodeHeight] != 1) return false;
  if (fCatalogNodeSize != 0 && GetBE16(node + fCatalogNodeSize - 2) == kFirstRecordOffset) {
    *outCatalogSized = true;
    return true;
  }
  if (fExtentsNodeSize != 0 && GetBE16(node + fExtentsNodeSize - 2) == kFirstRecordOffset) {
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
  // The clock is read once in a run of records, the report taken only once
  // its interval has passed: a report per record costs more than filing it.
  if (++fStepsSinceClock < kReportRecords) return;
  fStepsSinceClock = 0;
  ReportScanningWhenDue();
}

void JmScavenge::ReportScanningWhenDue() {
  const UInt32 now = TickCount();
  if (fReportedOnce && now - fLastReportTick < kReportTicks) return;
  fReportedOnce = true;
  fLastReportTick = now;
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
  if (!fGeometry.hfsPlus) fCatalogNodeSize = fExtentsNodeSize = kHFSTreeNodeSize;
  // Bytes judged at each step: the larger node size, or the largest probe.
  UInt32 readSize = kStep;
  if (probing) {
    readSize = kProbeNodeSize;
  } else {
    readSize = std::max({readSize, fCatalogNodeSize, fExtentsNodeSize});
  }
  AdviseSequentialReads(fStream);

  for (UInt64 i = 0; i < sectors && !fFinishEarly;) {
    CheckCancel();
    // The value and the clock every so many steps, the report (cursor,
    // stop request, progress, event step) when its interval has passed: a
    // report per sector would cost more than the read, and a division per
    // step would too.
    if (i % kStepsPerLook == 0) {
      fProgressValue = UInt32(i / fProgressStep);
      ReportScanningWhenDue();
    }
    const UInt64 position = i * kStep;
    OSErr err;
    const UInt8* node = WindowBytes(position, readSize, &err);
    if (node == nullptr) break;  // a read error ends the loop quietly
    // The steps up to the next report that the window holds whole pass in
    // a tight loop until one could be a leaf (its kind and height) or a
    // snapshot header (its signature); nearly every step is neither, and
    // only such a step is judged whole below.
    const UInt64 held = (fWindowServed - (position - fWindowStart) - readSize) / kStep + 1;
    const UInt64 run = std::min({sectors - i, kStepsPerLook - i % kStepsPerLook, held});
    UInt64 k = 0;
    for (; k < run; k++, node += kStep) {
      if ((node[kNodeKind] == 0xFF && node[kNodeHeight] == 1) || GetBE32(node) == KwVolumeHeader::kSignature) break;
    }
    i += k;
    if (k == run) continue;
    JudgeStep(i * kStep, node, readSize, probing);
    i++;
  }
  // What the last interval found shows too.
  if (!fFinishEarly) ReportPhase(kPhaseScanning);
  return noErr;
}

// One step that may be a leaf or a snapshot header, judged whole. Filing
// its records may report, and a report may stop the scan or move the
// window: the caller asks the window again for the next step.
void JmScavenge::JudgeStep(UInt64 position, const UInt8* node, UInt32 readSize, bool probing) {
  if (GetBE32(node) == KwVolumeHeader::kSignature) CheckSnapshotHeader(position, node, readSize);
  bool catalogSized = false;
  if (!probing) {
    if (IsLeaf(node, &catalogSized) && !IsSkipped(position, readSize)) Dispatch(node, catalogSized);
    return;
  }
  const UInt32 savedCatalog = fCatalogNodeSize, savedExtents = fExtentsNodeSize;
  for (UInt32 m = kProbeNodeSize; m >= 512; m /= 2) {
    fCatalogNodeSize = fExtentsNodeSize = m;
    if (IsLeaf(node, &catalogSized)) {
      if (IsSkipped(position, m)) break;
      Dispatch(node, catalogSized);
    }
  }
  fCatalogNodeSize = savedCatalog;
  fExtentsNodeSize = savedExtents;
}

// --- HFS Plus catalog ----------------------------------------------------------

OSErr JmScavenge::FileHfsPlusCatalogRecords(const UInt8* node) {
  if (fCatalogNodeSize == 0) return noErr;
  const UInt32 n = fCatalogNodeSize;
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
  const UInt32 keyParent = CatalogKeyParentID(record, keyBytes);
  const UInt8* data = record + keyBytes;
  const UInt32 dataRoom = room - keyBytes;
  const UInt16 type = HFSPlusCatalogRecordType(data, dataRoom);

  if (type == kCatalogFolderRecord || type == kCatalogFileRecord) {
    CheckParent(keyParent);
    HFSPlusCatalogKey key;
    if (!DecodeHFSPlusCatalogKey(record, keyBytes, &key) || key.nodeName.length < 1 ||
        key.keyLength != 2 * key.nodeName.length + 6)
      return;
    const HFSUniStr255& name = key.nodeName;
    if (type == kCatalogFolderRecord) {
      HFSPlusCatalogFolder folder;
      if (!DecodeHFSPlusCatalogFolder(data, dataRoom, &folder)) return;
      if (folder.folderID == 0 || keyParent == 0) return;
      ScanCatalogEntry e(folder.folderID, ScanCatalogEntry::kFolder);
      TakeCommonFields(folder, e);
      e.SetParentID(keyParent);
      e.SetPosition(marker);
      fCatalogRecordsSeen = true;
      e.SetValence(SInt32(folder.valence));
      FileFolder(e, name.unicode, name.length);
      return;
    }
    HFSPlusCatalogFile file;
    if (!DecodeHFSPlusCatalogFile(data, dataRoom, &file)) return;
    ScanCatalogEntry e(file.fileID, ScanCatalogEntry::kFile);
    TakeCommonFields(file, e);
    e.SetParentID(keyParent);
    e.SetPosition(marker);
    fCatalogRecordsSeen = true;
    e.SetFork(kDataForkType, file.dataFork.logicalSize, file.dataFork.clumpSize, file.dataFork.totalBlocks);
    e.SetFork(kResourceForkType, file.resourceFork.logicalSize, file.resourceFork.clumpSize,
              file.resourceFork.totalBlocks);
    FileFile(e, name.unicode, name.length, file.dataFork.extents, file.resourceFork.extents,
             kHFSPlusExtentRecordCount);
    return;
  }
  if (type == kCatalogFolderThreadRecord) {
    HFSPlusCatalogThread thread;
    if (!DecodeHFSPlusCatalogThread(data, dataRoom, &thread)) return;
    if (thread.nodeName.length < 1 || thread.parentID == 0 || keyParent == 0) return;
    ScanCatalogEntry e(keyParent, ScanCatalogEntry::kFolderThread);
    e.SetParentID(thread.parentID);
    e.SetPosition(marker);
    fCatalogRecordsSeen = true;
    FileFolderThread(e, thread.nodeName.unicode, thread.nodeName.length);
  }
}

// --- HFS Plus extents ----------------------------------------------------------

OSErr JmScavenge::FileHfsPlusExtentRecords(const UInt8* node) {
  // Once catalog records were found, no node is taken for an extents node.
  if (fCatalogRecordsSeen || fExtentsNodeSize == 0) return noErr;
  const UInt32 n = fExtentsNodeSize;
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
  const UInt32 n = catalogSized ? fCatalogNodeSize : fExtentsNodeSize;
  if (n == 0) return noErr;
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
  const UInt32 keyParent = CatalogKeyParentID(record, keyBytes);
  const UInt8* data = record + keyBytes;
  const UInt32 dataRoom = room - keyBytes;
  const UInt8 type = HFSCatalogRecordType(data, dataRoom);
  UniChar name[kHFSMaxFileNameLength];
  auto widen = [&](const Str31 bytes) {
    for (UInt32 i = 0; i < bytes[0]; i++) name[i] = bytes[1 + i];
  };

  if (type == kCatalogFolderRecord || type == kCatalogFileRecord) {
    CheckParent(keyParent);
    HFSCatalogKey key;
    // The name lies within its key.
    if (!DecodeHFSCatalogKey(record, keyBytes, &key) || key.nodeName[0] < 1) return;
    const UInt32 nameLength = key.nodeName[0];
    if (type == kCatalogFolderRecord) {
      HFSCatalogFolder folder;
      if (!DecodeHFSCatalogFolder(data, dataRoom, &folder)) return;
      widen(key.nodeName);
      if (folder.folderID == 0 || keyParent == 0) return;
      ScanCatalogEntry e(folder.folderID, ScanCatalogEntry::kFolder);
      e.SetFlags(folder.flags);
      e.SetValence(SInt16(folder.valence));
      e.SetParentID(keyParent);
      e.SetDate(ScanCatalogEntry::kCreateDate, folder.createDate);
      e.SetDate(ScanCatalogEntry::kContentModDate, folder.modifyDate);
      e.SetDate(ScanCatalogEntry::kBackupDate, folder.backupDate);
      std::memcpy(e.Bytes() + ScanCatalogEntry::kUserInfo, folder.userInfo, 16);
      std::memcpy(e.Bytes() + ScanCatalogEntry::kFinderInfo, folder.finderInfo, 16);
      e.SetPosition(marker);
      FileFolder(e, name, nameLength);
      return;
    }
    HFSCatalogFile file;
    if (!DecodeHFSCatalogFile(data, dataRoom, &file)) return;
    widen(key.nodeName);
    ScanCatalogEntry e(file.fileID, ScanCatalogEntry::kFile);
    e.SetFlags(UInt16(SInt16(SInt8(file.flags))));
    e.Bytes()[ScanCatalogEntry::kHFSFileType] = file.fileType;
    e.SetParentID(keyParent);
    e.SetDate(ScanCatalogEntry::kCreateDate, file.createDate);
    e.SetDate(ScanCatalogEntry::kContentModDate, file.modifyDate);
    e.SetDate(ScanCatalogEntry::kBackupDate, file.backupDate);
    std::memcpy(e.Bytes() + ScanCatalogEntry::kUserInfo, file.userInfo, 16);
    std::memcpy(e.Bytes() + ScanCatalogEntry::kFinderInfo, file.finderInfo, 16);
    e.SetPosition(marker);
    const UInt32 blockSize = fGeometry.blockSize;
    e.SetFork(kDataForkType, file.dataLogicalSize, file.clumpSize, blockSize ? file.dataPhysicalSize / blockSize : 0);
    e.SetFork(kResourceForkType, file.rsrcLogicalSize, file.clumpSize,
              blockSize ? file.rsrcPhysicalSize / blockSize : 0);
    HFSPlusExtentDescriptor dataExtents[kHFSExtentRecordCount], rsrcExtents[kHFSExtentRecordCount];
    Widen(file.dataExtents, dataExtents);
    Widen(file.rsrcExtents, rsrcExtents);
    FileFile(e, name, nameLength, dataExtents, rsrcExtents, kHFSExtentRecordCount);
    return;
  }
  if (type == kCatalogFolderThreadRecord) {
    HFSCatalogThread thread;
    if (dataRoom < kHFSThreadRecordSize || !DecodeHFSCatalogThread(data, dataRoom, &thread)) return;
    if (thread.nodeName[0] < 1 || thread.parentID == 0 || keyParent == 0) return;
    widen(thread.nodeName);
    ScanCatalogEntry e(keyParent, ScanCatalogEntry::kFolderThread);
    e.SetParentID(thread.parentID);
    e.SetPosition(marker);
    FileFolderThread(e, name, thread.nodeName[0]);
  }
}
