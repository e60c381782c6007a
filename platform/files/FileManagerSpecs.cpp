// The FSSpec forms of creating, deleting, renaming and moving items and of
// their Finder information.
#include <cstring>
#include <vector>

#include "platform/files/FileRefs.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/SpecNames.h"
#include "platform/files/FileVolume.h"
#include "platform/files/VolumeList.h"

namespace {

// The parent and name of an FSSpec whose item must not exist yet.
OSErr NewItemPlace(const FSSpec* spec, FSRef* parentRef, std::u16string* name) {
  // A null spec is a caller error, while an empty name would resolve to the folder parID itself
  // rather than to a place for a new item.
  if (!spec) return paramErr;
  if (spec->name[0] == 0) return bdNamErr;
  // ResolveFSSpec cuts an overlong length byte to what a Str63 holds, so such a name has to be
  // refused here, or the item would be created under a shortened name.
  if (spec->name[0] > kMaxSpecNameLength) return bdNamErr;
  NodeRef item, parent;
  OSErr err = ResolveFSSpec(spec, &item, &parent, name);
  if (err == noErr) return dupFNErr;
  // Here fnfErr is the wanted outcome: ResolveFSSpec fills in the parent and the name before it
  // reports that the last name was not found. Any other error, such as dirNFErr for a bad parID,
  // means there is no usable parent.
  if (err != fnfErr) return err;
  MakeFSRef(parent, parent.nodeID, parentRef);
  return noErr;
}

std::vector<UniChar> Units(const std::u16string& s) { return std::vector<UniChar>(s.begin(), s.end()); }

OSErr RefOfSpec(const FSSpec* spec, FSRef* ref) { return FSpMakeFSRef(spec, ref); }

}  // namespace

OSErr FSpCreate(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode /*scriptTag*/) {
  FSRef parent;
  std::u16string name;
  if (OSErr err = NewItemPlace(spec, &parent, &name)) return err;
  FSCatalogInfo info{};
  // Finder fields other than type and creator start out as zero.
  FInfo finder{};
  finder.fdType = fileType;
  finder.fdCreator = creator;
  PackFInfo(finder, info.finderInfo);
  std::vector<UniChar> units = Units(name);
  // The bitmap asks for the Finder information alone, so the other zeroed fields of info are not
  // applied to the new file.
  return FSCreateFileUnicode(&parent, units.size(), units.data(), kFSCatInfoFinderInfo, &info, nullptr, nullptr);
}

OSErr FSpDirCreate(const FSSpec* spec, ScriptCode /*scriptTag*/, SInt32* createdDirID) {
  FSRef parent;
  std::u16string name;
  if (OSErr err = NewItemPlace(spec, &parent, &name)) return err;
  std::vector<UniChar> units = Units(name);
  UInt32 id = 0;
  OSErr err = FSCreateDirectoryUnicode(&parent, units.size(), units.data(), kFSCatInfoNone, nullptr, nullptr, nullptr,
                                       &id);
  // The ID is optional, and after a failure the caller's variable keeps its old value.
  if (err == noErr && createdDirID) *createdDirID = SInt32(id);
  return err;
}

OSErr FSpDelete(const FSSpec* spec) {
  FSRef ref;
  if (OSErr err = RefOfSpec(spec, &ref)) return err;
  return FSDeleteObject(&ref);
}

OSErr FSpRename(const FSSpec* spec, ConstStr255Param newName) {
  // The new name is checked before the item is looked up, so a bad name gives bdNamErr even if the
  // item does not exist.
  if (!newName || newName[0] == 0 || newName[0] > kMaxSpecNameLength) return bdNamErr;
  // A colon separates the parts of a path and so cannot be part of a single name.
  if (std::memchr(newName + 1, ':', newName[0])) return bdNamErr;
  FSRef ref;
  if (OSErr err = RefOfSpec(spec, &ref)) return err;
  std::vector<UniChar> units = Units(SpecNameToCatalogName(newName + 1, newName[0]));
  return FSRenameUnicode(&ref, units.size(), units.data(), 0, nullptr);
}

OSErr HRename(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param oldName, ConstStr255Param newName) {
  if (!oldName || oldName[0] == 0) return bdNamErr;
  FSSpec spec;
  // FSMakeFSSpec also answers fnfErr for a well-formed spec whose item does not exist. Here that
  // ends the call, since there is nothing to rename.
  if (OSErr err = FSMakeFSSpec(vRefNum, dirID, oldName, &spec)) return err;
  return FSpRename(&spec, newName);
}

OSErr FSpCatMove(const FSSpec* source, const FSSpec* dest) {
  FSRef ref, folder;
  if (OSErr err = RefOfSpec(source, &ref)) return err;
  OSErr err = RefOfSpec(dest, &folder);
  // The destination has to be an existing folder. Turning fnfErr into dirNFErr lets the caller
  // tell a lost destination from a lost source, which keeps fnfErr.
  if (err == fnfErr) err = dirNFErr;
  if (err) return err;
  FSCatalogInfo info{};
  if (OSErr e = FSGetCatalogInfo(&folder, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr)) return e;
  // A destination that exists but is a file gets the same error as one that does not exist.
  if (!(info.nodeFlags & kFSNodeIsDirectoryMask)) return dirNFErr;
  return FSMoveObject(&ref, &folder, nullptr);
}

OSErr FSpGetFInfo(const FSSpec* spec, FInfo* fndrInfo) {
  if (!fndrInfo) return paramErr;
  FSRef ref;
  if (OSErr err = RefOfSpec(spec, &ref)) return err;
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr))
    return err;
  if (info.nodeFlags & kFSNodeIsDirectoryMask) return fnfErr;  // these calls know files only
  UnpackFInfo(info.finderInfo, fndrInfo);
  return noErr;
}

// Replaces the FInfo of a file. The node flags are fetched just to turn folders away with fnfErr,
// as FSpGetFInfo does; the final call writes back the Finder information and not those flags.
OSErr FSpSetFInfo(const FSSpec* spec, const FInfo* fndrInfo) {
  if (!fndrInfo) return paramErr;
  FSRef ref;
  if (OSErr err = RefOfSpec(spec, &ref)) return err;
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr)) return err;
  if (info.nodeFlags & kFSNodeIsDirectoryMask) return fnfErr;
  PackFInfo(*fndrInfo, info.finderInfo);
  return FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info);
}

namespace {

// Shared body of the lock and unlock calls. Each step runs only if the one before succeeded, so
// the first error falls through to ioResult and the return value, which agree whenever pb is not
// null.
OSErr SetLock(HParmBlkPtr pb, bool lock) {
  if (!pb) return paramErr;
  FSSpec spec;
  FSRef ref;
  FSCatalogInfo info{};
  OSErr err = FSMakeFSSpec(pb->fileParam.ioVRefNum, pb->fileParam.ioDirID, pb->fileParam.ioNamePtr, &spec);
  if (!err) err = RefOfSpec(&spec, &ref);
  if (!err) err = FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr);
  if (!err) {
    // The flags just read are changed in one bit and written back whole, so the other node flags
    // keep their values. The cast narrows the int that the bit operators yield.
    info.nodeFlags = UInt16(lock ? (info.nodeFlags | kFSNodeLockedMask) : (info.nodeFlags & ~kFSNodeLockedMask));
    err = FSSetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info);
  }
  pb->fileParam.ioResult = err;
  return err;
}

}  // namespace

OSErr PBHSetFLockSync(HParmBlkPtr pb) { return SetLock(pb, true); }
OSErr PBHRstFLockSync(HParmBlkPtr pb) { return SetLock(pb, false); }

OSErr PBCatMoveSync(CMovePBPtr pb) {
  if (!pb) return paramErr;
  FSSpec source, dest;
  OSErr err = FSMakeFSSpec(pb->ioVRefNum, pb->ioDirID, pb->ioNamePtr, &source);
  if (!err) {
    // Both specs use ioVRefNum, so source and destination are looked up on the same volume.
    err = FSMakeFSSpec(pb->ioVRefNum, pb->ioNewDirID, pb->ioNewName, &dest);
    if (err == fnfErr) err = dirNFErr;
  }
  if (!err) err = FSpCatMove(&source, &dest);
  pb->ioResult = err;
  return err;
}

OSErr PBCreateFileIDRefSync(HParmBlkPtr pb) {
  if (!pb) return paramErr;
  FIDParam& p = pb->fidParam;
  // Cleared first, so that a call that fails leaves 0 and not a stale ID.
  p.ioFileID = 0;
  FSSpec spec;
  NodeRef node;
  OSErr err = FSMakeFSSpec(p.ioVRefNum, p.ioSrcDirID, p.ioNamePtr, &spec);
  if (!err) err = ResolveFSSpec(&spec, &node, nullptr, nullptr);
  if (!err) err = node.volume->HasPersistentIDs() ? node.volume->CreateFileID(node.nodeID) : OSErr(wrgVolTypErr);
  // The file ID is the node's own catalog ID. With fidExists the caller still gets the ID together
  // with the error, so it can go on using the existing one.
  if (err == noErr || err == fidExists) p.ioFileID = SInt32(node.nodeID);
  p.ioResult = err;
  return err;
}

OSErr PBResolveFileIDRefSync(HParmBlkPtr pb) {
  if (!pb) return paramErr;
  FIDParam& p = pb->fidParam;
  VolumeList::Entry volume;
  OSErr err = noErr;
  if (!VolumeList::Instance().ByRefNum(p.ioVRefNum, &volume)) err = nsvErr;
  if (!err && !volume.volume->HasPersistentIDs()) err = wrgVolTypErr;
  FSCatalogInfo info{};
  std::u16string name;
  HFSCatalogNodeID parentID = 0;
  // The root folder's ID and those below it cannot belong to a file. The signed comparison also
  // catches negative values before the cast to the unsigned node ID type.
  if (!err && p.ioFileID <= SInt32(fsRtDirID)) err = fidNotFound;
  if (!err) {
    err = volume.volume->GetCatalogInfo(HFSCatalogNodeID(p.ioFileID), kFSCatInfoNodeFlags, &info, &name, &parentID);
    // Callers of this call expect an unknown ID to be reported as such, not as a file or folder
    // that was not found.
    if (err == fnfErr || err == dirNFErr) err = fidNotFound;
  }
  if (!err && (info.nodeFlags & kFSNodeIsDirectoryMask)) err = notAFileErr;
  if (!err) {
    p.ioSrcDirID = SInt32(parentID);
    if (p.ioNamePtr) {
      Str63 specName;
      CatalogNameToSpecName(name, HFSCatalogNodeID(p.ioFileID), specName);
      // Copies the length byte and the characters it counts, so a 5-character name writes 6 bytes.
      // The caller's buffer needs room for a full Str63.
      std::memcpy(p.ioNamePtr, specName, size_t(specName[0]) + 1);
    }
  }
  p.ioResult = err;
  return err;
}
