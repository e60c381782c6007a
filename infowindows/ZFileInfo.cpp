/*
 * Shows a file's Finder information, catalog data and resource facts, and writes the user's edits
 * back. FinishCreateSelf finds the controls once, LoadItem fills them for one item and remembers
 * it in fSpec, and SaveFileInformation reads them back and applies them to that item. The table
 * kFileFlagBoxes drives all handling of the flag boxes: listening, showing, applying and
 * disabling. Subclasses extend loading, saving and disabling through the virtual methods.
 */
#include "infowindows/ZFileInfo.h"

#include <algorithm>

#include "appframework/FileUtilities.h"
#include "infowindows/FileInfoSupport.h"
#include "foundation/UnicodeNames.h"
#include "foundation/ui/ZBusyCursor.h"
#include "platform/files/Files.h"
#include "platform/text/TextUtilities.h"
#include "platform/ui/core/LControl.h"
#include "ui/ZEditField.h"
#include "ui/ZMLTEPane.h"

namespace {

constexpr SInt16 kLoadCursorID = 128;
constexpr UInt32 kLoadCursorFrameTicks = 12;

OSType CodeOfField(const ZEditField* field) {
  if (!field) return 0;
  Str255 text;
  field->GetDescriptor(text);
  OSType code = 0;
  // The first character becomes the high byte, missing ones count as zero and those after the
  // fourth are ignored: "ab" gives 0x61620000.
  for (int i = 0; i < 4; ++i) code = (code << 8) | (i < text[0] ? text[i + 1] : 0);
  return code;
}

void ShowCode(ZEditField* field, OSType code) {
  if (!field) return;
  Str255 text;
  text[0] = 4;
  // Shifts by 24, 16, 8 and 0 take the high byte first. 0x61620000 fills four characters and is
  // then cut back to "ab", which CodeOfField turns into the same code again.
  for (int i = 0; i < 4; ++i) text[i + 1] = UInt8(code >> (24 - 8 * i));
  while (text[0] > 0 && text[text[0]] == 0) --text[0];  // the padding a save adds
  field->SetDescriptor(text);
}

}  // namespace

// Pairs each check box with one bit of the Finder flags. Bits not listed are kept as the file has
// them, so a new box needs an entry here and a larger array count.
const ZFileInfo::FlagBox ZFileInfo::kFileFlagBoxes[11] = {
    {kInfoOnDeskBoxID, kIsOnDesk},      {kInfoInvisibleBoxID, kIsInvisible},   {kInfoBundleBoxID, kHasBundle},
    {kInfoStationeryBoxID, kIsStationery}, {kInfoSwitchLaunchBoxID, 0x0020},   {kInfoSharedBoxID, 0x0040},
    {kInfoInitedBoxID, kHasBeenInited}, {kInfoAliasBoxID, kIsAlias},           {kInfoNoInitsBoxID, 0x0080},
    {kInfoNameLockedBoxID, kNameLocked}, {kInfoCustomIconBoxID, kHasCustomIcon},
};

ZFileInfo::ZFileInfo(LStream* stream) : ZGenericGetInfo(stream) {}

ZFileInfo::~ZFileInfo() = default;

void ZFileInfo::FinishCreateSelf() {
  ZGenericGetInfo::FinishCreateSelf();
  fLockedBox = dynamic_cast<LControl*>(FindPaneByID(kInfoLockedBoxID));
  fVersionPane = FindPaneByID(kInfoVersionPaneID);
  fTypeField = dynamic_cast<ZEditField*>(FindPaneByID(kInfoFileTypeFieldID));
  fCreatorField = dynamic_cast<ZEditField*>(FindPaneByID(kInfoCreatorFieldID));
  if (fLockedBox) fLockedBox->AddListener(this);
  for (const FlagBox& box : kFileFlagBoxes) {
    if (auto* control = dynamic_cast<LControl*>(FindPaneByID(box.paneID))) control->AddListener(this);
  }
  for (ZEditField* field : {fTypeField, fCreatorField}) {
    if (!field) continue;
    field->SetValueMessage(msg_InfoChanged);
    field->AddListener(this);
  }
}

void ZFileInfo::LoadItem(const FSSpec& spec) {
  StLoadingInfo loading(this);
  ZBusyCursor busy(kLoadCursorID, true, kLoadCursorFrameTicks);
  fSpec = spec;
  FInfo finder{};
  // fSpec is already set at this point, but the panes stay as laid out when the item cannot be
  // read.
  if (FSpGetFInfo(&spec, &finder) != noErr) return;

  IconRef icon = nullptr;
  SInt16 label = 0;
  if (GetIconRefFromFile(&spec, &icon, &label) == noErr && icon) {
    SetIcon(icon);
    ReleaseIconRef(icon);
  }
  FSRef ref;
  // Zeroed, so that the locked box shows unchecked when the catalog gives no answer.
  FSCatalogInfo info{};
  HFSUniStr255 name{};
  const FSCatalogInfoBitmap wanted =
      kFSCatInfoNodeFlags | kFSCatInfoDataSizes | kFSCatInfoRsrcSizes | kFSCatInfoCreateDate | kFSCatInfoContentMod;
  const bool haveInfo = FSpMakeFSRef(&spec, &ref) == noErr &&
                        FSGetCatalogInfo(&ref, wanted, &info, &name, nullptr, nullptr) == noErr;
  if (haveInfo) {
    SetName(name);  // the whole Unicode name, not the FSSpec's short form
  } else {
    SetName(spec);
  }
  if (fLockedBox) fLockedBox->SetValue((info.nodeFlags & kFSNodeLockedMask) ? 1 : 0);
  SetKindFromType(finder.fdType);
  if (haveInfo) {
    // The first size is the resource fork's, the second the data fork's.
    SetSize(info.rsrcLogicalSize);
    SetSecondSize(info.dataLogicalSize);
    SetCreationDate(fileinfo::LocalSeconds(info.createDate));
    SetModificationDate(fileinfo::LocalSeconds(info.contentModDate));
  }

  LoadFileResourceFacts(spec, &fFacts);
  if (fVersionPane) {
    Str255 text;
    if (fFacts.hasLongVersion) {
      std::copy(fFacts.longVersion, fFacts.longVersion + 256, text);
    } else {
      fileinfo::GetInfoString(text, kInfoStrNone);
    }
    fVersionPane->SetDescriptor(text);
  }
  ShowFlagBoxes(finder.fdFlags);
  SetFileType(finder.fdType);
  SetCreator(finder.fdCreator);
  // Comes last, once the panes are filled. The call is virtual, so ZApplicationInfo disables its
  // KB field here too.
  if (IsVolumeLocked(spec.vRefNum)) DisableEditing();
}

Boolean ZFileInfo::SaveChanges() { return SaveFileInformation(); }

Boolean ZFileInfo::SaveFileInformation() {
  FSRef ref;
  FSCatalogInfo info{};
  // Stays false when the catalog cannot be read; the lock is then neither lifted nor put back by
  // the failure path.
  Boolean wasLocked = FSpMakeFSRef(&fSpec, &ref) == noErr &&
                      FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr) == noErr &&
                      (info.nodeFlags & kFSNodeLockedMask) != 0;
  // Unlocked for the changes; every failure below puts the lock back when
  // the user still wants it.
  if (wasLocked) SetFileLocked(false);
  // Answers false so that each exit can return it directly. An unchecked box leaves the file
  // unlocked, and a failed rename shows two alerts, its own and the general one.
  auto fail = [&](bool renameFailed) {
    if (wasLocked && fileinfo::IsChecked(fLockedBox)) SetFileLocked(true);
    if (renameFailed) fileinfo::AlertRenameFailed();
    fileinfo::AlertSaveFailed();
    return false;
  };

  HFSUniStr255 name{};
  GetNameField(name);
  // Comes before any Finder information is written, so a refused name leaves the flags, type and
  // creator as they were.
  if (fileinfo::RenameItem(fSpec, fItemName, name, fTextEncodingHint) != noErr) return fail(true);

  // Read afresh and not built from the panes, so that what the window does not show, such as the
  // icon's position, survives the write.
  FInfo finder{};
  // Finder information that cannot be read cannot be saved either: the
  // edits stay in the window, unsaved.
  if (FSpGetFInfo(&fSpec, &finder) != noErr) return fail(false);
  finder.fdFlags = ApplyFlagBoxes(finder.fdFlags);
  finder.fdType = GetFileType();
  finder.fdCreator = GetCreator();
  if (FSpSetFInfo(&fSpec, &finder) != noErr) return fail(false);
  // The lock goes on last, after the changes it was lifted for.
  if (fileinfo::IsChecked(fLockedBox) && SetFileLocked(true) != noErr) return fail(false);

  // Pushes the volume's cached changes to disk; the broadcast below goes out only if this and
  // every earlier step worked.
  if (FlushVol(nullptr, fSpec.vRefNum) != noErr) return fail(false);
  BroadcastItemSaved(fSpec);
  return true;
}

void ZFileInfo::GetItemFSSpec(FSSpec& specOut) const { specOut = fSpec; }

void ZFileInfo::DisableEditing() {
  if (fNamePane) fNamePane->Disable();
  if (fNameField) fNameField->Disable();
  if (fLockedBox) fLockedBox->Disable();
  for (const FlagBox& box : kFileFlagBoxes) {
    if (LPane* pane = FindPaneByID(box.paneID)) pane->Disable();
  }
  if (fTypeField) fTypeField->Disable();
  if (fCreatorField) fCreatorField->Disable();
}

void ZFileInfo::SetKindFromType(OSType fileType) {
  // Starts from the general kind and lets a known type replace it: 'INIT' ends as an extension,
  // while 'TEXT' keeps this one.
  SInt16 index = kInfoStrOtherKind;
  if (fileType == FourCC("cdev") || fileType == FourCC("capp")) index = kInfoStrControlPanelKind;
  if (fileType == FourCC("INIT")) index = kInfoStrExtensionKind;
  Str255 kind;
  fileinfo::GetInfoString(kind, index);
  SetKind(kind);
}

void ZFileInfo::GetNameString(Str255 nameOut) const {
  nameOut[0] = 0;
  UnicodeToPascalName(&fItemName, nameOut, fTextEncodingHint, false, 0);
}

OSType ZFileInfo::GetFileType() const { return CodeOfField(fTypeField); }
void ZFileInfo::SetFileType(OSType type) { ShowCode(fTypeField, type); }
OSType ZFileInfo::GetCreator() const { return CodeOfField(fCreatorField); }
void ZFileInfo::SetCreator(OSType creator) { ShowCode(fCreatorField, creator); }

UInt16 ZFileInfo::ApplyFlagBoxes(UInt16 flags) const {
  for (const FlagBox& box : kFileFlagBoxes) {
    // The cast is there only because FindPaneByID is not const.
    const LPane* pane = const_cast<ZFileInfo*>(this)->FindPaneByID(box.paneID);
    if (!pane) continue;
    // A box the layout lacks leaves its bit alone. With flags 0x0060, the 0x0040 box unchecked and
    // no box for 0x0020, the result is 0x0020.
    flags = fileinfo::IsChecked(pane) ? UInt16(flags | box.flag) : UInt16(flags & ~box.flag);
  }
  return flags;
}

void ZFileInfo::ShowFlagBoxes(UInt16 flags) {
  for (const FlagBox& box : kFileFlagBoxes) {
    // Check boxes take 0 or 1, so the masked bit is reduced to that and not passed as it is.
    if (LPane* pane = FindPaneByID(box.paneID)) pane->SetValue((flags & box.flag) ? 1 : 0);
  }
}

void ZFileInfo::SetPaneNumber(PaneIDT paneID, SInt32 value) {
  if (LPane* pane = FindPaneByID(paneID)) {
    Str255 text;
    NumToString(value, text);
    pane->SetDescriptor(text);
  }
}

OSErr ZFileInfo::SetFileLocked(Boolean locked) {
  FSRef ref;
  // Made anew from fSpec on each call, since SaveFileInformation calls this both before and after
  // the rename.
  if (OSErr err = FSpMakeFSRef(&fSpec, &ref)) return err;
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr)) return err;
  // The call below writes all node flags at once, so the current ones are read first and only the
  // lock bit is changed.
  info.nodeFlags = locked ? UInt16(info.nodeFlags | kFSNodeLockedMask) : UInt16(info.nodeFlags & ~kFSNodeLockedMask);
  return FSSetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info);
}
