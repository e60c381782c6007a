// Opening the information windows, and the helpers around them.
#pragma once

#include "platform/files/FilesParamBlocks.h"
#include "platform/files/FilesTypes.h"
#include "platform/ui/core/Dialogs.h"

class LCommander;
class ZGenericGetInfo;

// The layouts of the catalog items' windows.
enum : ResIDT {
  kFileInfoLayoutID = 25200,
  kApplicationInfoLayoutID = 25201,
  kFolderInfoLayoutID = 25202,
  kVolumeRootInfoLayoutID = 25207,
};

// The root folder's directory ID on every volume.
constexpr SInt32 kVolumeRootDirID = 2;

// The chooser's title and message (string list 29061).
constexpr SInt16 kInfoChooserStringsID = 29061;
enum : SInt16 { kInfoChooserTitle = 3, kInfoChooserMessage = 4 };

// 'APPL', 'appe', 'APPC' or 'APPD'.
Boolean IsFileApplication(OSType fileType);

// The layout for a catalog item: the volume root's for folder ID 2, the
// folder's, the application's for an application type, else the file's.
ResIDT FileInfoLayoutFor(Boolean isFolder, SInt32 itemID, OSType fileType);

// The catalog record of the item. An empty name is first completed from
// the volume and folder (FSMakeFSSpec); the FSSpec's parent becomes the one
// the catalog gives. fnfErr and the like when it cannot be found.
OSErr GetInfoItemCatalog(FSSpec& ioSpec, CInfoPBRec& pbOut);
Boolean IsCatalogFolder(const CInfoPBRec& pb);

// Looks the item up (an empty name is completed from its volume and folder
// first), then builds the window from its layout under `superCommander` and
// loads the item. Null, after a beep, when the item cannot be found (or the
// layout cannot be built).
ZGenericGetInfo* OpenFileInfoWindow(const FSSpec& spec, LCommander* superCommander);

// Lets the user pick any item to inspect (files, folders, packages,
// invisible items; aliases not resolved). noErr with the item, userCanceledErr
// when cancelled.
OSErr ChooseInfoItem(FSSpec& specOut);

// Whether the folder of this ID is its volume's root.
Boolean IsVolumeRootFolder(SInt32 folderID);

// Whether the volume's driver reference number is -5.
Boolean IsVolumeOnDriverMinus5(FSVolumeRefNum vRefNum);

// A modal filter: update events go to the program, Return and Enter hit item
// 1, Escape and Command-period item 2.
Boolean InfoEventFilter(DialogRef dialog, EventRecord* event, DialogItemIndex* itemHit);
