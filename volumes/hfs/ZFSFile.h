// A byte store over a file named by an FSSpec, an FSRef or a POSIX path:
// created, deleted and renamed by name, opened on its data or resource
// fork, and grown with space reserved on its volume. New B-tree files are
// made through it, and the wipe program overwrites files with it.
//
// Only one of the two names is authoritative at a time: setting one forgets
// the other, and each is derived from the other when asked for.
#pragma once

#include "platform/files/Files.h"
#include "storage/io/ZBSDFileIO.h"

class ZFSFile : public ZBSDFileIO {
 public:
  // How SetLength reserves space (the modes 0 to 3 the setters produce).
  enum : UInt8 {
    kPreallocateNone = 0,
    kPreallocateFromEnd = 1,
    kPreallocateContiguous = 2,
    kPreallocateAtPosition = 3,  // at the volume position of SetPreallocation
  };
  enum : SInt8 { kDataFork = 0, kResourceFork = -1 };

  ZFSFile();
  ZFSFile(const FSSpec& spec, SInt8 fork = kDataFork, bool allocateWhole = false, UInt8 mode = kPreallocateNone);
  ZFSFile(const FSRef& ref, SInt8 fork = kDataFork, bool allocateWhole = false, UInt8 mode = kPreallocateNone);
  // An unresolvable path leaves both names invalid.
  ZFSFile(const char* path, SInt8 fork = kDataFork, bool allocateWhole = false, UInt8 mode = kPreallocateNone);
  // The same names, fork and flags (the delete flag cleared), sharing the
  // descriptor without owning it.
  ZFSFile(const ZFSFile& other);
  // With the delete flag: closes, then deletes the file.
  ~ZFSFile() override;

  // A new empty file with the name, fork and flags, and the setter's error
  // (the object is given also then; null only when it cannot be allocated).
  static OSErr CreateFromFSSpec(ZFSFile** outFile, const FSSpec& spec, SInt8 fork, bool allocateWhole, UInt8 mode);
  static OSErr CreateFromFSRef(ZFSFile** outFile, const FSRef& ref, SInt8 fork, bool allocateWhole, UInt8 mode);
  static OSErr CreateFromPath(ZFSFile** outFile, const char* path, SInt8 fork, bool allocateWhole, UInt8 mode);

  // fnOpnErr when closed; with neither the allocate-whole flag nor a mode,
  // the plain file operation. Otherwise wrPermErr when read-only, dskFulErr
  // from 2 GB on; space is reserved for what the file lacks and, with the
  // allocate-whole flag, the file becomes as long as its allocation.
  OSErr SetLength(UInt64 length) override;
  // In mode 3, the first write to an empty file takes its space first.
  OSErr Write(const void* buffer, UInt32 count, UInt32* outCount) override;

  virtual OSErr Create(OSType fileType, OSType creator, ScriptCode script);
  // fBsyErr while open.
  virtual OSErr Delete();
  virtual OSErr Rename(ConstStr255Param name);
  virtual OSErr RenameUnicode(UniCharCount length, const UniChar* name, TextEncoding hint);
  // POSIX open flags in Darwin's values (2 = read and write). fBsyErr while
  // open, paramErr for a fork other than 0 and -1.
  virtual OSErr Open(int flags);

  // fBsyErr when open on another fork.
  OSErr SetFork(SInt8 fork);
  SInt8 GetFork() const { return fFork; }
  // paramErr when neither name is valid.
  OSErr GetFSSpec(FSSpec* spec);
  OSErr GetFSRef(FSRef* ref);
  // fBsyErr while open; an equal name changes nothing.
  OSErr SetFSSpec(const FSSpec& spec);
  OSErr SetFSRef(const FSRef& ref);
  // A non-zero position sets mode 3.
  void SetPreallocation(UInt64 position);
  UInt64 GetPreallocationPosition() const { return fPreallocationPosition; }
  UInt8 GetPreallocationMode() const { return fPreallocationMode; }
  void SetPreallocationMode(UInt8 mode) { fPreallocationMode = mode; }
  void SetAllocateWhole(bool allocateWhole) { fAllocateWhole = allocateWhole; }
  bool GetAllocateWhole() const { return fAllocateWhole; }
  void SetDeleteOnDestruction(bool deleteIt) { fDeleteOnDestruction = deleteIt; }
  bool Exists();

 protected:
  ZIO* NewCopy() override;

 private:
  OSErr MakeSpecValid();
  OSErr MakeRefValid();

  FSRef fRef;
  FSSpec fSpec;
  UInt64 fPreallocationPosition;
  SInt8 fFork;
  bool fRefValid;
  bool fSpecValid;
  bool fDeleteOnDestruction;
  bool fAllocateWhole;
  UInt8 fPreallocationMode;
};

class ZFSFileRef : public TSharedRef<ZFSFile> {
 public:
  explicit ZFSFileRef(ZFSFile* file = nullptr, bool retain = false) : TSharedRef<ZFSFile>(file, retain) {}
  explicit ZFSFileRef(const FSSpec& spec, SInt8 fork = ZFSFile::kDataFork)
      : TSharedRef<ZFSFile>(new ZFSFile(spec, fork), false) {}
  explicit ZFSFileRef(const FSRef& ref, SInt8 fork = ZFSFile::kDataFork)
      : TSharedRef<ZFSFile>(new ZFSFile(ref, fork), false) {}
  explicit ZFSFileRef(const char* path, SInt8 fork = ZFSFile::kDataFork)
      : TSharedRef<ZFSFile>(new ZFSFile(path, fork), false) {}
};
