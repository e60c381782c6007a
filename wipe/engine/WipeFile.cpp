/*
 * Wipes files and folder trees through one CInfoPBRec that the steps pass along and rewrite.
 * WipeNamedFile and WipeNamedFolder look the item up, size the progress window and hand the block
 * on; WipeFolderContents walks the folders with a stack and calls WipeFile for the files it meets.
 * There the Finder information and the name go first, then both forks are overwritten, and the
 * catalog entry is removed last. Since the block describes whichever item was read last, callers
 * save the names and IDs they need again. Items left in place are summed up and passed over, while
 * other errors stop the walk.
 */
#include "wipe/engine/WipeFile.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "foundation/ErrnoToOSErr.h"
#include "foundation/PascalStrings.h"
#include "platform/posix/PosixSeam.h"
#include "volumes/hfs/ZFSFile.h"
#include "wipe/engine/WipeErrors.h"
#include "wipe/engine/WipeProgress.h"
#include "wipe/engine/YBSecureWiper.h"

const unsigned char kSnapshotIndexName[] = "\x0FHalvik KW Index";

namespace {

constexpr SInt8 kLockedAttribute = 0x01;
constexpr SInt8 kFolderAttribute = 0x10;
constexpr UInt32 kMaxBlankName = 31;
constexpr UInt32 kWipeUnit = 512;
constexpr UInt32 kPathLimit = 1024;
// The fork could not be opened because the operation is not permitted.
constexpr OSErr kNotPermittedErr = -3200;

bool IsFolder(const CInfoPBRec* pb) { return (pb->hFileInfo.ioFlAttrib & kFolderAttribute) != 0; }
bool IsLocked(const CInfoPBRec* pb) { return (pb->hFileInfo.ioFlAttrib & kLockedAttribute) != 0; }

void CopyName(ConstStr255Param from, Str255 to) { std::memcpy(to, from, size_t(from[0]) + 1); }

// The item's catalog information by name in its folder.
OSErr ReadByName(CInfoPBRec* pb, SInt32 parentID) {
  pb->hFileInfo.ioFDirIndex = 0;
  pb->hFileInfo.ioDirID = parentID;
  return PBGetCatInfoSync(pb);
}

// Folders and files keep the parent ID in different fields of the block, so the attribute bit has
// to be looked at first.
SInt32 ParentOf(const CInfoPBRec* pb) { return IsFolder(pb) ? pb->dirInfo.ioDrParID : pb->hFileInfo.ioFlParID; }

// Both forks' allocated bytes in full (the block's lengths stop at 2 GB).
OSErr PhysicalSizes(const FSSpec& spec, UInt64* data, UInt64* rsrc) {
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(&spec, &ref)) return err;
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(&ref, kFSCatInfoDataSizes | kFSCatInfoRsrcSizes, &info, nullptr, nullptr, nullptr))
    return err;
  *data = info.dataPhysicalSize;
  *rsrc = info.rsrcPhysicalSize;
  return noErr;
}

// The file's present Finder information is read first, so fields other than the creator survive.
// With setType false the type argument is ignored, which is how the wipe marks a file; putting the
// old information back passes true.
OSErr SetCreator(const FSSpec& spec, OSType creator, OSType type, bool setType) {
  FInfo finder;
  if (OSErr err = FSpGetFInfo(&spec, &finder)) return err;
  finder.fdCreator = creator;
  if (setType) finder.fdType = type;
  return FSpSetFInfo(&spec, &finder);
}

}  // namespace

// Starts from noErr, where the first code is taken as it is. For example 21004 then 21004 stays
// 21004, and a following 21005 gives 21006.
OSErr FoldWipeResult(OSErr folded, OSErr code) {
  if (folded == noErr || folded == code) return code;
  // 21004 with 21005 in either order, or anything with 21006.
  return kWipeErrItemsLockedAndLeft;
}

void FlushSuiteVolumes() {
  FSVolumeRefNum vRefNum = 0;
  FSVolumeInfo info{};
  // Volumes are numbered from 1, and the first index that gives an error ends the walk.
  for (ItemCount index = 1; FSGetVolumeInfo(0, index, &vRefNum, kFSVolInfoFSInfo, &info, nullptr, nullptr) == noErr;
       index++) {
    if (info.filesystemID != kHostFileSystemID) FlushVol(nullptr, vRefNum);
  }
}

// A file that a program of the suite has open is not the wipe's: that
// program would go on reading and writing blocks the wipe overwrote and
// freed.
bool IsOpenElsewhere(FSVolumeRefNum vRefNum, SInt32 parentID, ConstStr255Param name) {
  FSSpec spec;
  FSRef ref;
  Boolean open = false;
  // A file counts as open only when each lookup succeeds; a name that cannot be resolved gives
  // false, and the wipe's own calls then meet the error.
  return FSMakeFSSpec(vRefNum, parentID, name, &spec) == noErr && FSpMakeFSRef(&spec, &ref) == noErr &&
         FSIsFileOpenInSuite(&ref, &open) == noErr && open;
}

OSErr RenameToBlanks(CInfoPBRec* pb) {
  HFileInfo& f = pb->hFileInfo;
  std::memset(&f.ioFlFndrInfo, 0, sizeof f.ioFlFndrInfo);
  f.ioFlCrDat = 0;
  f.ioFlMdDat = 0;
  f.ioFlBkDat = 0;
  std::memset(&f.ioFlXFndrInfo, 0, sizeof f.ioFlXFndrInfo);
  // After a catalog read this field holds the file's own number, but the set call finds the file
  // by folder and name, so the parent ID has to go in.
  f.ioDirID = f.ioFlParID;
  if (OSErr err = PBSetCatInfoSync(pb)) return err;
  FlushVol(nullptr, f.ioVRefNum);

  Str255 blanks;
  std::memset(blanks + 1, ' ', kMaxBlankName);
  // A taken name only moves on to the next length: with names of one and two spaces present, the
  // file gets three. Any other rename error ends the search.
  for (UInt32 length = 1; length <= kMaxBlankName; length++) {
    blanks[0] = UInt8(length);
    OSErr err = HRename(f.ioVRefNum, f.ioFlParID, f.ioNamePtr, blanks);
    if (err == dupFNErr) continue;
    if (err != noErr) return err;
    // The block has to carry the new name, because WipeFile looks the file up by it from here on.
    CopyName(blanks, f.ioNamePtr);
    return noErr;
  }
  return noErr;  // every blank name is taken: the file keeps its own
}

OSErr OpenForkForWipe(CInfoPBRec*, SInt8 fork, ZIO** outIO, const FSSpec& spec) {
  *outIO = nullptr;
  UInt64 data = 0, rsrc = 0;
  if (OSErr err = PhysicalSizes(spec, &data, &rsrc)) return err;
  const UInt64 physical = fork == ZFSFile::kResourceFork ? rsrc : data;
  // An empty fork gives noErr with no store, so the caller must test the store before it writes.
  if (physical == 0) return noErr;
  ZFSFile* file = new (std::nothrow) ZFSFile(spec, fork);
  if (file == nullptr) return memFullErr;
  // A link is wiped as the small file it is, never the item it names.
  OSErr err = file->Open(darwin::kO_RDWR | darwin::kO_NOFOLLOW);
  // Stretching the fork to its allocated size brings the bytes past the logical end within reach.
  // A file of 1000 bytes in a 4096-byte allocation is overwritten over all 4096.
  if (err == noErr) err = file->SetLength(physical);
  if (err != noErr) {
    file->Release();
    return err;
  }
  *outIO = file;
  return noErr;
}

namespace {

// The removal of ClearCatalogInfoAndRemove; `byReference` where the item
// lies too deep for a path of the limit, which would only be built in vain.
OSErr ClearCatalogInfoAndRemoveItem(CInfoPBRec* pb, bool byReference) {
  const bool folder = IsFolder(pb);
  const SInt32 parentID = ParentOf(pb);
  if (folder) {
    DirInfo& d = pb->dirInfo;
    std::memset(&d.ioDrUsrWds, 0, sizeof d.ioDrUsrWds);
    d.ioDrCrDat = d.ioDrMdDat = d.ioDrBkDat = 0;
    std::memset(&d.ioDrFndrInfo, 0, sizeof d.ioDrFndrInfo);
    d.ioDrDirID = parentID;
  } else {
    HFileInfo& f = pb->hFileInfo;
    std::memset(&f.ioFlFndrInfo, 0, sizeof f.ioFlFndrInfo);
    f.ioFlStBlk = f.ioFlRStBlk = 0;
    f.ioFlLgLen = f.ioFlPyLen = f.ioFlRLgLen = f.ioFlRPyLen = 0;
    f.ioFlCrDat = f.ioFlMdDat = f.ioFlBkDat = 0;
    std::memset(&f.ioFlXFndrInfo, 0, sizeof f.ioFlXFndrInfo);
    // As in RenameToBlanks, the set call needs the parent's ID here; the folder branch does the
    // same with its own field.
    f.ioDirID = parentID;
  }
  const FSVolumeRefNum vRefNum = pb->hFileInfo.ioVRefNum;
  // The result is not looked at: an item whose information cannot be cleared is still removed.
  PBSetCatInfoSync(pb);
  FlushVol(nullptr, vRefNum);

  FSSpec spec;
  FSRef ref;
  UInt8 path[kPathLimit];
  OSErr err = FSMakeFSSpec(vRefNum, parentID, pb->hFileInfo.ioNamePtr, &spec);
  if (err == noErr) err = FSpMakeFSRef(&spec, &ref);
  if (err == noErr && !byReference) err = OSErr(FSRefMakePath(&ref, path, sizeof path));
  if (err == noErr && !byReference) {
    const char* name = reinterpret_cast<const char*>(path);
    if ((folder ? seam::rmdir(name) : seam::unlink(name)) != 0) err = -1;
  } else if (err == noErr || err == OSErr(kPathTooLongErr)) {
    // No path of the limit reaches an item deep in a chain of folders: it
    // goes by its reference.
    err = FSDeleteObject(&ref) == noErr ? OSErr(noErr) : OSErr(-1);
  } else {
    return err;
  }
  FlushVol(nullptr, vRefNum);
  return err;
}

}  // namespace

OSErr ClearCatalogInfoAndRemove(CInfoPBRec* pb) { return ClearCatalogInfoAndRemoveItem(pb, false); }

OSErr WipeFile(CInfoPBRec* pb, WipeProgress* window, bool secure) {
  HFileInfo& f = pb->hFileInfo;
  Str255 oldName;
  // The name is copied before anything else because RenameToBlanks writes the blanks into the same
  // buffer, and the way back after a failure needs the old one.
  CopyName(f.ioNamePtr, oldName);
  if (IsLocked(pb)) return fLckdErr;
  const FSVolumeRefNum vRefNum = f.ioVRefNum;
  const SInt32 parentID = f.ioFlParID;
  if (IsOpenElsewhere(vRefNum, parentID, f.ioNamePtr)) return fBsyErr;

  FSSpec spec;
  // Read before RenameToBlanks zeroes the Finder information; after that the old creator and type
  // exist only in this copy.
  FInfo kept{};
  bool haveInfo = false;
  if (FSMakeFSSpec(vRefNum, parentID, f.ioNamePtr, &spec) == noErr && FSpGetFInfo(&spec, &kept) == noErr) {
    haveInfo = true;
    SetCreator(spec, kWipeCreator, 0, false);
    FSRef ref;
    HFSUniStr255 unicodeName{};
    if (window && FSpMakeFSRef(&spec, &ref) == noErr &&
        FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &unicodeName, nullptr, nullptr) == noErr)
      window->SetItemText(unicodeName);
  }
  // Looks the file up by whatever name the block holds at that moment, so it works both before and
  // after the rename. It does nothing when the old information could not be read.
  auto putBackInfo = [&] {
    FSSpec now;
    if (haveInfo && FSMakeFSSpec(vRefNum, parentID, f.ioNamePtr, &now) == noErr)
      SetCreator(now, kept.fdCreator, kept.fdType, true);
  };

  // A failure here leaves the file under its old name, so only the creator and type have to be put
  // back.
  if (OSErr err = RenameToBlanks(pb)) {
    putBackInfo();
    return err;
  }

  OSErr err = FSMakeFSSpec(vRefNum, parentID, f.ioNamePtr, &spec);
  if (err == noErr) {
    SetCreator(spec, kWipeCreator, 0, false);
    FlushSuiteVolumes();
    // The block still holds what was read under the old name, so it is filled again from the
    // renamed file before the forks are opened.
    err = ReadByName(pb, parentID);
  }
  for (SInt8 fork : {SInt8(ZFSFile::kDataFork), SInt8(ZFSFile::kResourceFork)}) {
    // An error in the data fork keeps the resource fork from being touched, and the removal below
    // is skipped as well.
    if (err != noErr) break;
    ZIO* store = nullptr;
    err = OpenForkForWipe(pb, fork, &store, spec);
    if (store) {
      err = WipeWholeStore(store, window, kWipeUnit, secure);
      store->Release();
    } else if (err == kNotPermittedErr) {
      // Reported as a locked file, so a folder wipe passes over it and goes on instead of
      // stopping.
      err = fLckdErr;
    }
  }
  if (err == noErr) {
    err = ClearCatalogInfoAndRemove(pb);
    if (err == noErr && window) err = window->AdvanceBy(1);
    if (err == noErr) return noErr;
    // Removed, but the progress check answered: the file is gone.
    if (FSMakeFSSpec(vRefNum, parentID, f.ioNamePtr, &spec) == fnfErr) return err;
  }
  // Back under its own name, creator and type.
  if (!EqualPascalStringsExact(f.ioNamePtr, oldName) && HRename(vRefNum, parentID, f.ioNamePtr, oldName) == noErr)
    CopyName(oldName, f.ioNamePtr);
  // Comes after the rename, since the lookup in putBackInfo uses the name the block now holds.
  putBackInfo();
  return err;
}

// Reads every item below the folder into the caller's block, which afterwards describes the last
// item read. The caller has to put back the name and IDs it still needs.
OSErr CountFolderItems(CInfoPBRec* pb, WipeProgress* window, UInt32* outFiles, UInt32* outFolders,
                       UInt64* outBlocks) {
  // Folders nest deeper than a call per level could go: the folders being
  // counted are a stack of their own, the innermost last.
  struct Level {
    SInt32 dirID;
    UInt16 count;
    UInt16 done;
  };
  std::vector<Level> levels{{pb->dirInfo.ioDrDirID, pb->dirInfo.ioDrNmFls, 0}};
  UInt32 files = 0, folders = 0, sinceShown = 0;
  UInt64 blocks = 0;
  OSErr err = noErr;
  while (err == noErr && !levels.empty()) {
    Level& level = levels.back();
    if (level.done == level.count) {
      levels.pop_back();
    } else {
      // Items are indexed from 1, so the counter is raised before use: a folder of three items is
      // read at 1, 2 and 3, and is done when the counter equals its count.
      pb->dirInfo.ioFDirIndex = SInt16(++level.done);
      pb->dirInfo.ioDrDirID = level.dirID;
      if ((err = PBGetCatInfoSync(pb)) != noErr) break;
      if (IsFolder(pb)) {
        folders++;
        levels.push_back({pb->dirInfo.ioDrDirID, pb->dirInfo.ioDrNmFls, 0});
        continue;  // the folder counts as an item once it is done
      }
      files++;
      // The lengths are signed 32-bit fields; going through UInt32 first keeps a set top bit from
      // turning into a huge 64-bit number. Forks of 4096 and 512 bytes add 9 blocks.
      blocks += (UInt64(UInt32(pb->hFileInfo.ioFlPyLen)) + UInt64(UInt32(pb->hFileInfo.ioFlRPyLen))) / kWipeUnit;
    }
    // A finished subfolder counts towards the ten as a file does. The starting folder does not,
    // because its removal leaves the stack empty.
    if (!levels.empty() && ++sinceShown == 10 && window) {
      sinceShown = 0;
      err = window->SetItemCount(files);
    }
  }
  if (err == noErr && window && sinceShown > 0) err = window->SetItemCount(files);
  if (outFiles) *outFiles = files;
  if (outFolders) *outFolders = folders;
  if (outBlocks) *outBlocks = blocks;
  return err;
}

// Items are read by index, and a removed item lets the next one move into its place. The index
// therefore grows only past items that stay. With A, a locked B and C, index 1 gives A and then B,
// index 2 gives C, and the next read at 2 finds nothing and ends the folder.
OSErr WipeFolderContents(CInfoPBRec* pb, WipeProgress* window, bool secure) {
  DirInfo& d = pb->dirInfo;
  const StringPtr folderName = d.ioNamePtr;
  // Folders nest deeper than a call per level could go: the folders being
  // wiped are a stack of their own, the innermost last, each with what it
  // needs to be removed once it is empty.
  struct Level {
    SInt32 ownID, parentID;
    SInt8 attributes;
    SInt16 index;
    OSErr folded;
    std::string name;
  };
  auto levelOf = [&](ConstStr255Param name) {
    return Level{d.ioDrDirID, d.ioDrParID, d.ioFlAttrib, 1, noErr,
                 std::string(reinterpret_cast<const char*>(name + 1), name[0])};
  };
  std::vector<Level> levels{levelOf(folderName)};
  // A copy, because the stack is empty by the time the last restore runs.
  const Level top = levels.front();
  auto restore = [&] {
    d.ioNamePtr = folderName;
    d.ioDrDirID = top.ownID;
    d.ioDrParID = top.parentID;
    d.ioFlAttrib = top.attributes;
  };
  // The emptied folder on top goes, unless something stayed in it.
  auto finishFolder = [&](const Level& level) -> OSErr {
    if (level.folded != noErr) return level.folded;
    // A locked folder loses its contents but stays itself, and its parent then counts it as a
    // locked item.
    if (level.attributes & kLockedAttribute) return kWipeErrItemsLocked;
    Str255 name;
    name[0] = UInt8(level.name.size());
    std::memcpy(name + 1, level.name.data(), level.name.size());
    d.ioNamePtr = name;
    d.ioDrDirID = level.ownID;
    d.ioDrParID = level.parentID;
    d.ioFlAttrib = level.attributes;
    // Every level adds a separator and a name to the path.
    OSErr err = ClearCatalogInfoAndRemoveItem(pb, levels.size() > kPathLimit / 2);
    d.ioNamePtr = folderName;
    if (err == noErr && window) err = window->AdvanceBy(1);
    return err;
  };
  Str255 itemName;
  for (;;) {
    // Taken anew in every round, since pushing a level may move the others in memory.
    Level& level = levels.back();
    itemName[0] = 0;
    // Item names go into a buffer of their own, so the reads do not overwrite the folder name that
    // restore hands back.
    d.ioNamePtr = itemName;
    d.ioFDirIndex = level.index;
    d.ioDrDirID = level.ownID;
    OSErr err = PBGetCatInfoSync(pb);
    // Nothing at this index means that all items of the level have been dealt with.
    if (err == fnfErr) {
      err = finishFolder(level);
      levels.pop_back();
      if (levels.empty()) {
        restore();
        return err;
      }
      Level& parent = levels.back();
      if (err == kWipeErrItemsLocked || err == kWipeErrItemsLeft || err == kWipeErrItemsLockedAndLeft) {
        // The subfolder stayed in its parent, so the parent notes why and steps over it. A removed
        // subfolder leaves the index alone.
        parent.folded = FoldWipeResult(parent.folded, err);
        parent.index++;
      } else if (err != noErr) {
        restore();
        return err;
      }
      continue;
    }
    if (err != noErr) {
      restore();
      return err;
    }
    if (IsFolder(pb)) {
      levels.push_back(levelOf(itemName));
      continue;
    }
    err = WipeFile(pb, window, secure);
    if (err == fLckdErr) {
      level.folded = FoldWipeResult(level.folded, kWipeErrItemsLocked);
      level.index++;
    } else if (err == kWipeErrItemsLeft) {
      level.folded = FoldWipeResult(level.folded, kWipeErrItemsLeft);
      level.index++;
    } else if (err != noErr) {
      restore();
      return err;
    }
    if (window) {
      // The window shows the files still to come. A file that was passed over counts down too, and
      // the test keeps the unsigned count from wrapping below zero.
      const UInt32 left = window->GetItemCount();
      if (OSErr e = window->SetItemCount(left > 0 ? left - 1 : 0)) {
        restore();
        return e;
      }
    }
  }
}

OSErr WipeNamedFile(FSVolumeRefNum vRefNum, UInt32 parentID, ConstStr255Param fileName, WipeProgress* window,
                    bool secure) {
  if (EqualPascalStringsNoCase(fileName, kSnapshotIndexName)) return permErr;
  Str255 name;
  CopyName(fileName, name);
  CInfoPBRec pb{};
  pb.hFileInfo.ioNamePtr = name;
  pb.hFileInfo.ioVRefNum = vRefNum;
  if (OSErr err = ReadByName(&pb, SInt32(parentID))) return err;
  if (IsFolder(&pb)) return fnfErr;
  if (window) {
    FSSpec spec;
    UInt64 data = 0, rsrc = 0;
    OSErr err = FSMakeFSSpec(pb.hFileInfo.ioVRefNum, SInt32(parentID), name, &spec);
    if (err == noErr) err = PhysicalSizes(spec, &data, &rsrc);
    if (err != noErr) return err;
    // The extra 1 is the step WipeFile takes once the file is removed. Forks of 4096 bytes in all
    // make 8 blocks, so the maximum is 9, or 25 when secure.
    const UInt64 blocks = (data + rsrc) / kWipeUnit;
    if (OSErr e = window->SetMaximum((secure ? 3 * blocks : blocks) + 1)) return e;
  }
  OSErr err = WipeFile(&pb, window, secure);
  if (err == noErr && window) err = window->Finish();
  return err;
}

OSErr WipeNamedFolder(FSVolumeRefNum vRefNum, UInt32 parentID, ConstStr255Param folderName, WipeProgress* window,
                      bool secure, UInt32* outOwnID) {
  Str255 name;
  CopyName(folderName, name);
  CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = vRefNum;
  if (OSErr err = ReadByName(&pb, SInt32(parentID))) return err;
  if (!IsFolder(&pb)) return dirNFErr;
  const UInt32 ownID = UInt32(pb.dirInfo.ioDrDirID);
  *outOwnID = ownID;
  if (window) {
    // Counting reuses the block and its name buffer, so these fields are saved now and put back
    // before the wipe starts.
    const SInt32 parentID = pb.dirInfo.ioDrParID;
    const SInt8 attributes = pb.dirInfo.ioFlAttrib;
    UInt32 files = 0, folders = 0;
    UInt64 blocks = 0;
    if (OSErr err = CountFolderItems(&pb, window, &files, &folders, &blocks)) return err;
    if (secure) blocks *= 3;
    // Each removed file and folder is one step of its own, and the last 1 stands for the named
    // folder, which the count leaves out.
    if (OSErr err = window->SetMaximum(blocks + files + folders + 1)) return err;
    pb.dirInfo.ioNamePtr = name;
    CopyName(folderName, name);
    pb.dirInfo.ioDrDirID = SInt32(ownID);
    pb.dirInfo.ioDrParID = parentID;
    pb.dirInfo.ioFlAttrib = attributes;
  }
  OSErr err = WipeFolderContents(&pb, window, secure);
  // Items left in place give a nonzero result, so the window is finished only when the folder
  // itself is gone.
  if (err == noErr && window) err = window->Finish();
  return err;
}
