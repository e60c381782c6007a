// The suite's preferences: every program keeps its file in one subfolder of
// the user's Preferences folder, named from string list 8022, with the
// suite's creator and file type. When the usual place cannot be used, a copy
// on another volume is offered, but only with the Option key held.
#pragma once

#include "appframework/ZPreferences.h"
#include "platform/files/Aliases.h"

// String list of the names.
constexpr SInt16 kSuitePrefsNamesID = 8022;
enum : SInt16 {
  kSuitePrefsMarkerItem = 1,      // text stored in files GetProgramPrefsSpec makes
  kSuitePrefsSharedFileItem = 2,  // the shared file's name
  kSuitePrefsSuffixItem = 3,      // appended to a program's name
  kSuitePrefsFolderItem = 4,      // the subfolder of the Preferences folder
  kSuitePrefsFirstProgramItem = 5,  // + program index
};
// Program indexes.
enum : UInt8 {
  kRecoveryProgramIndex = 11,
  kWipeProgramIndex = 12,
  kBlockEditorProgramIndex = 17,
};
constexpr OSType kSuitePrefsCreator = 0x52576876;   // 'RWhv'
constexpr OSType kSuitePrefsFileType = 0x50726566;  // 'Pref'
constexpr ResID kSuitePrefsMarkerID = -16397;        // its 'STR ' resource
constexpr SInt16 kUseOtherVolumeAlertID = 28940;

class QelPreferences : public ZPreferences {
 public:
  QelPreferences();
  ~QelPreferences() override;

  // Saves, then closes; remembers where the file was when asked to.
  void Close() override;
  void GetFileName(Str63 fileName, Str63 folderName) override;
  Boolean HandleOpenError(OSErr err, FSVolumeRefNum* vRefNum) override;
  OSErr OpenFile(SInt8 permission) override;
  // Writes the program's settings into the open file.
  virtual void Save() = 0;

  void SetRememberLocation(Boolean remember) { fRememberLocation = remember; }
  Boolean GetRememberLocation() const { return fRememberLocation; }
  void SetProgramIndex(UInt8 index) { fProgramIndex = index; }
  UInt8 GetProgramIndex() const { return fProgramIndex; }
  AliasHandle GetRememberedAlias() const { return fAlias; }

 protected:
  void DisposeAlias();

  AliasHandle fAlias;
  Boolean fRememberLocation;
  UInt8 fProgramIndex;
};

// The process's suite preferences object, or nullptr.
QelPreferences* GetSuitePreferences();

OSErr GetSuitePreferencesSpec(FSSpec* spec);
// The suite's subfolder on the system disk, made when missing.
OSErr GetSuitePrefsFolder(FSSpec* spec, SInt32* dirID);
void GetProgramFileName(UInt8 programIndex, Str255 name);
// The program's file, made with the marker resource when `create` is set and
// it does not exist yet.
OSErr GetProgramPrefsSpec(UInt8 programIndex, FSSpec* spec, Boolean create);
OSErr GetSharedPrefsSpec(FSSpec* spec);
void GetCurrentProcessName(Str255 name);
// Asks whether to use the preferences on that volume; true for item 2.
Boolean AskUseOtherVolume(FSVolumeRefNum vRefNum);
// The file name of a program's preferences: its name and the suffix, cut to
// 31 characters.
void MakeProgramPrefsName(ConstStr255Param programName, ConstStr255Param suffix, Str63 fileName);
