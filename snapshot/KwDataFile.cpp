/*
 * Ties a snapshot file's type and creator to a byte store and does its catalog chores. fIO and
 * fFile may point to the same object, and each holds its own reference, which the destructor gives
 * back. The chores go through fFile and stop early when it is null, while fIO serves for the
 * bytes. Catalog changes read the whole block first, alter it and write it back.
 */
#include "snapshot/KwDataFile.h"

#include <cstring>
#include <new>

#include "foundation/PathOwnership.h"
#include "foundation/UserLookups.h"
#include "snapshot/KwTransfers.h"

namespace {

constexpr int kDiscardOpenReadWrite = 2;

// The block keeps a pointer to the caller's name buffer, so that buffer must live until the
// catalog call is done. The copy takes the length byte plus the characters it counts.
void FillFromSpec(const FSSpec& spec, CInfoPBRec* info, Str255 name) {
  std::memset(info, 0, sizeof *info);
  std::memcpy(name, spec.name, size_t(spec.name[0]) + 1);
  info->hFileInfo.ioNamePtr = name;
  info->hFileInfo.ioVRefNum = spec.vRefNum;
  info->hFileInfo.ioDirID = spec.parID;
  info->hFileInfo.ioFDirIndex = 0;
}

}  // namespace

KwDataFile::KwDataFile() : fCreator(kCreator), fFileType(kUnknownType), fIO(nullptr), fFile(nullptr) {}

KwDataFile::KwDataFile(OSType fileType, ZIO* io) : fCreator(kCreator), fFileType(fileType), fIO(io), fFile(nullptr) {
  if (fIO) fIO->Retain();
  fFile = dynamic_cast<ZFSFile*>(io);
  if (fFile) fFile->Retain();
}

KwDataFile::KwDataFile(OSType fileType, const FSSpec& spec)
    : fCreator(kCreator), fFileType(fileType), fIO(nullptr), fFile(nullptr) {
  // The new object's first reference belongs to fFile; the Retain below adds the one for fIO. If
  // the allocation fails both stay null and the chores answer as for a store without a file.
  fFile = new (std::nothrow) ZFSFile(spec);
  if (fFile) {
    fIO = fFile;
    fIO->Retain();
  }
}

KwDataFile::~KwDataFile() {
  if (fFile) {
    if (fFile->IsOpen()) fFile->Close();
    fFile->Release();
  }
  if (fIO) fIO->Release();
}

OSErr KwDataFile::Create(SInt16) { return kNoFileErr; }

bool KwDataFile::Exists() { return fFile != nullptr && fFile->Exists(); }

void KwDataFile::SetFileSpec(const FSSpec& spec) {
  if (fFile) (void)fFile->SetFSSpec(spec);
}

OSErr KwDataFile::GetCatalogInfo(CInfoPBRec* info) {
  if (fFile == nullptr) return kNoFileErr;
  FSSpec spec;
  if (OSErr err = fFile->GetFSSpec(&spec)) return err;
  Str255 name;
  FillFromSpec(spec, info, name);
  OSErr err = PBGetCatInfoSync(info);
  // The name buffer is local to this call, so the pointer is cleared before the block goes back to
  // the caller.
  info->hFileInfo.ioNamePtr = nullptr;
  return err;
}

OSErr KwDataFile::SetCatalogInfo(CInfoPBRec* info) {
  if (fFile == nullptr) return kNoFileErr;
  FSSpec spec;
  if (OSErr err = fFile->GetFSSpec(&spec)) return err;
  // The get call left the file's own ID in ioDirID: the set call names the
  // file by its folder again.
  Str255 name;
  std::memcpy(name, spec.name, size_t(spec.name[0]) + 1);
  info->hFileInfo.ioNamePtr = name;
  info->hFileInfo.ioVRefNum = spec.vRefNum;
  info->hFileInfo.ioDirID = spec.parID;
  info->hFileInfo.ioFDirIndex = 0;
  OSErr err = PBSetCatInfoSync(info);
  info->hFileInfo.ioNamePtr = nullptr;
  return err;
}

OSErr KwDataFile::SetInvisible() {
  if (fFile == nullptr) return kNoFileErr;
  CInfoPBRec info;
  if (OSErr err = GetCatalogInfo(&info)) return err;
  if (info.hFileInfo.ioFlFndrInfo.fdFlags & kIsInvisible) return noErr;
  info.hFileInfo.ioFlFndrInfo.fdFlags |= kIsInvisible;
  // Writes back the block just read, so the file's other catalog attributes keep their values.
  return SetCatalogInfo(&info);
}

void KwDataFile::SetOwnerAndMode() {
  if (fFile == nullptr) return;
  FSRef ref;
  if (fFile->GetFSRef(&ref) != noErr) return;
  UInt8 path[1024];
  if (FSRefMakePath(&ref, path, sizeof path) != noErr) return;
  (void)SetPathOwnerAndMode(reinterpret_cast<const char*>(path), 0, GetAdminGroupID(), 0664, 0664);
}

OSErr KwDataFile::Discard() {
  // Without a file object the store may be a raw disk: never write to it.
  if (fFile == nullptr) return kNoFileErr;
  if (!fFile->Exists()) return noErr;
  UInt8 zeros[512] = {};
  // Failures to open or to overwrite are ignored, so the file is still deleted; only the result of
  // Delete is reported.
  if (!fFile->IsOpen()) (void)fFile->Open(kDiscardOpenReadWrite);
  (void)KwWriteFully(fIO, zeros, sizeof zeros);
  if (fFile->IsOpen()) fFile->Close();
  return fFile->Delete();
}

// Pairs with CloseIf: the caller passes the flag on, so a file that was already open stays open
// afterwards.
OSErr KwDataFile::OpenIfClosed(int flags, bool* openedHere) {
  *openedHere = false;
  if (fFile == nullptr || fFile->IsOpen()) return noErr;
  if (OSErr err = fFile->Open(flags)) return err;
  *openedHere = true;
  return noErr;
}

void KwDataFile::CloseIf(bool openedHere) {
  if (openedHere && fFile && fFile->IsOpen()) fFile->Close();
}
