// The wipes of the model's objects: each hands its item to the engine and
// keeps its own state (a folder's ID, a volume's new name) up to date.
#include <cstring>
#include <string>

#include "platform/text/CFString.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "wipe/engine/WipeFile.h"
#include "wipe/engine/WipeFreeSpace.h"
#include "wipe/engine/WipeVolume.h"
#include "wipe/model/YBAppState.h"
#include "wipe/model/YBObject.h"

namespace {

constexpr size_t kMaxObjectName = 64;

// The object's name becomes the new volume's (Mac OS Roman, at most 64
// characters) when it differs.
void RenameObject(YBObject* object, const std::string& utf8) {
  CFStringRef s = CFStringCreateWithUTF8(utf8);
  if (s == nullptr) return;
  Str255 name;
  const bool converted = CFStringGetPascalString(s, name, sizeof name, kCFStringEncodingMacRoman);
  CFRelease(s);
  if (!converted) return;
  if (name[0] > kMaxObjectName) name[0] = UInt8(kMaxObjectName);
  ConstStringPtr old = object->GetName();
  if (old[0] != name[0] || std::memcmp(old + 1, name + 1, name[0]) != 0) object->SetName(name);
}

}  // namespace

OSErr YBFile::Wipe(WipeProgress* window, bool secure, const std::string&) {
  return WipeNamedFile(GetVRefNum(), fParentID, fName, window, secure);
}

OSErr YBFolder::Wipe(WipeProgress* window, bool secure, const std::string&) {
  return WipeNamedFolder(GetVRefNum(), fParentID, fName, window, secure, &fOwnID);
}

OSErr YBDisk::WipeDisk(WipeProgress* window, bool secure, const std::string& newName) {
  if (fVolume == nullptr) return paramErr;
  std::string written;
  const OSErr result = WipeAndReinitializeVolume(fVolume, window, secure, newName, &written);
  if (written.empty()) return result;
  RenameObject(this, written);
  if (YBAppState* state = YBAppState::Current()) state->RefreshDiskList();
  return result;
}

OSErr YBDisk::WipeFreeSpace(WipeProgress* window, bool secure) {
  if (fVolume == nullptr) return paramErr;
  return ::WipeFreeSpace(fVolume, window, secure);
}
