/*
 * Reads and writes Finder comments, which are resources in a volume's desktop file, found by an ID
 * kept in the item's catalog entry. Both calls fetch the catalog entry first, then hold a
 * DesktopFile object that makes that file current, and only then look up the ID. OpenDesktopFile
 * and CloseDesktopFile work as a pair: the reopened flag from the first must reach the second.
 */
#include "infowindows/FinderComments.h"

#include <cstring>

#include "appframework/FileUtilities.h"
#include "infowindows/InfoWindows.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"

namespace {

constexpr SInt8 kLockedAttribute = 0x01;

void SetPascal(Str255 out, const char* text) {
  // The text must be at most 255 characters, since the length is kept in one byte.
  out[0] = UInt8(std::strlen(text));
  std::memcpy(out + 1, text, out[0]);
}

// The temporary file in the volume's root: made and opened around `step`,
// then closed and deleted. False when it cannot be made or opened (a root
// nobody may write to).
template <class Step>
bool WithTemporaryFile(FSVolumeRefNum vRefNum, Step step) {
  Str255 name;
  SetPascal(name, kDesktopTempFileName);
  FSSpec temp{};
  const OSErr made = FSMakeFSSpec(vRefNum, kVolumeRootDirID, name, &temp);
  // File not found is the usual answer here, and the spec is filled in all the same.
  if (made != noErr && made != fnfErr) return false;
  // Creation fails when a file of that name exists, so such a file is neither opened nor deleted.
  if (FSpCreate(&temp, FourCC("????"), FourCC("TEMP"), 0) != noErr) return false;
  FSIORefNum ref = 0;
  if (FSpOpenDF(&temp, fsRdWrPerm, &ref) != noErr) {
    FSpDelete(&temp);
    return false;
  }
  // Elsewhere the volume would be asked to unmount here, which fails while
  // the temporary file is open; this File Manager has no such request, and
  // the suite never unmounts a user's volume behind their back.
  step();
  FSClose(ref);
  FSpDelete(&temp);
  return true;
}

// The item's comment ID, from the extended Finder information.
SInt16 CommentID(const CInfoPBRec& pb) {
  return IsCatalogFolder(pb) ? pb.dirInfo.ioDrFndrInfo.frComment : pb.hFileInfo.ioFlXFndrInfo.fdComment;
}

// The desktop file current for the lifetime of the object.
class DesktopFile {
 public:
  explicit DesktopFile(FSVolumeRefNum vRefNum) : fVolume(vRefNum) {
    // The saved file number is already set at this point, because member initializers run before
    // the constructor's body.
    fRef = OpenDesktopFile(vRefNum, fReopened);
    if (fRef > 0) UseResFile(fRef);
  }
  ~DesktopFile() {
    if (fRef <= 0) return;
    // Puts the caller's resource file back before the desktop file closes.
    UseResFile(fSaved);
    CloseDesktopFile(fRef, fVolume, fReopened);
  }
  DesktopFile(const DesktopFile&) = delete;
  DesktopFile& operator=(const DesktopFile&) = delete;
  bool IsOpen() const { return fRef > 0; }

 private:
  FSVolumeRefNum fVolume;
  SInt16 fSaved = CurResFile();
  Boolean fReopened = false;
  SInt16 fRef = -1;
};

}  // namespace

SInt16 OpenDesktopFile(FSVolumeRefNum vRefNum, Boolean& reopenedOut) {
  reopenedOut = false;
  Str255 name{};
  GetIndString(name, kDesktopFileNameListID, 1);
  if (name[0] == 0) return -1;
  FSSpec spec{};
  if (FSMakeFSSpec(vRefNum, kVolumeRootDirID, name, &spec) != noErr) return -1;

  SInt16 ref = -1;
  // The returns above come before this, so no path leaves resource loading switched off.
  SetResLoad(false);
  if (IsVolumeLocked(vRefNum)) {
    ref = FSpOpenResFile(&spec, fsRdPerm);
  } else {
    ref = FSpOpenResFile(&spec, fsRdWrPerm);
    if (ref <= 0) {
      // A second try for when the first read-write open fails: with the temporary file in place,
      // the desktop file's locked attribute is cleared if set, and the open is repeated. If the
      // temporary file cannot be made, the step does not run and the result stays a failure.
      WithTemporaryFile(vRefNum, [&] {
        CInfoPBRec pb;
        if (GetCatalogInfo(&spec, &pb) == noErr && (pb.hFileInfo.ioFlAttrib & kLockedAttribute)) {
          HParamBlockRec unlock;
          std::memset(&unlock, 0, sizeof unlock);
          unlock.fileParam.ioNamePtr = spec.name;
          unlock.fileParam.ioVRefNum = spec.vRefNum;
          unlock.fileParam.ioDirID = spec.parID;
          PBHRstFLockSync(&unlock);
        }
        ref = FSpOpenResFile(&spec, fsRdWrPerm);
      });
      reopenedOut = ref > 0;
    }
  }
  SetResLoad(true);
  return ref > 0 ? ref : SInt16(-1);
}

void CloseDesktopFile(SInt16 refNum, FSVolumeRefNum vRefNum, Boolean reopened) {
  if (refNum <= 0) return;
  CloseResFile(refNum);
  // The empty step still makes, opens, closes and deletes the temporary file.
  if (reopened) WithTemporaryFile(vRefNum, [] {});
}

OSErr GetFinderComment(const FSSpec& inSpec, Str255 commentOut) {
  commentOut[0] = 0;
  FSSpec spec = inSpec;
  CInfoPBRec pb;
  if (GetInfoItemCatalog(spec, pb) != noErr) return kFinderCommentUnavailable;
  DesktopFile desktop(spec.vRefNum);
  if (!desktop.IsOpen()) return kFinderCommentUnavailable;
  const SInt16 id = CommentID(pb);
  // An ID of 0 means the item has no comment, so no lookup is made.
  Handle h = id != 0 ? Get1Resource(kFinderCommentType, id) : nullptr;
  if (h == nullptr || *h == nullptr) return kFinderCommentMissing;
  // A length-prefixed string: the length byte must lie within the data.
  const Size size = GetHandleSize(h);
  OSErr err = noErr;
  // With 6 bytes of data a length byte of 5 fits exactly, while 6 is refused.
  if (size < 1 || Size(UInt8((*h)[0])) > size - 1) {
    err = kFinderCommentUnavailable;
  } else {
    std::memcpy(commentOut, *h, size_t(UInt8((*h)[0])) + 1);
  }
  ReleaseResource(h);
  return err;
}

OSErr SetFinderComment(const FSSpec& inSpec, ConstStr255Param comment) {
  FSSpec spec = inSpec;
  CInfoPBRec pb;
  if (comment == nullptr || GetInfoItemCatalog(spec, pb) != noErr) return kFinderCommentUnavailable;
  DesktopFile desktop(spec.vRefNum);
  if (!desktop.IsOpen()) return kFinderCommentUnavailable;
  // The length byte is included, so an empty comment is stored as one byte and reads back as an
  // empty string, not as missing.
  const Size length = Size(comment[0]) + 1;
  SInt16 id = CommentID(pb);
  if (Handle h = id != 0 ? Get1Resource(kFinderCommentType, id) : nullptr) {
    SetHandleSize(h, length);
    // The size is checked as well as the error, because the copy below writes the full length.
    if (MemError() != noErr || GetHandleSize(h) != length) return kFinderCommentUnavailable;
    std::memcpy(*h, comment, size_t(length));
    ChangedResource(h);
    if (ResError() != noErr) return kFinderCommentUnavailable;
    WriteResource(h);
    return ResError() == noErr ? OSErr(noErr) : kFinderCommentUnavailable;
  }
  // An item that has an ID but no resource keeps the ID, and the resource is made under it. A new
  // ID must be unused in the current file, so the desktop file has to be current here.
  if (id == 0) {
    id = Unique1ID(kFinderCommentType);
    if (IsCatalogFolder(pb)) {
      pb.dirInfo.ioDrFndrInfo.frComment = id;
    } else {
      pb.hFileInfo.ioFlXFndrInfo.fdComment = id;
    }
    if (SetCatalogInfo(&spec, &pb) != noErr) return kFinderCommentUnavailable;
  }
  Handle fresh = NewHandle(length);
  if (fresh == nullptr) return kFinderCommentUnavailable;
  std::memcpy(*fresh, comment, size_t(length));
  AddResource(fresh, kFinderCommentType, id, reinterpret_cast<ConstStr255Param>("\x00"));
  if (ResError() != noErr) {
    // A failed add leaves the handle with this code; after a successful one it belongs to the
    // resource file and must not be disposed of.
    DisposeHandle(fresh);
    return kFinderCommentUnavailable;
  }
  WriteResource(fresh);
  return ResError() == noErr ? OSErr(noErr) : kFinderCommentUnavailable;
}
