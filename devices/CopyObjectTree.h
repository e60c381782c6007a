// Copies a file, or a folder with everything inside it, into a destination
// folder through the File Manager: every fork, the catalog information
// (dates, Finder information, permissions, flags) and the names. Files being
// written carry the busy type 'bzy ' and a fixed creation date until they
// are complete, except in a drop box (a folder the user may write but not
// read), where nothing is put back afterwards either.
#pragma once

#include "platform/files/Files.h"

// Called for each item copied: for the item named in the call (container
// changed false, level 0) and for every item inside a copied folder (the
// iterator's container-changed flag and the folder depth). `error` is the
// item's own result; the information holds what the copy set plus what the
// caller's whichInfo asked for beyond it. For an item inside a folder, true
// keeps the copy from descending into that folder.
typedef Boolean (*CopyObjectFilterProcPtr)(Boolean containerChanged, UInt32 currentLevel, OSErr error,
                                           const FSCatalogInfo* catalogInfo, const FSRef* ref, const FSSpec* spec,
                                           const HFSUniStr255* name, void* yourDataPtr);

// What to do with an item of the same name in the destination.
enum : UInt32 {
  kDupeActionReplace = 0,  // delete it first
  kDupeActionRename = 1,   // "name 1.ext" ... "name 9.ext"
  kDupeActionFail = 2,     // any other value too: the creation fails (dupFNErr)
};

enum : OSErr {
  kCopyIntoItselfErr = -1234,  // the destination is the source or lies inside it
};

// The catalog information every copy step gets and sets.
constexpr FSCatalogInfoBitmap kCopyCatalogInfo = kFSCatInfoSettableInfo;

// maxLevels 0: no limit. On success *newObject (optional) names the copy.
// A file whose copy fails is deleted; a failure inside a folder goes to the
// filter and the copy goes on, a failed subfolder stops it.
OSErr CopyObjectTree(const FSRef* source, const FSRef* destDir, UInt32 maxLevels, FSCatalogInfoBitmap whichInfo,
                     UInt32 dupeAction, Boolean wantFSSpec, Boolean wantName, CopyObjectFilterProcPtr filterProc,
                     void* yourDataPtr, FSRef* newObject);

// The copy buffer size for a volume: from its volume grade, 256 KB when it
// has none; a multiple of 512 from 1 KB to 2 MB.
UInt32 PreferredCopyBufferSize(FSVolumeRefNum vRefNum);

// The name a copy gets in `folder` under kDupeActionRename: a space and a
// digit 1-9 before the extension (the last '.' after the first character)
// or at the end, the first that is free. A name too long for the two more
// units loses units at the end of its stem first. When all nine exist the
// name is left as it is.
OSErr MakeUniqueCopyName(const FSRef* folder, HFSUniStr255* name);
