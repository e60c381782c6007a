/*
 * Opens and creates resource files named by FSRef or FSSpec. An open turns a spec into an FSRef,
 * opens the fork as a store and hands that to OpenResFileWithStore, which adds the file to the
 * chain. A create makes the file through the File Manager and then writes an empty map into its
 * resource fork, without adding anything to the chain. Failures on both paths go through
 * OpenFailed, which leaves them in ResError.
 */
#include "platform/resources/ResourceFileSpecs.h"

#include "platform/resources/FileManagerForkStore.h"
#include "platform/resources/ResourceForkFormat.h"

namespace {

// Reports a failure through ResError: an open whose store fails at once.
class FailedStore : public ResourceForkStore {
 public:
  explicit FailedStore(OSErr err) : fErr(err) {}
  OSErr ReadAll(std::vector<uint8_t>*) override { return fErr; }
  OSErr WriteAll(const std::vector<uint8_t>&) override { return fErr; }
  bool IsWritable() const override { return false; }
  std::string Identity() const override { return std::string(); }

 private:
  OSErr fErr;
};

SInt16 OpenFailed(OSErr err) {
  OpenResFileWithStore(std::make_unique<FailedStore>(err), fsRdPerm);
  return -1;
}

// Gives an empty resource fork an empty resource map.
void WriteEmptyMap(const FSRef* ref) {
  HFSUniStr255 forkName;
  FSGetResourceForkName(&forkName);
  FSIORefNum refNum = 0;
  if (OSErr err = FSOpenFork(ref, forkName.length, forkName.unicode, fsRdWrPerm, &refNum)) {
    OpenFailed(err);
    return;
  }
  SInt64 size = 0;
  OSErr err = FSGetForkSize(refNum, &size);
  // Only a fork of length 0 is written to; one that holds bytes keeps them.
  if (!err && size != 0) err = dupFNErr;
  if (!err) {
    std::vector<uint8_t> empty = rsrcfork::EmptyFork();
    ByteCount done = 0;
    err = FSWriteFork(refNum, fsFromStart, 0, empty.size(), empty.data(), &done);
  }
  // The close runs whether or not the write worked, and an earlier error outranks its own.
  OSErr closeErr = FSCloseFork(refNum);
  if (!err) err = closeErr;
  if (err) {
    OpenFailed(err);
    return;
  }
  CurResFile();  // ResError: noErr
}

}  // namespace

SInt16 FSOpenResFile(const FSRef* ref, SInt8 permission) {
  std::unique_ptr<ResourceForkStore> store;
  if (OSErr err = FileManagerForkStore::Open(ref, permission, &store)) return OpenFailed(err);
  return OpenResFileWithStore(std::move(store), permission);
}

SInt16 FSpOpenResFile(const FSSpec* spec, SInt8 permission) {
  FSRef ref;
  if (OSErr err = FSpMakeFSRef(spec, &ref)) return OpenFailed(err);
  return FSOpenResFile(&ref, permission);
}

void FSpCreateResFile(const FSSpec* spec, OSType creator, OSType fileType, ScriptCode scriptTag) {
  OSErr err = FSpCreate(spec, creator, fileType, scriptTag);
  // An existing file is no failure yet, as its resource fork may still be empty; WriteEmptyMap
  // decides that by the fork's size.
  if (err && err != dupFNErr) {
    OpenFailed(err);
    return;
  }
  FSRef ref;
  if (OSErr e = FSpMakeFSRef(spec, &ref)) {
    OpenFailed(e);
    return;
  }
  WriteEmptyMap(&ref);
}

void FSCreateResFile(const FSRef* parentRef, UniCharCount nameLength, const UniChar* name,
                     FSCatalogInfoBitmap whichInfo, const FSCatalogInfo* catalogInfo, FSRef* newRef, FSSpec* newSpec) {
  FSRef ref;
  if (OSErr err = FSCreateFileUnicode(parentRef, nameLength, name, whichInfo, catalogInfo, &ref, newSpec)) {
    OpenFailed(err);
    return;
  }
  // Filled before the map is written, so the caller has the new file's reference even when that
  // write fails.
  if (newRef) *newRef = ref;
  WriteEmptyMap(&ref);
}
