/*
 * Wraps the File Manager's parameter-block calls for catalog entries, folders, path texts, forks
 * and volumes. The usual pattern is to clear a block, fill in the fields that choose the object,
 * call synchronously and copy the results out. Questions about one item go through GetCatalogInfo,
 * climbs to parent folders through GetFolderInfo. Path texts come from FolderPathTexts, which
 * keeps finished folder texts for later calls on the same object. Verified writes use a table of
 * fork calls and read the data back. Yes-or-no routines answer false on an error too, so false may
 * mean that nothing could be found out.
 */
#include "appframework/FileUtilities.h"

#include <cstring>
#include <string>
#include <vector>

#include "formats/HFSSignatures.h"
#include "foundation/FileTypesAndCreation.h"
#include "foundation/Forks.h"
#include "platform/files/Folders.h"
#include "platform/text/RelString.h"

namespace {

constexpr SInt8 kDirectoryAttribute = 0x10;
constexpr OSType kAnyType = 0x2A2A2A2A;      // '****'
constexpr OSType kFolderType = 0x666F6C64;   // 'fold'
constexpr SInt32 kResourceHeaderBytes = 256;  // never compared in a resource fork
constexpr UInt32 kEverythingAllowed = 0x07070707;
constexpr OSErr kFileIDExistsErr = -1301;  // the older servers' answer for an ID that exists

bool IsDirectory(const CInfoPBRec& pb) { return (pb.hFileInfo.ioFlAttrib & kDirectoryAttribute) != 0; }

OSErr GetFolderInfo(FSVolumeRefNum vRefNum, SInt32 dirID, CInfoPBRec* pb, Str63 name) {
  std::memset(pb, 0, sizeof *pb);
  name[0] = 0;
  pb->dirInfo.ioNamePtr = name;
  pb->dirInfo.ioVRefNum = vRefNum;
  pb->dirInfo.ioDrDirID = dirID;
  // Index -1 asks about the directory whose ID is in ioDrDirID; the name is then only a buffer for
  // the result. The block goes on pointing at the caller's buffer after the return.
  pb->dirInfo.ioFDirIndex = -1;
  return PBGetCatInfoSync(pb);
}

// Appends a length-prefixed name and a separator; false when 255 would pass.
bool Append(std::string* text, const unsigned char* name, char separator, bool withSeparator) {
  // The text grows even when the answer is false, so a caller bound to 255 bytes must drop it.
  // GetAliasPathText ignores the answer because its result goes into a handle.
  text->append(reinterpret_cast<const char*>(name + 1), name[0]);
  if (withSeparator) text->push_back(separator);
  return text->size() <= 255;
}

OSErr PathText(const FSSpec* spec, Boolean includeName, Str255 out, char separator) {
  // The object lives for one call, so nothing is remembered between calls. Code that needs the
  // paths of many items saves catalog calls by keeping a FolderPathTexts of its own.
  FolderPathTexts texts(separator);
  return texts.Get(spec, includeName, out);
}

OSErr VolumeParams(FSVolumeRefNum vRefNum, GetVolParmsInfoBuffer* parms) {
  // Cleared first because a volume may fill in fewer bytes than asked for; the fields it leaves
  // out then read as 0.
  std::memset(parms, 0, sizeof *parms);
  HParamBlockRec pb{};
  pb.ioParam.ioVRefNum = vRefNum;
  pb.ioParam.ioBuffer = reinterpret_cast<Ptr>(parms);
  pb.ioParam.ioReqCount = sizeof *parms;
  return PBHGetVolParmsSync(&pb);
}

// Takes the wanted byte count in count and puts the number actually moved there, on an error as
// well, so a caller can see a partial transfer. The const is cast away because the block has one
// buffer field for both directions.
OSErr Transfer(FSIORefNum refNum, SInt32* count, const void* buffer, bool write) {
  if (!count) return paramErr;
  ParamBlockRec pb{};
  pb.ioParam.ioRefNum = refNum;
  pb.ioParam.ioBuffer = static_cast<Ptr>(const_cast<void*>(buffer));
  pb.ioParam.ioReqCount = *count;
  // Starts at the fork's current mark, which the transfer moves on, and asks the File Manager not
  // to keep the data in its cache.
  pb.ioParam.ioPosMode = fsAtMark | noCacheMask;
  OSErr err = write ? PBWriteSync(&pb) : PBReadSync(&pb);
  *count = pb.ioParam.ioActCount;
  return err;
}

OSErr SetMarkFromStart(FSIORefNum refNum, SInt32 mark) { return SetFPos(refNum, fsFromStart, mark); }

}  // namespace

// ---- Catalog and folders ---------------------------------------------------

OSErr GetCatalogInfo(const FSSpec* spec, CInfoPBRec* pb) {
  if (!spec || !pb) return paramErr;
  std::memset(pb, 0, sizeof *pb);
  pb->hFileInfo.ioNamePtr = const_cast<StringPtr>(spec->name);
  pb->hFileInfo.ioVRefNum = spec->vRefNum;
  pb->hFileInfo.ioDirID = spec->parID;
  // Index 0 makes the name and parent directory choose the entry. The block keeps a pointer to the
  // name inside spec, so spec must outlive any use of that field.
  pb->hFileInfo.ioFDirIndex = 0;
  return PBGetCatInfoSync(pb);
}

OSErr SetCatalogInfo(const FSSpec* spec, const CInfoPBRec* pb) {
  if (!spec || !pb) return paramErr;
  // PBGetCatInfoSync puts the item's own ID where the parent's ID went in, so a block just read
  // cannot be passed back as it is. The copy gets the choosing fields afresh and leaves the
  // caller's block alone.
  CInfoPBRec copy = *pb;
  copy.hFileInfo.ioNamePtr = const_cast<StringPtr>(spec->name);
  copy.hFileInfo.ioVRefNum = spec->vRefNum;
  copy.hFileInfo.ioDirID = spec->parID;
  copy.hFileInfo.ioFDirIndex = 0;
  return PBSetCatInfoSync(&copy);
}

Boolean IsOfFileType(const FSSpec* spec, OSType fileType) {
  CInfoPBRec pb;
  if (GetCatalogInfo(spec, &pb)) return false;
  // Must come before the type test, since a folder's catalog entry has other Finder information
  // where a file keeps its type.
  if (IsDirectory(pb)) return fileType == kFolderType;
  return pb.hFileInfo.ioFlFndrInfo.fdType == fileType;
}

Boolean FindFileByTypeAndCreator(FSVolumeRefNum vRefNum, SInt32 dirID, OSType fileType, OSType creator,
                                 Str63 name) {
  if (!name) return false;
  // Indexes count from 1 and the first error, normally the end of the folder, stops the search.
  // The test index > 0 ends it as well if the counter passes 32767 and turns negative.
  for (SInt16 index = 1; index > 0; ++index) {
    // A new block for each entry, because the call overwrites ioDirID with the entry's own ID and
    // the next round needs the folder's again.
    CInfoPBRec pb{};
    Str63 entry;
    entry[0] = 0;
    pb.hFileInfo.ioNamePtr = entry;
    pb.hFileInfo.ioVRefNum = vRefNum;
    pb.hFileInfo.ioDirID = dirID;
    pb.hFileInfo.ioFDirIndex = index;
    if (PBGetCatInfoSync(&pb)) break;
    if (IsDirectory(pb)) continue;
    const FInfo& f = pb.hFileInfo.ioFlFndrInfo;
    if ((fileType == kAnyType || f.fdType == fileType) && (creator == kAnyType || f.fdCreator == creator)) {
      std::memcpy(name, entry, size_t(entry[0]) + 1);
      return true;
    }
  }
  name[0] = 0;
  return false;
}

Boolean IsFolder(const FSSpec* spec) {
  CInfoPBRec pb;
  return GetCatalogInfo(spec, &pb) == noErr && IsDirectory(pb);
}

Boolean IsFile(const FSSpec* spec) {
  CInfoPBRec pb;
  return GetCatalogInfo(spec, &pb) == noErr && !IsDirectory(pb);
}

Boolean IsVolumeRoot(const FSSpec* spec) {
  CInfoPBRec pb;
  // For a folder ioDrDirID holds its own ID after the call, not its parent's.
  return GetCatalogInfo(spec, &pb) == noErr && IsDirectory(pb) && pb.dirInfo.ioDrDirID == fsRtDirID;
}

Boolean IsVolumeParamLocked(const HVolumeParam* pb) {
  constexpr UInt16 kHardwareLock = 0x0080, kSoftwareLock = 0x8000;
  return pb != nullptr && (UInt16(pb->ioVAtrb) & (kHardwareLock | kSoftwareLock)) != 0;
}

OSErr GetForkSpec(FSIORefNum refNum, FSSpec* spec) {
  if (!spec) return paramErr;
  std::memset(spec, 0, sizeof *spec);
  FCBPBRec pb{};
  Str63 name;
  name[0] = 0;
  pb.ioNamePtr = name;
  pb.ioRefNum = refNum;
  // Index 0 looks the open fork up by its reference number instead of by position in the list of
  // open files.
  pb.ioFCBIndx = 0;
  if (OSErr err = PBGetFCBInfoSync(&pb)) return err;
  spec->vRefNum = pb.ioFCBVRefNum;
  spec->parID = pb.ioFCBParID;
  std::memcpy(spec->name, name, size_t(name[0] <= 63 ? name[0] : 63) + 1);
  return noErr;
}

OSErr GetParentFolderID(FSVolumeRefNum vRefNum, SInt32 dirID, SInt32* parentID) {
  if (!parentID) return paramErr;
  CInfoPBRec pb;
  Str63 name;
  OSErr err = GetFolderInfo(vRefNum, dirID, &pb, name);
  *parentID = err ? 0 : pb.dirInfo.ioDrParID;
  return err;
}

OSErr GetFolderName(FSVolumeRefNum vRefNum, SInt32 dirID, Str63 name) {
  if (!name) return paramErr;
  CInfoPBRec pb;
  OSErr err = GetFolderInfo(vRefNum, dirID, &pb, name);
  if (err) name[0] = 0;
  return err;
}

// Climbs from dirID through its parents, so a folder counts as inside itself. With folder 40 and a
// dirID of 55 whose parent is 40, the second round answers true.
Boolean IsInsideFolder(FSVolumeRefNum vRefNum, SInt32 folderID, SInt32 dirID) {
  for (int depth = 0; depth < 4096; ++depth) {
    // Has to precede the root test, or asking about the root folder itself would answer false.
    if (dirID == folderID) return true;
    if (dirID == fsRtDirID || dirID == fsRtParID) return false;
    // dirID is both the folder asked about and the place for the answer; it goes in by value, so
    // the overwrite does no harm. The depth limit ends the climb if parents form a loop.
    if (GetParentFolderID(vRefNum, dirID, &dirID)) return false;
  }
  return false;
}

// Cuts the name to the 63 bytes a Str63 can hold; a name of 70 bytes keeps its first 63. A null
// name gives an empty one.
void CopyFileName(ConstStr255Param name, Str63 out) {
  if (!out) return;
  size_t n = name ? name[0] : 0;
  if (n > 63) n = 63;
  out[0] = UInt8(n);
  if (n) std::memcpy(out + 1, name + 1, n);
}

Boolean EqualFSSpec(const FSSpec* a, const FSSpec* b) {
  // Two null specs are not equal either. Below, the name comparison ignores case but tells
  // accented letters apart.
  if (!a || !b) return false;
  return a->vRefNum == b->vRefNum && a->parID == b->parID && a->name[0] == b->name[0] &&
         EqualString(a->name, b->name, false, true);
}

OSErr FindFolderOnVolume(FSVolumeRefNum vRefNum, OSType folderType, SInt32* dirID) {
  if (!dirID) return paramErr;
  *dirID = 0;
  FSVolumeRefNum found = 0;
  SInt32 id = 0;
  OSErr err = FindFolder(vRefNum, folderType, kDontCreateFolder, &found, &id);
  // FindFolder may answer with a folder on another volume. That gives noErr with dirID still 0, so
  // callers must look at the ID and not just at the error.
  if (err == noErr && found == vRefNum) *dirID = id;
  return err;
}

void GetSpecialFolderIDs(FSVolumeRefNum vRefNum, SInt32 ids[kSpecialFolderCount]) {
  // The order here is the order of the results in ids, so callers' indexes depend on it.
  static const OSType kTypes[kSpecialFolderCount] = {
      0x6D616373,  // 'macs'
      0x74727368,  // 'trsh'
      0x6465736B,  // 'desk'
      0x616D6E75,  // 'amnu'
      0x6374726C,  // 'ctrl'
      0x6578746E,  // 'extn'
      0x73747274,  // 'strt'
      0x70726E74,  // 'prnt'
      0x74656D70,  // 'temp'
      0x70726566,  // 'pref'
      0x666F6E74,  // 'font'
  };
  if (!ids) return;
  // Errors are dropped on purpose of the loop going on: a folder that cannot be found leaves 0 in
  // its place.
  for (int i = 0; i < kSpecialFolderCount; ++i) FindFolderOnVolume(vRefNum, kTypes[i], &ids[i]);
}

OSErr GetItemInSpecialFolder(ConstStr255Param name, OSType folderType, Boolean mustBeFolder, FSSpec* spec) {
  if (!spec) return paramErr;
  FSVolumeRefNum vRefNum = 0;
  SInt32 dirID = 0;
  if (OSErr err = FindFolder(kOnSystemDisk, folderType, kCreateFolder, &vRefNum, &dirID)) return err;
  FSSpec item;
  // A missing item ends here with fnfErr. The result goes to a local spec, so the caller's stays
  // untouched until every check has passed.
  if (OSErr err = FSMakeFSSpec(vRefNum, dirID, name, &item)) return err;
  if (mustBeFolder && !IsFolder(&item)) return dirNFErr;
  spec->vRefNum = vRefNum;
  spec->parID = dirID;
  CopyFileName(name, spec->name);
  return noErr;
}

void CatInfoToFSSpec(const CInfoPBRec* pb, FSSpec* spec) {
  if (!pb || !spec) return;
  spec->vRefNum = pb->hFileInfo.ioVRefNum;
  spec->parID = pb->hFileInfo.ioDirID;
  CopyFileName(pb->hFileInfo.ioNamePtr, spec->name);
}

OSErr MakeUniqueName(const FSSpec* spec, FSSpec* unique) { return MakeUniqueFSSpec(spec, unique); }

OSErr MoveToTrash(const FSSpec* spec) {
  if (!spec) return paramErr;
  FSVolumeRefNum trashVolume = 0;
  SInt32 trashID = 0;
  if (OSErr err = FindFolder(spec->vRefNum, kTrashFolderType, kCreateFolder, &trashVolume, &trashID)) return err;
  // A catalog move works only within one volume, so a Trash elsewhere is of no use.
  if (trashVolume != spec->vRefNum) return dirNFErr;
  if (spec->parID == trashID) return fnfErr;
  FSSpec clash;
  // When the Trash already holds the name, the older item there is renamed and the new arrival
  // keeps its own.
  if (FSMakeFSSpec(trashVolume, trashID, spec->name, &clash) == noErr) {
    FSSpec free;
    if (OSErr err = MakeUniqueName(&clash, &free)) return err;
    OSErr err = FSpRename(&clash, free.name);
    // A locked file refuses the new name, so it is unlocked and the rename tried once more.
    if (err == fLckdErr) {
      HParamBlockRec pb{};
      pb.fileParam.ioNamePtr = clash.name;
      pb.fileParam.ioVRefNum = clash.vRefNum;
      pb.fileParam.ioDirID = clash.parID;
      if (OSErr e = PBHRstFLockSync(&pb)) return e;
      err = FSpRename(&clash, free.name);
    }
    if (err) return err;
  }
  CMovePBRec pb{};
  pb.ioNamePtr = const_cast<StringPtr>(spec->name);
  pb.ioVRefNum = spec->vRefNum;
  pb.ioDirID = spec->parID;
  // The new parent is given by ID alone; the new name pointer stays null from the clearing of the
  // block.
  pb.ioNewDirID = trashID;
  return PBCatMoveSync(&pb);
}

OSErr DeleteOrMoveToTrash(const FSSpec* spec) {
  OSErr err = FSpDelete(spec);
  // With no such file there is nothing to move. Other refusals, such as a file in use or a folder
  // with contents, go on to the Trash. fnfErr can also come from MoveToTrash, for an item already
  // lying there.
  if (err == noErr || err == fnfErr) return err;
  return MoveToTrash(spec);
}

OSErr CreateFileID(const FSSpec* spec, SInt32* fileID) {
  if (!spec || !fileID) return paramErr;
  HParamBlockRec pb{};
  pb.fidParam.ioNamePtr = const_cast<StringPtr>(spec->name);
  pb.fidParam.ioVRefNum = spec->vRefNum;
  pb.fidParam.ioSrcDirID = spec->parID;
  OSErr err = PBCreateFileIDRefSync(&pb);
  // An ID that already exists counts as success, and its number is taken from ioFileID just as
  // after a creation.
  if (err == fidExists || err == kFileIDExistsErr) err = noErr;
  *fileID = err ? 0 : pb.fidParam.ioFileID;
  return err;
}

OSErr ResolveFileID(FSVolumeRefNum vRefNum, SInt32 fileID, FSSpec* spec) {
  if (!spec) return paramErr;
  HParamBlockRec pb{};
  pb.fidParam.ioNamePtr = spec->name;
  pb.fidParam.ioVRefNum = vRefNum;
  pb.fidParam.ioFileID = fileID;
  OSErr err = PBResolveFileIDRefSync(&pb);
  if (err) spec->name[0] = 0;
  spec->parID = err ? 0 : pb.fidParam.ioSrcDirID;
  return err;
}

UInt32 GetDirectoryAccess(FSVolumeRefNum vRefNum, SInt32 dirID) {
  HParamBlockRec pb{};
  pb.accessParam.ioVRefNum = vRefNum;
  pb.accessParam.ioDirID = dirID;
  OSErr err = PBHGetDirAccessSync(&pb);
  // A volume without access privileges answers paramErr, which is read as no restriction. Other
  // errors give 0, no rights at all.
  if (err == paramErr) return kEverythingAllowed;
  return err ? 0 : UInt32(pb.accessParam.ioACAccess);
}

// ---- Path texts ------------------------------------------------------------

FolderPathTexts::Folder FolderPathTexts::FolderText(FSVolumeRefNum vRefNum, SInt32 dirID) {
  // Up to a folder known (or the root), then down, each folder's text from
  // its parent's. A parent of fsRtParID is the volume's root itself.
  static const Folder kNone;
  // For a folder Letters in Docs on Disk this collects Letters, Docs, Disk. The second loop runs
  // backwards and stores "Disk:", "Disk:Docs:" and "Disk:Docs:Letters:", so a later item in any of
  // the three needs no climb.
  std::vector<std::pair<SInt32, std::string>> walked;  // nearest first
  SInt32 at = dirID;
  OSErr err = noErr;
  const Folder* known = &kNone;
  for (int depth = 0; at != fsRtParID; ++depth) {
    auto found = fFolders.find({vRefNum, at});
    if (found != fFolders.end()) {
      known = &found->second;
      break;
    }
    if (depth > 4096) {
      err = dirNFErr;  // a catalog whose parents loop
      break;
    }
    CInfoPBRec pb;
    Str63 name;
    if ((err = GetFolderInfo(vRefNum, at, &pb, name))) break;
    walked.emplace_back(at, std::string(reinterpret_cast<const char*>(name + 1), name[0]));
    if (at == fsRtDirID) break;
    at = pb.dirInfo.ioDrParID;
  }
  // A failure is not remembered: another item may reach the folder another way.
  if (err != noErr) return Folder{err, ""};
  for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
    Folder folder = *known;
    // A parent that was too long passes its error down, since no folder below it can fit either.
    if (folder.err == noErr) {
      folder.text += it->second;
      folder.text.push_back(fSeparator);
      if (folder.text.size() > 255) folder = Folder{bdNamErr, ""};
    }
    // known points into fFolders while more entries are added, so the container must keep its
    // elements in place. The parent's text is copied before the insertion.
    known = &(fFolders[{vRefNum, it->first}] = std::move(folder));
  }
  return *known;
}

OSErr FolderPathTexts::Get(const FSSpec* spec, Boolean includeName, Str255 out) {
  if (!spec || !out) return paramErr;
  // Set first, so a failure after this point leaves an empty string.
  out[0] = 0;
  const Folder folder = FolderText(spec->vRefNum, spec->parID);
  if (folder.err != noErr) return folder.err;
  std::string text = folder.text;
  if (includeName) {
    // The catalog is asked because a folder's name gets a closing separator and a file's does not:
    // "Disk:Docs:" against "Disk:Notes". The item must therefore exist when its name is wanted.
    CInfoPBRec pb;
    if (OSErr err = GetCatalogInfo(spec, &pb)) return err;
    if (!Append(&text, spec->name, fSeparator, IsDirectory(pb))) return bdNamErr;
  }
  if (text.size() > 255) return bdNamErr;
  out[0] = UInt8(text.size());
  std::memcpy(out + 1, text.data(), text.size());
  return noErr;
}

OSErr GetFolderPathText(const FSSpec* spec, Boolean includeName, Str255 text) {
  return PathText(spec, includeName, text, ':');
}

OSErr GetSlashPathText(const FSSpec* spec, Boolean includeName, Str255 text) {
  return PathText(spec, includeName, text, '/');
}

OSErr GetAliasPathText(AliasHandle alias, Boolean includeTarget, Handle* text, Boolean* fromServer) {
  if (!text) return paramErr;
  *text = nullptr;
  if (fromServer) *fromServer = false;
  std::string start, folders;
  bool server = false;
  Str63 name;
  // Runs through zone, server and volume name in that order. Empty names are skipped, and a zone
  // or server name marks the alias as pointing to a server.
  for (AliasInfoType index = asiZoneName; index <= asiVolumeName; ++index) {
    if (OSErr err = GetAliasInfo(alias, index, name)) return err;
    if (!name[0]) continue;
    if (index != asiVolumeName) server = true;
    Append(&start, name, ':', true);
  }
  // Folders come nearest first; the highest goes first in the text.
  for (AliasInfoType index = asiParentName; index > 0; ++index) {
    if (OSErr err = GetAliasInfo(alias, index, name)) return err;
    if (!name[0]) break;
    std::string folder(reinterpret_cast<const char*>(name + 1), name[0]);
    folders.insert(0, folder + ":");
  }
  std::string all = start + folders;
  if (includeTarget) {
    if (OSErr err = GetAliasInfo(alias, asiAliasName, name)) return err;
    all.append(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  Handle h = nullptr;
  // The handle holds bare characters without a length byte, so its size is the length and 255 is
  // no limit. It belongs to the caller.
  if (OSErr err = PtrToHand(all.data(), &h, long(all.size()))) return err;
  *text = h;
  if (fromServer) *fromServer = server;
  return noErr;
}

// ---- Forks -----------------------------------------------------------------

OSErr OpenFork(const FSSpec* spec, SInt8 permission, FSIORefNum* refNum, Boolean resourceFork) {
  return resourceFork ? FSpOpenRF(spec, permission, refNum) : FSpOpenDF(spec, permission, refNum);
}

OSErr ReadUncached(FSIORefNum refNum, SInt32* count, void* buffer) { return Transfer(refNum, count, buffer, false); }

OSErr WriteUncached(FSIORefNum refNum, SInt32* count, const void* buffer) {
  return Transfer(refNum, count, buffer, true);
}

OSErr FlushFork(FSIORefNum refNum) {
  ParamBlockRec pb{};
  pb.ioParam.ioRefNum = refNum;
  return PBFlushFileSync(&pb);
}

const ForkTransfers& FileManagerTransfers() {
  // Filled by position, so the order must match the fields of ForkTransfers. Being static, the
  // table outlives the reference returned.
  static const ForkTransfers kTransfers = {
      WriteUncached, ReadUncached, FlushFork, GetFPos, SetMarkFromStart, IsResourceForkRefNum,
  };
  return kTransfers;
}

OSErr WriteVerified(FSIORefNum refNum, SInt32 count, const void* buffer, void* scratch, SInt32 scratchLength) {
  return WriteVerifiedThrough(FileManagerTransfers(), refNum, count, buffer, scratch, scratchLength);
}

OSErr WriteVerifiedThrough(const ForkTransfers& io, FSIORefNum refNum, SInt32 count, const void* buffer,
                           void* scratch, SInt32 scratchLength) {
  SInt32 written = count;
  if (OSErr err = io.write(refNum, &written, buffer)) return err;
  // Without a scratch buffer, or with nothing written, the write stands unverified and counts as a
  // success.
  if (!scratch || scratchLength <= 0 || written <= 0) return noErr;
  // Flushed before reading back, so that the comparison looks at what reached the file and not at
  // data still waiting in memory.
  if (OSErr err = io.flush(refNum)) return err;
  SInt32 end = 0;
  if (OSErr err = io.getMark(refNum, &end)) return err;
  // The write left the mark just past its last byte, so stepping back by the count finds the
  // first.
  SInt32 start = end - written;
  if (start < 0) return posErr;
  const UInt8* data = static_cast<const UInt8*>(buffer);
  Boolean resourceFork = false;
  io.isResourceFork(refNum, &resourceFork);
  // A write from 100 to 1000 is compared from 256 on, with data moved ahead by 156 to stay in step
  // with the file.
  if (resourceFork && start < kResourceHeaderBytes) {
    if (end <= kResourceHeaderBytes) return noErr;  // all of it inside the header
    data += kResourceHeaderBytes - start;
    start = kResourceHeaderBytes;
  }
  if (OSErr err = io.setMark(refNum, start)) return err;
  for (SInt32 at = start; at < end;) {
    // With a scratch buffer of 400 bytes, 1000 bytes are read as 400, 400 and 200.
    SInt32 chunk = end - at < scratchLength ? end - at : scratchLength;
    SInt32 got = chunk;
    OSErr err = io.read(refNum, &got, scratch);
    // Keeps the comparison inside both buffers if the read reports more than was asked for.
    if (got > chunk) got = chunk;
    // Bytes that arrived are compared before the error is looked at, so differing data is reported
    // as dataVerErr even when the read failed too.
    if (std::memcmp(scratch, data, size_t(got > 0 ? got : 0)) != 0) return dataVerErr;
    if (err) return err;
    // A short read without an error must stop here; a count of 0 would otherwise repeat for ever.
    if (got < chunk) return eofErr;
    at += got;
    data += got;
  }
  return noErr;
}

// ---- Volumes ---------------------------------------------------------------

OSErr GetVolumeInfo(FSVolumeRefNum vRefNum, HParamBlockRec* pb, StringPtr name) {
  if (!pb) return paramErr;
  std::memset(pb, 0, sizeof *pb);
  pb->volumeParam.ioVRefNum = vRefNum;
  pb->volumeParam.ioNamePtr = name;
  // Index 0 chooses the volume by reference number alone. The name is only a place for the result
  // and may be null.
  pb->volumeParam.ioVolIndex = 0;
  return PBHGetVInfoSync(pb);
}

OSErr GetVolumeName(FSVolumeRefNum vRefNum, Str255 name) {
  if (!name) return paramErr;
  name[0] = 0;
  HParamBlockRec pb;
  OSErr err = GetVolumeInfo(vRefNum, &pb, name);
  if (err) name[0] = 0;
  return err;
}

OSErr GetVolumeRefNumByName(ConstStr255Param name, FSVolumeRefNum* vRefNum) {
  if (!name || !vRefNum) return paramErr;
  *vRefNum = 0;
  // Keeps the name short enough that the colon added below fits the buffer.
  if (name[0] >= 64) return nsvErr;
  Str255 withColon;
  std::memcpy(withColon, name, size_t(name[0]) + 1);
  // The closing colon makes the File Manager read the text as a volume name and not as a file's:
  // "Disk" of length 4 becomes "Disk:" of length 5.
  if (!withColon[0] || withColon[withColon[0]] != ':') withColon[++withColon[0]] = ':';
  HParamBlockRec pb{};
  pb.volumeParam.ioNamePtr = withColon;
  // A negative index makes the name choose the volume.
  pb.volumeParam.ioVolIndex = -1;
  OSErr err = PBHGetVInfoSync(&pb);
  if (!err) *vRefNum = pb.volumeParam.ioVRefNum;
  return err;
}

OSErr ListVolumes(UInt16 maximum, FSVolumeRefNum* volumes, UInt16* count) {
  if (!count || (maximum && !volumes)) return paramErr;
  *count = 0;
  while (*count < maximum) {
    HParamBlockRec pb{};
    pb.volumeParam.ioVolIndex = SInt16(*count + 1);
    // Running out of volumes ends the list with the call's error while count is already right.
    // noErr means that maximum was reached, so there may be more.
    if (OSErr err = PBHGetVInfoSync(&pb)) return err;
    volumes[(*count)++] = pb.volumeParam.ioVRefNum;
  }
  return noErr;
}

Boolean IsVolumeLocked(FSVolumeRefNum vRefNum) {
  HParamBlockRec pb;
  // 0x8080 joins the two lock bits that IsVolumeParamLocked tests.
  return GetVolumeInfo(vRefNum, &pb, nullptr) == noErr && (UInt16(pb.volumeParam.ioVAtrb) & 0x8080) != 0;
}

Boolean IsForeignVolume(FSVolumeRefNum vRefNum) {
  HParamBlockRec pb;
  // The File Manager's own volumes have file system ID 0; a foreign file system puts its own
  // there.
  return GetVolumeInfo(vRefNum, &pb, nullptr) == noErr && pb.volumeParam.ioVFSID != 0;
}

Boolean IsHFSVolume(FSVolumeRefNum vRefNum) {
  HParamBlockRec pb;
  return GetVolumeInfo(vRefNum, &pb, nullptr) == noErr && pb.volumeParam.ioVSigWord == kHFSSigWord;
}

Boolean VolumeHasFileIDs(FSVolumeRefNum vRefNum) {
  GetVolParmsInfoBuffer parms;
  return VolumeParams(vRefNum, &parms) == noErr && parms.vMVersion >= 2 &&
         (parms.vMAttrib & (SInt32(1) << kVolParmsHasFileIDsBit)) != 0;
}

OSErr GetAllocationBlockSize(FSVolumeRefNum vRefNum, UInt32* size) {
  if (!size) return paramErr;
  HParamBlockRec pb;
  OSErr err = GetVolumeInfo(vRefNum, &pb, nullptr);
  *size = err ? 0 : pb.volumeParam.ioVAlBlkSiz;
  return err;
}

OSErr GetFreeAndUsedBlocks(FSVolumeRefNum vRefNum, UInt32* freeBlocks, UInt32* usedBlocks) {
  if (!freeBlocks || !usedBlocks) return paramErr;
  *freeBlocks = *usedBlocks = 0;
  HParamBlockRec pb;
  if (OSErr err = GetVolumeInfo(vRefNum, &pb, nullptr)) return err;
  // With 1000 blocks in all and 400 free, 600 are used. The comparison below keeps an odd report
  // of more free than total from wrapping round to a huge number.
  UInt32 total = pb.volumeParam.ioVNmAlBlks, free = pb.volumeParam.ioVFrBlk;
  *freeBlocks = free;
  *usedBlocks = total > free ? total - free : 0;
  return noErr;
}

OSErr OpenForkDenyModes(const FSSpec* spec, SInt8 permission, FSIORefNum* refNum, Boolean resourceFork) {
  if (!spec || !refNum) return paramErr;
  HParamBlockRec pb{};
  pb.accessParam.ioNamePtr = const_cast<StringPtr>(spec->name);
  pb.accessParam.ioVRefNum = spec->vRefNum;
  pb.accessParam.ioDirID = spec->parID;
  // permission is passed on as the deny-mode bits; going through UInt8 stops a set top bit from
  // spreading into the wider field.
  pb.accessParam.ioDenyModes = UInt8(permission);
  OSErr err = resourceFork ? PBHOpenRFDenySync(&pb) : PBHOpenDenySync(&pb);
  *refNum = err ? 0 : pb.ioParam.ioRefNum;
  return err;
}
