/*
 * Copies a file or a folder tree through File Manager calls, forks and catalog information
 * included. CopyObjectTree sets up a Walk, which carries the buffer, the destination's traits, the
 * filter and the current item name through the helpers. A name read from the source passes through
 * conflict handling, creation and the filter call in that one shared field, so the order of those
 * steps matters. Outside drop boxes an item carries a busy date, and a file also a busy type,
 * until its contents are in; only then is its real information set.
 */
#include "devices/CopyObjectTree.h"

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/VolumeQueries.h"
#include "platform/toolbox/Clock.h"

namespace {

// For symbolic link files, whose Finder information is left out of the catalog call and set by
// FSpSetFInfo afterwards.
constexpr FSCatalogInfoBitmap kSymlinkCatalogInfo = kCopyCatalogInfo & ~kFSCatInfoFinderInfo;  // 0x17E3
constexpr UInt32 kBusyLocalDate = 0x4F3AFDB0;
constexpr OSType kBusyType = 0x627A7920;       // 'bzy '
constexpr OSType kSymlinkType = 0x736C6E6B;    // 'slnk'
constexpr OSType kSymlinkCreator = 0x72686170;  // 'rhap'
constexpr TextEncoding kNoEncodingHint = 0xFFFF;
constexpr UInt32 kDefaultBufferSize = 0x40000;
// These bounds and the default are multiples of 512. CopyFork needs this, since it pads the last
// chunk up to a 512-byte boundary within the same buffer.
constexpr UInt32 kMinBufferSize = 1024;
constexpr UInt32 kMaxBufferSize = 0x200000;
// Reads and writes continue from each fork's own mark, so the offset passed along with this mode
// is 0 throughout.
constexpr UInt16 kUncachedAtMark = fsAtMark | noCacheMask;
constexpr size_t kForkListStep = 9;
constexpr UniChar kSpace = 0x20;
constexpr UniChar kDot = 0x2E;

// Shared by the whole copy.
struct CopyParams {
  UTCDateTime busyDate{};
  std::unique_ptr<UInt8[]> buffer;
  size_t bufferSize = 0;
  // In a drop box an item may be out of reach once created. It therefore gets no busy marks, and
  // its information is not set again afterwards.
  bool destIsDropBox = false;
  // A local destination gets its last chunk padded to whole blocks. On any other, a fork that
  // already exists when it is to be created is accepted.
  bool destIsLocal = true;
  UInt32 dupeAction = kDupeActionRename;
};

struct FilterParams {
  FSCatalogInfoBitmap whichInfo = 0;
  CopyObjectFilterProcPtr proc = nullptr;
  FSSpec spec{};
  // Also carries each source name to the creation call.
  HFSUniStr255 name{};
  bool wantSpec = false;
  bool wantName = false;
  void* data = nullptr;
};

// State of one CopyObjectTree call. maxLevels 0 means no limit, and depth counts the folder levels
// now being walked, which is also the level given to the filter.
struct Walk {
  CopyParams copy;
  FilterParams filter;
  UInt32 maxLevels = 0;
  UInt32 depth = 0;
};

// A refNum of 0 means the destination fork is not open yet and CopyFork must create and open it
// itself.
struct ForkEntry {
  HFSUniStr255 name{};
  UInt64 size = 0;
  FSIORefNum refNum = 0;
};

bool SameName(const HFSUniStr255& a, const HFSUniStr255& b) {
  return a.length == b.length && std::memcmp(a.unicode, b.unicode, size_t(a.length) * sizeof(UniChar)) == 0;
}

bool IsFolder(const FSCatalogInfo& info) { return (info.nodeFlags & kFSNodeIsDirectoryMask) != 0; }

// The Finder must lay out a copy afresh (the flag sits at the same place in
// file and folder information).
void ClearInitedFlag(FSCatalogInfo* info) { info->finderInfo[8] &= UInt8(~(kHasBeenInited >> 8)); }

// Without this a copy of a 0555 folder could not be filled; it is created as 0755 instead. Outside
// drop boxes the source's own mode is put back at the end.
void AddOwnerAccess(FSCatalogInfo* info) { info->permissions[2] |= 0700; }

// ---- volumes ---------------------------------------------------------------

// Whether the folder is a drop box for the user. The volumes here have no
// access-privilege model, so the POSIX mode decides, as on a volume without
// privileges: others may write and search but not read.
OSErr IsDropBox(const FSRef& folder, bool* dropBox) {
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(&folder, kFSCatInfoNodeFlags | kFSCatInfoPermissions, &info, nullptr, nullptr,
                                   nullptr))
    return err;
  // SetUp passes the destination here, so this is also what rejects a copy into something that is
  // not a folder.
  if (!IsFolder(info)) return errFSNotAFolder;
  *dropBox = (info.permissions[2] & 7) == 3;
  return noErr;
}

// Walks up from `inner`: true when it is `outer` or lies inside it; the
// error of a step that fails otherwise.
OSErr IsSameOrInside(const FSRef& inner, const FSRef& outer, bool* inside) {
  *inside = false;
  FSRef current = inner;
  while (true) {
    OSErr err = FSCompareFSRefs(&current, &outer);
    if (err == noErr) {
      *inside = true;
      return noErr;
    }
    // Items on different volumes cannot contain each other, so this is an answer and not a
    // failure.
    if (err == kDiffVolErr) return noErr;
    if (err != errFSRefsDifferent) return err;
    FSCatalogInfo info{};
    FSRef parent{};
    if ((err = FSGetCatalogInfo(&current, kFSCatInfoParentDirID, &info, nullptr, nullptr, &parent))) return err;
    // The root directory has been compared and has no parent to climb to, so the search ends with
    // false.
    if (info.parentDirID == fsRtParID) return noErr;
    current = parent;
  }
}

// ---- deleting --------------------------------------------------------------

void Unlock(const FSRef& item, FSCatalogInfo* info) {
  // A locked item cannot be deleted. The caller must have fetched nodeFlags into info; a failure
  // to clear the lock shows up in the deletion that follows.
  if (info->nodeFlags & kFSNodeLockedMask) {
    info->nodeFlags &= ~kFSNodeLockedMask;
    FSSetCatalogInfo(&item, kFSCatInfoNodeFlags, info);
  }
}

// A folder goes with everything inside it, depth first; errors inside are
// not reported.
OSErr DeleteItem(const FSRef& item) {
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(&item, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr)) return err;
  if (IsFolder(info)) {
    FSIterator it = nullptr;
    // The delete kind of iterator is meant for removing items while it is open. If it cannot be
    // opened the folder is still tried below, and FSDeleteObject refuses one that is not empty.
    if (FSOpenIterator(&item, kFSIterateDelete, &it) == noErr) {
      while (true) {
        ItemCount n = 0;
        FSRef child{};
        OSErr err = FSGetCatalogInfoBulk(it, 1, &n, nullptr, kFSCatInfoNone, nullptr, &child, nullptr, nullptr);
        // The count is looked at before the error, because one call can deliver the last item
        // together with the end-of-list result.
        if (n == 1) DeleteItem(child);
        if (err) break;
      }
      FSCloseIterator(it);
    }
  }
  Unlock(item, &info);
  return FSDeleteObject(&item);
}

// ---- names -----------------------------------------------------------------

OSErr LookUp(const FSRef& folder, const std::vector<UniChar>& name, FSRef* ref) {
  return FSMakeFSRefUnicode(&folder, name.size(), name.data(), kNoEncodingHint, ref);
}

// An existing item of the copy's name: replaced, renamed around or left to
// make the creation fail. The item to be replaced must not hold the source.
OSErr ResolveConflict(Walk& w, const FSRef& source, const FSRef& destDir) {
  // A reference, so a rename changes the shared name itself and both the creation and the filter
  // see the new one.
  HFSUniStr255& name = w.filter.name;
  FSRef existing{};
  OSErr err = FSMakeFSRefUnicode(&destDir, name.length, name.unicode, kNoEncodingHint, &existing);
  if (err == fnfErr) return noErr;
  if (err) return err;
  switch (w.copy.dupeAction) {
    case kDupeActionReplace: {
      // Copying /X/foo/bar/foo into /X finds /X/foo in the way, and deleting that would destroy
      // the source before it is read. The same holds for copying an item into the folder it is
      // already in. Both end in dupFNErr.
      bool holdsSource = false;
      if ((err = IsSameOrInside(source, existing, &holdsSource))) return err;
      if (holdsSource) return dupFNErr;
      return DeleteItem(existing);
    }
    case kDupeActionRename:
      return MakeUniqueCopyName(&destDir, &name);
    default:
      return noErr;
  }
}

// ---- forks -----------------------------------------------------------------

OSErr CopyFork(Walk& w, const FSRef& source, const FSRef& dest, const HFSUniStr255& forkName, UInt64 size,
               FSIORefNum destRefNum) {
  CopyParams& p = w.copy;
  // A nonzero destRefNum was opened by CopyForks, which also closes it. With 0 the fork is created
  // here, then opened and closed here as well.
  if (destRefNum == 0) {
    OSErr err = FSCreateFork(&dest, forkName.length, forkName.unicode);
    if (err == errFSForkExists && !p.destIsLocal) err = noErr;
    if (err) return err;
  }
  // Creating an empty fork is all it needs; there is nothing to open or write.
  if (size == 0) return noErr;
  bool openedHere = false;
  if (destRefNum == 0) {
    if (OSErr err = FSOpenFork(&dest, forkName.length, forkName.unicode, fsWrPerm, &destRefNum)) return err;
    openedHere = true;
  }
  FSIORefNum sourceRefNum = 0;
  OSErr err = FSOpenFork(&source, forkName.length, forkName.unicode, fsRdPerm, &sourceRefNum);
  // The space is requested before the loop, so an error here ends the copy before any data is
  // written.
  if (!err) err = FSAllocateFork(destRefNum, kFSAllocNoRoundUpMask, fsFromStart, 0, size, nullptr);
  UInt64 remaining = size;
  while (!err && remaining != 0) {
    const size_t chunk = remaining > p.bufferSize ? p.bufferSize : size_t(remaining);
    ByteCount got = 0;
    if ((err = FSReadFork(sourceRefNum, kUncachedAtMark, 0, chunk, p.buffer.get(), &got))) break;
    size_t toWrite = chunk;
    // With a 1024-byte buffer and a 700-byte fork, chunk is 700 and toWrite is (700 + 511) rounded
    // down to 512s, or 1024. The 324 bytes past the data are zeroed so that leftovers of an
    // earlier chunk are not written.
    if (remaining <= p.bufferSize && p.destIsLocal) {
      // Whole blocks on a local volume; the size is set exactly below.
      toWrite = (chunk + 511) & ~size_t(511);
      std::memset(p.buffer.get() + chunk, 0, toWrite - chunk);
    }
    err = FSWriteFork(destRefNum, kUncachedAtMark, 0, toWrite, p.buffer.get(), nullptr);
    remaining -= chunk;
  }
  // Cuts off the padding: the 700-byte fork written as 1024 bytes goes back to 700. A size that is
  // a multiple of 512 was never padded.
  if (!err && p.destIsLocal && size % 512 != 0) err = FSSetForkSize(destRefNum, fsFromStart, SInt64(size));
  if (sourceRefNum != 0) {
    // Forks are closed on failure too. A close error counts only when nothing failed earlier, so
    // the first cause is the one returned.
    OSErr closed = FSCloseFork(sourceRefNum);
    if (!err) err = closed;
  }
  if (openedHere) {
    OSErr closed = FSCloseFork(destRefNum);
    if (!err) err = closed;
  }
  return err;
}

// Lists the source's forks first, then writes data, resource and named forks in that order.
// Folders come through here too, since they can have named forks; sizes not found in the listing
// stay 0.
OSErr CopyForks(Walk& w, const FSRef& source, const FSRef& dest) {
  HFSUniStr255 dataName{}, rsrcName{};
  if (OSErr err = FSGetDataForkName(&dataName)) return err;
  if (OSErr err = FSGetResourceForkName(&rsrcName)) return err;
  UInt64 dataSize = 0, rsrcSize = 0;
  std::vector<ForkEntry> named;
  CatPositionRec position{};
  while (true) {
    ForkEntry fork;
    SInt64 size = 0;
    OSErr err = FSIterateForks(&source, &position, &fork.name, &size, nullptr);
    if (err == errFSNoMoreItems) break;
    if (err) return err;
    fork.size = UInt64(size);
    if (SameName(fork.name, dataName)) {
      dataSize = fork.size;
    } else if (SameName(fork.name, rsrcName)) {
      rsrcSize = fork.size;
    } else {
      try {
        // Grows nine entries at a time in place of the vector's own growth, since each entry holds
        // a full 255-unit name.
        if (named.size() == named.capacity()) named.reserve(named.size() + kForkListStep);
        named.push_back(fork);
      } catch (const std::bad_alloc&) {
        return memFullErr;
      }
    }
  }

  // A drop box may refuse opening a fork once the file is in it: open every
  // destination fork before writing any.
  ForkEntry data{dataName, dataSize, 0}, rsrc{rsrcName, rsrcSize, 0};
  // Holds pointers into named as well, so named must not grow from here on.
  std::vector<ForkEntry*> opened;
  OSErr err = noErr;
  if (w.copy.destIsDropBox) {
    for (ForkEntry* f : {&data, &rsrc}) {
      // Empty data and resource forks are not copied below, so they need no opening.
      if (err || f->size == 0) continue;
      if (!(err = FSOpenFork(&dest, f->name.length, f->name.unicode, fsWrPerm, &f->refNum))) opened.push_back(f);
    }
    for (ForkEntry& f : named) {
      if (err) break;
      err = FSCreateFork(&dest, f.name.length, f.name.unicode);
      // A drop box may deny the creation although the fork can be written; the open that follows
      // decides.
      if (err == afpAccessDenied) err = noErr;
      if (!err && !(err = FSOpenFork(&dest, f.name.length, f.name.unicode, fsWrPerm, &f.refNum))) opened.push_back(&f);
    }
  }
  if (!err && data.size != 0) err = CopyFork(w, source, dest, data.name, data.size, data.refNum);
  if (!err && rsrc.size != 0) err = CopyFork(w, source, dest, rsrc.name, rsrc.size, rsrc.refNum);
  // Empty named forks go through CopyFork as well, which creates them when they were not opened
  // above.
  for (ForkEntry& f : named) {
    if (err) break;
    err = CopyFork(w, source, dest, f.name, f.size, f.refNum);
  }
  for (ForkEntry* f : opened) {
    OSErr closed = FSCloseFork(f->refNum);
    if (!err) err = closed;
  }
  return err;
}

// ---- items -----------------------------------------------------------------

// The copy of one file into destDir, with w.filter.name as its name (the
// source's unless a rename happened). *info ends as the information set on
// the copy.
OSErr CopyFileItem(Walk& w, const FSRef& source, const FSRef& destDir, FSCatalogInfo* info, FSRef* newRef) {
  CopyParams& p = w.copy;
  if (OSErr err = FSGetCatalogInfo(&source, kCopyCatalogInfo, info, &w.filter.name, nullptr, nullptr)) return err;
  // Must come before the creation: it may free the name by deleting the old item, or change the
  // name the copy gets.
  if (OSErr err = ResolveConflict(w, source, destDir)) return err;
  ClearInitedFlag(info);
  // No server-side copy: no volume here offers one, so every file is copied by hand.
  FInfo finder;
  UnpackFInfo(info->finderInfo, &finder);
  // The true type, flags, date and permissions are saved here because info is about to be altered
  // for the creation.
  const OSType type = finder.fdType;
  const UInt16 nodeFlags = info->nodeFlags;
  const UTCDateTime created = info->createDate;
  UInt32 permissions[4];
  std::memcpy(permissions, info->permissions, sizeof permissions);
  if (!p.destIsDropBox) {
    finder.fdType = kBusyType;
    PackFInfo(finder, info->finderInfo);
    info->createDate = p.busyDate;
  }
  // The copy must not be locked while its forks are still to be written.
  info->nodeFlags &= ~kFSNodeLockedMask;
  AddOwnerAccess(info);

  HFSUniStr255& name = w.filter.name;
  OSErr err = FSCreateFileUnicode(&destDir, name.length, name.unicode, kCopyCatalogInfo, info, newRef, nullptr);
  // Tells a failed creation from a later failure. When the creation fails, for instance on a
  // duplicate name, newRef is no copy of ours and must not be deleted.
  const bool madeCopy = err == noErr;
  if (!err) err = CopyForks(w, source, *newRef);
  if (!err && !p.destIsDropBox) {
    finder.fdType = type;
    PackFInfo(finder, info->finderInfo);
    info->nodeFlags = nodeFlags;
    info->createDate = created;
    std::memcpy(info->permissions, permissions, sizeof permissions);
    if (type == kSymlinkType && finder.fdCreator == kSymlinkCreator) {
      err = FSSetCatalogInfo(newRef, kSymlinkCatalogInfo, info);
      FSSpec spec{};
      if (!err) err = FSGetCatalogInfo(newRef, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
      if (!err) err = FSpSetFInfo(&spec, &finder);
    } else {
      err = FSSetCatalogInfo(newRef, kCopyCatalogInfo, info);
    }
  }
  // A file whose forks or final information failed is removed, so no half-written copy stays under
  // the real name.
  if (err && madeCopy) DeleteItem(*newRef);
  return err;
}

// A new folder in destDir named w.filter.name, with the information of
// `info` (the source's) while its contents are copied.
OSErr CreateFolderItem(Walk& w, const FSRef& source, const FSRef& destDir, const FSCatalogInfo& info, FSRef* newRef) {
  // Works on its own copy, because the caller keeps info unaltered for FinishFolder.
  FSCatalogInfo writing = info;
  ClearInitedFlag(&writing);
  if (!w.copy.destIsDropBox) writing.createDate = w.copy.busyDate;
  AddOwnerAccess(&writing);
  HFSUniStr255& name = w.filter.name;
  OSErr err = FSCreateDirectoryUnicode(&destDir, name.length, name.unicode, kCopyCatalogInfo, &writing, newRef,
                                       nullptr, nullptr);
  if (!err) err = CopyForks(w, source, *newRef);
  return err;
}

// The folder's own information, put on its copy once the contents are in:
// set before, a read-only folder could not be filled and writing the
// contents would change its modification date.
OSErr FinishFolder(Walk& w, const FSRef& copy, FSCatalogInfo info) {
  if (w.copy.destIsDropBox) return noErr;
  // The information passed in is the source's own, so the flag has to be cleared again here or the
  // final call would bring it back.
  ClearInitedFlag(&info);
  return FSSetCatalogInfo(&copy, kCopyCatalogInfo, &info);
}

// Fills in what the caller asked for beyond the copy's own information, and
// the copy's FSSpec when wanted.
OSErr Refresh(Walk& w, const FSRef& copy, FSCatalogInfo* info) {
  // Fields the copy already has are masked out, so info keeps the values it holds for them and
  // only the extra ones are read from the new item.
  return FSGetCatalogInfo(&copy, w.filter.whichInfo & ~kCopyCatalogInfo, info, nullptr,
                          w.filter.wantSpec ? &w.filter.spec : nullptr, nullptr);
}

// Needs a filter to be set, which the callers check. A true result makes WalkLevel pass over a
// folder's contents; for the top item the result is ignored.
Boolean Report(Walk& w, Boolean containerChanged, UInt32 level, OSErr error, const FSCatalogInfo& info,
               const FSRef& ref) {
  return w.filter.proc(containerChanged, level, error, &info, &ref, w.filter.wantSpec ? &w.filter.spec : nullptr,
                       w.filter.wantName ? &w.filter.name : nullptr, w.filter.data);
}

OSErr WalkLevel(Walk& w, const FSRef& sourceFolder, const FSRef& destFolder) {
  // With maxLevels 1 the top folder's items are copied at depth 0, and the call for a subfolder
  // arrives with depth 1 and returns at once. Such subfolders are made but stay empty.
  if (w.maxLevels != 0 && w.depth >= w.maxLevels) return noErr;
  FSIterator it = nullptr;
  if (OSErr err = FSOpenIterator(&sourceFolder, kFSIterateFlat, &it)) return err;
  w.depth++;
  OSErr levelErr = noErr;
  while (levelErr == noErr) {
    ItemCount n = 0;
    Boolean changed = false;
    FSCatalogInfo info{};
    FSRef item{};
    OSErr bulk =
        FSGetCatalogInfoBulk(it, 1, &n, &changed, kCopyCatalogInfo, &info, &item, nullptr, &w.filter.name);
    // The item is handled before bulk is examined, since the last item may arrive together with
    // the end-of-list result.
    if (n == 1) {
      const bool folder = IsFolder(info);
      // Kept because Refresh writes into info, while FinishFolder needs the source's values.
      const FSCatalogInfo remembered = info;
      FSRef copy{};
      OSErr itemErr = folder ? CreateFolderItem(w, item, destFolder, info, &copy)
                             : CopyFileItem(w, item, destFolder, &info, &copy);
      // A folder that cannot be created ends the walk. A file's error goes to the filter, if there
      // is one, and the walk moves on to the next item.
      if (folder) levelErr = itemErr;
      Boolean skip = false;
      if (w.filter.proc) {
        // After a failed copy there is no new item to query, so the filter gets that error and the
        // information as it stands. An error from Refresh is reported the same way and does not
        // stop the walk.
        OSErr reported = itemErr ? itemErr : Refresh(w, copy, &info);
        skip = Report(w, changed, w.depth, reported, info, copy);
      }
      if (folder && levelErr == noErr) {
        if (!skip) levelErr = WalkLevel(w, item, copy);
        // Runs for skipped folders too, as otherwise they would keep the busy date. For walked
        // ones it has to follow the recursion, which still writes into the folder.
        if (levelErr == noErr) levelErr = FinishFolder(w, copy, remembered);
      }
    }
    // A folder that may not be read further counts as finished, like one at its end; other errors
    // end the whole walk.
    if (bulk == errFSNoMoreItems || bulk == afpAccessDenied) break;
    if (bulk && levelErr == noErr) levelErr = bulk;
  }
  w.depth--;
  FSCloseIterator(it);
  return levelErr;
}

OSErr SetUp(Walk& w, const FSRef& source, const FSRef& destDir, bool* sourceIsFolder) {
  FSCatalogInfo sourceInfo{}, destInfo{};
  if (OSErr err = FSGetCatalogInfo(&source, kFSCatInfoVolume | kFSCatInfoNodeFlags, &sourceInfo, nullptr, nullptr,
                                   nullptr))
    return err;
  if (OSErr err = FSGetCatalogInfo(&destDir, kFSCatInfoVolume, &destInfo, nullptr, nullptr, nullptr)) return err;
  UInt32 size = PreferredCopyBufferSize(sourceInfo.volume);
  // Between two volumes the smaller preferred size is used, so neither gets larger chunks than it
  // asks for.
  if (destInfo.volume != sourceInfo.volume) {
    UInt32 other = PreferredCopyBufferSize(destInfo.volume);
    if (other < size) size = other;
  }
  w.copy.buffer.reset(new (std::nothrow) UInt8[size]);
  if (!w.copy.buffer) return memFullErr;
  w.copy.bufferSize = size;
  // The constant is in local time, so the stored UTC value depends on the time zone. Clearing the
  // high part and the fraction leaves just the low 32 bits of seconds.
  w.copy.busyDate = UnixToUTCDateTime(MacLocalTimeToUnix(kBusyLocalDate));
  w.copy.busyDate.highSeconds = 0;
  w.copy.busyDate.fraction = 0;
  *sourceIsFolder = IsFolder(sourceInfo);
  if (OSErr err = IsDropBox(destDir, &w.copy.destIsDropBox)) return err;
  w.copy.destIsLocal = IsLocalVolume(destInfo.volume);
  return noErr;
}

OSErr CopyTopFile(Walk& w, const FSRef& source, const FSRef& destDir, FSRef* newRef) {
  FSCatalogInfo info{};
  OSErr err = CopyFileItem(w, source, destDir, &info, newRef);
  if (!err && w.filter.wantSpec)
    err = FSGetCatalogInfo(newRef, kFSCatInfoNone, nullptr, nullptr, &w.filter.spec, nullptr);
  // Unlike items deeper down, the top item reaches the filter only once its copy has succeeded, at
  // level 0. Other failures come back as the result alone.
  if (!err && w.filter.proc) {
    err = Refresh(w, *newRef, &info);
    Report(w, false, 0, err, info, *newRef);
  }
  return err;
}

OSErr CopyTopFolder(Walk& w, const FSRef& source, const FSRef& destDir, FSRef* newRef) {
  FSCatalogInfo remembered{};
  OSErr err = FSGetCatalogInfo(&source, kCopyCatalogInfo, &remembered, &w.filter.name, nullptr, nullptr);
  if (!err) err = ResolveConflict(w, source, destDir);
  if (!err) err = CreateFolderItem(w, source, destDir, remembered, newRef);
  if (!err && w.filter.proc) {
    // Refresh fills in this copy, so remembered still holds the source's values for FinishFolder
    // after the walk.
    FSCatalogInfo info = remembered;
    err = Refresh(w, *newRef, &info);
    Report(w, false, 0, err, info, *newRef);
  }
  if (!err) err = WalkLevel(w, source, *newRef);
  if (!err) err = FinishFolder(w, *newRef, remembered);
  return err;
}

}  // namespace

UInt32 PreferredCopyBufferSize(FSVolumeRefNum vRefNum) {
  GetVolParmsInfoBuffer parms{};
  HParamBlockRec pb{};
  pb.ioParam.ioVRefNum = vRefNum;
  pb.ioParam.ioBuffer = reinterpret_cast<Ptr>(&parms);
  pb.ioParam.ioReqCount = SInt32(sizeof parms);
  UInt64 base = kDefaultBufferSize;
  // A volume may return a shorter parameter block without the grade, so the byte count must reach
  // the end of that field before it is trusted.
  const SInt32 needed = SInt32(offsetof(GetVolParmsInfoBuffer, vMVolumeGrade) + sizeof parms.vMVolumeGrade);
  // A negative grade is a speed in bytes per second, and a quarter of it is used: -3000000 gives
  // 750000, rounded down to 749568, a multiple of 512. Widening before the negation keeps the
  // lowest 32-bit value from overflowing. Zero or positive grades leave the default.
  if (PBHGetVolParmsSync(&pb) == noErr && pb.ioParam.ioActCount >= needed && parms.vMVolumeGrade < 0)
    base = UInt64(-SInt64(parms.vMVolumeGrade)) / 4;
  base &= ~UInt64(511);
  if (base < kMinBufferSize) base = kMinBufferSize;
  if (base > kMaxBufferSize) base = kMaxBufferSize;
  return UInt32(base);
}

OSErr MakeUniqueCopyName(const FSRef* folder, HFSUniStr255* name) {
  if (folder == nullptr || name == nullptr) return paramErr;
  const std::vector<UniChar> whole(name->unicode, name->unicode + name->length);
  size_t dot = 0;
  // Searches from the end for the last dot but stops short of the first unit: "a.tar.gz" splits
  // into "a.tar" and ".gz", while ".profile" has no extension. A dot value of 0 can therefore mean
  // that none was found.
  for (size_t i = whole.size(); i > 1; --i) {
    if (whole[i - 1] == kDot) {
      dot = i - 1;
      break;
    }
  }
  std::vector<UniChar> stem(whole.begin(), dot ? whole.begin() + ptrdiff_t(dot) : whole.end());
  std::vector<UniChar> extension(dot ? whole.begin() + ptrdiff_t(dot) : whole.end(), whole.end());
  // Room for the two units within 255: the stem gives way first; an
  // extension too long to leave any stem counts as part of the stem.
  if (extension.size() > 252) {
    stem = whole;
    extension.clear();
  }
  // For 255 units ending in ".txt" the stem may keep 253 - 4 = 249, and 249 + 2 + 4 is 255 again.
  // An extension is at most 252 units here, so the limit is at least 1.
  const size_t maxStem = 253 - extension.size();
  if (stem.size() > maxStem) {
    stem.resize(maxStem);
    if (!stem.empty() && stem.back() >= 0xD800 && stem.back() <= 0xDBFF) stem.pop_back();  // half a pair
  }
  // Tries "name 1.txt" to "name 9.txt" and takes the first that does not exist. The caller's name
  // is written only then; until that point it stays untouched.
  for (UniChar digit = '1'; digit <= '9'; ++digit) {
    std::vector<UniChar> candidate = stem;
    candidate.push_back(kSpace);
    candidate.push_back(digit);
    candidate.insert(candidate.end(), extension.begin(), extension.end());
    FSRef existing{};
    OSErr err = LookUp(*folder, candidate, &existing);
    if (err == fnfErr) {
      name->length = UInt16(candidate.size());
      std::memcpy(name->unicode, candidate.data(), candidate.size() * sizeof(UniChar));
      return noErr;
    }
    // An error other than "not found" says nothing about whether the name is free, so the search
    // stops.
    if (err) return err;
  }
  return noErr;
}

OSErr CopyObjectTree(const FSRef* source, const FSRef* destDir, UInt32 maxLevels, FSCatalogInfoBitmap whichInfo,
                     UInt32 dupeAction, Boolean wantFSSpec, Boolean wantName, CopyObjectFilterProcPtr filterProc,
                     void* yourDataPtr, FSRef* newObject) {
  if (source == nullptr || destDir == nullptr) return paramErr;
  auto w = std::make_unique<Walk>();
  w->maxLevels = maxLevels;
  w->copy.dupeAction = dupeAction;
  w->filter.whichInfo = whichInfo;
  w->filter.proc = filterProc;
  w->filter.wantSpec = wantFSSpec;
  w->filter.wantName = wantName;
  w->filter.data = yourDataPtr;

  bool isFolder = false;
  if (OSErr err = SetUp(*w, *source, *destDir, &isFolder)) return err;
  FSRef copy{};
  OSErr err;
  if (isFolder) {
    // Only a folder can contain its destination. Without this test the walk would meet its own
    // copy inside the source and copy it again, level after level.
    bool inside = false;
    if ((err = IsSameOrInside(*destDir, *source, &inside))) return err;
    if (inside) return kCopyIntoItselfErr;
    err = CopyTopFolder(*w, *source, *destDir, &copy);
  } else {
    err = CopyTopFile(*w, *source, *destDir, &copy);
  }
  // The caller's reference is optional and is written only on success.
  if (!err && newObject) *newObject = copy;
  return err;
}
