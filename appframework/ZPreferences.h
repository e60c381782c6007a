// A program's settings kept as resources in the resource fork of one file in
// the Preferences folder of the user who started the program, also when it
// runs with another effective user ID. The object finds the folder, creates
// the optional subfolder and the file, opens it with the best permission it
// can get, recovers from a damaged or outdated file, and reads and writes
// single items. Every access opens the file on demand, so Close may be
// called at any time.
//
// Items are resources addressed by type and ID; the ID kNamedItemID with a
// name addresses the item of that type with that name, whatever its ID.
#pragma once

#include "platform/files/Files.h"
#include "platform/resources/ResourceManager.h"

class ZPreferences {
 public:
  // Availability.
  enum : UInt8 {
    kNotOpened = 0,
    kUnavailable = 1,  // reads fall through to the other resource files, writes do nothing
    kReadOnly = 2,
    kReadWrite = 3,
  };
  static constexpr ResID kNamedItemID = ResID(0x8001);

  ZPreferences(OSType creator, OSType fileType);
  virtual ~ZPreferences();
  ZPreferences(const ZPreferences&) = delete;
  ZPreferences& operator=(const ZPreferences&) = delete;

  // Closes the resource file; the state stays and a later access reopens it.
  virtual void Close();
  // A copy of the item owned by the caller, found in the file and then in
  // the resource files opened before it; nullptr when there is none.
  virtual Handle ReadResource(ResType type, ResID id);
  virtual Handle ReadNamedResource(ResType type, ConstStr255Param name);
  // Takes `data` in every case. Identical bytes are not written again.
  virtual OSErr WriteResource(ResType type, ResID id, Handle data, ConstStr255Param name = nullptr);
  virtual OSErr WriteData(ResType type, ResID id, const void* data, Size length, ConstStr255Param name = nullptr);
  virtual OSErr Load();
  virtual Boolean IsValid();
  // Deletes the file and makes it anew, then loads.
  virtual OSErr Reset();
  virtual OSErr Locate(FSVolumeRefNum vRefNum);
  // FindFolder 'pref' with creation, as the real user.
  virtual OSErr FindPreferencesFolder(FSVolumeRefNum vRefNum, FSVolumeRefNum* foundVRefNum, SInt32* foundDirID);
  // The file's name and the subfolder's (empty for none), at most 63 characters each.
  virtual void GetFileName(Str63 fileName, Str63 folderName) = 0;
  // Whether to try again (possibly on the volume it stores in *vRefNum).
  virtual Boolean HandleOpenError(OSErr err, FSVolumeRefNum* vRefNum);
  virtual OSErr OpenFile(SInt8 permission);

  OSErr Open();
  Boolean CanWrite();
  void GetFileSpec(FSSpec* spec) const { *spec = fFileSpec; }
  // Copies at most `length` bytes; *size gets the item's full size.
  Boolean ReadData(ResType type, ResID id, void* buffer, Size length, Size* size = nullptr);
  Boolean ReadNamedData(ResType type, ConstStr255Param name, void* buffer, Size length, Size* size = nullptr);
  OSErr WriteNamedResource(ResType type, ConstStr255Param name, Handle data);
  OSErr WriteNamedData(ResType type, ConstStr255Param name, const void* data, Size length);

  UInt8 GetState() const { return fState; }
  SInt16 GetRefNum() const { return fRefNum; }

 protected:
  // Closes the resource file without the subclass's Close (no saving).
  void CloseResourceFile();

  OSType fCreator;
  OSType fFileType;
  FSSpec fFileSpec;
  SInt16 fRefNum;
  UInt8 fState;

 private:
  Boolean CopyOut(Handle item, void* buffer, Size length, Size* size);
  Handle FindOwnItem(ResType type, ResID id, ConstStr255Param name);
  OSErr AddItem(Handle data, ResType type, ResID id, ConstStr255Param name);
  OSErr FinishWrite(OSErr err);
};
