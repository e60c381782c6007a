/*
 * Keeps the file window's item as an FSSpec, with a table that ties check boxes to Finder flag
 * bits. LoadItem must come before GetItemFSSpec, which hands back a copy of the spec that was
 * stored. ApplyFlagBoxes returns the flags it was given.
 */
#include "appframework/info/ZFileInfo.h"

// Each row pairs a box's pane ID with one flag bit. Keep the 11 equal to the number of rows: a
// larger count would add rows filled with zeros.
const ZFileInfo::FlagBox ZFileInfo::kFileFlagBoxes[11] = {
    {kInfoOnDeskBoxID, kIsOnDesk},         {kInfoInvisibleBoxID, kIsInvisible},
    {kInfoBundleBoxID, kHasBundle},        {kInfoStationeryBoxID, kIsStationery},
    {kInfoSwitchLaunchBoxID, 0x0020},      {kInfoSharedBoxID, 0x0040},
    {kInfoInitedBoxID, kHasBeenInited},    {kInfoAliasBoxID, kIsAlias},
    {kInfoNoInitsBoxID, 0x0080},           {kInfoNameLockedBoxID, kNameLocked},
    {kInfoCustomIconBoxID, kHasCustomIcon},
};

ZFileInfo::ZFileInfo(LStream* stream) : ZGenericGetInfo(stream) {}
ZFileInfo::~ZFileInfo() = default;
void ZFileInfo::FinishCreateSelf() { ZGenericGetInfo::FinishCreateSelf(); }
void ZFileInfo::LoadItem(const FSSpec& spec) { fSpec = spec; }
Boolean ZFileInfo::SaveChanges() { return true; }
void ZFileInfo::GetItemFSSpec(FSSpec& specOut) const { specOut = fSpec; }
void ZFileInfo::DisableEditing() {}
void ZFileInfo::SetKindFromType(OSType) {}
void ZFileInfo::GetNameString(Str255 nameOut) const { nameOut[0] = 0; }
OSType ZFileInfo::GetFileType() const { return 0; }
void ZFileInfo::SetFileType(OSType) {}
OSType ZFileInfo::GetCreator() const { return 0; }
void ZFileInfo::SetCreator(OSType) {}
UInt16 ZFileInfo::ApplyFlagBoxes(UInt16 flags) const { return flags; }
void ZFileInfo::ShowFlagBoxes(UInt16) {}
void ZFileInfo::SetPaneNumber(PaneIDT, SInt32) {}
OSErr ZFileInfo::SetFileLocked(Boolean) { return noErr; }
Boolean ZFileInfo::SaveFileInformation() { return true; }
