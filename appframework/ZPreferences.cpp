#include "appframework/ZPreferences.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/PathOwnership.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/files/Folders.h"
#include "platform/posix/PosixSeam.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/text/ScriptManager.h"
#include "platform/toolbox/Gestalt.h"

namespace {

constexpr UInt16 kFCBWriteFlag = 0x0100;
constexpr UInt16 kFCBResourceFork = 0x0200;
constexpr SInt16 kVolumeLockedBits = 0x0088;  // hardware and software lock
constexpr SInt8 kIsDirectoryBit = 0x10;
constexpr long kFirstOwnerRepairSystem = 0x0FFF;
constexpr OSType kSystemVersionSelector = 0x73797376;  // 'sysv'

bool WantsWrite(SInt8 permission) { return permission == fsWrPerm || permission == fsRdWrPerm; }

// Host path of an item; empty when it has none.
std::string HostPathOf(const FSSpec& spec) {
  FSRef ref;
  if (FSpMakeFSRef(&spec, &ref) != noErr) return std::string();
  UInt8 path[4096];
  if (FSRefMakePath(&ref, path, sizeof path) != noErr) return std::string();
  return reinterpret_cast<const char*>(path);
}

// The AppleDouble companion that holds the resource fork on host volumes.
std::string CompanionPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return path.substr(0, slash + 1) + "._" + path.substr(slash + 1);
}

// The file and its companion go to the real user with at least 0644.
void RepairFileOwnership(const FSSpec& spec) {
  (void)SetFSSpecOwnerAndMode(&spec, kOwnerReal, kOwnerReal, 0644, 01666);
  std::string companion = CompanionPath(HostPathOf(spec));
  struct stat st;
  if (!companion.empty() && seam::lstat(companion.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    (void)SetPathOwnerAndMode(companion.c_str(), kOwnerReal, kOwnerReal, 0644, 01666);
}

// Whether the open resource file may be written: its fork's control block
// says so; without one, whether the fork can be written at all.
bool ResourceFileWritable(SInt16 refNum, const FSSpec& spec) {
  FCBPBRec fcb{};
  fcb.ioRefNum = refNum;
  fcb.ioFCBIndx = 0;
  // Trusted only when it names this file's resource fork: a fork of
  // another file may carry the same number.
  if (PBGetFCBInfoSync(&fcb) == noErr && (fcb.ioFCBFlags & kFCBResourceFork) && fcb.ioFCBParID == HFSCatalogNodeID(spec.parID) &&
      fcb.ioFCBVRefNum == spec.vRefNum)
    return (fcb.ioFCBFlags & kFCBWriteFlag) != 0;
  std::string path = HostPathOf(spec);
  if (path.empty()) return false;
  std::string companion = CompanionPath(path);
  struct stat st;
  if (!companion.empty() && seam::lstat(companion.c_str(), &st) == 0) path = companion;
  return seam::access(path.c_str(), W_OK) == 0;
}

bool VolumeLocked(FSVolumeRefNum vRefNum) {
  HParamBlockRec pb{};
  pb.volumeParam.ioVRefNum = vRefNum;
  pb.volumeParam.ioVolIndex = 0;
  if (PBHGetVInfoSync(&pb) != noErr) return false;
  return (pb.volumeParam.ioVAtrb & kVolumeLockedBits) != 0;
}

bool SameBytes(Handle item, const void* data, Size length) {
  if (GetHandleSize(item) != length) return false;
  return length == 0 || std::memcmp(*item, data, size_t(length)) == 0;
}

// Saves and restores the current resource file.
class CurrentResFile {
 public:
  CurrentResFile() : fSaved(CurResFile()) {}
  ~CurrentResFile() { UseResFile(fSaved); }

 private:
  SInt16 fSaved;
};

}  // namespace

ZPreferences::ZPreferences(OSType creator, OSType fileType)
    : fCreator(creator), fFileType(fileType), fFileSpec{}, fRefNum(0), fState(kNotOpened) {}

ZPreferences::~ZPreferences() { CloseResourceFile(); }

void ZPreferences::CloseResourceFile() {
  if (fRefNum == 0) return;
  CloseResFile(fRefNum);
  fRefNum = 0;
}

void ZPreferences::Close() { CloseResourceFile(); }

OSErr ZPreferences::Load() { return noErr; }

Boolean ZPreferences::IsValid() { return true; }

Boolean ZPreferences::HandleOpenError(OSErr, FSVolumeRefNum*) { return false; }

OSErr ZPreferences::Open() {
  FSVolumeRefNum vRefNum = kOnSystemDisk;
  for (;;) {
    OSErr err = Locate(vRefNum);
    if (err == noErr) err = OpenFile(fsCurPerm);
    if (err == noErr) break;
    if (!HandleOpenError(err, &vRefNum)) {
      fState = kUnavailable;
      break;
    }
  }
  if (OSErr err = Load()) return err;
  if (IsValid()) return noErr;
  if (fState == kReadWrite) return Reset();
  CloseResourceFile();
  fState = kUnavailable;
  return Load();
}

Boolean ZPreferences::CanWrite() {
  if (fState == kReadWrite) return true;
  return OpenFile(fsRdWrPerm) == noErr && fState == kReadWrite;
}

OSErr ZPreferences::Reset() {
  Close();
  OSErr err = FSpDelete(&fFileSpec);
  OSErr open = OpenFile(fsCurPerm);
  if (err == noErr) err = open;
  OSErr load = Load();
  return err ? err : load;
}

OSErr ZPreferences::FindPreferencesFolder(FSVolumeRefNum vRefNum, FSVolumeRefNum* foundVRefNum, SInt32* foundDirID) {
  // The folder and anything made in it belong to the user who started us.
  uid_t saved = ::geteuid();
  bool switched = saved != ::getuid() && ::seteuid(::getuid()) == 0;
  OSErr err = FindFolder(vRefNum, kPreferencesFolderType, kCreateFolder, foundVRefNum, foundDirID);
  if (switched) (void)::seteuid(saved);
  return err;
}

OSErr ZPreferences::Locate(FSVolumeRefNum vRefNum) {
  Str63 fileName = {0};
  Str63 folderName = {0};
  GetFileName(fileName, folderName);
  if (fileName[0] > 63) fileName[0] = 63;
  if (folderName[0] > 63) folderName[0] = 63;
  std::memcpy(fFileSpec.name, fileName, size_t(fileName[0]) + 1);

  FSVolumeRefNum foundVRefNum = 0;
  SInt32 prefsDirID = 0;
  if (OSErr err = FindPreferencesFolder(vRefNum, &foundVRefNum, &prefsDirID)) return err;
  fFileSpec.vRefNum = foundVRefNum;
  if (folderName[0] == 0) {
    fFileSpec.parID = prefsDirID;
    return noErr;
  }

  Str255 name;
  std::memcpy(name, folderName, size_t(folderName[0]) + 1);
  CInfoPBRec pb{};
  pb.dirInfo.ioNamePtr = name;
  pb.dirInfo.ioVRefNum = foundVRefNum;
  pb.dirInfo.ioDrDirID = prefsDirID;
  pb.dirInfo.ioFDirIndex = 0;
  OSErr err = PBGetCatInfoSync(&pb);
  if (err == noErr) {
    if (!(pb.dirInfo.ioFlAttrib & kIsDirectoryBit)) return dirNFErr;
    fFileSpec.parID = pb.dirInfo.ioDrDirID;
  } else if (err == fnfErr) {
    FSSpec folder{};
    folder.vRefNum = foundVRefNum;
    folder.parID = prefsDirID;
    std::memcpy(folder.name, folderName, size_t(folderName[0]) + 1);
    SInt32 newDirID = 0;
    if (OSErr created = FSpDirCreate(&folder, smSystemScript, &newDirID)) return created;
    fFileSpec.parID = newDirID;
  } else {
    return err;
  }

  long version = 0;
  if (Gestalt(kSystemVersionSelector, &version) == noErr && version > kFirstOwnerRepairSystem) {
    FSSpec folder{};
    folder.vRefNum = foundVRefNum;
    folder.parID = prefsDirID;
    std::memcpy(folder.name, folderName, size_t(folderName[0]) + 1);
    return SetFSSpecOwnerAndMode(&folder, kOwnerReal, kOwnerReal, 0755, 01777);
  }
  return noErr;
}

OSErr ZPreferences::OpenFile(SInt8 permission) {
  // A read-only open is given up so that the file can be opened for writing.
  // Not the subclass's Close: saving here would write through this very call.
  if (WantsWrite(permission) && fRefNum != 0 && fState == kReadOnly) CloseResourceFile();
  if (fRefNum != 0 || fState == kUnavailable) return noErr;
  // Not opened yet, so never located: no file to open and none to make.
  // As for an unavailable file, reads fall through to the other resource
  // files and writes do nothing; CanWrite says so.
  if (fFileSpec.name[0] == 0) return noErr;

  // Opening makes the file current; the caller's current file stays so.
  CurrentResFile saved;
  SInt16 refNum = FSpOpenResFile(&fFileSpec, permission);
  if (refNum == -1) {
    OSErr err = ResError();
    if ((err == permErr || err == afpAccessDenied) && WantsWrite(permission)) {
      permission = fsRdPerm;
      refNum = FSpOpenResFile(&fFileSpec, permission);
      err = refNum == -1 ? ResError() : OSErr(noErr);
    } else if (err == fnfErr || err == eofErr || err == mapReadErr) {
      // Missing, empty or damaged: made anew. Anything else (out of memory
      // among them) says nothing about the file and must not cost the
      // user's settings.
      FSpCreateResFile(&fFileSpec, fCreator, fFileType, smSystemScript);
      err = ResError();
      if (err == dupFNErr) {
        err = FSpDelete(&fFileSpec);
        if (err == noErr) {
          FSpCreateResFile(&fFileSpec, fCreator, fFileType, smSystemScript);
          err = ResError();
        }
      }
      if (err == noErr) {
        refNum = FSpOpenResFile(&fFileSpec, permission);
        err = refNum == -1 ? ResError() : OSErr(noErr);
      }
    }
    if (err != noErr) return err;
    if (refNum == -1) return resFNotFound;
  }
  fRefNum = refNum;
  RepairFileOwnership(fFileSpec);

  if (permission == fsRdPerm) {
    fState = kReadOnly;
  } else {
    fState = ResourceFileWritable(refNum, fFileSpec) ? kReadWrite : kReadOnly;
    if (fState == kReadWrite && VolumeLocked(fFileSpec.vRefNum)) fState = kReadOnly;
  }
  return noErr;
}

Handle ZPreferences::ReadResource(ResType type, ResID id) {
  CurrentResFile saved;
  if (OpenFile(fsCurPerm) == noErr && fRefNum != 0) UseResFile(fRefNum);
  Handle item = GetResource(type, id);
  if (!item) return nullptr;
  Handle copy = item;
  if (HandToHand(&copy) != noErr) return nullptr;
  return copy;
}

Handle ZPreferences::ReadNamedResource(ResType type, ConstStr255Param name) {
  CurrentResFile saved;
  if (OpenFile(fsCurPerm) == noErr && fRefNum != 0) UseResFile(fRefNum);
  Handle item = GetNamedResource(type, name);
  if (!item) return nullptr;
  Handle copy = item;
  if (HandToHand(&copy) != noErr) return nullptr;
  return copy;
}

Boolean ZPreferences::CopyOut(Handle item, void* buffer, Size length, Size* size) {
  if (!item) return false;
  Size full = GetHandleSize(item);
  if (size) *size = full;
  Size count = full < length ? full : length;
  if (count > 0 && buffer) BlockMoveData(*item, buffer, count);
  DisposeHandle(item);
  return true;
}

Boolean ZPreferences::ReadData(ResType type, ResID id, void* buffer, Size length, Size* size) {
  return CopyOut(ReadResource(type, id), buffer, length, size);
}

Boolean ZPreferences::ReadNamedData(ResType type, ConstStr255Param name, void* buffer, Size length, Size* size) {
  return CopyOut(ReadNamedResource(type, name), buffer, length, size);
}

Handle ZPreferences::FindOwnItem(ResType type, ResID id, ConstStr255Param name) {
  if (id == kNamedItemID && name) return Get1NamedResource(type, name);
  return Get1Resource(type, id);
}

OSErr ZPreferences::AddItem(Handle data, ResType type, ResID id, ConstStr255Param name) {
  // Named items and IDs with bit 15 set get a fresh ID without it.
  if (id < 0) {
    id = -1;
    for (int tries = 0; tries < 4096 && id < 0; ++tries) id = UniqueID(type);
    if (id < 0) return resAttrErr;
  }
  static const unsigned char kEmpty[1] = {0};
  AddResource(data, type, id, name ? name : kEmpty);
  return ResError();
}

OSErr ZPreferences::FinishWrite(OSErr err) {
  if (err == wPrErr || err == vLckdErr) {
    // The change the lock refused stays in the open file's map: closed now,
    // while the lock still refuses it, it is dropped, so it is neither read
    // back as stored nor written at a later close once the lock is gone.
    CloseResourceFile();
    fState = kReadOnly;
    return noErr;
  }
  return err;
}

OSErr ZPreferences::WriteResource(ResType type, ResID id, Handle data, ConstStr255Param name) {
  OSErr err = OpenFile(fsRdWrPerm);
  if (err != noErr || fState != kReadWrite) {
    if (data) DisposeHandle(data);
    return err;
  }
  if (!data) return nilHandleErr;
  CurrentResFile saved;
  UseResFile(fRefNum);
  if (Handle item = FindOwnItem(type, id, name)) {
    Size length = GetHandleSize(data);
    if (!SameBytes(item, *data, length)) {
      SetHandleSize(item, length);
      err = MemError();
      if (err == noErr && GetHandleSize(item) != length) err = memFullErr;
      if (err == noErr) {
        if (length > 0) BlockMoveData(*data, *item, length);
        ChangedResource(item);
        err = ResError();
      }
      if (err == noErr) {
        ::WriteResource(item);
        err = ResError();
      }
      if (err == noErr) {
        UpdateResFile(fRefNum);
        err = ResError();
      }
    }
    DisposeHandle(data);
    ReleaseResource(item);
  } else {
    err = AddItem(data, type, id, name);
    if (err != noErr) {
      DisposeHandle(data);
    } else {
      UpdateResFile(fRefNum);
      err = ResError();
      ReleaseResource(data);
    }
  }
  return FinishWrite(err);
}

OSErr ZPreferences::WriteData(ResType type, ResID id, const void* data, Size length, ConstStr255Param name) {
  OSErr err = OpenFile(fsRdWrPerm);
  if (err != noErr || fState != kReadWrite) return err;
  if (length < 0 || (length > 0 && !data)) return paramErr;
  CurrentResFile saved;
  UseResFile(fRefNum);
  Handle item = FindOwnItem(type, id, name);
  if (item) {
    if (SameBytes(item, data, length)) {
      ReleaseResource(item);
      return noErr;
    }
    SetHandleSize(item, length);
    err = MemError();
    if (err == noErr && GetHandleSize(item) != length) err = memFullErr;
    if (err == noErr) {
      ChangedResource(item);
      err = ResError();
    }
  } else {
    item = NewHandle(length);
    err = item ? OSErr(noErr) : (MemError() ? MemError() : OSErr(memFullErr));
    if (err == noErr) {
      err = AddItem(item, type, id, name);
      if (err != noErr) {
        DisposeHandle(item);
        item = nullptr;
      }
    }
  }
  if (err == noErr) {
    if (length > 0) BlockMoveData(data, *item, length);
    ::WriteResource(item);
    err = ResError();
  }
  if (err == noErr) {
    UpdateResFile(fRefNum);
    err = ResError();
  }
  if (item) ReleaseResource(item);
  return FinishWrite(err);
}

OSErr ZPreferences::WriteNamedResource(ResType type, ConstStr255Param name, Handle data) {
  return WriteResource(type, kNamedItemID, data, name);
}

OSErr ZPreferences::WriteNamedData(ResType type, ConstStr255Param name, const void* data, Size length) {
  return WriteData(type, kNamedItemID, data, length, name);
}
