// Lists the items of a folder of a mounted volume one at a time, optionally
// descending into subfolders breadth first, and counts the files and folders
// below it. ZCarbonFileEnumerator is the implementation.
//
// The folders waiting to be read form a ring; in it the read index names the
// folder being read now.
#pragma once

#include <vector>

#include "foundation/ZProgress.h"
#include "platform/files/Files.h"

// One listed item. The fields after the dates are filled for files only and
// left as they were for folders.
struct VolFileItemRec {
  FSSpec spec;
  Boolean isFolder;
  UInt16 nodeFlags;
  UInt32 nodeID;
  // Low 32 bits of the File Manager's seconds.
  UInt32 createDate;
  UInt32 contentModDate;
  UInt32 backupDate;
  UInt32 attributeModDate;
  UInt32 accessDate;
  UInt64 dataLogicalSize;
  UInt64 rsrcLogicalSize;
  OSType fileType;
  OSType creator;
  UInt16 finderFlags;
  Point iconLocation;
  UInt16 reservedFinderField;
};

// Results of the enumerators besides the File Manager's.
enum : OSErr {
  kEnumeratorFolderListFull = -1,
  kEnumeratorNoStartFolder = -1300,
};

class ZVolFileEnumerator {
 public:
  // The folder list's first-in-first-out mode: the one every caller uses.
  static constexpr UInt16 kFolderListFIFO = 0xF800;
  // The largest folder list.
  static constexpr UInt32 kMaxFolderList = 8192;

  ZVolFileEnumerator(ZProgress* progress, bool descend);
  virtual ~ZVolFileEnumerator();
  ZVolFileEnumerator(const ZVolFileEnumerator&) = delete;
  ZVolFileEnumerator& operator=(const ZVolFileEnumerator&) = delete;

  virtual OSErr SetVolume(FSVolumeRefNum vRefNum) = 0;
  // 1 means the root folder (2).
  virtual OSErr SetStartFolder(UInt32 folderID) = 0;
  virtual OSType GetKind() = 0;
  virtual OSErr Restart() = 0;
  // fnfErr once the listing is finished.
  virtual OSErr NextItem(VolFileItemRec* item) = 0;
  virtual OSErr NextFile(VolFileItemRec* item) = 0;
  virtual OSErr CountItems() = 0;
  // Count first when nothing has been counted yet; 0 with an error.
  virtual OSErr GetFolderCount(UInt32* count);
  virtual OSErr GetFileCount(UInt32* count);

 protected:
  // Ring operations: PushFolder answers kEnumeratorFolderListFull when the
  // ring is full; PopFolder gives the folder just finished and moves the
  // read index to the next one, or answers -1 when there is none.
  OSErr PushFolder(UInt32 folderID);
  OSErr PopFolder(UInt32* folderID);
  UInt32 CurrentFolder() const;
  void EmptyFolderList();
  // Room for the folders of a volume with `folderCount` folders: that many
  // and 20 more, at most kMaxFolderList.
  OSErr AllocateQueue(UInt32 folderCount);

  UInt32 fFolderCount;
  UInt32 fFileCount;
  FSVolumeRefNum fVRefNum;
  UInt32 fStartFolderID;
  std::vector<UInt32> fFolderList;
  UInt32 fWriteIndex;
  UInt32 fReadIndex;
  bool fDescend;
  ZProgress* fProgress;  // not owned
  UInt16 fFolderListMode;
};
