#include "platform/files/Folders.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files/Files.h"
#include "platform/files/VolumeList.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/PlatformRoot.h"

namespace {

std::string UserFolder(const char* below) { return RealUserFolder(below); }

// Whether the real user's home lies on another volume than the platform root.
bool HomeOnOtherVolume() {
  struct stat home, root;
  if (seam::stat(UserFolder("").c_str(), &home) != 0) return false;
  std::string rootPath = PlatformRoot();
  if (seam::stat(rootPath.empty() ? "/" : rootPath.c_str(), &root) != 0) return false;
  return home.st_dev != root.st_dev;
}

// The path of a folder type in a domain of the system disk; empty when unknown.
// *create is cleared for folders that are never made.
std::string SystemDiskFolder(FSVolumeRefNum domain, OSType type, mode_t* mode, bool* create) {
  bool user = domain == kUserDomain || domain == kOnSystemDisk || domain == kOnAppropriateDisk;
  *mode = 0755;
  switch (type) {
    case kExtensionFolderType:
      *create = false;
      return PlatformPath("/System/Library/Extensions");
    case kFontsFolderType:
      *create = false;
      return PlatformPath("/Library/Fonts");
    case kPreferencesFolderType:
      if (user) return UserFolder("/Library/Preferences");
      if (domain == kLocalDomain) return PlatformPath("/Library/Preferences");
      if (domain == kSystemDomain) return PlatformPath("/System/Library/Preferences");
      break;
    case kApplicationSupportFolderType:
      if (domain == kUserDomain) return UserFolder("/Library/Application Support");
      if (domain == kLocalDomain || domain == kOnSystemDisk || domain == kOnAppropriateDisk)
        return PlatformPath("/Library/Application Support");
      if (domain == kSystemDomain) return PlatformPath("/System/Library/Application Support");
      break;
    case kDomainLibraryFolderType:
      if (domain == kUserDomain) return UserFolder("/Library");
      if (domain == kSystemDomain) return PlatformPath("/System/Library");
      return PlatformPath("/Library");
    case kDesktopFolderType:
      if (user) return UserFolder("/Desktop");
      break;
    case kTrashFolderType:
    case kWhereToEmptyTrashFolderType:
      if (user) {
        *mode = 0700;
        if (domain != kUserDomain && HomeOnOtherVolume()) {
          std::string root = PlatformRoot();
          return root + "/.Trashes/" + std::to_string(::getuid());
        }
        return UserFolder("/.Trash");
      }
      break;
    case kTemporaryFolderType:
    case kChewableItemsFolderType:
      *mode = 0700;
      return PlatformPath("/tmp/TemporaryItems-" + std::to_string(::getuid()));
    case kSystemFolderType:
      return PlatformPath("/System");
    case kPrivateFrameworksFolderType:
      return PlatformPath("/System/Library/PrivateFrameworks");
    case kApplicationsFolderType:
      if (domain == kUserDomain) return UserFolder("/Applications");
      return PlatformPath("/Applications");
  }
  return std::string();
}

// The folders that exist on any volume.
std::string VolumeFolder(const std::string& mount, OSType type, mode_t* mode, bool* create) {
  std::string base = mount == "/" ? std::string() : mount;
  *mode = 0700;
  switch (type) {
    case kPreferencesFolderType:
      *mode = 0755;
      *create = false;
      return base + "/Library/Preferences";
    case kTrashFolderType:
    case kWhereToEmptyTrashFolderType:
      return base + "/.Trashes/" + std::to_string(::getuid());
    case kTemporaryFolderType:
    case kChewableItemsFolderType:
      return base + "/.TemporaryItems";
  }
  return std::string();
}

OSErr MakeFolders(const std::string& path, mode_t mode) {
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && path[pos] != '/') continue;
    std::string part = path.substr(0, pos);
    bool lastPart = pos == path.size();
    // Through the seam: a volume the suite mounted holds its folders itself.
    if (seam::mkdir(part.c_str(), lastPart ? mode : 0755) != 0 && errno != darwin::kEEXIST) return fnfErr;
  }
  return noErr;
}

OSErr FolderPath(FSVolumeRefNum vRefNum, OSType folderType, std::string* path, mode_t* mode, bool* create) {
  if (vRefNum <= kOnSystemDisk + 6 && vRefNum >= kOnSystemDisk) {
    *path = SystemDiskFolder(vRefNum, folderType, mode, create);
    return path->empty() ? OSErr(fnfErr) : OSErr(noErr);
  }
  VolumeList::Entry e, system;
  VolumeList& list = VolumeList::Instance();
  if (!(vRefNum == 0 ? list.SystemVolume(&e) : list.ByRefNum(vRefNum, &e))) return nsvErr;
  if (list.SystemVolume(&system) && system.refNum == e.refNum) {
    *path = SystemDiskFolder(kOnSystemDisk, folderType, mode, create);
  } else {
    *path = VolumeFolder(e.mountPath, folderType, mode, create);
  }
  return path->empty() ? OSErr(fnfErr) : OSErr(noErr);
}

}  // namespace

OSErr FSFindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder, FSRef* foundRef) {
  if (!foundRef) return paramErr;
  std::string path;
  mode_t mode = 0755;
  bool mayCreate = true;
  if (OSErr err = FolderPath(vRefNum, folderType, &path, &mode, &mayCreate)) return err;
  struct stat st;
  if (seam::stat(path.c_str(), &st) != 0) {
    if (!createFolder || !mayCreate) return fnfErr;
    if (OSErr err = MakeFolders(path, mode)) return err;
  } else if (!S_ISDIR(st.st_mode)) {
    return fnfErr;
  }
  Boolean isFolder = false;
  OSStatus err = FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), foundRef, &isFolder);
  if (err) return OSErr(err);
  return isFolder ? OSErr(noErr) : OSErr(fnfErr);
}

OSErr FindFolder(FSVolumeRefNum vRefNum, OSType folderType, Boolean createFolder, FSVolumeRefNum* foundVRefNum,
                 SInt32* foundDirID) {
  FSRef ref;
  if (OSErr err = FSFindFolder(vRefNum, folderType, createFolder, &ref)) return err;
  FSCatalogInfo info{};
  if (OSErr err = FSGetCatalogInfo(&ref, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr))
    return err;
  if (foundVRefNum) *foundVRefNum = info.volume;
  if (foundDirID) *foundDirID = SInt32(info.nodeID);
  return noErr;
}
