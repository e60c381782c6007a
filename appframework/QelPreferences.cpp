/*
 * Names, finds, opens and closes the preferences files that the suite's programs keep in one
 * subfolder. A QelPreferences object registers itself in gSuitePreferences and may carry an alias
 * from one Close to the next OpenFile, which then goes by that alias alone. HandleOpenError looks
 * through the mounted volumes for another copy after certain failures. The free functions below
 * the class build specs in the same subfolder on the system disk and need no object. Both groups
 * take their names from one string list and check the catalog through LookUp.
 */
#include "appframework/QelPreferences.h"

#include <cstring>

#include "appframework/FileUtilities.h"
#include "platform/events/EventModifiers.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/Folders.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/TextResources.h"
#include "platform/system/ProcessManager.h"
#include "platform/text/ScriptManager.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"

namespace {

// The object constructed last. The destructor clears it only while it still points to the object
// being destroyed, so deleting an older object leaves a newer one registered.
QelPreferences* gSuitePreferences = nullptr;

constexpr SInt16 kVolumeUnusableBits = SInt16(0x8080);  // software and hardware lock
constexpr SInt8 kFolderAttribute = 0x10;
constexpr DialogItemIndex kUseOtherVolumeItem = 2;

void GetName(SInt16 item, Str255 out) {
  out[0] = 0;
  GetIndString(out, kSuitePrefsNamesID, item);
}

// A name of the suite's files. A missing item is an empty name, but a list
// that could not be read (out of memory) is an error: its empty names would
// put a file in the wrong folder or under a wrong name.
OSErr GetRequiredName(SInt16 item, Str255 out) {
  GetName(item, out);
  // ResError still speaks of the list GetIndString has just asked for, so no other Resource
  // Manager call may come between the two.
  return out[0] != 0 ? OSErr(noErr) : ResError();
}

// A catalog entry of folder dirID: whether it is a folder and its ID.
OSErr LookUp(FSVolumeRefNum vRefNum, SInt32 dirID, ConstStr255Param name, bool* isFolder, SInt32* id) {
  Str255 copy;
  // ioNamePtr is a writable pointer, so the const name is handed over as a copy.
  std::memcpy(copy, name, size_t(name[0]) + 1);
  CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = copy;
  pb.dirInfo.ioVRefNum = vRefNum;
  pb.dirInfo.ioDrDirID = dirID;
  // Index 0 looks the entry up by name within ioDrDirID.
  pb.dirInfo.ioFDirIndex = 0;
  OSErr err = PBGetCatInfoSync(&pb);
  if (err) return err;
  *isFolder = (pb.dirInfo.ioFlAttrib & kFolderAttribute) != 0;
  // The call has overwritten the parent ID passed in ioDrDirID: for a folder the field now holds
  // the folder's own ID, which callers use as the next directory to search.
  if (id) *id = *isFolder ? pb.dirInfo.ioDrDirID : pb.hFileInfo.ioDirID;
  return noErr;
}

bool OptionKeyDown() {
  KeyMap keys;
  GetKeys(keys);
  // The map has one bit per key code, lowest bit first in each byte: a code of 58 would be byte 7,
  // bit 2.
  return (keys[kVirtualOptionKey / 8] >> (kVirtualOptionKey % 8)) & 1;
}

// Whether volume info qualifies: writable, HFS-family, on line, and holding
// Preferences/<folder>/<file>.
bool HoldsSuitePrefs(const HVolumeParam& v, ConstStr255Param folder, ConstStr255Param file) {
  if (v.ioVAtrb & kVolumeUnusableBits) return false;
  if (v.ioVFSID != 0 || v.ioVDrvInfo == 0) return false;
  FSVolumeRefNum prefsVRefNum = 0;
  SInt32 prefsDirID = 0;
  if (FindFolder(v.ioVRefNum, kPreferencesFolderType, kDontCreateFolder, &prefsVRefNum, &prefsDirID)) return false;
  // FindFolder can answer with a folder on a different volume; its files must not count as this
  // volume's.
  if (prefsVRefNum != v.ioVRefNum) return false;
  bool isFolder = false;
  SInt32 folderID = 0;
  if (LookUp(prefsVRefNum, prefsDirID, folder, &isFolder, &folderID) || !isFolder) return false;
  return LookUp(prefsVRefNum, folderID, file, &isFolder, nullptr) == noErr;
}

}  // namespace

// One running length covers both parts, so the suffix is cut first: a 28-byte name with a 6-byte
// suffix keeps the whole name and 3 bytes of the suffix. The length byte is written last.
void MakeProgramPrefsName(ConstStr255Param programName, ConstStr255Param suffix, Str63 fileName) {
  size_t length = 0;
  for (ConstStr255Param part : {programName, suffix}) {
    for (size_t i = 1; i <= part[0] && length < 31; ++i) fileName[++length] = part[i];
  }
  fileName[0] = UInt8(length);
}

QelPreferences::QelPreferences()
    : ZPreferences(kSuitePrefsCreator, kSuitePrefsFileType), fAlias(nullptr), fRememberLocation(false),
      fProgramIndex(0) {
  gSuitePreferences = this;
}

// Nothing is saved here: the derived part that implements Save is already gone, so Close has to
// run before destruction begins if the settings are to be written.
QelPreferences::~QelPreferences() {
  DisposeAlias();
  if (gSuitePreferences == this) gSuitePreferences = nullptr;
}

QelPreferences* GetSuitePreferences() { return gSuitePreferences; }

void QelPreferences::DisposeAlias() {
  if (fAlias) DisposeHandle(reinterpret_cast<Handle>(fAlias));
  fAlias = nullptr;
}

void QelPreferences::Close() {
  // With no file open nothing is saved, and an alias remembered earlier stays as it is.
  if (fRefNum == 0) return;
  DisposeAlias();
  Save();
  CloseResourceFile();
  if (fRememberLocation) {
    // The object owns the alias until DisposeAlias. If NewAlias fails, fAlias stays null and the
    // next OpenFile goes straight to the base class.
    AliasHandle alias = nullptr;
    if (NewAlias(nullptr, &fFileSpec, &alias) == noErr) fAlias = alias;
  }
}

void QelPreferences::GetFileName(Str63 fileName, Str63 folderName) {
  Str255 name, suffix, folder;
  // Program index 11, for example, reads item 5 + 11 = 16.
  GetName(SInt16(kSuitePrefsFirstProgramItem + fProgramIndex), name);
  GetName(kSuitePrefsSuffixItem, suffix);
  GetName(kSuitePrefsFolderItem, folder);
  MakeProgramPrefsName(name, suffix, fileName);
  if (folder[0] > 63) folder[0] = 63;
  std::memcpy(folderName, folder, size_t(folder[0]) + 1);
}

OSErr QelPreferences::OpenFile(SInt8 permission) {
  if (fRefNum == 0 && fAlias) {
    // The remembered place or none: a lost file is not looked for elsewhere.
    FSSpec found{};
    // Asks for one match at most; on return it holds the number found, so 0 means not found even
    // without an error.
    SInt16 count = 1;
    Boolean needsUpdate = false;
    if (MatchAlias(nullptr, kARMNoUI | kARMSearch, fAlias, &count, &found, &needsUpdate, nullptr, nullptr) != noErr ||
        count < 1)
      return volOffLinErr;
    fFileSpec = found;
  }
  OSErr err = ZPreferences::OpenFile(permission);
  // Dropped only after a successful open, so a failed attempt can be repeated with the same
  // remembered place.
  if (err == noErr) DisposeAlias();
  return err;
}

Boolean QelPreferences::HandleOpenError(OSErr err, FSVolumeRefNum* vRefNum) {
  // Only a missing file or a locked volume leads to a search; other errors leave *vRefNum
  // untouched.
  if (err != fnfErr && err != wPrErr && err != vLckdErr) return false;
  Str63 file = {0}, folder = {0};
  GetFileName(file, folder);
  // Given a real volume, the search resumes behind it, so repeated calls move on instead of
  // offering the same volume again. With volumes A, B and C and B given, only C is examined.
  // kOnSystemDisk starts at the first volume.
  bool afterGiven = *vRefNum != kOnSystemDisk;
  bool passedGiven = false;
  for (SInt16 index = 1; index < 0x7FFF; ++index) {
    HParamBlockRec pb{};
    pb.volumeParam.ioVolIndex = index;
    // An index past the last volume gives an error, which ends the walk.
    if (PBHGetVInfoSync(&pb) != noErr) break;
    const HVolumeParam& v = pb.volumeParam;
    if (afterGiven && !passedGiven) {
      passedGiven = v.ioVRefNum == *vRefNum;
      continue;
    }
    // The first volume that qualifies settles the call. If Option is up or the user refuses, the
    // answer is false and later volumes are not tried, though *vRefNum already names this one.
    if (!HoldsSuitePrefs(v, folder, file)) continue;
    *vRefNum = v.ioVRefNum;
    // Never taken silently: the user holds Option and agrees.
    return OptionKeyDown() && AskUseOtherVolume(v.ioVRefNum);
  }
  return false;
}

OSErr GetSuitePreferencesSpec(FSSpec* spec) {
  if (!gSuitePreferences) return paramErr;
  gSuitePreferences->GetFileSpec(spec);
  return noErr;
}

// Of the spec only vRefNum is filled in. The subfolder comes back in *dirID, which callers store
// as parID before adding a file name.
OSErr GetSuitePrefsFolder(FSSpec* spec, SInt32* dirID) {
  FSVolumeRefNum vRefNum = 0;
  SInt32 prefsDirID = 0;
  if (OSErr err = FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &vRefNum, &prefsDirID)) return err;
  spec->vRefNum = vRefNum;
  Str255 folder;
  if (OSErr err = GetRequiredName(kSuitePrefsFolderItem, folder)) return err;
  if (folder[0] > 63) folder[0] = 63;
  bool isFolder = false;
  SInt32 id = 0;
  if (LookUp(vRefNum, prefsDirID, folder, &isFolder, &id) == noErr) {
    // A file of that name is in the way, so no folder can be created.
    if (!isFolder) return fnfErr;
    *dirID = id;
    return noErr;
  }
  // Reached after any lookup error, not just a missing entry; the caller then sees the result of
  // the creation.
  FSSpec folderSpec{};
  folderSpec.vRefNum = vRefNum;
  folderSpec.parID = prefsDirID;
  std::memcpy(folderSpec.name, folder, size_t(folder[0]) + 1);
  return FSpDirCreate(&folderSpec, smRoman, dirID);
}

void GetProgramFileName(UInt8 programIndex, Str255 name) {
  GetName(SInt16(kSuitePrefsFirstProgramItem + programIndex), name);
}

OSErr GetProgramPrefsSpec(UInt8 programIndex, FSSpec* spec, Boolean create) {
  SInt32 dirID = 0;
  if (OSErr err = GetSuitePrefsFolder(spec, &dirID)) return err;
  spec->parID = dirID;
  Str255 name, suffix;
  if (OSErr err = GetRequiredName(SInt16(kSuitePrefsFirstProgramItem + programIndex), name)) return err;
  GetName(kSuitePrefsSuffixItem, suffix);
  MakeProgramPrefsName(name, suffix, spec->name);
  // The spec is complete here, whether or not the file exists.
  if (!create) return noErr;
  bool isFolder = false;
  if (LookUp(spec->vRefNum, dirID, spec->name, &isFolder, nullptr) == noErr) return noErr;

  // Opening the new file makes it the current one, so the caller's is put back on every path after
  // that.
  SInt16 saved = CurResFile();
  FSpCreateResFile(spec, kSuitePrefsCreator, kSuitePrefsFileType, smSystemScript);
  OSErr err = ResError();
  if (err) return err;
  SInt16 refNum = FSpOpenResFile(spec, fsRdWrPerm);
  if (refNum == -1) {
    // The marker could not be added: that is a failure, not a success.
    err = ResError();
    UseResFile(saved);
    return err ? err : OSErr(resFNotFound);
  }
  Str255 marker;
  err = GetRequiredName(kSuitePrefsMarkerItem, marker);
  Handle data = nullptr;
  // The length byte goes along, because a 'STR ' resource is a whole Pascal string: a 4-character
  // marker makes a 5-byte handle.
  if (err == noErr) err = PtrToHand(marker, &data, long(marker[0]) + 1);
  if (err == noErr) {
    static const unsigned char kEmpty[1] = {0};
    AddResource(data, 0x53545220 /* 'STR ' */, kSuitePrefsMarkerID, kEmpty);
    err = ResError();
    // AddResource takes over the handle only when it succeeds; after a failure it still belongs to
    // this function.
    if (err) DisposeHandle(data);
  }
  CloseResFile(refNum);
  // Closing writes the resource out, so its error counts too unless an earlier one is already
  // held.
  if (err == noErr) err = ResError();
  UseResFile(saved);
  return err;
}

// Does not create the file: when it is missing the spec is still filled in, and the lookup's error
// is returned. The folder is made if needed.
OSErr GetSharedPrefsSpec(FSSpec* spec) {
  SInt32 dirID = 0;
  if (OSErr err = GetSuitePrefsFolder(spec, &dirID)) return err;
  spec->parID = dirID;
  Str255 name;
  if (OSErr err = GetRequiredName(kSuitePrefsSharedFileItem, name)) return err;
  if (name[0] > 63) name[0] = 63;
  std::memcpy(spec->name, name, size_t(name[0]) + 1);
  bool isFolder = false;
  return LookUp(spec->vRefNum, dirID, spec->name, &isFolder, nullptr);
}

void GetCurrentProcessName(Str255 name) {
  name[0] = 0;
  ProcessSerialNumber psn{};
  if (GetCurrentProcess(&psn) != noErr) return;
  // The caller's string stays empty unless the call succeeds, as the name arrives in this buffer
  // first.
  Str255 buffer = {0};
  ProcessInfoRec info{};
  info.processInfoLength = sizeof info;
  info.processName = buffer;
  if (GetProcessInformation(&psn, &info) != noErr) return;
  std::memcpy(name, buffer, size_t(buffer[0]) + 1);
}

Boolean AskUseOtherVolume(FSVolumeRefNum vRefNum) {
  Str255 process, volume = {0};
  GetCurrentProcessName(process);
  if (GetVolumeName(vRefNum, volume) != noErr) volume[0] = 0;
  static const unsigned char kEmpty[1] = {0};
  // The alert's text shows the process name for ^0 and the volume name for ^1; a name that could
  // not be read leaves its place empty.
  ParamText(process, volume, kEmpty, kEmpty);
  return NoteAlert(kUseOtherVolumeAlertID, nullptr) == kUseOtherVolumeItem;
}
