/*
 * Names, deletes, creates and chooses items through File Manager calls and navigation dialogs.
 * CreateOutputFileWithDialog does the most: it builds the default name, runs the dialog, tests the
 * length of the chosen name, deletes a file to be replaced, and only then creates the new one and
 * opens its data fork. Its early ways out answer 0, and QXCFReleaser objects free the strings on
 * each of them.
 */
#include "blockeditor/base/QXItemUtilities.h"

#include <cstring>
#include <string>

#include "appframework/AlertsAndErrors.h"
#include "foundation/FileSpecsAndNames.h"
#include "foundation/FileTypesAndCreation.h"
#include "foundation/Forks.h"
#include "foundation/UnicodeNames.h"
#include "foundation/ui/ZNavigation.h"
#include "platform/files/Files.h"
#include "platform/resources/TextResources.h"
#include "platform/text/CFBase.h"
#include "platform/text/CFString.h"
#include "platform/text/TextUtilities.h"

namespace {

constexpr SInt16 kItemMessagesListID = 2001;
constexpr SInt16 kCannotMakeFileItem = 25;
constexpr SInt16 kNameTooLongItem = 51;
// Bytes of a file name in UTF-8: the host's 255, less the "._" and the
// temporary ".XXXXXX" of the companion file that keeps type and creator.
constexpr size_t kLongestFileName = 246;
constexpr UInt8 kShortNameLength = 31;
constexpr OSType kAnyType = FourCC("????");

}  // namespace

// CFRelease must not be given null, so an empty holder is skipped.
QXCFReleaser::~QXCFReleaser() {
  if (fObject != nullptr) CFRelease(fObject);
}

OSErr DeleteItemNamed(const FSRef& folder, CFStringRef name) {
  const CFIndex length = name != nullptr ? CFStringGetLength(name) : 0;
  // The upper limit protects the 255-unit buffer below; a null name counts as length 0 and is
  // refused too.
  if (length <= 0 || length > 255) return bdNamErr;
  UniChar units[255];
  CFStringGetCharacters(name, CFRange{0, length}, units);
  FSRef existing;
  const OSErr err = FSMakeFSRefUnicode(&folder, UniCharCount(length), units, kTextEncodingMacRoman, &existing);
  // Just fnfErr means that nothing is there to delete; another lookup error goes back to the
  // caller.
  if (err == fnfErr) return noErr;
  return err != noErr ? err : FSDeleteObject(&existing);
}

void GetLongItemName(const FSSpec& spec, Str255 text) {
  // The FSSpec's name goes in first, so each early return below leaves a usable text.
  std::memcpy(text, spec.name, size_t(spec.name[0]) + 1);
  if (spec.name[0] != kShortNameLength) return;
  FSCatalogInfo info{};
  HFSUniStr255 name{};
  if (GetFSSpecCatalogInfo(&spec, &info, kFSCatInfoTextEncoding, &name, nullptr, nullptr) != noErr) return;
  // A catalog name of exactly 31 units was not cut, so the FSSpec's name stands; one of 32 or more
  // is converted.
  if (name.length <= kShortNameLength) return;
  Str255 converted = {0};
  if (UnicodeToPascalName(&name, converted, info.textEncodingHint, false, 0) != noErr) return;
  std::memcpy(text, converted, size_t(converted[0]) + 1);
}

FSIORefNum CreateOutputFileWithDialog(CFStringRef name, SInt16 messageItem, SInt16 prefixItem, OSType creator,
                                      OSType fileType) {
  Str255 prefix = {0};
  GetIndString(prefix, kQXDialogTextsListID, prefixItem);
  CFMutableStringRef defaultName = nullptr;
  if (CFStringRef start = CFStringCreateWithPascalString(nullptr, prefix, kCFStringEncodingMacRoman)) {
    defaultName = CFStringCreateMutableCopy(nullptr, 0, start);
    CFRelease(start);
  }
  QXCFReleaser releaseDefault(defaultName);
  // When the prefix string could not be made, the dialog gets a null default name; without a name
  // the prefix stands alone.
  if (defaultName != nullptr && name != nullptr) CFStringAppend(defaultName, name);

  ZNavigationPut dialog(0, kAnyType, kAnyType);
  dialog.SetMessageFromResource(kQXDialogTextsListID, messageItem);
  FSRef parent;
  CFStringRef chosen = nullptr;
  Boolean replacing = false;
  if (!dialog.PutFile(&parent, &chosen, &replacing, defaultName)) return 0;
  QXCFReleaser releaseChosen(chosen);
  // A name the disk cannot hold is said as such, not as a failed write.
  std::string utf8;
  // Bytes, not characters, decide: 123 two-byte letters make 246 and pass, 124 make 248 and are
  // refused.
  if (!CFStringCopyUTF8(chosen, &utf8) || utf8.size() > kLongestFileName ||
      CFStringGetLength(chosen) > CFIndex(kLongestFileName)) {
    Str255 longest;
    NumToString(SInt32(kLongestFileName), longest);
    ShowParamTextAlert(kItemMessagesListID, kNameTooLongItem, longest, nullptr, nullptr, nullptr, kAlertLayoutOneButton,
                       kAlertIconCaution);
    return 0;
  }
  // Deleting waits until the name has passed its test, so a refused name does not cost the user
  // the old file.
  if (replacing && DeleteItemNamed(parent, chosen) != noErr) return 0;

  FSRef file;
  FSIORefNum refNum = 0;
  OSErr err = CreateFileWithCFStringName(&parent, chosen, creator, fileType, &file, nullptr);
  if (err == noErr) {
    err = OpenDataForkOfFSRef(&file, fsRdWrPerm, &refNum);
    // An empty file nobody can write to is of no use: take it away again.
    if (err != noErr) FSDeleteObject(&file);
  }
  if (err != noErr) {
    ShowListTextAlert(kItemMessagesListID, kCannotMakeFileItem, kAlertLayoutOneButton, kAlertIconCaution);
    return 0;
  }
  return refNum;
}

FSIORefNum CreateOutputFileWithDialog(ConstStr255Param name, SInt16 messageItem, SInt16 prefixItem, OSType creator,
                                      OSType fileType) {
  CFStringRef text = CFStringCreateWithPascalString(nullptr, name, kCFStringEncodingMacRoman);
  QXCFReleaser release(text);
  return CreateOutputFileWithDialog(text, messageItem, prefixItem, creator, fileType);
}

Boolean ChooseItemWithDialog(FSSpec* spec, SInt16 messageItem, SInt16 listID, Boolean anyObject) {
  ZNavigationGet dialog(0);
  dialog.SetMessageFromResource(listID, messageItem);
  return anyObject ? dialog.ChooseObject(spec) : dialog.GetFile(spec);
}
