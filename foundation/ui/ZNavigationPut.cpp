// The put-file dialog (ZNavigation.h).
#include <algorithm>
#include <cstring>

#include "foundation/ui/ZNavigation.h"
#include "platform/files/Files.h"

ZNavigationPut::ZNavigationPut(UInt32 preferenceKey, OSType fileType, OSType creator)
    : ZNavigation(preferenceKey), fFileType(fileType), fCreator(creator) {}

ZNavigationPut::~ZNavigationPut() = default;

// The outputs are cleared before anything can fail, so a false return leaves a null name and no
// replacing flag; the parent counts only on true. On success the caller owns *name and must
// release it.
bool ZNavigationPut::PutFile(FSRef* parent, CFStringRef* name, Boolean* replacing, CFStringRef defaultName) {
  if (name) *name = nullptr;
  if (replacing) *replacing = false;
  if (!parent || !name) return false;
  // For this run: no type pop-up, no translation, and the default name.
  const NavDialogOptionFlags savedFlags = fOptions->optionFlags;
  // The options outlive this call, so these flags are added for one run and the saved set is put
  // back before the result is looked at, whether or not the dialog ran.
  fOptions->optionFlags |= kNavNoTypePopup | kNavDontAutoTranslate;
  const CFStringRef savedName = fOptions->saveFileName;
  // The options hold a reference of their own during the run. The name they had before is set
  // aside unreleased and goes back afterwards; with no default name it simply stays in use.
  if (defaultName) fOptions->saveFileName = static_cast<CFStringRef>(CFRetain(defaultName));
  const bool ran = RunDialog([this](NavDialogRef* d) {
    return NavCreatePutFileDialog(fOptions, fFileType, fCreator, sEventUPP, this, d);
  });
  if (defaultName) {
    CFRelease(fOptions->saveFileName);
    fOptions->saveFileName = savedName;
  }
  fOptions->optionFlags = savedFlags;
  // A dialog that ran may still have left no file name, and the retain below needs one.
  if (!ran || !fReply->saveFileName) return false;

  AEDesc folder;
  AEInitializeDesc(&folder);
  if (AECoerceDesc(&fReply->selection, typeFSRef, &folder) != noErr) return false;
  // The size is compared before copying, so the data must fill exactly one FSRef; a shorter or
  // longer descriptor counts as a failure.
  const bool read =
      AEGetDescDataSize(&folder) == Size(sizeof *parent) && AEGetDescData(&folder, parent, sizeof *parent) == noErr;
  AEDisposeDesc(&folder);
  if (!read) return false;
  *name = static_cast<CFStringRef>(CFRetain(fReply->saveFileName));
  if (replacing) *replacing = fReply->replacing;
  return true;
}

// Runs PutFile and copies its CFString into the caller's fixed record. The length is zeroed first
// and set only when the whole name was copied, so a name of 256 units gives false and length 0.
bool ZNavigationPut::PutFileUnicode(FSRef* parent, HFSUniStr255* name, Boolean* replacing,
                                    const HFSUniStr255* defaultName) {
  if (!name) return false;
  name->length = 0;
  CFStringRef given = nullptr;
  // An empty default name counts as none: given stays null and PutFile keeps the name already in
  // the options.
  if (defaultName && defaultName->length > 0)
    given = CFStringCreateWithCharacters(nullptr, defaultName->unicode, std::min<CFIndex>(defaultName->length, 255));
  CFStringRef chosen = nullptr;
  const bool ok = PutFile(parent, &chosen, replacing, given);
  if (given) CFRelease(given);
  if (!ok) return false;
  const CFIndex n = CFStringGetLength(chosen);
  const bool fits = n <= 255;  // never a cut name: that would name another file
  if (fits) {
    CFStringGetCharacters(chosen, CFRange{0, n}, name->unicode);
    name->length = UInt16(n);
  }
  CFRelease(chosen);
  return fits;
}

// The capacity and count are in UniChars, not bytes. No terminator is written, so a name of 10
// units fits a capacity of 10, while 11 units give false with a count of 0.
bool ZNavigationPut::PutFileCharacters(FSRef* parent, UniChar* buffer, UniCharCount capacity, UniCharCount* count,
                                       Boolean* replacing, ConstStr255Param defaultName) {
  if (!buffer || !count) return false;
  *count = 0;
  CFStringRef given = nullptr;
  if (defaultName && defaultName[0] > 0)
    given = CFStringCreateWithPascalString(nullptr, defaultName, kCFStringEncodingMacRoman);
  CFStringRef chosen = nullptr;
  const bool ok = PutFile(parent, &chosen, replacing, given);
  if (given) CFRelease(given);
  if (!ok) return false;
  const CFIndex n = CFStringGetLength(chosen);
  const bool fits = UniCharCount(n) <= capacity;
  if (fits) {
    CFStringGetCharacters(chosen, CFRange{0, n}, buffer);
    *count = UniCharCount(n);
  }
  CFRelease(chosen);
  return fits;
}

// The FSSpec names the file by volume, parent folder ID and Pascal name, so the file itself need
// not exist yet. A name that MacRoman cannot hold in 31 characters is refused, even though the
// user confirmed the dialog.
bool ZNavigationPut::PutFileFSSpec(FSSpec* spec, Boolean* replacing, ConstStr255Param defaultName) {
  if (!spec) return false;
  CFStringRef given = nullptr;
  if (defaultName && defaultName[0] > 0)
    given = CFStringCreateWithPascalString(nullptr, defaultName, kCFStringEncodingMacRoman);
  FSRef parent;
  CFStringRef chosen = nullptr;
  const bool ok = PutFile(&parent, &chosen, replacing, given);
  if (given) CFRelease(given);
  if (!ok) return false;
  Str255 name;
  // 32 bytes of room: the length and at most 31 characters.
  const bool converted = CFStringGetPascalString(chosen, name, 32, kCFStringEncodingMacRoman);
  CFRelease(chosen);
  FSCatalogInfo info;
  if (!converted || name[0] > 31 ||
      FSGetCatalogInfo(&parent, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr) != noErr) {
    // PutFile succeeded and may have set this to true; a failure here must not leave a permission
    // to replace behind.
    if (replacing) *replacing = false;
    return false;
  }
  std::memset(spec, 0, sizeof *spec);
  spec->vRefNum = info.volume;
  // The node ID is that of the chosen folder, which is what an FSSpec keeps as its parent.
  spec->parID = SInt32(info.nodeID);
  // One more than the length, for the length byte: a name of 5 characters copies 6 bytes, and the
  // rest stays zero from the clearing above.
  std::memcpy(spec->name, name, size_t(name[0]) + 1);
  return true;
}
