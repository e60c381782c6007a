#include "foundation/FolderScans.h"

#include "platform/toolbox/BigEndian.h"

namespace {

constexpr ItemCount kBatch = 32;

bool Matches(const FSCatalogInfo& info, OSType creator, OSType fileType) {
  OSType type = GetBE32(info.finderInfo);
  OSType maker = GetBE32(info.finderInfo + 4);
  return (fileType == kAnyTypeOrCreator || type == fileType) && (creator == kAnyTypeOrCreator || maker == creator);
}

// Stores up to `room` matching items; answers the error that ended the scan
// (errFSNoMoreItems at the end of the folder).
OSErr Scan(const FSRef* folder, OSType creator, OSType fileType, FSRef* items, ItemCount room, ItemCount* found) {
  *found = 0;
  FSIterator iterator;
  if (OSErr err = FSOpenIterator(folder, kFSIterateFlat, &iterator)) return err;
  OSErr err = noErr;
  while (err == noErr && *found < room) {
    FSCatalogInfo infos[kBatch];
    FSRef refs[kBatch];
    ItemCount n = 0;
    err = FSGetCatalogInfoBulk(iterator, kBatch, &n, nullptr, kFSCatInfoFinderInfo, infos, refs, nullptr, nullptr);
    for (ItemCount i = 0; i < n && *found < room; ++i) {
      if (Matches(infos[i], creator, fileType)) items[(*found)++] = refs[i];
    }
  }
  FSCloseIterator(iterator);
  return err;
}

}  // namespace

Boolean FindItemInFolderRefByTypeCreator(const FSRef* folder, OSType creator, OSType fileType, FSRef* item) {
  FSRef found;
  ItemCount n = 0;
  OSErr err = Scan(folder, creator, fileType, &found, 1, &n);
  if (n == 0 || (err != noErr && err != errFSNoMoreItems)) return false;
  if (item) *item = found;
  return true;
}

Boolean FindItemInFolderByTypeCreator(FSVolumeRefNum vRefNum, SInt32 dirID, OSType creator, OSType fileType,
                                      FSRef* item) {
  if (vRefNum == 0 || dirID == 0) return false;
  FSSpec spec;
  FSRef folder;
  if (FSMakeFSSpec(vRefNum, dirID, nullptr, &spec) != noErr || FSpMakeFSRef(&spec, &folder) != noErr) return false;
  return FindItemInFolderRefByTypeCreator(&folder, creator, fileType, item);
}

OSErr CollectItemsInFolderByTypeCreator(const FSRef* folder, OSType creator, OSType fileType, FSRef* items,
                                        ItemCount* count) {
  if (!items || !count || *count == 0) return paramErr;
  ItemCount found = 0;
  OSErr err = Scan(folder, creator, fileType, items, *count, &found);
  *count = found;
  return err == errFSNoMoreItems ? OSErr(noErr) : err;
}
