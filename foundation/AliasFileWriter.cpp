/*
 * Builds a Finder alias file in three steps: the file with its Finder flags, the alias record as
 * its resource, then the modification date of the folder around it. CreateAliasFile runs them in
 * that order and holds the cleanup. The first two steps report through `created` and `owned` what
 * that cleanup needs: whether a failed call leaves a new file to delete, and whether the record is
 * still the caller's to dispose of.
 */
#include "foundation/AliasFileWriter.h"

#include "foundation/ZResFileContext.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/text/ScriptManager.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

constexpr ResType kAliasResourceType = 0x616C6973;  // 'alis'
constexpr UInt16 kFinderFlagsOffset = 8;             // the same in file and folder Finder information

UInt16 FinderFlags(const UInt8* finderInfo) {
  return UInt16((UInt16(finderInfo[kFinderFlagsOffset]) << 8) | finderInfo[kFinderFlagsOffset + 1]);
}

void SetFinderFlags(UInt8* finderInfo, UInt16 flags) {
  finderInfo[kFinderFlagsOffset] = UInt8(flags >> 8);
  finderInfo[kFinderFlagsOffset + 1] = UInt8(flags);
}

}  // namespace

OSErr PrepareAliasFileInfo(const FSSpec* target, const FSSpec* aliasFile, OSType fileType, OSType creator,
                           Boolean initialised, Boolean* created) {
  if (!target || !aliasFile) return paramErr;
  if (created) *created = false;
  FSRef ignored;
  // Asked before the create call, because afterwards the file exists either way and the cleanup
  // could delete a file that was there before.
  bool existed = FSpMakeFSRef(aliasFile, &ignored) == noErr;
  FSpCreateResFile(aliasFile, creator, fileType, smSystemScript);
  OSErr err = ResError();
  if (err == dupFNErr) err = noErr;  // an existing alias file is used as it is
  if (err) return err;
  if (created) *created = !existed;

  // Finder information of files and folders both keep their flags at byte 8.
  FSRef targetRef, aliasRef;
  FSCatalogInfo targetInfo{}, aliasInfo{};
  // The alias file's own Finder information is read too: the write at the end stores the whole
  // block, and only the two flag bytes may differ.
  if ((err = FSpMakeFSRef(target, &targetRef)) ||
      (err = FSGetCatalogInfo(&targetRef, kFSCatInfoFinderInfo, &targetInfo, nullptr, nullptr, nullptr)) ||
      (err = FSpMakeFSRef(aliasFile, &aliasRef)) ||
      (err = FSGetCatalogInfo(&aliasRef, kFSCatInfoFinderInfo, &aliasInfo, nullptr, nullptr, nullptr)))
    return err;
  // Example: target flags 0x2100 (has-bundle, initialised) with `initialised` false become 0x0100,
  // then 0x8100 with the alias flag, then 0x8000.
  UInt16 flags = FinderFlags(targetInfo.finderInfo) & ~UInt16(kIsAlias | kHasBundle);
  flags |= kIsAlias;
  if (initialised)
    flags |= kHasBeenInited;
  else
    flags &= ~UInt16(kHasBeenInited);
  SetFinderFlags(aliasInfo.finderInfo, flags);
  return FSSetCatalogInfo(&aliasRef, kFSCatInfoFinderInfo, &aliasInfo);
}

OSErr WriteAliasResource(const FSSpec* aliasFile, AliasHandle alias, Boolean* owned) {
  if (owned) *owned = false;
  if (!alias) return paramErr;
  ZResFileContext keep(0);
  SInt16 refNum = FSpOpenResFile(aliasFile, fsRdWrPerm);
  if (refNum == -1) return ResError();
  UseResFile(refNum);
  // Get1Resource searches the current resource file alone, hence the UseResFile before it.
  if (Handle old = Get1Resource(kAliasResourceType, 0)) {
    RemoveResource(old);
    if (OSErr err = ResError()) {
      CloseResFile(refNum);
      return err;
    }
    // RemoveResource takes the handle out of the resource map without freeing it, so it has to be
    // disposed of here.
    DisposeHandle(old);
  }
  Handle record = reinterpret_cast<Handle>(alias);
  static const unsigned char kNoName[] = {0};
  AddResource(record, kAliasResourceType, 0, kNoName);
  OSErr err = ResError();
  if (!err) {
    // From here the resource map holds the handle and closing the file frees it, so the caller
    // must not dispose of it even when the write below fails.
    if (owned) *owned = true;
    WriteResource(record);
    err = ResError();
  }
  if (!err) {
    UpdateResFile(refNum);
    err = ResError();
  }
  // Closing writes and disposes of the file's resources, the record too.
  CloseResFile(refNum);
  if (!err) err = ResError();
  return err;
}

OSErr TouchFolderModDate(FSVolumeRefNum vRefNum, SInt32 dirID) {
  FSSpec folder;
  FSRef ref;
  if (OSErr err = FSMakeFSSpec(vRefNum, dirID, nullptr, &folder)) return err;
  if (OSErr err = FSpMakeFSRef(&folder, &ref)) return err;
  unsigned long now = 0;
  GetDateTime(&now);
  FSCatalogInfo info{};
  // GetDateTime counts local time while catalog dates are UTC, so the value is converted by way of
  // Unix time.
  info.contentModDate = UnixToUTCDateTime(MacLocalTimeToUnix(UInt32(now)));
  return FSSetCatalogInfo(&ref, kFSCatInfoContentMod, &info);
}

OSErr CreateAliasFile(const FSSpec* target, const FSSpec* aliasFile, OSType fileType, OSType creator,
                      Boolean initialised, const FSSpec* relativeTo) {
  Boolean created = false;
  OSErr err = PrepareAliasFileInfo(target, aliasFile, fileType, creator, initialised, &created);
  AliasHandle alias = nullptr;
  if (!err) err = NewAlias(relativeTo, target, &alias);
  Boolean owned = false;
  if (!err) err = WriteAliasResource(aliasFile, alias, &owned);
  // Covers a record that never got into the resource map, for instance because the alias file
  // could not be opened.
  if (alias && !owned) DisposeHandle(reinterpret_cast<Handle>(alias));
  if (err) {
    if (created) FSpDelete(aliasFile);
    return err;
  }
  // Let the Finder see the new file; a folder that cannot be touched does not undo the alias.
  TouchFolderModDate(aliasFile->vRefNum, aliasFile->parID);
  return noErr;
}
