// Looking for items of one folder (not its subfolders) by Finder type and
// creator; '****' matches any type or creator.
#pragma once

#include "platform/files/Files.h"

constexpr OSType kAnyTypeOrCreator = 0x2A2A2A2A;  // '****'

// True when an item matches; the first such item in catalog order. False
// when none does or the folder cannot be iterated.
Boolean FindItemInFolderRefByTypeCreator(const FSRef* folder, OSType creator, OSType fileType, FSRef* item);
// The same for a folder given by volume and directory ID (false when either is 0).
Boolean FindItemInFolderByTypeCreator(FSVolumeRefNum vRefNum, SInt32 dirID, OSType creator, OSType fileType,
                                      FSRef* item);
// The matching items in catalog order, at most *count of them; *count
// becomes the number stored. paramErr for a missing array or count or a
// count of 0; else the error of opening or reading the folder (its end is no error).
OSErr CollectItemsInFolderByTypeCreator(const FSRef* folder, OSType creator, OSType fileType, FSRef* items,
                                        ItemCount* count);
