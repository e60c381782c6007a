/*
 * Writes a live item and everything below it to a snapshot fork, and converts the fixed record
 * that each item gets there. An item is stored as its name, its record and a marker, and a
 * folder's items follow it before its next sibling; the reader relies on that order to find where
 * a folder ends. SaveSnapshotToOpenFile writes the tree and passes the outcome to CloseOutputFile,
 * which deletes an incomplete file.
 */
#include "blockeditor/browser/QXSnapshotFile.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "appframework/FileUtilities.h"
#include "devices/ZCarbonFileEnumerator.h"
#include "foundation/FileSpecsAndNames.h"
#include "platform/toolbox/BigEndian.h"

QXSnapshotRecord QXSnapshotRecord::FromCatalogInfo(const FSCatalogInfo& info) {
  QXSnapshotRecord record;
  const bool folder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
  record.kind = folder ? kQXSnapshotFolderKind : kQXSnapshotFileKind;
  record.nodeFlags = info.nodeFlags;
  record.parentID = info.parentDirID;
  record.nodeID = info.nodeID;
  record.createDate = info.createDate.lowSeconds;
  record.modDate = info.contentModDate.lowSeconds;
  record.owner = info.permissions[0];
  record.group = info.permissions[1];
  // The third permissions word is split into its top byte, the next byte and the low 16 bits:
  // 0x000781A4 gives 0x00, 0x07 and mode 0x81A4.
  record.reserved = UInt8(info.permissions[2] >> 24);
  record.userAccess = UInt8(info.permissions[2] >> 16);
  record.mode = UInt16(info.permissions[2]);
  // A folder has no fork sizes, so the same field carries its item count instead.
  record.dataSize = folder ? UInt64(info.valence) : info.dataLogicalSize;
  record.rsrcSize = folder ? 0 : info.rsrcLogicalSize;
  // The Finder flags follow 8 bytes of other data in both the file and the folder layout, so one
  // offset serves both.
  record.finderFlags = GetBE16(info.finderInfo + 8);
  return record;
}

// All fields are big-endian at fixed offsets, 52 bytes in all. Decode must match them, and the
// compare code reads the parent ID at offset 4 directly.
void QXSnapshotRecord::Encode(UInt8 out[kQXSnapshotRecordSize]) const {
  PutBE16(out, kind);
  PutBE16(out + 2, nodeFlags);
  PutBE32(out + 4, parentID);
  PutBE32(out + 8, nodeID);
  PutBE32(out + 12, createDate);
  PutBE32(out + 16, modDate);
  PutBE32(out + 20, owner);
  PutBE32(out + 24, group);
  out[28] = reserved;
  out[29] = userAccess;
  PutBE16(out + 30, mode);
  PutBE64(out + 32, dataSize);
  PutBE64(out + 40, rsrcSize);
  PutBE16(out + 48, finderFlags);
  PutBE16(out + 50, 0);
}

QXSnapshotRecord QXSnapshotRecord::Decode(const UInt8 in[kQXSnapshotRecordSize]) {
  QXSnapshotRecord record;
  record.kind = GetBE16(in);
  record.nodeFlags = GetBE16(in + 2);
  record.parentID = GetBE32(in + 4);
  record.nodeID = GetBE32(in + 8);
  record.createDate = GetBE32(in + 12);
  record.modDate = GetBE32(in + 16);
  record.owner = GetBE32(in + 20);
  record.group = GetBE32(in + 24);
  record.reserved = in[28];
  record.userAccess = in[29];
  record.mode = GetBE16(in + 30);
  record.dataSize = GetBE64(in + 32);
  record.rsrcSize = GetBE64(in + 40);
  record.finderFlags = GetBE16(in + 48);
  return record;
}

namespace {

OSErr WriteAll(FSIORefNum file, const void* bytes, SInt32 count) {
  SInt32 written = count;
  OSErr err = FSWrite(file, &written, bytes);
  // A short write counts as an error, as a missing piece would put every later item out of step.
  if (!err && written != count) err = ioErr;
  return err;
}

}  // namespace

namespace {

// One item: its name and record; for a folder, the specifications of its
// items, in the enumerator's order, into *children (none when it cannot be
// listed). Those are written after it, each before the next sibling.
OSErr WriteSnapshotItem(FSIORefNum file, const FSSpec* item, std::vector<FSSpec>* children) {
  children->clear();
  HFSUniStr255 name{};
  GetFSSpecUnicodeName(item, &name);
  UInt8 head[2 + 2 * 255];
  const UInt16 length = name.length <= 255 ? name.length : 255;
  PutBE16(head, length);
  for (UInt16 i = 0; i < length; ++i) PutBE16(head + 2 + 2 * i, name.unicode[i]);
  if (OSErr err = WriteAll(file, head, 2 + 2 * SInt32(length))) return err;

  FSCatalogInfo info{};
  GetFSSpecCatalogInfo(item, &info, kQXSnapshotCatalogBits, nullptr, nullptr, nullptr);
  const QXSnapshotRecord record = QXSnapshotRecord::FromCatalogInfo(info);
  UInt8 tail[kQXSnapshotRecordSize + 4];
  record.Encode(tail);
  PutBE32(tail + kQXSnapshotRecordSize, kQXSnapshotMarker);
  if (OSErr err = WriteAll(file, tail, sizeof tail)) return err;
  if (!record.IsFolder()) return noErr;

  CInfoPBRec pb{};
  // From here on the folder's own record is already written, so a folder that cannot be listed is
  // kept without items and does not fail the snapshot.
  if (GetCatalogInfo(item, &pb) != noErr) return noErr;
  ZVolFileEnumerator* made = nullptr;
  if (ZCarbonFileEnumerator::Create(&made, item->vRefNum, nullptr, UInt32(pb.dirInfo.ioDrDirID), false,
                                    ZVolFileEnumerator::kFolderListFIFO) != noErr)
    return noErr;
  std::unique_ptr<ZVolFileEnumerator> enumerator(made);
  if (enumerator->CountItems() != noErr) return noErr;
  VolFileItemRec child{};
  try {
    while (enumerator->NextItem(&child) == noErr) children->push_back(child.spec);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  return noErr;
}

}  // namespace

OSErr WriteSnapshotFolder(FSIORefNum file, const FSSpec* item) {
  // Pre-order with a stack of its own, one level per folder being written
  // (its items not yet written, nearest first at the back): folders nest
  // deeper than a call per level could go. An open enumerator per level
  // would cost far more than the items' specifications.
  std::vector<std::vector<FSSpec>> levels(1);
  if (OSErr err = WriteSnapshotItem(file, item, &levels.back())) return err;
  // Items are taken from the back, so the list is reversed to write them in the enumerator's
  // order: a, b, c is kept as c, b, a.
  std::reverse(levels.back().begin(), levels.back().end());
  while (!levels.empty()) {
    if (levels.back().empty()) {
      levels.pop_back();
      continue;
    }
    // A copy, because the entry is removed at once and pushing a level may move the lists.
    const FSSpec next = levels.back().back();
    levels.back().pop_back();
    std::vector<FSSpec> children;
    if (OSErr err = WriteSnapshotItem(file, &next, &children)) return err;
    if (children.empty()) continue;
    std::reverse(children.begin(), children.end());
    try {
      levels.push_back(std::move(children));
    } catch (const std::bad_alloc&) {
      return memFullErr;
    }
  }
  return noErr;
}

OSErr CloseOutputFile(FSIORefNum file, bool keep) {
  FSRef ref{};
  // The file must be identified while the fork is open; after FSClose the reference number no
  // longer leads to it.
  const OSErr known = FSGetForkCBInfo(file, 0, nullptr, nullptr, nullptr, &ref, nullptr);
  OSErr err = FSClose(file);
  // An unwanted file gives an error even if it closes well, so the caller gets noErr only for a
  // file that was kept.
  if (!keep && !err) err = ioErr;
  // Closing flushes: a failure there loses the end of the file too.
  if (err && known == noErr) FSDeleteObject(&ref);
  return err;
}

// Closes the fork in either case and returns the alert item, 14 for success and 15 for failure.
SInt16 SaveSnapshotToOpenFile(FSIORefNum file, const FSSpec* item) {
  const OSErr err = WriteSnapshotFolder(file, item);
  return CloseOutputFile(file, err == noErr) == noErr ? 14 : 15;
}

// Goes by type and creator alone and does not look at the contents; a file whose Finder
// information cannot be read is not taken for a snapshot.
Boolean IsSnapshotFile(const FSSpec* spec) {
  FInfo info{};
  return FSpGetFInfo(spec, &info) == noErr && info.fdType == kQXSnapshotFileType &&
         info.fdCreator == kQXSnapshotCreator;
}
