/*
 * Keeps the folder window's item as an FSSpec, set by LoadItem and copied out by GetItemFSSpec,
 * beside a table of the flag boxes a folder has. It builds directly on ZGenericGetInfo, not on the
 * file window.
 */
#include "appframework/info/ZFolderInfo.h"

// These rows use the same box IDs and bits as the matching rows of the file table, so change both
// together.
const ZFolderInfo::FlagBox ZFolderInfo::kFolderFlagBoxes[5] = {
    {kInfoInvisibleBoxID, kIsInvisible}, {kInfoNameLockedBoxID, kNameLocked}, {kInfoInitedBoxID, kHasBeenInited},
    {kInfoBundleBoxID, kHasBundle},      {kInfoCustomIconBoxID, kHasCustomIcon},
};

ZFolderInfo::ZFolderInfo(LStream* stream) : ZGenericGetInfo(stream) {}
ZFolderInfo::~ZFolderInfo() = default;
void ZFolderInfo::FinishCreateSelf() { ZGenericGetInfo::FinishCreateSelf(); }
void ZFolderInfo::LoadItem(const FSSpec& spec) { fSpec = spec; }
Boolean ZFolderInfo::SaveChanges() { return true; }
void ZFolderInfo::GetItemFSSpec(FSSpec& specOut) const { specOut = fSpec; }
void ZFolderInfo::SetItemSizeText(UInt64) {}
void ZFolderInfo::DisableEditing() {}
void ZFolderInfo::MeasureContents(const FSSpec&, UInt64&, UInt64&, UInt64&, UInt64&) {}
void ZFolderInfo::AdjustFolderPanes() {}
void ZFolderInfo::GetNameString(Str255 nameOut) const { nameOut[0] = 0; }
UInt16 ZFolderInfo::ApplyFlagBoxes(UInt16 flags) const { return flags; }
void ZFolderInfo::ShowFlagBoxes(UInt16) {}
void ZFolderInfo::SetPaneNumber(PaneIDT, UInt64) {}
Boolean ZFolderInfo::RenameIfChanged() { return true; }
