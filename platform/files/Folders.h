// FindFolder: the folders the suite asks for by type, under the platform
// root. The user's folders are those of the real user (getuid), in the home
// named by the password database: Preferences, Application Support and the
// Trash in ~/Library/..., ~/.Trash and ~/Desktop. The temporary items
// folder is a private folder of the user under /tmp. On a volume other than
// the system disk, only the Trash (".Trashes/<uid>") and the temporary items
// folder (".TemporaryItems") exist, and a Preferences folder
// ("Library/Preferences" at the volume's root) when the volume holds one; it
// is never made there. When the home lies on another volume than the
// platform root, the system disk's Trash is ".Trashes/<uid>" at its root, so
// that every volume's Trash lies on that volume. Folders of the system that
// the suite only reads (Extensions, Fonts) are answered when they exist and
// never made; the classic system's special folders do not exist here.
#pragma once

#include "platform/files/FilesTypes.h"

// Volume selectors and domains.
enum : FSVolumeRefNum {
  kOnSystemDisk = -32768,
  kOnAppropriateDisk = -32767,
  kSystemDomain = -32766,
  kLocalDomain = -32765,
  kNetworkDomain = -32764,
  kUserDomain = -32763,
  kClassicDomain = -32762,
};

enum : Boolean {
  kDontCreateFolder = false,
  kCreateFolder = true,
};

// Folder types.
enum : OSType {
  kSystemFolderType = 0x6D616373,              // 'macs'
  kDesktopFolderType = 0x6465736B,             // 'desk'
  kTrashFolderType = 0x74727368,               // 'trsh'
  kWhereToEmptyTrashFolderType = 0x656D7074,   // 'empt'
  kTemporaryFolderType = 0x74656D70,           // 'temp'
  kChewableItemsFolderType = 0x666C6E74,       // 'flnt'
  kPreferencesFolderType = 0x70726566,         // 'pref'
  kApplicationSupportFolderType = 0x61737570,  // 'asup'
  kApplicationsFolderType = 0x61707073,        // 'apps'
  kDomainLibraryFolderType = 0x646C6962,       // 'dlib'
  kPrivateFrameworksFolderType = 0x7066726D,   // 'pfrm': the system's private frameworks
  kExtensionFolderType = 0x6578746E,           // 'extn': /System/Library/Extensions, existing only
  kFontsFolderType = 0x666F6E74,               // 'font': /Library/Fonts, existing only
  kAppleMenuFolderType = 0x616D6E75,           // 'amnu': none here (fnfErr)
  kControlPanelFolderType = 0x6374726C,        // 'ctrl': none here (fnfErr)
  kStartupFolderType = 0x73747274,             // 'strt': none here (fnfErr)
  kPrintMonitorDocsFolderType = 0x70726E74,    // 'prnt': none here (fnfErr)
};

// fnfErr when the folder is missing and not to be created, or unknown here.
OSErr FindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder, FSVolumeRefNum* foundVRefNum,
                 SInt32* foundDirID);
OSErr FSFindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef);
