/*
 * Fills a folder's window from the catalog and a walk of its tree, and writes back its name and
 * five Finder flags. LoadItem keeps the spec and the directory ID that SaveChanges works from, so
 * a load has to come before a save. The totals come through the virtual MeasureContents, which
 * lets a derived window count in its own way while the rest of the load stays the same.
 * FinishCreateSelf has to run before the first load, because it takes the size pane's layout text
 * before a number replaces it.
 */
#include "infowindows/ZFolderInfo.h"

#include <cstring>

#include "appframework/FileUtilities.h"
#include "infowindows/FileInfoMeasure.h"
#include "infowindows/FileInfoSupport.h"
#include "foundation/NumberFormatting.h"
#include "foundation/PascalStrings.h"
#include "foundation/UnicodeNames.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/files/Files.h"
#include "platform/ui/core/LControl.h"
#include "ui/ZEditField.h"
#include "ui/ZMLTEPane.h"

namespace {

constexpr SInt16 kMeasureCursorID = 128;
constexpr UInt32 kCursorFrameTicks = 12;

void SpinCursor() { ZBusyCursor::Spin(); }

}  // namespace

// Listening, showing and saving all loop over this table, so a row added here reaches all three;
// DisableEditing goes by a list of its own.
const ZFolderInfo::FlagBox ZFolderInfo::kFolderFlagBoxes[5] = {
    {kInfoInvisibleBoxID, kIsInvisible}, {kInfoNameLockedBoxID, kNameLocked}, {kInfoInitedBoxID, kHasBeenInited},
    {kInfoBundleBoxID, kHasBundle},      {kInfoCustomIconBoxID, kHasCustomIcon},
};

ZFolderInfo::ZFolderInfo(LStream* stream) : ZGenericGetInfo(stream) {}

ZFolderInfo::~ZFolderInfo() = default;

void ZFolderInfo::FinishCreateSelf() {
  ZGenericGetInfo::FinishCreateSelf();
  fFileCountPane = FindPaneByID(kInfoFileCountPaneID);
  fFolderCountPane = FindPaneByID(kInfoFolderCountPaneID);
  fExtraCountPane = FindPaneByID(kInfoExtraCountPaneID);
  // Taken while the pane still holds its layout text. After SetItemSizeText has run, the
  // descriptor would contain a number as well, and each later size would repeat it.
  if (LPane* size = FindPaneByID(kInfoSizePaneID)) size->GetDescriptor(fSizeSuffix);
  for (const FlagBox& box : kFolderFlagBoxes) {
    if (auto* control = dynamic_cast<LControl*>(FindPaneByID(box.paneID))) control->AddListener(this);
  }
}

void ZFolderInfo::LoadItem(const FSSpec& spec) {
  // Listening is off until the function returns, early return included, so messages sent by panes
  // being filled don't mark the window as changed.
  StLoadingInfo loading(this);
  fSpec = spec;
  IconRef icon = nullptr;
  SInt16 label = 0;
  if (GetIconRefFromFile(&spec, &icon, &label) == noErr && icon) {
    SetIcon(icon);
    ReleaseIconRef(icon);
  }
  CInfoPBRec pb{};
  Str63 name;
  // The parameter block wants a writable name, and spec is const.
  std::memcpy(name, spec.name, sizeof name);
  pb.dirInfo.ioVRefNum = spec.vRefNum;
  if (spec.parID == fsRtParID) {
    pb.dirInfo.ioFDirIndex = -1;  // a volume's root, named by the volume's name
    pb.dirInfo.ioDrDirID = fsRtDirID;
  } else {
    // With the index left at 0 the call looks this name up inside the directory given, so
    // ioDrDirID goes in as the parent's ID.
    pb.dirInfo.ioNamePtr = name;
    pb.dirInfo.ioDrDirID = spec.parID;
  }
  if (PBGetCatInfoSync(&pb) != noErr) return;
  // The call has replaced ioDrDirID with the folder's own ID, which SaveChanges uses to find the
  // folder whatever its name is by then.
  fDirID = pb.dirInfo.ioDrDirID;

  UInt64 logical = 0, physical = 0, folders = 0, files = 0;
  // MeasureContents adds to its arguments, so they start at 0 and are shown as 0 when nothing
  // could be measured.
  MeasureContents(spec, logical, physical, folders, files);
  SetItemSizeText(logical);
  SetSecondSize(physical);
  ShowName();
  SetPaneNumber(kInfoFileCountPaneID, files);
  SetPaneNumber(kInfoFolderCountPaneID, folders);
  SetCreationDate(pb.dirInfo.ioDrCrDat);
  SetModificationDate(pb.dirInfo.ioDrMdDat);
  ShowFlagBoxes(pb.dirInfo.ioDrUsrWds.frFlags);
  if (IsVolumeLocked(spec.vRefNum)) DisableEditing();
}

// Works from fSpec, which must be set first. SetName also stores the kept name that
// RenameIfChanged hands over for comparison.
void ZFolderInfo::ShowName() {
  FSRef ref;
  HFSUniStr255 name{};
  if (FSpMakeFSRef(&fSpec, &ref) == noErr &&
      FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, nullptr) == noErr) {
    SetName(name);  // the whole Unicode name, not the FSSpec's short form
  } else {
    SetName(fSpec);
  }
}

// The rename comes first and stops the save when it fails. A later failure returns false with the
// new name already on disk, and ObeyCommand then leaves the window marked as changed.
Boolean ZFolderInfo::SaveChanges() {
  if (!RenameIfChanged()) return false;
  CInfoPBRec pb{};
  pb.dirInfo.ioVRefNum = fSpec.vRefNum;
  // Index -1 looks up the directory by ID and ignores names, so the rename just done doesn't
  // matter.
  pb.dirInfo.ioFDirIndex = -1;
  pb.dirInfo.ioDrDirID = fDirID;
  // A folder that cannot be read (gone since it was loaded) fails the save
  // like any other error: nothing above the window would catch a throw.
  OSErr err = PBGetCatInfoSync(&pb);
  if (err == noErr) {
    // The block just read is changed and written back whole, so dates, other flags and the rest of
    // the Finder information go back as they were.
    pb.dirInfo.ioDrUsrWds.frFlags = ApplyFlagBoxes(pb.dirInfo.ioDrUsrWds.frFlags);
    pb.dirInfo.ioNamePtr = nullptr;
    pb.dirInfo.ioDrDirID = fDirID;  // the call gives the folder's ID there; the set names it the same way
    err = PBSetCatInfoSync(&pb);
  }
  // Flushed before success is reported, so a write error that shows up here still fails the save.
  if (err == noErr) err = FlushVol(nullptr, fSpec.vRefNum);
  if (err != noErr) {
    fileinfo::AlertSaveFailed();
    return false;
  }
  BroadcastItemSaved(fSpec);
  return true;
}

void ZFolderInfo::GetItemFSSpec(FSSpec& specOut) const { specOut = fSpec; }

void ZFolderInfo::SetItemSizeText(UInt64 bytes) {
  LPane* pane = FindPaneByID(kInfoSizePaneID);
  if (!pane) return;
  Str255 text;
  UInt64ToDecimalString(&bytes, text);
  // The length byte holds at most 255, so the suffix is cut to what is left: a number of 7
  // characters leaves room for 248.
  const size_t room = 255 - text[0];
  const size_t suffix = fSizeSuffix[0] < room ? fSizeSuffix[0] : room;
  std::memcpy(text + 1 + text[0], fSizeSuffix + 1, suffix);
  text[0] = UInt8(text[0] + suffix);
  pane->SetDescriptor(text);
}

void ZFolderInfo::DisableEditing() {
  if (fNamePane) fNamePane->Disable();
  if (fNameField) fNameField->Disable();
  for (PaneIDT id : {PaneIDT(kInfoInvisibleBoxID), PaneIDT(kInfoNameLockedBoxID), PaneIDT(kInfoInitedBoxID),
                     PaneIDT(kInfoCustomIconBoxID)}) {
    if (LPane* box = FindPaneByID(id)) box->Disable();
  }
}

// Leaves the totals alone when no FSRef can be made. The busy cursor object lives until the
// function returns, so it covers the whole walk, and SpinCursor is handed to the walk to turn it.
void ZFolderInfo::MeasureContents(const FSSpec& folderSpec, UInt64& logicalOut, UInt64& physicalOut,
                                  UInt64& foldersOut, UInt64& filesOut) {
  FSRef folder;
  if (FSpMakeFSRef(&folderSpec, &folder) != noErr) return;
  ZBusyCursor busy(kMeasureCursorID, true, kCursorFrameTicks);
  FolderContentTotals totals;
  MeasureFolderTree(folder, &totals, SpinCursor);
  logicalOut += totals.logicalBytes;
  physicalOut += totals.physicalBytes;
  foldersOut += totals.folders;
  filesOut += totals.files;
}

void ZFolderInfo::AdjustFolderPanes() {}

void ZFolderInfo::GetNameString(Str255 nameOut) const {
  // Starts as an empty string, in case the conversion writes nothing.
  nameOut[0] = 0;
  UnicodeToPascalName(&fItemName, nameOut, fTextEncodingHint, false, 0);
}

// A box absent from the layout leaves its bit as read. For example, flags 0x2400 (bundle, custom
// icon) with Invisible and Bundle checked and the others clear become 0x6400 at the first row and
// 0x6000 once the custom icon bit is removed.
UInt16 ZFolderInfo::ApplyFlagBoxes(UInt16 flags) const {
  for (const FlagBox& box : kFolderFlagBoxes) {
    const LPane* pane = const_cast<ZFolderInfo*>(this)->FindPaneByID(box.paneID);
    if (!pane) continue;
    flags = fileinfo::IsChecked(pane) ? UInt16(flags | box.flag) : UInt16(flags & ~box.flag);
  }
  return flags;
}

void ZFolderInfo::ShowFlagBoxes(UInt16 flags) {
  for (const FlagBox& box : kFolderFlagBoxes) {
    // Reduced to 1 or 0, since the masked bit itself, such as 0x4000, is no check box value.
    if (LPane* pane = FindPaneByID(box.paneID)) pane->SetValue((flags & box.flag) ? 1 : 0);
  }
}

void ZFolderInfo::SetPaneNumber(PaneIDT paneID, UInt64 value) {
  if (LPane* pane = FindPaneByID(paneID)) {
    Str255 text;
    UInt64ToDecimalString(&value, text);
    pane->SetDescriptor(text);
  }
}

// The comparison is left to RenameItem, which gets both the kept and the typed name; an unchanged
// name has to come back as noErr for the save to go on. Both alerts are shown here, so SaveChanges
// just returns false.
Boolean ZFolderInfo::RenameIfChanged() {
  HFSUniStr255 name{};
  GetNameField(name);
  if (fileinfo::RenameItem(fSpec, fItemName, name, fTextEncodingHint) == noErr) return true;
  fileinfo::AlertRenameFailed();
  fileinfo::AlertSaveFailed();
  return false;
}
