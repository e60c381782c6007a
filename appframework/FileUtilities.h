// Small File Manager and Folder Manager routines the programs share: catalog
// lookups on FSSpecs, path texts, fork access with and without the cache, a
// write that reads back what it wrote, volume queries, and moving items to
// the Trash. Most answer the error of the call they wrap; none throws.
// ReadForkAt, WriteForkAt, ReadDataForkStart, IsResourceForkRefNum and
// IsForkReadOnly live in foundation/Forks.h, IsLocalVolume in
// foundation/VolumeQueries.h, FSSpecExists in foundation/FileSpecsAndNames.h.
#pragma once

#include <map>
#include <string>
#include <utility>

#include "platform/files/Aliases.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/toolbox/MemoryManager.h"

// A read-back that differs from what was written.
constexpr OSErr dataVerErr = -68;

// ---- Catalog and folders ---------------------------------------------------
OSErr GetCatalogInfo(const FSSpec* spec, CInfoPBRec* pb);
OSErr SetCatalogInfo(const FSSpec* spec, const CInfoPBRec* pb);
Boolean IsOfFileType(const FSSpec* spec, OSType fileType);
// '****' matches any type or creator; folders are skipped.
Boolean FindFileByTypeAndCreator(FSVolumeRefNum vRefNum, SInt32 dirID, OSType fileType, OSType creator,
                                 Str63 name);
Boolean IsFolder(const FSSpec* spec);
Boolean IsFile(const FSSpec* spec);
Boolean IsVolumeRoot(const FSSpec* spec);
// Whether the volume's attributes say it is locked: bit 7 (by its
// hardware) or bit 15 (by software).
Boolean IsVolumeParamLocked(const HVolumeParam* pb);
// All zero on error.
OSErr GetForkSpec(FSIORefNum refNum, FSSpec* spec);
OSErr GetParentFolderID(FSVolumeRefNum vRefNum, SInt32 dirID, SInt32* parentID);
OSErr GetFolderName(FSVolumeRefNum vRefNum, SInt32 dirID, Str63 name);
Boolean IsInsideFolder(FSVolumeRefNum vRefNum, SInt32 folderID, SInt32 dirID);
void CopyFileName(ConstStr255Param name, Str63 out);
Boolean EqualFSSpec(const FSSpec* a, const FSSpec* b);
// FindFolder without creating; *dirID 0 when it fails or lies on another volume.
OSErr FindFolderOnVolume(FSVolumeRefNum vRefNum, OSType folderType, SInt32* dirID);
enum { kSpecialFolderCount = 11 };
void GetSpecialFolderIDs(FSVolumeRefNum vRefNum, SInt32 ids[kSpecialFolderCount]);
// The named entry of a special folder on the system disk (the folder is
// created when missing); dirNFErr when it must be a folder and is not.
OSErr GetItemInSpecialFolder(ConstStr255Param name, OSType folderType, Boolean mustBeFolder, FSSpec* spec);
void CatInfoToFSSpec(const CInfoPBRec* pb, FSSpec* spec);

// The given name, else "name n" for n = 1, 2, ... with the name cut so that
// the whole fits an FSSpec name's 31 bytes; same volume and parent.
OSErr MakeUniqueName(const FSSpec* spec, FSSpec* unique);
// Into the Trash of the item's volume; an item of the same name there is
// renamed out of the way first.
OSErr MoveToTrash(const FSSpec* spec);
OSErr DeleteOrMoveToTrash(const FSSpec* spec);

// File IDs exist on HFS volumes the suite mounted; an ID that already
// exists counts as success; *fileID is 0 on other errors.
OSErr CreateFileID(const FSSpec* spec, SInt32* fileID);
// Parent and name of the file with that ID (the caller sets the volume).
OSErr ResolveFileID(FSVolumeRefNum vRefNum, SInt32 fileID, FSSpec* spec);
// 0x07070707 when the volume keeps no privileges, 0 on other errors.
UInt32 GetDirectoryAccess(FSVolumeRefNum vRefNum, SInt32 dirID);

// ---- Path texts ------------------------------------------------------------
// The item's folders from the volume down, each followed by ':' ('/'); with
// the flag also its own name, followed by the separator unless it is a file.
// bdNamErr when the text would pass 255 bytes.
OSErr GetFolderPathText(const FSSpec* spec, Boolean includeName, Str255 text);
OSErr GetSlashPathText(const FSSpec* spec, Boolean includeName, Str255 text);
// The same texts for the many items of one walk: each folder is looked up
// once, and a folder whose text passes 255 bytes answers bdNamErr at once
// (a walk down a deep tree would look every folder up again per item).
class FolderPathTexts {
 public:
  explicit FolderPathTexts(char separator = ':') : fSeparator(separator) {}
  OSErr Get(const FSSpec* spec, Boolean includeName, Str255 text);

 private:
  struct Folder {
    OSErr err = noErr;  // bdNamErr: the text passes 255 bytes
    std::string text;
  };
  // The text of the folder's folders, itself the last.
  Folder FolderText(FSVolumeRefNum vRefNum, SInt32 dirID);

  char fSeparator;
  std::map<std::pair<FSVolumeRefNum, SInt32>, Folder> fFolders;
};
// Zone, server and volume, then the folders, then (with the flag) the
// target, in a new handle without a length byte. On error no handle.
OSErr GetAliasPathText(AliasHandle alias, Boolean includeTarget, Handle* text, Boolean* fromServer);

// ---- Forks -----------------------------------------------------------------
OSErr OpenFork(const FSSpec* spec, SInt8 permission, FSIORefNum* refNum, Boolean resourceFork);
OSErr OpenForkDenyModes(const FSSpec* spec, SInt8 permission, FSIORefNum* refNum, Boolean resourceFork);
// At the mark, bypassing the cache; *count becomes the bytes moved.
OSErr ReadUncached(FSIORefNum refNum, SInt32* count, void* buffer);
OSErr WriteUncached(FSIORefNum refNum, SInt32* count, const void* buffer);
OSErr FlushFork(FSIORefNum refNum);

// The fork calls WriteVerified goes through; tests put a faulty store behind.
struct ForkTransfers {
  OSErr (*write)(FSIORefNum refNum, SInt32* count, const void* buffer);
  OSErr (*read)(FSIORefNum refNum, SInt32* count, void* buffer);
  OSErr (*flush)(FSIORefNum refNum);
  OSErr (*getMark)(FSIORefNum refNum, SInt32* mark);
  OSErr (*setMark)(FSIORefNum refNum, SInt32 mark);
  OSErr (*isResourceFork)(FSIORefNum refNum, Boolean* isResourceFork);
};
const ForkTransfers& FileManagerTransfers();
// Writes uncached at the mark, then reads the range back in chunks of the
// scratch length and compares: dataVerErr (-68) at the first difference. A
// resource fork's first 256 bytes are not compared. Without scratch nothing
// is compared.
OSErr WriteVerified(FSIORefNum refNum, SInt32 count, const void* buffer, void* scratch, SInt32 scratchLength);
OSErr WriteVerifiedThrough(const ForkTransfers& io, FSIORefNum refNum, SInt32 count, const void* buffer,
                           void* scratch, SInt32 scratchLength);

// ---- Volumes ---------------------------------------------------------------
OSErr GetVolumeInfo(FSVolumeRefNum vRefNum, HParamBlockRec* pb, StringPtr name);
OSErr GetVolumeName(FSVolumeRefNum vRefNum, Str255 name);
// Names of 64 characters or more answer nsvErr; ':' is appended when missing.
OSErr GetVolumeRefNumByName(ConstStr255Param name, FSVolumeRefNum* vRefNum);
// The error that ended the enumeration (normally nsvErr), 0 when the array filled.
OSErr ListVolumes(UInt16 maximum, FSVolumeRefNum* volumes, UInt16* count);
Boolean IsVolumeLocked(FSVolumeRefNum vRefNum);
Boolean IsForeignVolume(FSVolumeRefNum vRefNum);
Boolean IsHFSVolume(FSVolumeRefNum vRefNum);
Boolean VolumeHasFileIDs(FSVolumeRefNum vRefNum);
OSErr GetAllocationBlockSize(FSVolumeRefNum vRefNum, UInt32* size);
OSErr GetFreeAndUsedBlocks(FSVolumeRefNum vRefNum, UInt32* freeBlocks, UInt32* usedBlocks);
