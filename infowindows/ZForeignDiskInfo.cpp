/*
 * Turns the folder window into one for a volume. LoadItem points the spec at the root, sets the
 * locked indicator and the where-from text, then runs the folder load, which calls back into
 * MeasureContents here and so gets the volume's own totals instead of walking every folder.
 */
#include "infowindows/ZForeignDiskInfo.h"

#include "appframework/FileUtilities.h"
#include "infowindows/FileInfoSupport.h"
#include "platform/files/Files.h"
#include "ui/ZEditField.h"
#include "ui/ZMLTEPane.h"

ZForeignDiskInfo::ZForeignDiskInfo(LStream* stream) : ZFolderInfo(stream) {}

ZForeignDiskInfo::~ZForeignDiskInfo() = default;

void ZForeignDiskInfo::FinishCreateSelf() {
  ZFolderInfo::FinishCreateSelf();
  if (fNamePane) fNamePane->Disable();
  if (fNameField) fNameField->Disable();  // a volume's name is not changed here
}

void ZForeignDiskInfo::LoadItem(const FSSpec& spec) {
  FSSpec root = spec;
  // This parent ID sends ZFolderInfo::LoadItem down its root branch, which looks up the root
  // directory by ID.
  root.parID = fsRtParID;
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = spec.vRefNum;
  if (PBHGetVInfoSync(&pb) != noErr) return;
  {
    // This scope ends before the folder load, which opens one of its own.
    StLoadingInfo loading(this);
    if (LPane* locked = FindPaneByID(kInfoLockedIndicatorID)) {
      if (IsVolumeLocked(spec.vRefNum)) {
        locked->Show();
      } else {
        locked->Hide();
      }
    }
    SetWhereFromText();
  }
  ZFolderInfo::LoadItem(root);
  if (fNamePane) fNamePane->Disable();
  if (fNameField) fNameField->Disable();
}

void ZForeignDiskInfo::MeasureContents(const FSSpec& folderSpec, UInt64& logicalOut, UInt64& physicalOut,
                                       UInt64& foldersOut, UInt64& filesOut) {
  XVolumeParam pb{};
  pb.ioVRefNum = folderSpec.vRefNum;
  if (PBXGetVolInfoSync(&pb) != noErr) return;  // the totals stay 0
  const UInt64 total = pb.ioVTotalBytes;
  // Free space is capped at the total so the unsigned subtraction can't wrap: total 100 with free
  // 120 gives 0 used.
  const UInt64 free = pb.ioVFreeBytes < total ? pb.ioVFreeBytes : total;
  logicalOut += total - free;
  // The second size is the volume's capacity, not the space its files occupy.
  physicalOut += total;
  foldersOut += pb.ioVDirCnt;
  filesOut += pb.ioVFilCnt;
}

void ZForeignDiskInfo::SetWhereFromText() {
  LPane* pane = FindPaneByID(kInfoWhereFromPaneID);
  if (!pane) return;
  // No volume here has mount information (no server, no zone).
  Str255 text;
  fileinfo::GetInfoString(text, kInfoStrNone);
  // Index 0 is the length byte, so the text runs from 1 up to and including the length.
  for (int i = 1; i <= text[0]; ++i) {
    if (text[i] == '\r' || text[i] == '\n') text[i] = ' ';
  }
  pane->SetDescriptor(text);
}
