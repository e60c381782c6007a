/*
 * Opens one special file of a mounted volume as an ordinary read-only descriptor in the private
 * file system. The file ID becomes a leaf name, the private file system is made ready, a path is
 * built from volume and leaf, and the opened descriptor goes to the base class, which does the
 * reading. The static factories put allocation and cleanup around the same Open.
 */
#include "volumes/hfs/ZBSDDirectoryFile.h"

#include <cerrno>
#include <new>

#include "devices/VolumeID.h"
#include "devices/privileged/PrivateFsClient.h"
#include "foundation/ErrnoToOSErr.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/ToolboxException.h"

ZBSDDirectoryFile::ZBSDDirectoryFile() {}

ZBSDDirectoryFile::ZBSDDirectoryFile(FSVolumeRefNum vRefNum, UInt32 fileID) { Open(vRefNum, fileID); }

ZBSDDirectoryFile::ZBSDDirectoryFile(const ZBSDDirectoryFile& other) : ZBSDFileIO(other) {}

ZIO* ZBSDDirectoryFile::NewCopy() { return ThrowIfNil(new (std::nothrow) ZBSDDirectoryFile(*this)); }

const char* ZBSDDirectoryFile::LeafName(UInt32 fileID) {
  switch (fileID) {
    case 3:
      return "extents";
    case 4:
      return "catalog";
    case 6:
      return "alloc";
    default:
      return nullptr;
  }
}

namespace {

// One body serves both ways of naming a volume, since the type of `volume` selects the Open
// overload.
template <typename Volume>
OSErr CreateOpened(ZBSDDirectoryFile** outFile, const Volume& volume, UInt32 fileID) {
  *outFile = nullptr;
  ZBSDDirectoryFile* file = new (std::nothrow) ZBSDDirectoryFile();
  if (file == nullptr) return memFullErr;
  OSErr err = file->Open(volume, fileID);
  if (err != noErr) {
    // Gives up the only reference, so the caller keeps a null pointer and has nothing to release.
    file->Release();
    return err;
  }
  *outFile = file;
  return noErr;
}

}  // namespace

OSErr ZBSDDirectoryFile::Create(ZBSDDirectoryFile** outFile, FSVolumeRefNum vRefNum, UInt32 fileID) {
  return CreateOpened(outFile, vRefNum, fileID);
}

OSErr ZBSDDirectoryFile::Create(ZBSDDirectoryFile** outFile, const MountedVolume& volume, UInt32 fileID) {
  return CreateOpened(outFile, volume, fileID);
}

OSErr ZBSDDirectoryFile::Open(FSVolumeRefNum vRefNum, UInt32 fileID) { return OpenIn(nullptr, vRefNum, fileID); }

OSErr ZBSDDirectoryFile::Open(const MountedVolume& volume, UInt32 fileID) { return OpenIn(&volume, 0, fileID); }

// `volume` wins when it is given. The reference number is turned into a volume ID only without it,
// which is why the MountedVolume overload can pass 0.
OSErr ZBSDDirectoryFile::OpenIn(const MountedVolume* volume, FSVolumeRefNum vRefNum, UInt32 fileID) {
  const char* leaf = LeafName(fileID);
  if (leaf == nullptr) return ErrnoToOSErr(darwin::kENOENT);
  if (OSErr err = PrivateFsEnsureLoaded()) return err;
  char path[256];
  OSErr err = volume ? MakePrivateVolumePath(*volume, leaf, path)
                     : MakePrivateVolumePath(MakeMountedVolumeID(vRefNum), leaf, path);
  if (err != noErr) return err;
  int fd = seam::open(path, O_RDONLY);
  if (fd < 0) return ErrnoToOSErr(errno);
  SetDescriptor(fd, true);
  return noErr;
}
