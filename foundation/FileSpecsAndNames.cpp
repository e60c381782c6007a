/*
 * Translates between FSSpecs, FSRefs, folder IDs and paths, and fetches names as Unicode, Pascal
 * strings or CFStrings. An FSRef is the usual middle form: functions given an FSSpec mostly make a
 * reference first and pass it to their FSRef counterpart or to the catalog call. Nothing is
 * cached, so an answer holds only for the moment of the call. The Boolean tests turn an error into
 * false, while the OSErr functions return the first error they meet. CFStrings handed out by the
 * Copy functions are the caller's to release.
 */
#include "foundation/FileSpecsAndNames.h"

#include <cstring>
#include <string>
#include <vector>

#include "foundation/FileTypesAndCreation.h"
#include "foundation/UnicodeNames.h"
#include "platform/text/TextEncodingConverter.h"

namespace {

OSErr FolderSpec(FSVolumeRefNum vRefNum, SInt32 dirID, FSSpec* spec) {
  // With a null name the folder ID denotes the folder itself, so the spec receives its own name
  // and its parent's ID.
  return FSMakeFSSpec(vRefNum, dirID, nullptr, spec);
}

OSErr RootRef(FSVolumeRefNum vRefNum, FSRef* root) {
  // Volume index 0 makes the call go by vRefNum; no volume information is requested, only the
  // root's reference.
  return FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, root);
}

OSErr NodeFlags(const FSRef* ref, UInt16* flags) {
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr)) return err;
  *flags = info.nodeFlags;
  return noErr;
}

}  // namespace

OSErr FSRefToFSSpec(const FSRef* ref, FSSpec* spec) {
  return FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, spec, nullptr);
}

OSErr GetParentFSRef(const FSRef* ref, FSRef* parent) {
  return FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, nullptr, nullptr, parent);
}

OSErr GetParentFSSpecOfFSRef(const FSRef* ref, FSSpec* parent) {
  FSRef parentRef;
  if (OSErr err = GetParentFSRef(ref, &parentRef)) return err;
  return FSRefToFSSpec(&parentRef, parent);
}

OSErr GetParentFSSpec(const FSSpec* spec, FSSpec* parent) {
  if (!spec) return paramErr;
  // parID already names the parent, so the item itself need not exist, unlike in the FSRef form
  // above.
  return FolderSpec(spec->vRefNum, spec->parID, parent);
}

Boolean FSSpecExists(const FSSpec* spec) {
  FSRef ref;
  // A reference can be made only for an existing item. Any other error, such as a missing volume,
  // also reads as "does not exist".
  return FSpMakeFSRef(spec, &ref) == noErr;
}

OSErr MakeFSRefFromDirAndName(const HFSUniStr255* name, SInt32 dirID, FSVolumeRefNum vRefNum, FSRef* ref,
                              TextEncoding textEncodingHint) {
  // fsRtDirID is 2, so 0, 1 (the root's parent) and negative IDs all lead to the root. The name is
  // then ignored and may be null, which is why it is checked only afterwards.
  if (dirID < SInt32(fsRtDirID)) return RootRef(vRefNum, ref);
  if (!name) return paramErr;
  FSSpec folder;
  if (OSErr err = FolderSpec(vRefNum, dirID, &folder)) return err;
  FSRef folderRef;
  if (OSErr err = FSpMakeFSRef(&folder, &folderRef)) return err;
  return FSMakeFSRefUnicode(&folderRef, name->length, name->unicode, textEncodingHint, ref);
}

OSErr PathToFSSpec(const char* path, FSSpec* spec, Boolean* isFolder) {
  if (!path) return paramErr;
  FSRef ref;
  // FSPathMakeRef takes the path as UTF-8 and needs the item to exist, so a path for a file yet to
  // be created fails here.
  if (OSErr err = OSErr(FSPathMakeRef(reinterpret_cast<const UInt8*>(path), &ref, isFolder))) return err;
  return FSRefToFSSpec(&ref, spec);
}

OSErr FSSpecToPath(const FSSpec* spec, char* buffer, UInt32 bufferSize) {
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(spec, &ref)) return err;
  return OSErr(FSRefMakePath(&ref, reinterpret_cast<UInt8*>(buffer), bufferSize));
}

OSErr AppendFSSpecPathToCFString(const FSSpec* spec, CFMutableStringRef string) {
  if (!string) return paramErr;
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(spec, &ref)) return err;
  FSCatalogInfo info{};
  HFSUniStr255 name;
  FSRef parent;
  if (OSErr err = FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoNodeID, &info, &name, nullptr, &parent))
    return err;
  // The path is put together from the end: for file a in folder b on volume V the text grows from
  // "a" to "b/a" to "V/b/a". It has no leading slash, and a folder gets a trailing one, so the
  // root itself gives "V/".
  std::u16string text(name.unicode, name.unicode + name.length);
  if (info.nodeFlags & kFSNodeIsDirectoryMask) text += u'/';
  // Walk up while the item last looked at is an ordinary item (IDs up to 16
  // are the root and the volume's own files); the root contributes the volume's name.
  while (info.nodeID > 16) {
    // Copied first, because the call writes the next parent into the variable that held this one.
    // It also renews info.nodeID, which the loop tests to see whether the item just added was the
    // root.
    FSRef item = parent;
    if (OSErr err = FSGetCatalogInfo(&item, kFSCatInfoNodeID, &info, &name, nullptr, &parent)) return err;
    text = std::u16string(name.unicode, name.unicode + name.length) + u'/' + text;
  }
  std::vector<UniChar> units(text.begin(), text.end());
  // The caller's string is touched only here, once the whole walk has succeeded, so an error
  // leaves no partial path in it.
  CFStringAppendCharacters(string, units.data(), CFIndex(units.size()));
  return noErr;
}

OSErr GetFSRefUnicodeName(const FSRef* ref, HFSUniStr255* name) {
  return FSGetCatalogInfo(ref, kFSCatInfoNone, nullptr, name, nullptr, nullptr);
}

OSErr GetFSSpecUnicodeName(const FSSpec* spec, HFSUniStr255* name) {
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(spec, &ref)) return err;
  return GetFSRefUnicodeName(&ref, name);
}

OSErr CopyFSSpecNameAsCFString(const FSSpec* spec, CFStringRef* name) {
  if (!name) return paramErr;
  *name = nullptr;
  HFSUniStr255 unicode;
  // `*name` was cleared beforehand, so after an error the caller finds null there and not an old
  // reference.
  if (OSErr err = GetFSSpecUnicodeName(spec, &unicode)) return err;
  *name = CreateCFStringFromUnicodeName(&unicode, kCFAllocatorDefault);
  return *name ? OSErr(noErr) : OSErr(memFullErr);
}

OSErr GetFSRefPascalName(const FSRef* ref, StringPtr name) {
  if (!name) return paramErr;
  FSCatalogInfo info{};
  HFSUniStr255 unicode;
  // The text encoding hint stored with the item decides which encoding the Pascal string is in.
  if (OSErr err = FSGetCatalogInfo(ref, kFSCatInfoTextEncoding, &info, &unicode, nullptr, nullptr)) return err;
  CFStringRef string = CreateCFStringFromUnicodeName(&unicode, kCFAllocatorDefault);
  if (!string) return noErr;  // the output is left alone
  // Converted into a local buffer so that a failed conversion leaves the caller's name unchanged.
  Str255 converted;
  Boolean ok = CFStringGetPascalString(string, converted, sizeof converted,
                                       CFStringEncoding(GetTextEncodingBase(info.textEncodingHint)));
  CFRelease(string);
  // A name the encoding cannot hold is an error, not a silently stale output.
  if (!ok) return OSErr(kTECUnmappableElementErr);
  // Copies the length byte and the characters in use, 6 bytes for a five-letter name. The caller's
  // buffer must have room for up to 256.
  std::memcpy(name, converted, size_t(converted[0]) + 1);
  return noErr;
}

OSErr GetFSSpecPascalName(const FSSpec* spec, StringPtr name) {
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(spec, &ref)) return err;
  return GetFSRefPascalName(&ref, name);
}

OSErr GetFolderNameByID(FSVolumeRefNum vRefNum, SInt32 dirID, StringPtr name) {
  if (!name) return paramErr;
  FSSpec folder;
  if (OSErr err = FolderSpec(vRefNum, dirID, &folder)) return err;
  // This is the name as the spec holds it, without the encoding conversion that GetFSRefPascalName
  // makes.
  std::memcpy(name, folder.name, size_t(folder.name[0]) + 1);
  return noErr;
}

OSErr CopyFolderNameAsCFString(FSVolumeRefNum vRefNum, SInt32 dirID, CFStringRef* name) {
  if (!name) return paramErr;
  *name = nullptr;
  FSSpec folder;
  if (OSErr err = FolderSpec(vRefNum, dirID, &folder)) return err;
  return CopyFSSpecNameAsCFString(&folder, name);
}

OSErr GetVolumeUnicodeName(FSVolumeRefNum vRefNum, HFSUniStr255* name) {
  FSRef root;
  // A volume's name is the name of its root folder, so the root's reference is all that is needed.
  if (OSErr err = RootRef(vRefNum, &root)) return err;
  return GetFSRefUnicodeName(&root, name);
}

OSErr CopyVolumeNameAsCFString(FSVolumeRefNum vRefNum, CFStringRef* name) {
  if (!name) return paramErr;
  *name = nullptr;
  HFSUniStr255 unicode;
  if (OSErr err = GetVolumeUnicodeName(vRefNum, &unicode)) return err;
  *name = CreateCFStringFromUnicodeName(&unicode, kCFAllocatorDefault);
  return *name ? OSErr(noErr) : OSErr(memFullErr);
}

OSErr GetVolumePascalName(FSVolumeRefNum vRefNum, StringPtr name) {
  FSRef root;
  if (OSErr err = RootRef(vRefNum, &root)) return err;
  return GetFSRefPascalName(&root, name);
}

OSErr GetFSSpecCatalogInfo(const FSSpec* spec, FSCatalogInfo* info, FSCatalogInfoBitmap whichInfo, HFSUniStr255* name,
                           FSRef* ref, FSRef* parent) {
  FSRef own;
  // The catalog call needs a reference even when the caller wants none, so a local one takes its
  // place. A caller's `ref` is already filled in if the catalog call then fails.
  FSRef* target = ref ? ref : &own;
  if (OSErr err = FSpMakeFSRef(spec, target)) return err;
  return FSGetCatalogInfo(target, whichInfo, info, name, nullptr, parent);
}

OSErr SetFSSpecCatalogInfo(const FSSpec* spec, const FSCatalogInfo* info, FSCatalogInfoBitmap whichInfo) {
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(spec, &ref)) return err;
  return FSSetCatalogInfo(&ref, whichInfo, info);
}

OSErr GetFSSpecNodeID(const FSSpec* spec, UInt32* nodeID) {
  if (!nodeID) return paramErr;
  FSCatalogInfo info{};
  // Read into a local block, so `*nodeID` keeps its value on an error.
  if (OSErr err = GetFSSpecCatalogInfo(spec, &info, kFSCatInfoNodeID, nullptr, nullptr, nullptr)) return err;
  *nodeID = info.nodeID;
  return noErr;
}

Boolean IsFolderFSRef(const FSRef* ref) {
  UInt16 flags = 0;
  return NodeFlags(ref, &flags) == noErr && (flags & kFSNodeIsDirectoryMask);
}

Boolean IsFolderFSSpec(const FSSpec* spec) {
  FSRef ref;
  return FSpMakeFSRef(spec, &ref) == noErr && IsFolderFSRef(&ref);
}

Boolean IsFileFSRef(const FSRef* ref) {
  UInt16 flags = 0;
  // Not the plain opposite of IsFolderFSRef: when the flags cannot be read, both answer false.
  return NodeFlags(ref, &flags) == noErr && !(flags & kFSNodeIsDirectoryMask);
}

Boolean IsFileFSSpec(const FSSpec* spec) {
  FSRef ref;
  return FSpMakeFSRef(spec, &ref) == noErr && IsFileFSRef(&ref);
}

Boolean FileHasType(const FSSpec* spec, OSType fileType) {
  OSType type = 0;
  // The error is tested first, so an item whose type cannot be read does not match a fileType of
  // 0, the value `type` starts with.
  return GetFileType(spec, &type) == noErr && type == fileType;
}
