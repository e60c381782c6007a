/*
 * Picks the layout of an information window from the item's kind, its ID and its file type.
 * FileInfoLayoutFor looks at the folder flag first and asks IsFileApplication about files only.
 */
#include "appframework/info/InfoWindows.h"

#include "appframework/info/ZGenericGetInfo.h"

Boolean IsFileApplication(OSType fileType) {
  return fileType == FourCC("APPL") || fileType == FourCC("appe") || fileType == FourCC("APPC") ||
         fileType == FourCC("APPD");
}

ResIDT FileInfoLayoutFor(Boolean isFolder, SInt32 itemID, OSType fileType) {
  // A folder's type is ignored, and the root ID counts for folders only.
  if (isFolder) return itemID == kVolumeRootDirID ? kVolumeRootInfoLayoutID : kFolderInfoLayoutID;
  return IsFileApplication(fileType) ? kApplicationInfoLayoutID : kFileInfoLayoutID;
}

ZGenericGetInfo* OpenFileInfoWindow(const FSSpec&, LCommander*) { return nullptr; }

OSErr ChooseInfoItem(FSSpec& specOut) {
  specOut = FSSpec{};
  return userCanceledErr;
}

Boolean IsVolumeRootFolder(SInt32 folderID) { return folderID == kVolumeRootDirID; }

Boolean IsVolumeOnDriverMinus5(FSVolumeRefNum) { return false; }

Boolean InfoEventFilter(DialogRef, EventRecord*, DialogItemIndex*) { return false; }
