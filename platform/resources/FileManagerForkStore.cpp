/*
 * Serves an open resource file from a resource fork opened through the File Manager. The store
 * owns the fork reference from Open until its destructor closes it. ReadAll and WriteAll address
 * the fork from its start, so they do not depend on the current position.
 */
#include "platform/resources/FileManagerForkStore.h"

#include <sys/stat.h>

#include <new>

FileManagerForkStore::FileManagerForkStore(FSIORefNum refNum, bool writable, std::string identity)
    : fRefNum(refNum), fWritable(writable), fIdentity(std::move(identity)) {}

FileManagerForkStore::~FileManagerForkStore() { FSCloseFork(fRefNum); }

OSErr FileManagerForkStore::Open(const FSRef* ref, SInt8 permission, std::unique_ptr<ResourceForkStore>* store) {
  store->reset();
  HFSUniStr255 forkName;
  FSGetResourceForkName(&forkName);
  FSIORefNum refNum = 0;
  bool writable = permission != fsRdPerm;
  OSErr err = FSOpenFork(ref, forkName.length, forkName.unicode, writable ? fsRdWrShPerm : fsRdPerm, &refNum);
  // A missing item or one that is not a file would fail for reading too, so those errors are not
  // retried.
  if (err && writable && permission == fsCurPerm && err != fnfErr && err != notAFileErr) {
    writable = false;
    err = FSOpenFork(ref, forkName.length, forkName.unicode, fsRdPerm, &refNum);
  }
  if (err) return err;
  // The same identity as a path open of the same host file, so both find one open file.
  std::string identity;
  UInt8 path[4096];
  struct stat st;
  if (FSRefMakePath(ref, path, sizeof path) == noErr && ::stat(reinterpret_cast<char*>(path), &st) == 0) {
    // The format matches the one in AppleDoubleForkStore::Open and must change together with it,
    // or one file opened both ways would look like two.
    identity = "rsrc:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  } else {
    FSCatalogInfo info{};
    FSGetCatalogInfo(ref, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr);
    // Without a host path, the volume and node ID identify the item instead.
    identity = "fm:" + std::to_string(info.volume) + ":" + std::to_string(info.nodeID);
  }
  store->reset(new FileManagerForkStore(refNum, writable, std::move(identity)));
  return noErr;
}

OSErr FileManagerForkStore::ReadAll(std::vector<uint8_t>* bytes) {
  SInt64 size = 0;
  if (OSErr err = FSGetForkSize(fRefNum, &size)) return err;
  try {
    bytes->resize(size_t(size));
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  ByteCount done = 0;
  OSErr err = FSReadFork(fRefNum, fsFromStart, 0, bytes->size(), bytes->data(), &done);
  bytes->resize(done);
  // Reaching the end of the fork is not a failure here; bytes was already cut to what arrived.
  return err == eofErr ? OSErr(noErr) : err;
}

OSErr FileManagerForkStore::WriteAll(const std::vector<uint8_t>& bytes) {
  if (!fWritable) return wrPermErr;
  ByteCount done = 0;
  if (OSErr err = FSWriteFork(fRefNum, fsFromStart, 0, bytes.size(), bytes.data(), &done)) return err;
  // Removes the rest of a longer old fork after the new bytes are written.
  return FSSetForkSize(fRefNum, fsFromStart, SInt64(bytes.size()));
}
