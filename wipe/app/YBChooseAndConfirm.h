// What the wipe commands ask before they send the program its wipe event:
// the item chooser (only what can be wiped), the confirmations, the new
// name of a wiped volume, and the rules behind them, which the tests use
// without windows.
#pragma once

#include <string>

#include "foundation/ui/ZNavigation.h"
#include "platform/files/FilesTypes.h"
#include "platform/resources/PPobClasses.h"
#include "platform/ui/core/UModelTypes.h"

class YBDisk;
class YBDevice;

// Layouts and texts.
constexpr ResIDT kYBConfirmFileID = 132;
constexpr ResIDT kYBConfirmFolderID = 133;
constexpr ResIDT kYBConfirmFreeSpaceID = 134;
constexpr ResIDT kYBNewNameID = 135;
constexpr ResIDT kYBConfirmDeviceID = 137;
constexpr SInt16 kYBChooserTextsID = 4500;  // 1 title, 2 message, 3 action, 4 cancel
enum : PaneIDT {
  kYBConfirmTextPane = 3,
  kYBConfirmExtraPane = 4,  // the file confirmation's note on dropped files; the name field
  kYBNameReasonPane = 5,
  kYBDialogOKPane = 1,
};

// The room a new volume name has: 62 bytes of UTF-8.
constexpr size_t kYBNewNameBytes = 62;

// The names the chooser never shows at a volume's root: the platform's
// own folders and the HFS Plus metadata (journal files and the two
// hard-link folders), whose wipe would break the volume.
bool IsHiddenRootName(UInt32 parentID, ConstStr255Param name);
bool IsHiddenRootName(UInt32 parentID, const HFSUniStr255& name);
bool IsHiddenRootName(const FSSpec& spec);

// Whether another program of the suite has the file open (in use) or the
// caller may not see it (no access).
OSErr TestItemInUse(const FSRef& ref, bool* inUse, bool* noAccess);

// The item chooser: only items on HFS and HFS Plus volumes that are not
// locked, without the hidden root names, and files only when not in use.
class YBNavGetHFSOnly : public ZNavigationGet {
 public:
  YBNavGetHFSOnly();
  Boolean Filter(AEDesc* item, const NavFileOrFolderInfo* info, NavFilterModes mode) override;
};
// Whether the chooser offers the item (its filter without the dialog).
bool IsOfferedForWipe(const FSRef& ref);

// 0 nothing chosen, 1 a file, 2 a folder, 3 a volume.
int ChooseItemToWipe(FSSpec* outSpec);

// While the Option key is held (the terminal's F5).
bool IsOptionKeyDown();

// Each true when the user confirmed. The first three answer true at once
// while Option is held. A file handed over at launch (`dropped`) is told so.
bool ConfirmFileWipe(const FSSpec& spec, bool dropped);
bool ConfirmFolderWipe(const FSSpec& spec);
bool ConfirmFreeSpaceWipe(YBDisk* disk);
// The new name (UTF-8, empty for the default) of the volume after its wipe.
bool AskNewVolumeName(YBDisk* disk, std::string* outName);
bool ConfirmDeviceWipe(YBDevice* device);

// The name field's rules. The typed text (Mac OS Roman) as UTF-8 cut to
// whole characters within 62 bytes; and why the volume's format cannot
// hold it (empty when it can, and for an empty name: the default).
std::string NewNameToUTF8(const std::string& macRoman);
std::string NewNameProblem(const std::string& utf8, bool hfsPlus);
// The typed text with what the field refuses left out (':').
std::string FilterNewName(const std::string& macRoman);

// A name as the dialogs show it: control characters replaced, so that no
// name changes the layout or reaches the terminal as a control.
CFStringRef CreateShownName(CFStringRef name);
