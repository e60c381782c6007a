/*
 * Rebuilds the folder path of a search hit from the catalog tree, and turns a file's codes and
 * dates into Pascal strings for display. BuildHitPath starts from a copy of the hit and calls
 * GetParentItem on the newest item until it reaches the root folder, then reverses the list. Each
 * step goes from a folder ID to its thread record, and from the thread's parent and name to the
 * folder record.
 */
#include "blockeditor/search/QXFileColumnItem.h"

#include <cstring>
#include <set>

#include "blockeditor/search/QXCatalogSearchStrategy.h"
#include "formats/HFSFormat.h"
#include "foundation/FileSpecsAndNames.h"
#include "platform/text/DateTimeStrings.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/CatalogLookups.h"

namespace {

// A path longer than any real folder nesting means the catalog is damaged.
constexpr size_t kMaxPathLevels = 100;

// Big-endian order puts the code's first character first: 'TEXT', 0x54455854, becomes the length 4
// and then T, E, X, T.
void ColumnCodeText(OSType code, Str255 text) {
  text[0] = 4;
  PutBE32(text + 1, code);
}

// The folder record the thread names, when it is the folder wanted.
QXFileColumnItem* FolderFromRecord(UInt32 wanted, const UInt8* record, UInt32 length, TreePosition at,
                                   Boolean isHFSPlus, SInt16 vRefNum) {
  QXCatalogRecordParts parts;
  if (!SplitCatalogRecord(record, length, !isHFSPlus, &parts) || parts.dataLength < 2) return nullptr;
  QXCatalogHit hit;
  if (isHFSPlus) {
    // The length test comes before the ID is read, and the ID must be the one asked for: a damaged
    // thread can name another folder.
    if (GetBE16(parts.data) != kCatalogFolderRecord || parts.dataLength < kHFSPlusFolderID + 4 ||
        GetBE32(parts.data + kHFSPlusFolderID) != wanted)
      return nullptr;
    if (!FillCatalogHitFromHFSPlusFolder(&hit, parts.key, parts.keyLength, parts.data, parts.dataLength))
      return nullptr;
  } else {
    if (parts.data[0] != kCatalogFolderRecord || parts.dataLength < kHFSFolderID + 4 ||
        GetBE32(parts.data + kHFSFolderID) != wanted)
      return nullptr;
    if (!FillCatalogHitFromHFSFolder(&hit, parts.key, parts.keyLength, parts.data, parts.dataLength)) return nullptr;
  }
  hit.vRefNum = vRefNum;
  QXCatalogPosition position;
  position.node = PositionNode(at).Value();
  position.record = PositionIndex(at);
  return new QXFileColumnFolder(hit, position);
}

}  // namespace

FSSpec QXFileColumnItem::GetFileSpec() const {
  FSSpec spec{};
  spec.vRefNum = fHit.vRefNum;
  spec.parID = SInt32(fHit.parentID);
  std::memcpy(spec.name, fHit.name, size_t(fHit.name[0]) + 1);
  return spec;
}

// Catalog records are keyed by parent ID and name, so an ID alone finds only the thread. For
// parent 20 the thread may say "Docs" in folder 2; the record found under 2 and "Docs" must then
// be a folder with ID 20. The caller owns the result; null means a step failed.
QXFileColumnItem* QXFileColumnItem::GetParentItem(ZBTree* catalogTree, Boolean isHFSPlus, SInt16 vRefNum) const {
  if (catalogTree == nullptr) return nullptr;
  const UInt32 wanted = fHit.parentID;
  UInt8* record = nullptr;
  UInt32 length = 0;
  TreePosition at = 0;
  if (isHFSPlus) {
    if (FindLargeCatalogThread(catalogTree, wanted, &at, &record, &length) != noErr) return nullptr;
    QXCatalogRecordParts parts;
    HFSPlusCatalogThread thread;
    if (!SplitCatalogRecord(record, length, false, &parts) ||
        !DecodeHFSPlusCatalogThread(parts.data, parts.dataLength, &thread) ||
        thread.recordType != kCatalogFolderThreadRecord)
      return nullptr;
    // This reuses `at`, `record` and `length`, so the thread has to be decoded first; `at` then
    // names the folder's record, the position the new item keeps.
    if (FindLargeCatalogRecord(catalogTree, thread.parentID, thread.nodeName, &at, &record, &length) != noErr)
      return nullptr;
    QXFileColumnItem* folder = FolderFromRecord(wanted, record, length, at, true, vRefNum);
    // A mounted volume: the file system's name of the folder, in full.
    FSRef ref;
    if (folder != nullptr && vRefNum != 0 &&
        MakeFSRefFromDirAndName(&thread.nodeName, SInt32(thread.parentID), vRefNum, &ref, 0) == noErr) {
      Str255 name = {0};
      if (GetFSRefPascalName(&ref, name) == noErr) {
        // An FSSpec name holds at most 63 bytes, and GetFileSpec copies this name into one. If
        // either call above fails, the name from the record stays.
        const UInt8 count = name[0] > 63 ? 63 : name[0];
        folder->fHit.name[0] = count;
        std::memcpy(folder->fHit.name + 1, name + 1, count);
      }
    }
    return folder;
  }
  if (FindSmallCatalogThread(catalogTree, wanted, &at, &record, &length) != noErr) return nullptr;
  QXCatalogRecordParts parts;
  HFSCatalogThread thread;
  if (!SplitCatalogRecord(record, length, true, &parts) ||
      !DecodeHFSCatalogThread(parts.data, parts.dataLength, &thread) ||
      thread.recordType != kCatalogFolderThreadRecord)
    return nullptr;
  if (FindSmallCatalogRecord(catalogTree, thread.parentID, thread.nodeName, &at, &record, &length) != noErr)
    return nullptr;
  return FolderFromRecord(wanted, record, length, at, false, vRefNum);
}

void QXFileColumnFile::GetCreatorText(Str255 text) const { ColumnCodeText(fHit.creator, text); }
void QXFileColumnFile::GetTypeText(Str255 text) const { ColumnCodeText(fHit.fileType, text); }
void QXFileColumnFile::GetCreationDate(Str255 text) const { DateString(fHit.createDate, shortDate, text, nullptr); }
void QXFileColumnFile::GetCreationTime(Str255 text) const { TimeString(fHit.createDate, true, text, nullptr); }
void QXFileColumnFile::GetModificationDate(Str255 text) const {
  DateString(fHit.modifyDate, shortDate, text, nullptr);
}
void QXFileColumnFile::GetModificationTime(Str255 text) const { TimeString(fHit.modifyDate, true, text, nullptr); }
void QXFileColumnFile::GetBackupDate(Str255 text) const { DateString(fHit.backupDate, shortDate, text, nullptr); }
void QXFileColumnFile::GetBackupTime(Str255 text) const { TimeString(fHit.backupDate, true, text, nullptr); }

std::vector<std::unique_ptr<QXFileColumnItem>> BuildHitPath(const QXFileColumnItem& hit, ZBTree* catalogTree,
                                                            Boolean isHFSPlus, Boolean* complete) {
  std::vector<std::unique_ptr<QXFileColumnItem>> path;  // the hit first, then up
  path.emplace_back(hit.Copy());
  // The hit's own ID goes in first, so a loop that leads back to it is caught too.
  std::set<UInt32> met = {hit.GetHit().itemID};
  Boolean whole = true;
  while (path.back()->GetHit().parentID != kHFSRootParentID) {
    const UInt32 parent = path.back()->GetHit().parentID;
    // A repeated ID or a path of more than 100 items ends the climb and returns what was gathered,
    // reported as incomplete. A parent that cannot be found throws instead, and the items so far
    // are freed with `path`.
    if (path.size() > kMaxPathLevels || !met.insert(parent).second) {
      whole = false;
      break;
    }
    QXFileColumnItem* up = path.back()->GetParentItem(catalogTree, isHFSPlus, path.back()->GetHit().vRefNum);
    if (up == nullptr) ThrowOSErr(kErrNilPointer);
    path.emplace_back(up);
  }
  std::vector<std::unique_ptr<QXFileColumnItem>> rootFirst;
  for (auto it = path.rbegin(); it != path.rend(); ++it) rootFirst.push_back(std::move(*it));
  // The index from the root is the level DrawCell indents by: root 0, a folder in it 1, a file in
  // that 2.
  for (size_t i = 0; i < rootFirst.size(); ++i) rootFirst[i]->SetNestingLevel(SInt16(i));
  if (complete) *complete = whole;
  return rootFirst;
}
