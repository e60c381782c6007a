/*
 * Lists a volume's items folder by folder and counts them. SetVolume must succeed first, because
 * it records the volume and sizes the folder queue; SetStartFolder then resolves the start folder
 * and calls Restart, which opens the iterator. NextFile repeats NextItem, which relies on
 * FetchNext to step through the batch arrays, refill them, queue subfolders and open the next
 * queued folder when one runs out. CountItems uses an iterator and a pending list of its own, so
 * it leaves the listing position alone.
 */
#include "devices/ZCarbonFileEnumerator.h"

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr FSCatalogInfoBitmap kItemInfo = kFSCatInfoNodeFlags | kFSCatInfoVolume | kFSCatInfoParentDirID |
                                          kFSCatInfoNodeID | kFSCatInfoAllDates | kFSCatInfoPermissions |
                                          kFSCatInfoFinderInfo | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes |
                                          kFSCatInfoSharingFlags | kFSCatInfoUserPrivs;

// HFS and HFS Plus volumes keep file and folder counts of their own.
bool KeepsCounts(const FSVolumeInfo& info) {
  return info.filesystemID == 0 && (info.signature == kHFSPlusSigWord || info.signature == kHFSSigWord);
}

}  // namespace

ZCarbonFileEnumerator::ZCarbonFileEnumerator(ZProgress* progress, bool descend)
    : ZVolFileEnumerator(progress, descend),
      fIterator(nullptr),
      fStartRef{},
      fBatchPosition(0),
      fBatchCount(0),
      fFinished(true),
      fBatchCapacity(kBatchCapacity) {}

ZCarbonFileEnumerator::~ZCarbonFileEnumerator() { CloseIterator(); }

OSErr ZCarbonFileEnumerator::Create(ZVolFileEnumerator** out, FSVolumeRefNum vRefNum, ZProgress* progress,
                                    UInt32 startFolderID, bool descend, UInt16 folderListMode) {
  if (out == nullptr) return paramErr;
  *out = nullptr;
  if (folderListMode != kFolderListFIFO) return paramErr;
  std::unique_ptr<ZCarbonFileEnumerator> e;
  try {
    e.reset(new ZCarbonFileEnumerator(progress, descend));
    // Both arrays need fBatchCapacity entries before the first fetch, since FetchNext hands their
    // raw storage to the bulk call with that count.
    e->fInfos.resize(e->fBatchCapacity);
    e->fSpecs.resize(e->fBatchCapacity);
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  e->fFolderListMode = folderListMode;
  // The volume goes first: SetStartFolder answers nsvErr while fVRefNum is 0. If either call
  // fails, the unique_ptr destroys the enumerator and *out stays null.
  if (OSErr err = e->SetVolume(vRefNum)) return err;
  if (OSErr err = e->SetStartFolder(startFolderID)) return err;
  *out = e.release();
  return noErr;
}

void ZCarbonFileEnumerator::CloseIterator() {
  if (fIterator != nullptr) {
    FSCloseIterator(fIterator);
    fIterator = nullptr;
  }
}

// The catalog record gives the folder's parent ID and name; with the volume these form an FSSpec,
// which is then converted to the FSRef.
OSErr ZCarbonFileEnumerator::RefOfFolderID(FSVolumeRefNum vRefNum, UInt32 folderID, FSRef* ref) {
  Str255 name = {0};
  CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = vRefNum;
  // Index -1 asks for the directory whose ID is in ioDrDirID; ioNamePtr is then output only and
  // receives its name.
  pb.dirInfo.ioFDirIndex = -1;
  pb.dirInfo.ioDrDirID = SInt32(folderID);
  if (OSErr err = PBGetCatInfoSync(&pb)) return err;
  FSSpec spec{};
  spec.vRefNum = vRefNum;
  spec.parID = pb.dirInfo.ioDrParID;
  // An FSSpec name holds a length byte and at most 63 characters. For a length of 70 this copies
  // 64 bytes, and the next line lowers the length byte to 63 to match.
  std::memcpy(spec.name, name, size_t(name[0] > 63 ? 63 : name[0]) + 1);
  if (name[0] > 63) spec.name[0] = 63;
  return FSpMakeFSRef(&spec, ref);
}

OSErr ZCarbonFileEnumerator::SetVolume(FSVolumeRefNum vRefNum) {
  fFolderCount = fFileCount = 0;
  FSVolumeInfo info{};
  FSVolumeRefNum actual = 0;
  OSErr err = FSGetVolumeInfo(vRefNum, 0, &actual, kFSVolInfoFSInfo, &info, nullptr, nullptr);
  if (err) {
    fVRefNum = 0;
    return err;
  }
  fVRefNum = actual;
  if (info.signature == kHFSPlusSigWord || (info.signature == kHFSSigWord && info.filesystemID == 0)) {
    err = FSGetVolumeInfo(actual, 0, nullptr, kFSVolInfoFileCount | kFSVolInfoDirCount, &info, nullptr, nullptr);
    if (err) {
      fVRefNum = 0;
      return err;
    }
    AllocateQueue(info.folderCount != 0 ? info.folderCount : kMaxFolderList);
  } else {
    AllocateQueue(kMaxFolderList);
  }
  return noErr;
}

OSErr ZCarbonFileEnumerator::SetStartFolder(UInt32 folderID) {
  if (fVRefNum == 0) return nsvErr;
  fFolderCount = fFileCount = 0;
  if (folderID == fsRtParID) folderID = fsRtDirID;
  FSRef ref{};
  OSErr err = RefOfFolderID(fVRefNum, folderID, &ref);
  if (!err) {
    fStartRef = ref;
    err = Restart();
  }
  // A zero ID records the failure, and CountItems then answers kEnumeratorNoStartFolder.
  fStartFolderID = err ? 0 : folderID;
  return err;
}

OSErr ZCarbonFileEnumerator::Restart() {
  if (fVRefNum == 0) return nsvErr;
  CloseIterator();
  EmptyFolderList();
  // Marks the batch as used up so that the first FetchNext reads a new one: with a capacity of 100
  // the position starts at 101, becomes 102, and 102 is past the count of 100.
  fBatchCount = fBatchCapacity;
  fBatchPosition = fBatchCapacity + 1;
  OSErr err = FSOpenIterator(&fStartRef, kFSIterateFlat, &fIterator);
  if (!err) {
    FSCatalogInfo info{};
    err = FSGetCatalogInfo(&fStartRef, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr);
    // The folder being read stays queued until its iterator runs dry, so the PopFolder in
    // FetchNext has this entry to remove before the next folder is looked up.
    if (!err) err = PushFolder(info.nodeID);
  }
  fFinished = err != noErr;
  return err;
}

OSErr ZCarbonFileEnumerator::FetchNext() {
  if (fVRefNum == 0) return nsvErr;
  while (true) {
    if (fFinished) return fnfErr;
    if (++fBatchPosition <= fBatchCount) break;
    fBatchPosition = 0;
    fBatchCount = 0;
    ItemCount actual = 0;
    // The iterator is null after a vanished folder was skipped below; that is treated as an
    // exhausted folder, so the queue moves on.
    OSErr err = fIterator == nullptr ? OSErr(errFSNoMoreItems)
                                     : FSGetCatalogInfoBulk(fIterator, fBatchCapacity, &actual, nullptr, kItemInfo,
                                                            fInfos.data(), nullptr, fSpecs.data(), nullptr);
    fBatchCount = UInt32(actual);
    // The end marker comes with the last items, then alone.
    if (err && err != errFSNoMoreItems) return err;
    // The position is 0 here, so the next pass makes it 1 and stops at the first new item.
    if (actual != 0) continue;
    // This folder is done: on to the next one met.
    CloseIterator();
    if (PopFolder(nullptr) != noErr) {
      fFinished = true;
      return fnfErr;
    }
    FSRef next{};
    err = RefOfFolderID(fVRefNum, CurrentFolder(), &next);
    if (!err) err = FSOpenIterator(&next, kFSIterateFlat, &fIterator);
    // A folder removed since it was met is skipped: fnfErr here would read
    // as the end of the whole listing.
    if (err == fnfErr || err == dirNFErr) continue;
    if (err) return err;
  }
  const FSCatalogInfo& info = fInfos[fBatchPosition - 1];
  if (fDescend && (info.nodeFlags & kFSNodeIsDirectoryMask)) return PushFolder(info.nodeID);
  return noErr;
}

OSErr ZCarbonFileEnumerator::NextItem(VolFileItemRec* item) {
  // A full folder list still leaves the item current: it is filled in and
  // the error reported.
  OSErr err = FetchNext();
  if (err && err != kEnumeratorFolderListFull) return err;
  if (item == nullptr) return paramErr;
  const FSCatalogInfo& info = fInfos[fBatchPosition - 1];
  item->spec = fSpecs[fBatchPosition - 1];
  item->isFolder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
  item->nodeFlags = info.nodeFlags;
  item->nodeID = info.nodeID;
  item->createDate = info.createDate.lowSeconds;
  item->contentModDate = info.contentModDate.lowSeconds;
  item->backupDate = info.backupDate.lowSeconds;
  // These fields are not written for a folder, so a caller must look at isFolder before reading
  // them.
  if (!item->isFolder) {
    item->attributeModDate = info.attributeModDate.lowSeconds;
    item->accessDate = info.accessDate.lowSeconds;
    item->dataLogicalSize = info.dataLogicalSize;
    item->rsrcLogicalSize = info.rsrcLogicalSize;
    FInfo finder;
    UnpackFInfo(info.finderInfo, &finder);
    item->fileType = finder.fdType;
    item->creator = finder.fdCreator;
    item->finderFlags = finder.fdFlags;
    item->iconLocation = finder.fdLocation;
    item->reservedFinderField = UInt16(finder.fdFldr);
  }
  return err;
}

OSErr ZCarbonFileEnumerator::NextFile(VolFileItemRec* item) {
  while (true) {
    // A full folder list ends the loop too, and the item filled in is then a folder; calling again
    // continues the listing.
    if (OSErr err = NextItem(item)) return err;
    if (!item->isFolder) return noErr;
  }
}

OSErr ZCarbonFileEnumerator::CountItems() {
  if (fVRefNum == 0) return nsvErr;
  if (fStartFolderID == 0) return kEnumeratorNoStartFolder;
  // The volume's own counts cover the whole tree, so they fit only a descending count from the
  // root.
  if (fStartFolderID == fsRtDirID && fDescend) {
    FSVolumeInfo info{};
    OSErr err = FSGetVolumeInfo(fVRefNum, 0, nullptr, kFSVolInfoFSInfo | kFSVolInfoFileCount | kFSVolInfoDirCount,
                                &info, nullptr, nullptr);
    if (err) return err;
    // Two zero counts are not taken as an answer; the folders are walked instead.
    if (KeepsCounts(info) && (info.fileCount != 0 || info.folderCount != 0)) {
      fFileCount = info.fileCount;
      fFolderCount = info.folderCount;
      return noErr;
    }
  }

  // Folders still to be read; it grows with the tree, so wide trees with
  // more pending folders than any fixed list can hold are counted too.
  std::vector<UInt32> pending;
  UInt32 files = 0, folders = 0;
  FSCatalogInfo infos[kCountBatch];
  FSIterator iterator = nullptr;
  OSErr err = FSOpenIterator(&fStartRef, kFSIterateFlat, &iterator);
  if (!err && fProgress) err = fProgress->Check();
  try {
    while (!err) {
      if (iterator != nullptr) {
        ItemCount actual = 0;
        err = FSGetCatalogInfoBulk(iterator, kCountBatch, &actual, nullptr, kFSCatInfoNodeFlags | kFSCatInfoNodeID,
                                   infos, nullptr, nullptr, nullptr);
        // Items are counted before the error is looked at, since the last ones may arrive together
        // with errFSNoMoreItems.
        for (ItemCount i = 0; i < actual; i++) {
          if (infos[i].nodeFlags & kFSNodeIsDirectoryMask) {
            folders++;
            if (fDescend) pending.push_back(infos[i].nodeID);
          } else {
            files++;
          }
        }
        if (err && err != errFSNoMoreItems) break;
        err = fProgress ? fProgress->Check() : OSErr(noErr);
        // A folder is left only after an empty batch: 60 items can come as 25, 25, 10 and then 0.
        // The assignment above has already cleared the end marker.
        if (err || actual != 0) continue;
        FSCloseIterator(iterator);
        iterator = nullptr;
      }
      if (pending.empty()) {
        err = errFSNoMoreItems;
        break;
      }
      UInt32 next = pending.back();
      pending.pop_back();
      FSRef ref{};
      err = RefOfFolderID(fVRefNum, next, &ref);
      if (!err) err = FSOpenIterator(&ref, kFSIterateFlat, &iterator);
      // A folder removed since it was met has nothing left to count.
      if (err == fnfErr || err == dirNFErr) err = noErr;
    }
  } catch (const std::bad_alloc&) {
    err = memFullErr;
  }
  if (iterator != nullptr) FSCloseIterator(iterator);
  // errFSNoMoreItems is the normal end of the walk. After an error other than these two, the
  // member counts keep their earlier values.
  if (err == errFSNoMoreItems || err == fnfErr) {
    fFileCount = files;
    fFolderCount = folders;
    return noErr;
  }
  return err;
}
