// Thin File Manager helpers: between FSSpec and FSRef, parents, names in
// three forms (Unicode, CFString, length-prefixed), display paths, catalog
// information and simple tests. Each returns the File Manager's error (0 on
// success) and leaves its outputs alone from a failed step on; the tests
// answer false on any error.
#pragma once

#include "platform/files/Files.h"
#include "platform/text/CFString.h"

OSErr FSRefToFSSpec(const FSRef* ref, FSSpec* spec);
OSErr GetParentFSRef(const FSRef* ref, FSRef* parent);
// The FSSpec of the folder that holds the item.
OSErr GetParentFSSpecOfFSRef(const FSRef* ref, FSSpec* parent);
OSErr GetParentFSSpec(const FSSpec* spec, FSSpec* parent);
// True when an FSRef can be made for it.
Boolean FSSpecExists(const FSSpec* spec);
// For a directory ID below 2, the volume's root (the name is ignored);
// otherwise the item of that name in the folder.
OSErr MakeFSRefFromDirAndName(const HFSUniStr255* name, SInt32 dirID, FSVolumeRefNum vRefNum, FSRef* ref,
                              TextEncoding textEncodingHint);
OSErr PathToFSSpec(const char* path, FSSpec* spec, Boolean* isFolder);
// The POSIX path (UTF-8, zero-terminated) in a buffer of bufferSize bytes.
OSErr FSSpecToPath(const FSSpec* spec, char* buffer, UInt32 bufferSize);
// Appends the item's path for display: the volume's name, then the names
// down to the item, separated by "/", with "/" after a folder.
OSErr AppendFSSpecPathToCFString(const FSSpec* spec, CFMutableStringRef string);

OSErr GetFSRefUnicodeName(const FSRef* ref, HFSUniStr255* name);
OSErr GetFSSpecUnicodeName(const FSSpec* spec, HFSUniStr255* name);
// A new string the caller releases; null on error.
OSErr CopyFSSpecNameAsCFString(const FSSpec* spec, CFStringRef* name);
// The Unicode name in the item's own text encoding. When it cannot be
// converted the output is left alone and the converter's error answers.
OSErr GetFSRefPascalName(const FSRef* ref, StringPtr name);
OSErr GetFSSpecPascalName(const FSSpec* spec, StringPtr name);
OSErr GetFolderNameByID(FSVolumeRefNum vRefNum, SInt32 dirID, StringPtr name);
OSErr CopyFolderNameAsCFString(FSVolumeRefNum vRefNum, SInt32 dirID, CFStringRef* name);
OSErr GetVolumeUnicodeName(FSVolumeRefNum vRefNum, HFSUniStr255* name);
OSErr CopyVolumeNameAsCFString(FSVolumeRefNum vRefNum, CFStringRef* name);
OSErr GetVolumePascalName(FSVolumeRefNum vRefNum, StringPtr name);

// Catalog information through an FSSpec; the name, the item's own FSRef and
// its parent's are optional outputs.
OSErr GetFSSpecCatalogInfo(const FSSpec* spec, FSCatalogInfo* info, FSCatalogInfoBitmap whichInfo, HFSUniStr255* name,
                           FSRef* ref, FSRef* parent);
OSErr SetFSSpecCatalogInfo(const FSSpec* spec, const FSCatalogInfo* info, FSCatalogInfoBitmap whichInfo);
OSErr GetFSSpecNodeID(const FSSpec* spec, UInt32* nodeID);

Boolean IsFolderFSRef(const FSRef* ref);
Boolean IsFolderFSSpec(const FSSpec* spec);
Boolean IsFileFSRef(const FSRef* ref);
Boolean IsFileFSSpec(const FSSpec* spec);
Boolean FileHasType(const FSSpec* spec, OSType fileType);
