// The catalog parameter-block calls (PBGetCatInfoSync, PBSetCatInfoSync).
#include <cstring>
#include <memory>
#include <vector>

#include "platform/files/FileRefs.h"
#include "platform/files/Files.h"
#include "platform/files/ForkTable.h"
#include "platform/files/SpecNames.h"
#include "platform/toolbox/Clock.h"

namespace {

// Reads and writes the catalog record of one file or folder through a classic parameter block. The
// item is found by index through a cached folder listing or by name through ResolveClassicName,
// and its node flags then decide whether the block is treated as a file or as a folder. Dates
// cross between UTC records and 32-bit local seconds, with zero standing for an unset date in both
// directions. The listing cache is one static entry shared by all callers and is replaced as soon
// as another folder is walked.
UInt32 LocalSeconds(const UTCDateTime& d) {
  if (IsZeroUTCDateTime(d)) return 0;
  return UnixToMacLocalTime(UTCDateTimeToUnix(d));
}

// Zero gives back the zero date, not a real moment, so an unset date read into a block and written
// back stays unset.
UTCDateTime FromLocalSeconds(UInt32 seconds) {
  if (seconds == 0) return UTCDateTime{};
  return UnixToUTCDateTime(MacLocalTimeToUnix(seconds));
}

// Larger values stop at 0x7FFFFFFF; a plain cast would turn a size of 0x80000000 into a negative
// number.
SInt32 Clamp32(UInt64 v) { return SInt32(v > 0x7FFFFFFF ? 0x7FFFFFFF : v); }

// The last folder listed by index: callers walk a folder with index 1, 2,
// ... and must not pay for a fresh listing at every step. Its item count
// is kept too: an item removed within the second of the last change
// leaves the date as it was, and a walk that removes the items it visits
// must never be handed the removed item's place.
struct FolderListing {
  std::shared_ptr<FileVolume> volume;
  HFSCatalogNodeID folderID = 0;
  UTCDateTime modified{};
  UInt32 valence = 0;
  std::vector<HFSCatalogNodeID> items;
};

// The pointer handed out leads into the static entry and holds only until a later call lists
// again, so ItemOf copies the ID out at once. Even a hit costs one catalog query, for the date and
// the count.
OSErr ListingOf(const NodeRef& folder, const std::vector<HFSCatalogNodeID>** items) {
  static FolderListing* last = new FolderListing();
  FSCatalogInfo info{};
  if (OSErr err = folder.volume->GetCatalogInfo(folder.nodeID, kFSCatInfoContentMod | kFSCatInfoValence, &info,
                                                nullptr, nullptr))
    return err;
  const UTCDateTime& m = info.contentModDate;
  bool same = last->volume == folder.volume && last->folderID == folder.nodeID &&
              last->modified.highSeconds == m.highSeconds && last->modified.lowSeconds == m.lowSeconds &&
              last->modified.fraction == m.fraction && last->valence == info.valence;
  if (!same) {
    // Clearing the volume first makes the entry match no folder. If ListFolder then fails, the
    // next call lists again and does not trust a half-filled list.
    last->volume.reset();
    if (OSErr err = folder.volume->ListFolder(folder.nodeID, &last->items)) return err;
    last->volume = folder.volume;
    last->folderID = folder.nodeID;
    last->modified = m;
    last->valence = info.valence;
  }
  *items = &last->items;
  return noErr;
}

// The item a catalog block names.
OSErr ItemOf(CInfoPBRec* pb, NodeRef* item) {
  HFileInfo& f = pb->hFileInfo;
  // A positive index counts from 1 within the folder: index 3 takes items[2], and in a folder of
  // three items index 4 gives fnfErr, which tells the caller that the walk is over.
  if (f.ioFDirIndex > 0) {
    NodeRef folder;
    if (OSErr err = ResolveClassicName(f.ioVRefNum, f.ioDirID, nullptr, &folder, nullptr, nullptr)) return err;
    const std::vector<HFSCatalogNodeID>* items = nullptr;
    if (OSErr err = ListingOf(folder, &items)) return err;
    if (size_t(f.ioFDirIndex) > items->size()) return fnfErr;
    *item = folder;
    item->nodeID = (*items)[size_t(f.ioFDirIndex) - 1];
    return noErr;
  }
  // A negative index ignores the name and describes the folder given by ioVRefNum and ioDirID
  // itself; with index 0 the name is used.
  const unsigned char* name = f.ioFDirIndex < 0 ? nullptr : f.ioNamePtr;
  OSErr err = ResolveClassicName(f.ioVRefNum, f.ioDirID, name, item, nullptr, nullptr);
  return err;
}

}  // namespace

OSErr PBGetCatInfoSync(CInfoPBPtr pb) {
  NodeRef item;
  OSErr err = ItemOf(pb, &item);
  FSCatalogInfo info{};
  std::u16string name;
  HFSCatalogNodeID parentID = 0;
  if (!err) err = GetNodeInfo(item, kFSCatInfoGettableInfo, &info, &name, &parentID);
  if (err) {
    pb->hFileInfo.ioResult = err;
    return err;
  }
  // With index 0 the name was input and stays as it is. Otherwise the buffer receives a length
  // byte and the characters, so it needs room for a Str63.
  if (pb->hFileInfo.ioNamePtr && pb->hFileInfo.ioFDirIndex != 0) {
    Str63 specName;
    CatalogNameToSpecName(name, item.nodeID, specName);
    std::memcpy(pb->hFileInfo.ioNamePtr, specName, size_t(specName[0]) + 1);
  }
  bool folder = (info.nodeFlags & kFSNodeIsDirectoryMask) != 0;
  if (folder) {
    DirInfo& d = pb->dirInfo;
    d.ioFRefNum = 0;
    d.ioFlAttrib = SInt8(info.nodeFlags & 0xFF);
    d.ioACUser = SInt8(info.userPrivileges);
    UnpackDInfo(info.finderInfo, &d.ioDrUsrWds);
    d.ioDrDirID = SInt32(item.nodeID);
    // The field has 16 bits, so a folder of 70000 items reports 65535.
    d.ioDrNmFls = UInt16(info.valence > 0xFFFF ? 0xFFFF : info.valence);
    std::memset(d.filler3, 0, sizeof d.filler3);
    d.ioDrCrDat = LocalSeconds(info.createDate);
    d.ioDrMdDat = LocalSeconds(info.contentModDate);
    d.ioDrBkDat = LocalSeconds(info.backupDate);
    UnpackDXInfo(info.extFinderInfo, &d.ioDrFndrInfo);
    d.ioDrParID = SInt32(parentID);
  } else {
    HFileInfo& f = pb->hFileInfo;
    // An open access path: a busy file's deletion tells it from a busy folder.
    f.ioFRefNum = ForkTable::Instance().FirstOpenRefNum(item);
    f.ioFlAttrib = SInt8(info.nodeFlags & 0xFF);
    f.ioACUser = SInt8(info.userPrivileges);
    UnpackFInfo(info.finderInfo, &f.ioFlFndrInfo);
    // This replaces the folder ID the caller passed in, so a walk by index must put ioDirID back
    // before the next call.
    f.ioDirID = SInt32(item.nodeID);
    f.ioFlStBlk = 0;
    f.ioFlLgLen = Clamp32(info.dataLogicalSize);
    f.ioFlPyLen = Clamp32(info.dataPhysicalSize);
    f.ioFlRStBlk = 0;
    f.ioFlRLgLen = Clamp32(info.rsrcLogicalSize);
    f.ioFlRPyLen = Clamp32(info.rsrcPhysicalSize);
    f.ioFlCrDat = LocalSeconds(info.createDate);
    f.ioFlMdDat = LocalSeconds(info.contentModDate);
    f.ioFlBkDat = LocalSeconds(info.backupDate);
    UnpackFXInfo(info.extFinderInfo, &f.ioFlXFndrInfo);
    f.ioFlParID = SInt32(parentID);
    f.ioFlClpSiz = 0;
  }
  pb->hFileInfo.ioResult = noErr;
  return noErr;
}

// All five groups in `which` are stored from the block, so a caller changing one field first fills
// the block with PBGetCatInfoSync and then restores ioDirID. The index is not looked at here.
OSErr PBSetCatInfoSync(CInfoPBPtr pb) {
  HFileInfo& f = pb->hFileInfo;
  NodeRef item;
  OSErr err = ResolveClassicName(f.ioVRefNum, f.ioDirID, f.ioNamePtr, &item, nullptr, nullptr);
  FSCatalogInfo current{};
  // The item's own flags choose the layout, not the attribute bits in the caller's block.
  if (!err) err = GetNodeInfo(item, kFSCatInfoNodeFlags, &current, nullptr, nullptr);
  if (err) {
    f.ioResult = err;
    return err;
  }
  FSCatalogInfo info{};
  if (current.nodeFlags & kFSNodeIsDirectoryMask) {
    const DirInfo& d = pb->dirInfo;
    PackDInfo(d.ioDrUsrWds, info.finderInfo);
    PackDXInfo(d.ioDrFndrInfo, info.extFinderInfo);
    info.createDate = FromLocalSeconds(d.ioDrCrDat);
    info.contentModDate = FromLocalSeconds(d.ioDrMdDat);
    info.backupDate = FromLocalSeconds(d.ioDrBkDat);
  } else {
    PackFInfo(f.ioFlFndrInfo, info.finderInfo);
    PackFXInfo(f.ioFlXFndrInfo, info.extFinderInfo);
    info.createDate = FromLocalSeconds(f.ioFlCrDat);
    info.contentModDate = FromLocalSeconds(f.ioFlMdDat);
    info.backupDate = FromLocalSeconds(f.ioFlBkDat);
  }
  FSCatalogInfoBitmap which = kFSCatInfoFinderInfo | kFSCatInfoFinderXInfo | kFSCatInfoCreateDate |
                              kFSCatInfoContentMod | kFSCatInfoBackupDate;
  err = item.volume->SetCatalogInfo(item.nodeID, which, info);
  f.ioResult = err;
  return err;
}
