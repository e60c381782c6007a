// The base of the snapshot files kept at the root of every protected
// volume: the index file and the two volume files. It binds a file to the
// suite's creator and a file type, holds the byte store through which
// headers and data are read and written, and does the file chores both
// kinds share: existence, hiding from the Finder, owner and mode, and
// discarding a broken file.
//
// Built on a file specification (the snapshot tool) the store is a ZFSFile
// on that file; built on any other store (the recovery program reading a
// file it found by raw search) there is no file object, and every chore
// does nothing or answers -1. Building an object never touches the disk.
#pragma once

#include "platform/files/FilesParamBlocks.h"
#include "volumes/hfs/ZFSFile.h"

class KwDataFile {
 public:
  static constexpr OSType kCreator = 'RWkv';
  static constexpr OSType kUnknownType = 0x3F3F3F3F;  // four question marks
  // The answer of every chore that needs a file object when there is none.
  static constexpr OSErr kNoFileErr = -1;

  KwDataFile();
  KwDataFile(OSType fileType, ZIO* io);
  KwDataFile(OSType fileType, const FSSpec& spec);
  virtual ~KwDataFile();
  KwDataFile(const KwDataFile&) = delete;
  KwDataFile& operator=(const KwDataFile&) = delete;

  // `which` names the volume file (0 or 1). The base makes nothing: -1.
  virtual OSErr Create(SInt16 which);
  virtual OSErr Open() = 0;
  virtual OSErr WriteHeader() = 0;

  // The file is open or its catalog entry exists; false without a file object.
  bool Exists();
  // Points the file object at another file; refused (and ignored) while open.
  void SetFileSpec(const FSSpec& spec);
  // Sets the Finder's invisible flag when it is clear (nothing is written
  // when it is set already).
  OSErr SetInvisible();
  // The catalog calls with the block filled from the file's FSSpec.
  OSErr GetCatalogInfo(CInfoPBRec* info);
  OSErr SetCatalogInfo(CInfoPBRec* info);
  // Root, the administrators' group, mode 0664. Callers ignore its result.
  void SetOwnerAndMode();
  // Deletes a file too short to hold a header (after overwriting its first
  // bytes). 0 when the file does not exist; -1 without a file object.
  OSErr Discard();

  OSType GetCreator() const { return fCreator; }
  OSType GetFileType() const { return fFileType; }
  ZIO* GetIO() const { return fIO; }
  ZFSFile* GetFile() const { return fFile; }

 protected:
  bool IsFileOpen() const { return fFile != nullptr && fFile->IsOpen(); }
  // Opens the file object when it is closed: true in *openedHere when this
  // call opened it. 0 also without a file object (the store is used as it is).
  OSErr OpenIfClosed(int flags, bool* openedHere);
  void CloseIf(bool openedHere);

  OSType fCreator;
  OSType fFileType;
  ZIO* fIO;
  ZFSFile* fFile;
};
