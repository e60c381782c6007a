// A read-only store over one special file (extents, catalog or allocation
// file) of a mounted volume, read through the private file system: the raw
// device of a mounted volume is never read behind its file system's back.
#pragma once

#include "devices/VolumeID.h"
#include "storage/io/ZBSDFileIO.h"

class ZBSDDirectoryFile : public ZBSDFileIO {
 public:
  ZBSDDirectoryFile();
  // Opens at once; a failed open leaves the store closed.
  ZBSDDirectoryFile(FSVolumeRefNum vRefNum, UInt32 fileID);
  // Shares the descriptor without owning it.
  ZBSDDirectoryFile(const ZBSDDirectoryFile& other);

  // A new open store, or null with the error.
  static OSErr Create(ZBSDDirectoryFile** outFile, FSVolumeRefNum vRefNum, UInt32 fileID);
  // The same in a volume found before (nsvErr for one not found).
  static OSErr Create(ZBSDDirectoryFile** outFile, const MountedVolume& volume, UInt32 fileID);

  // File IDs 3 ("extents"), 4 ("catalog") and 6 ("alloc"); any other ID is
  // fnfErr without touching the private file system. Otherwise the private
  // file system's error when it cannot be made ready, or the mapped system
  // error of the open.
  OSErr Open(FSVolumeRefNum vRefNum, UInt32 fileID);
  OSErr Open(const MountedVolume& volume, UInt32 fileID);

  bool IsWritable() override { return false; }
  void SetWritable(bool) override {}

  // The leaf name of a special file in a volume's private folder, or null.
  static const char* LeafName(UInt32 fileID);

 protected:
  ZIO* NewCopy() override;

 private:
  // In the volume found, else in the one of the reference number.
  OSErr OpenIn(const MountedVolume* volume, FSVolumeRefNum vRefNum, UInt32 fileID);
};

class ZBSDDirectoryFileRef : public TSharedRef<ZBSDDirectoryFile> {
 public:
  explicit ZBSDDirectoryFileRef(ZBSDDirectoryFile* file = nullptr, bool retain = false)
      : TSharedRef<ZBSDDirectoryFile>(file, retain) {}
};
