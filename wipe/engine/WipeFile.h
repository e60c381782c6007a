// File and folder wipes through the File Manager's catalog calls: a file's
// Finder information and dates are cleared, its name becomes blanks, every
// allocated byte of both forks is overwritten, its catalog information is
// cleared again and the file is removed. A folder's items are wiped depth
// first; locked items stay, summed up in one result (21004-21006).
//
// The parameter blocks are the File Manager's CInfoPBRec of the item, as
// PBGetCatInfoSync filled it, with ioNamePtr pointing at a name buffer of
// 256 bytes that the calls may rewrite.
#pragma once

#include "platform/files/Files.h"

class WipeProgress;
class ZIO;

// The creator put on a file while it is being wiped.
constexpr OSType kWipeCreator = 0x48796258;  // 'HybX'
// The file a wipe refuses, in any letter case.
extern const unsigned char kSnapshotIndexName[];

// The file the block names: -45 when locked; otherwise renamed to blanks,
// both forks overwritten over their physical length, removed. A failure
// after the rename (a cancel too) gives the file back its name, creator and
// type.
OSErr WipeFile(CInfoPBRec* pb, WipeProgress* window, bool secure);
// The file of that name in the folder `parentID` of the volume, as one
// wipe: -54 for the snapshot index, -43 when it is a folder; the window's
// maximum set from both forks' physical lengths, then WipeFile and the
// window finished.
OSErr WipeNamedFile(FSVolumeRefNum vRefNum, UInt32 parentID, ConstStr255Param fileName, WipeProgress* window,
                    bool secure);
// The folder of that name, as one wipe: -120 when it is a file; its own ID
// into `*outOwnID` once found, the window's maximum set from its counted
// items, then WipeFolderContents and the window finished.
OSErr WipeNamedFolder(FSVolumeRefNum vRefNum, UInt32 parentID, ConstStr255Param folderName, WipeProgress* window,
                      bool secure, UInt32* outOwnID);
// Everything inside the folder the block names, then the folder itself
// when nothing was left in it and it is not locked. The block's name, own
// ID and parent ID are the folder's again on return.
OSErr WipeFolderContents(CInfoPBRec* pb, WipeProgress* window, bool secure);
// Files, folders and 512-byte blocks of both forks below the folder (any
// count may be null). With a window, the running file count is shown as its
// item count every 10 items and at the end.
OSErr CountFolderItems(CInfoPBRec* pb, WipeProgress* window, UInt32* outFiles, UInt32* outFolders,
                       UInt64* outBlocks);
// Clears the file's Finder information and dates, then renames it to the
// first free name of 1 to 31 spaces; when all are taken it keeps its name.
OSErr RenameToBlanks(CInfoPBRec* pb);
// A store over one fork (0 data, -1 resource) of the file, opened without
// following a link and as long as the fork's physical length; none for an
// empty fork.
OSErr OpenForkForWipe(CInfoPBRec* pb, SInt8 fork, ZIO** outIO, const FSSpec& spec);
// Clears the item's catalog information, then removes it (-1 when the
// removal fails).
OSErr ClearCatalogInfoAndRemove(CInfoPBRec* pb);
// How a folder wipe sums up what it left: 21004 with 21005 gives 21006,
// 21006 stays, a repeat changes nothing.
OSErr FoldWipeResult(OSErr folded, OSErr code);
// Writes every volume the suite mounted itself to its medium.
void FlushSuiteVolumes();
