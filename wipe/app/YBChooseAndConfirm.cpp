/*
 * Decides what may be wiped and asks the user about it. ChooseItemToWipe runs the chooser, whose
 * Filter applies the rules behind IsOfferedForWipe: no hidden root name, an unlocked HFS or HFS
 * Plus volume and, for a file, nobody using it. The confirmations put the names into the layout's
 * own text and loop until OK or Cancel. AskNewVolumeName does the same with a name field, which it
 * judges again after each pass of the dialog. Nothing is kept here between calls; the disk list
 * comes from the current YBAppState.
 */
#include "wipe/app/YBChooseAndConfirm.h"

#include <sys/stat.h>

#include <cstring>
#include <string_view>

#include "appframework/FileUtilities.h"
#include "foundation/ErrnoToOSErr.h"
#include "foundation/FsctlSyscall.h"
#include "platform/events/EventModifiers.h"
#include "platform/files/Files.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFString.h"
#include "platform/text/ShownText.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LWindow.h"
#include "ui/ZStDialogHandler.h"
#include "volumes/hfs/HFSVolumeName.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/app/YBSelectVolume.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBDiskList.h"
#include "wipe/model/YBObject.h"

namespace {

// ENOTSUP in Darwin's numbering. Linux, for one, gives that name another number, so TestItemInUse
// compares with this constant and not with the host's macro.
constexpr int kDarwinENOTSUP = 45;
constexpr NavDialogOptionFlags kChooserFlags = 0x1347;
// The two messages that can end the dialog loops below; with any other message the dialog stays
// up.
constexpr MessageT kOK = 900;
constexpr MessageT kCancel = 901;

// Every name at a root the chooser leaves out, as UTF-8.
const std::string_view kHiddenRootNames[] = {
    ".vol",
    ".hidden",
    ".com_calverin_vekfs_private",
    ".journal",
    ".journal_info_block",
    std::string_view("\0\0\0\0HFS+ Private Data", 21),
    ".HFS+ Private Directory Data\r",
};

// The names count only for the root's direct children and for the root itself: a folder called
// ".journal" deeper in the volume has a larger parent ID and is not hidden.
bool IsHiddenUTF8(UInt32 parentID, std::string_view name) {
  if (parentID > kRootFolderID) return false;
  // The comparison covers length and bytes, so the four leading NULs of the "HFS+ Private Data"
  // entry are part of the match. That is why the entry is given its length of 21.
  for (std::string_view hidden : kHiddenRootNames)
    if (name == hidden) return true;
  return false;
}

// Converts by way of a Pascal string, so input past 255 bytes is dropped. The result is empty when
// no CFString can be made.
std::string MacRomanToUTF8(const UInt8* bytes, size_t length) {
  Str255 p;
  p[0] = UInt8(std::min<size_t>(length, 255));
  std::memcpy(p + 1, bytes, p[0]);
  std::string utf8;
  CFStringRef s = CFStringCreateWithPascalString(nullptr, p, kCFStringEncodingMacRoman);
  if (s != nullptr) {
    (void)CFStringCopyUTF8(s, &utf8);
    CFRelease(s);
  }
  return utf8;
}

// Whether the volume is HFS or HFS Plus and not locked.
bool IsWipeableVolume(FSVolumeRefNum vRefNum) {
  FSVolumeInfo info{};
  if (FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoFlags | kFSVolInfoFSInfo, &info, nullptr, nullptr) != noErr)
    return false;
  // The File Manager reports filesystemID 0 for HFS and HFS Plus alike and a nonzero one for other
  // file systems.
  if (info.filesystemID != 0) return false;
  return (info.flags & (kFSVolFlagHardwareLockedMask | kFSVolFlagSoftwareLockedMask)) == 0;
}

// A volume that does not answer counts as HFS Plus, so its new name is then judged by the HFS Plus
// rules.
bool VolumeIsHFSPlus(FSVolumeRefNum vRefNum) {
  FSVolumeInfo info{};
  if (FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoFSInfo, &info, nullptr, nullptr) != noErr) return true;
  return info.signature == 0x482B;  // 'H+'
}

// An error in the test counts as being in use, so a file whose state cannot be told is not
// offered.
bool FileNotInUse(const FSRef& ref) {
  bool inUse = false, noAccess = false;
  return TestItemInUse(ref, &inUse, &noAccess) == noErr && !inUse && !noAccess;
}

CFStringRef NameOfVolume(FSVolumeRefNum vRefNum) {
  HFSUniStr255 name{};
  if (FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, &name, nullptr) != noErr)
    return CFStringCreateWithUTF8("");
  return CFStringCreateWithCharacters(nullptr, name.unicode, CFIndex(name.length));
}

// The item's catalog name; its FSSpec name when the catalog cannot say.
CFStringRef NameOfItem(const FSSpec& spec) {
  FSRef ref;
  HFSUniStr255 name{};
  // The catalog gives the whole Unicode name, while an FSSpec has room for a short Mac Roman one
  // only. The caller releases the string, whichever way it was made.
  if (FSpMakeFSRef(&spec, &ref) == noErr &&
      FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, nullptr) == noErr)
    return CFStringCreateWithCharacters(nullptr, name.unicode, CFIndex(name.length));
  return CFStringCreateWithPascalString(nullptr, spec.name, kCFStringEncodingMacRoman);
}

// Text past 255 bytes is cut to fit the Pascal string. If the conversion fails an empty string
// takes its place, so that a format still has something to insert.
CFStringRef MacRomanString(const std::string& text) {
  Str255 p;
  p[0] = UInt8(std::min<size_t>(text.size(), 255));
  std::memcpy(p + 1, text.data(), p[0]);
  CFStringRef s = CFStringCreateWithPascalString(nullptr, p, kCFStringEncodingMacRoman);
  return s != nullptr ? s : CFStringCreateWithUTF8("");
}

// A volume as the confirmations name it: with its size and where it lies,
// so that volumes of one name read apart.
CFStringRef DescribeDisk(const YBDisk& disk) { return MacRomanString(VolumeDescription(disk)); }

// The volume of an item: the listed volume described, else its name.
CFStringRef DescribeVolumeOf(FSVolumeRefNum vRefNum) {
  YBAppState* state = YBAppState::Current();
  YBDiskList* list = state != nullptr ? state->GetDiskList() : nullptr;
  // A listed disk is described with its size and place. A volume outside the list, or any volume
  // when there is no state, falls back to its bare name in curly quotes.
  if (const YBDisk* disk = list != nullptr ? list->FindByVRefNum(vRefNum) : nullptr) return DescribeDisk(*disk);
  CFStringRef name = NameOfVolume(vRefNum);
  std::string utf8;
  if (name != nullptr) {
    (void)CFStringCopyUTF8(name, &utf8);
    CFRelease(name);
  }
  return CFStringCreateWithUTF8("\u201C" + utf8 + "\u201D");
}

// Pane 3's format filled with the names (shown as text only).
void FillFormat(LWindow* dialog, CFStringRef first, CFStringRef second) {
  LPane* pane = dialog->FindPaneByID(kYBConfirmTextPane);
  if (pane == nullptr) return;
  CFStringRef format = pane->CopyCFDescriptor();
  if (format == nullptr) return;
  // Control characters are replaced before the names enter the format, so the finished text needs
  // no second pass.
  CFStringRef a = first != nullptr ? CreateShownName(first) : nullptr;
  CFStringRef b = second != nullptr ? CreateShownName(second) : nullptr;
  // The names fill the format in the order first, second. A caller that passes null for the second
  // needs a layout whose text refers to one name only.
  CFStringRef filled = CFStringCreateWithFormat(nullptr, nullptr, format, a, b);
  if (filled != nullptr) {
    pane->SetCFDescriptor(filled);
    CFRelease(filled);
  }
  // CFRelease must not be given null, and either name may be null here.
  for (CFStringRef s : {format, a, b})
    if (s != nullptr) CFRelease(s);
}

bool RunConfirmation(ResIDT layout, CFStringRef first, CFStringRef second, bool showExtra) {
  StFrontListKind front(kFrontListNone);
  ZStDialogHandler handler(layout, LCommander::GetTopCommander());
  LWindow* dialog = handler.GetDialog();
  // A layout that cannot be loaded answers like Cancel, so no wipe goes ahead unconfirmed.
  if (dialog == nullptr) return false;
  // The text is filled in and the extra pane hidden before the dialog is shown, so the raw format
  // does not appear on screen.
  FillFormat(dialog, first, second);
  if (!showExtra)
    if (LPane* extra = dialog->FindPaneByID(kYBConfirmExtraPane)) extra->Hide();
  handler.ShowDialogNow();
  for (;;) {
    const MessageT message = handler.DoDialog();
    if (message == kOK) return true;
    if (message == kCancel) return false;
  }
}

EKeyStatus NewNameKeyFilter(LEditField*, UInt16 charCode, UInt8*, UInt16 modifiers) {
  // Editing keys such as arrows and delete are settled by the standard filter. Only keys that
  // would insert a character go on to the tests below.
  const EKeyStatus status = UKeyFilters::EditKeyStatus(charCode, modifiers);
  if (status != keyStatus_Input) return status;
  // The key code rides in the high byte.
  const UInt8 c = UInt8(charCode & 0xFF);
  // Control characters and DEL insert nothing, and ':' is refused, as NewNameProblem would refuse
  // it in a finished name.
  if (c < 0x20 || c == 0x7F) return keyStatus_NotPrinting;
  return c == ':' ? keyStatus_Reject : keyStatus_Input;
}

// Releases a CFString at the end of the scope.
struct HeldString {
  // Owned, and may be null. Copying the struct would release the string twice.
  CFStringRef s;
  ~HeldString() {
    if (s != nullptr) CFRelease(s);
  }
};

}  // namespace

bool IsHiddenRootName(UInt32 parentID, ConstStr255Param name) {
  return IsHiddenUTF8(parentID, MacRomanToUTF8(name + 1, name[0]));
}

bool IsHiddenRootName(UInt32 parentID, const HFSUniStr255& name) {
  // The array holds 255 units, so a larger length is cut to that before it is used.
  CFStringRef s = CFStringCreateWithCharacters(nullptr, name.unicode, CFIndex(std::min<UInt16>(name.length, 255)));
  std::string utf8;
  const bool ok = s != nullptr && CFStringCopyUTF8(s, &utf8);
  if (s != nullptr) CFRelease(s);
  return ok && IsHiddenUTF8(parentID, utf8);
}

bool IsHiddenRootName(const FSSpec& spec) { return IsHiddenRootName(UInt32(spec.parID), spec.name); }

// Two tests in turn: the in-use query on the item's path, then a plain stat when the query settled
// nothing. A blocked or busy item is reported through the flags with noErr; the return value is
// for failures that leave the question open.
OSErr TestItemInUse(const FSRef& ref, bool* inUse, bool* noAccess) {
  *inUse = false;
  *noAccess = false;
  UInt8 path[1024];
  const OSStatus pathErr = FSRefMakePath(&ref, path, sizeof path);
  // -5000 is the File Manager's access-denied error: a path that may not be seen is an answer, not
  // a failure.
  if (pathErr == -5000) {
    *noAccess = true;
    return noErr;
  }
  if (pathErr != noErr) return OSErr(pathErr);
  OSErr result = noErr;
  if (FsctlSyscall(kPrivateFsFolderPath, kPrivateFsInUseRequest, path, 0) != 0) {
    // Saved at once, because a later call may overwrite errno.
    const int e = errno;
    // 16 is EBUSY and 13 is EACCES.
    if (e == 16)
      *inUse = true;
    else if (e == 13)
      *noAccess = true;
    // A file system that does not answer the query leaves the stat test
    // to decide, or nothing could ever be offered.
    else if (e != kDarwinENOTSUP)
      result = ErrnoToOSErr(e);
  }
  // -1302 (notAFileErr) is let through like success: stat still runs, and the last line turns the
  // code into noErr.
  if (!*inUse && !*noAccess && (result == noErr || result == -1302)) {
    struct stat st;
    if (seam::stat(reinterpret_cast<const char*>(path), &st) != 0) {
      if (errno == 13)
        *noAccess = true;
      else
        result = ErrnoToOSErr(errno);
    }
  }
  return result == -1302 ? OSErr(noErr) : result;
}

bool IsOfferedForWipe(const FSRef& ref) {
  FSCatalogInfo info{};
  HFSUniStr255 name{};
  FSSpec spec{};
  if (FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoVolume | kFSCatInfoParentDirID, &info, &name, &spec,
                       nullptr) != noErr)
    return false;
  // The name is tested in both forms, the catalog's Unicode one and the FSSpec's Mac Roman one. A
  // match in either hides the item.
  if (IsHiddenRootName(info.parentDirID, name) || IsHiddenRootName(spec)) return false;
  if (!IsWipeableVolume(info.volume)) return false;
  // Folders are offered without an in-use test; the files inside them are not looked at here.
  if ((info.nodeFlags & kFSNodeIsDirectoryMask) != 0) return true;
  return FileNotInUse(ref);
}

YBNavGetHFSOnly::YBNavGetHFSOnly() : ZNavigationGet(0) {
  SetOptionFlags(kChooserFlags);
  SetWindowTitleFromResource(kYBChooserTextsID, 1);
  SetMessageFromResource(kYBChooserTextsID, 2);
  SetActionButtonLabelFromResource(kYBChooserTextsID, 3);
  SetCancelButtonLabelFromResource(kYBChooserTextsID, 4);
}

// The item comes as an FSRef or an FSSpec, and any other descriptor type is left out of the
// chooser.
Boolean YBNavGetHFSOnly::Filter(AEDesc* item, const NavFileOrFolderInfo*, NavFilterModes) {
  if (item == nullptr) return false;
  if (item->descriptorType == typeFSRef) {
    FSRef ref;
    if (AEGetDescData(item, &ref, sizeof ref) != noErr) return false;
    return IsOfferedForWipe(ref);
  }
  if (item->descriptorType == typeFSS) {
    FSSpec spec{};
    if (AEGetDescData(item, &spec, sizeof spec) != noErr) return false;
    if (IsHiddenRootName(spec) || !IsWipeableVolume(spec.vRefNum)) return false;
    FSRef ref;
    // The in-use test is for files alone. Volumes (parent is the root's parent), a root folder
    // written as its own ID with an empty name, and other folders skip it.
    if (spec.parID != kRootParentID && !(spec.parID == kRootFolderID && spec.name[0] == 0) && IsFile(&spec) &&
        FSpMakeFSRef(&spec, &ref) == noErr)
      return FileNotInUse(ref);
    return true;
  }
  return false;
}

int ChooseItemToWipe(FSSpec* outSpec) {
  YBNavGetHFSOnly chooser;
  // It opens on the first listed volume that is not the startup volume.
  YBAppState* state = YBAppState::Current();
  YBDiskList* list = state != nullptr ? state->GetDiskList() : nullptr;
  // List positions run from 1 to Count. A volume whose root cannot be had is passed over, and if
  // none qualifies no starting place is set.
  for (UInt32 i = 1; list != nullptr && i <= list->Count(); ++i) {
    YBDisk* disk = list->DiskAt(i);
    FSRef root;
    if (disk == nullptr || disk->GetVRefNum() == 0 || disk->GetVRefNum() == -1 ||
        FSGetVolumeInfo(disk->GetVRefNum(), 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root) != noErr)
      continue;
    chooser.SetDefaultLocationFSRef(root);
    break;
  }

  FSSpec spec{};
  // Cancelling leaves *outSpec untouched. Callers must go by the returned number, since 0 can also
  // come after the item was stored.
  if (!chooser.ChooseObject(&spec)) return 0;
  *outSpec = spec;
  if (IsFile(&spec)) return 1;
  if (spec.parID == kRootParentID) return 3;
  FSRef ref;
  FSCatalogInfo info{};
  if (FSpMakeFSRef(&spec, &ref) != noErr ||
      FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr) != noErr)
    return 0;
  if ((info.nodeFlags & kFSNodeIsDirectoryMask) == 0) return 3;
  // A root folder can be named without the root's parent as its parent, so the node ID decides
  // whether the choice means the whole volume.
  return info.nodeID == kRootFolderID ? 3 : 2;
}

bool IsOptionKeyDown() {
  KeyMap keys;
  GetKeys(keys);
  // The key map holds one bit for each key code, eight to a byte: a code of 58, say, is bit 2 of
  // byte 7.
  return (keys[kVirtualOptionKey / 8] & (1 << (kVirtualOptionKey % 8))) != 0;
}

bool ConfirmFileWipe(const FSSpec& spec, bool dropped) {
  if (IsOptionKeyDown()) return true;
  HeldString name{NameOfItem(spec)}, volume{DescribeVolumeOf(spec.vRefNum)};
  // The extra pane holds the note on dropped files, so it stays visible only for a dropped one.
  return RunConfirmation(kYBConfirmFileID, name.s, volume.s, dropped);
}

bool ConfirmFolderWipe(const FSSpec& spec) {
  if (IsOptionKeyDown()) return true;
  HeldString name{NameOfItem(spec)}, volume{DescribeVolumeOf(spec.vRefNum)};
  return RunConfirmation(kYBConfirmFolderID, name.s, volume.s, true);
}

bool ConfirmFreeSpaceWipe(YBDisk* disk) {
  if (IsOptionKeyDown()) return true;
  HeldString name{DescribeDisk(*disk)};
  return RunConfirmation(kYBConfirmFreeSpaceID, name.s, nullptr, true);
}

// The Option key is not looked at here: a device wipe is asked about even while it is held.
bool ConfirmDeviceWipe(YBDevice* device) {
  Str255 shown;
  device->GetDisplayName(shown);
  HeldString name{CFStringCreateWithPascalString(nullptr, shown, kCFStringEncodingMacRoman)};
  return RunConfirmation(kYBConfirmDeviceID, name.s, nullptr, true);
}

std::string NewNameToUTF8(const std::string& macRoman) {
  std::string utf8 = MacRomanToUTF8(reinterpret_cast<const UInt8*>(macRoman.data()), macRoman.size());
  if (utf8.size() <= kYBNewNameBytes) return utf8;
  // If byte 62 continues a character, the cut moves back to that character's start. With 61 ASCII
  // letters and an é (bytes 61 and 62), the end goes from 62 to 61 and the é is dropped whole.
  size_t end = kYBNewNameBytes;
  // Back to the first byte of a character.
  while (end > 0 && (UInt8(utf8[end]) & 0xC0) == 0x80) --end;
  return utf8.substr(0, end);
}

// The name is put through the format's own conversion and just the verdict is used; the converted
// name is thrown away.
std::string NewNameProblem(const std::string& utf8, bool hfsPlus) {
  if (utf8.empty()) return std::string();
  std::string problem;
  if (utf8.find(':') != std::string::npos) return "a volume name cannot hold ':'";
  if (hfsPlus) {
    std::u16string plus;
    if (MakeHFSPlusVolumeName(utf8, &plus, &problem) == noErr) return std::string();
  } else {
    Str27 hfs;
    if (MakeHFSVolumeName(utf8, hfs, &problem) == noErr) return std::string();
  }
  // An empty result means the name is usable, so a refusal without a reason gets this general one.
  return problem.empty() ? std::string("the volume cannot hold this name") : problem;
}

std::string FilterNewName(const std::string& macRoman) {
  std::string out;
  // Mac Roman letters from 0x80 up are negative where char is signed; the UInt8 cast keeps them
  // from being dropped as control characters.
  for (char c : macRoman)
    if (c != ':' && UInt8(c) >= 0x20 && c != 0x7F) out += c;
  return out;
}

bool AskNewVolumeName(YBDisk* disk, std::string* outName) {
  outName->clear();
  StFrontListKind front(kFrontListNone);
  // The volume object knows its format; without one the File Manager is asked.
  const bool hfsPlus = disk->GetVolume() != nullptr ? disk->GetVolume()->IsHFSPlus() : VolumeIsHFSPlus(disk->GetVRefNum());
  ZStDialogHandler handler(kYBNewNameID, LCommander::GetTopCommander());
  LWindow* dialog = handler.GetDialog();
  if (dialog == nullptr) return false;
  // The volume described, and what else its disk holds.
  HeldString name{DescribeDisk(*disk)}, others{MacRomanString(OtherVolumesText(*disk))};
  FillFormat(dialog, name.s, others.s);
  auto* field = dynamic_cast<LEditField*>(dialog->FindPaneByID(kYBConfirmExtraPane));
  LPane* ok = dialog->FindPaneByID(kYBDialogOKPane);
  LPane* reason = dialog->FindPaneByID(kYBNameReasonPane);
  if (field != nullptr) {
    field->SetKeyFilter(&NewNameKeyFilter);
    field->SelectAll();
    LCommander::SwitchTarget(field);
  }
  handler.ShowDialogNow();
  // No real problem text equals "-", so the first pass sees a change and sets both the reason and
  // the OK button, even for a usable name.
  std::string shownProblem = "-";
  for (;;) {
    const MessageT message = handler.DoDialog();
    std::string utf8;
    if (field != nullptr) {
      Str255 text;
      field->GetDescriptor(text);
      utf8 = NewNameToUTF8(std::string(reinterpret_cast<const char*>(text + 1), text[0]));
    }
    // OK follows what the format can hold, with the reason beside it.
    const std::string problem = NewNameProblem(utf8, hfsPlus);
    if (problem != shownProblem) {
      shownProblem = problem;
      if (reason != nullptr) {
        CFStringRef s = CFStringCreateWithUTF8(problem.empty() ? std::string() : "Not usable: " + problem + ".");
        if (s != nullptr) {
          reason->SetCFDescriptor(s);
          CFRelease(s);
        }
      }
      if (ok != nullptr) problem.empty() ? ok->Enable() : ok->Disable();
    }
    // An OK that arrives while the name has a problem is ignored and the dialog goes on. An empty
    // name passes and stands for the default.
    if (message == kOK && problem.empty()) {
      *outName = utf8;
      return true;
    }
    if (message == kCancel) return false;
  }
}

CFStringRef CreateShownName(CFStringRef name) { return CreateShownText(name, u'\uFFFD'); }
