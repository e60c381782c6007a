#include "ui/ZSuiteAbout.h"

#include <memory>

#include "foundation/ZResFileOpener.h"
#include "platform/files/Files.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/system/ProcessManager.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LDialogBox.h"
#include "ui/CQELAboutBox.h"
#include "ui/ZStDialogHandler.h"

namespace {

constexpr SInt8 kIsFolderAttribute = 0x10;
// Folders searched above the program's own.
constexpr int kFoldersSearched = 2;

FSSpec& Cached() {
  static FSSpec spec{};
  return spec;
}

// The parent of folder `dirID`; false when it has none that can be read.
Boolean ParentOf(FSVolumeRefNum volume, SInt32 dirID, SInt32* parent) {
  CInfoPBRec pb{};
  Str255 name{};
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = volume;
  pb.dirInfo.ioDrDirID = dirID;
  pb.dirInfo.ioFDirIndex = -1;
  if (PBGetCatInfoSync(&pb) != noErr) return false;
  if (pb.dirInfo.ioDrParID == dirID || pb.dirInfo.ioDrParID <= 0) return false;
  *parent = pb.dirInfo.ioDrParID;
  return true;
}

// The first file of folder `dirID`, in index order, with the suite file's
// type and creator.
Boolean FindInFolder(FSVolumeRefNum volume, SInt32 dirID, FSSpec* spec) {
  for (SInt16 index = 1; index > 0; ++index) {
    CInfoPBRec pb{};
    Str255 name{};
    pb.hFileInfo.ioNamePtr = name;
    pb.hFileInfo.ioVRefNum = volume;
    pb.hFileInfo.ioDirID = dirID;
    pb.hFileInfo.ioFDirIndex = index;
    if (PBGetCatInfoSync(&pb) != noErr) return false;
    if (pb.hFileInfo.ioFlAttrib & kIsFolderAttribute) continue;
    const FInfo& info = pb.hFileInfo.ioFlFndrInfo;
    if (info.fdType == kSuiteResourceFileType && info.fdCreator == kSuiteResourceFileCreator)
      return FSMakeFSSpec(volume, dirID, name, spec) == noErr;
  }
  return false;
}

}  // namespace

void SetSuiteResourceFile(const FSSpec& spec) { Cached() = spec; }

Boolean FindSuiteResourceFile(FSSpec* spec) {
  if (Cached().vRefNum != 0) {
    *spec = Cached();
    return true;
  }
  ProcessSerialNumber psn{0, kCurrentProcess};
  FSSpec app{};
  ProcessInfoRec info{};
  info.processInfoLength = kProcessInfoLengthWithAppSpec;
  info.processAppSpec = &app;
  if (GetProcessInformation(&psn, &info) != noErr) return false;
  FSSpec found{};
  if (!FindSuiteResourceFileAbove(app, &found)) return false;
  SetSuiteResourceFile(found);
  *spec = found;
  return true;
}

Boolean FindSuiteResourceFileAbove(const FSSpec& program, FSSpec* spec) {
  if (program.vRefNum == 0) return false;
  SInt32 folder = 0;
  if (!ParentOf(program.vRefNum, program.parID, &folder)) return false;
  for (int i = 0; i < kFoldersSearched; ++i) {
    if (FindInFolder(program.vRefNum, folder, spec)) return true;
    if (!ParentOf(program.vRefNum, folder, &folder)) break;
  }
  return false;
}

void ShowSuiteAboutBox() {
  FSSpec spec{};
  const Boolean found = FindSuiteResourceFile(&spec);
  // Current for the whole dialog: its layout, texts and strings.
  ZResFileOpener opener(found ? &spec : nullptr, fsRdPerm);

  LCommander* top = LCommander::GetTopCommander();
  if (LApplication* app = LApplication::GetApplication()) top = app;
  LCommander::SetDefaultCommander(top);
  ZStDialogHandler handler(kSuiteAboutBoxID, top);
  LWindow* dialog = handler.GetDialog();
  if (dialog == nullptr) return;
  dialog->Show();
  dialog->Select();
  if (LPane* border = dialog->FindPaneByID(FourCC("Bord"))) border->Refresh();
  // A hidden dialog (its close path refused by the handler) answers Cancel:
  // it can no longer be answered, so that ends the loop too.
  for (;;) {
    const MessageT message = handler.DoDialog();
    if (message == msg_OK || message == msg_Cancel) break;
  }
}
