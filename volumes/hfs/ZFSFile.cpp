/*
 * Keeps a file's identity as an FSSpec, an FSRef or both, and turns it into an open descriptor
 * that the base class reads and writes. A flag guards each name: MakeSpecValid and MakeRefValid
 * derive a missing one on demand, and the setters and renames clear the one that no longer fits.
 * These changes are refused while the file is open. SetLength adds space reservation to the plain
 * change of length, and Write calls it ahead of the first bytes of an empty file that has a wanted
 * volume position.
 */
#include "volumes/hfs/ZFSFile.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "foundation/ErrnoToOSErr.h"
#include "platform/posix/DarwinFiles.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/ToolboxException.h"

namespace {

constexpr const char* kResourceForkSuffix = "/..namedfork/rsrc";
constexpr UInt32 kPathBufferSize = 512;

// The first byte of a Pascal name is its length, so only the bytes in use are compared. What lies
// behind them in the field may differ between equal names.
bool SameSpec(const FSSpec& a, const FSSpec& b) {
  return a.vRefNum == b.vRefNum && a.parID == b.parID && a.name[0] == b.name[0] &&
         std::memcmp(a.name + 1, b.name + 1, a.name[0]) == 0;
}

// Bytes the file system has given the file.
OSErr AllocatedBytes(int fd, UInt64* bytes) {
  // st_blocks counts units of 512 bytes whatever the volume's own block size, so 8 of them are
  // 4096 bytes. A negative count is taken as 0.
  struct stat st;
  if (seam::fstat(fd, &st) != 0) return ErrnoToOSErr(errno);
  *bytes = st.st_blocks < 0 ? 0 : UInt64(st.st_blocks) * 512;
  return noErr;
}

}  // namespace

ZFSFile::ZFSFile()
    : fRef{},
      fSpec{},
      fPreallocationPosition(0),
      fFork(kDataFork),
      fRefValid(false),
      fSpecValid(false),
      fDeleteOnDestruction(false),
      fAllocateWhole(false),
      fPreallocationMode(kPreallocateNone) {}

ZFSFile::ZFSFile(const FSSpec& spec, SInt8 fork, bool allocateWhole, UInt8 mode) : ZFSFile() {
  fSpec = spec;
  fSpecValid = true;
  fFork = fork;
  fAllocateWhole = allocateWhole;
  fPreallocationMode = mode;
}

ZFSFile::ZFSFile(const FSRef& ref, SInt8 fork, bool allocateWhole, UInt8 mode) : ZFSFile() {
  fRef = ref;
  fRefValid = true;
  fFork = fork;
  fAllocateWhole = allocateWhole;
  fPreallocationMode = mode;
}

ZFSFile::ZFSFile(const char* path, SInt8 fork, bool allocateWhole, UInt8 mode) : ZFSFile() {
  fFork = fork;
  fAllocateWhole = allocateWhole;
  fPreallocationMode = mode;
  if (path && FSPathMakeRef(reinterpret_cast<const UInt8*>(path), &fRef, nullptr) == noErr) fRefValid = true;
}

// The delete flag is not copied, so the end of a copy cannot remove the file that the original
// still uses.
ZFSFile::ZFSFile(const ZFSFile& other)
    : ZBSDFileIO(other),
      fRef(other.fRef),
      fSpec(other.fSpec),
      fPreallocationPosition(other.fPreallocationPosition),
      fFork(other.fFork),
      fRefValid(other.fRefValid),
      fSpecValid(other.fSpecValid),
      fDeleteOnDestruction(false),
      fAllocateWhole(other.fAllocateWhole),
      fPreallocationMode(other.fPreallocationMode) {}

ZFSFile::~ZFSFile() {
  if (!fDeleteOnDestruction) return;
  if (IsOpen()) Close();
  // The deletion goes by spec, which is derived here for a file known only by its ref. If that
  // fails, nothing is deleted and no error is reported.
  if (MakeSpecValid() == noErr) FSpDelete(&fSpec);
}

ZIO* ZFSFile::NewCopy() { return ThrowIfNil(new (std::nothrow) ZFSFile(*this)); }

OSErr ZFSFile::CreateFromFSSpec(ZFSFile** outFile, const FSSpec& spec, SInt8 fork, bool allocateWhole, UInt8 mode) {
  *outFile = new (std::nothrow) ZFSFile();
  if (*outFile == nullptr) return memFullErr;
  (*outFile)->fFork = fork;
  (*outFile)->fAllocateWhole = allocateWhole;
  (*outFile)->fPreallocationMode = mode;
  return (*outFile)->SetFSSpec(spec);
}

OSErr ZFSFile::CreateFromFSRef(ZFSFile** outFile, const FSRef& ref, SInt8 fork, bool allocateWhole, UInt8 mode) {
  *outFile = new (std::nothrow) ZFSFile();
  if (*outFile == nullptr) return memFullErr;
  (*outFile)->fFork = fork;
  (*outFile)->fAllocateWhole = allocateWhole;
  (*outFile)->fPreallocationMode = mode;
  return (*outFile)->SetFSRef(ref);
}

OSErr ZFSFile::CreateFromPath(ZFSFile** outFile, const char* path, SInt8 fork, bool allocateWhole, UInt8 mode) {
  *outFile = new (std::nothrow) ZFSFile();
  if (*outFile == nullptr) return memFullErr;
  (*outFile)->fFork = fork;
  (*outFile)->fAllocateWhole = allocateWhole;
  (*outFile)->fPreallocationMode = mode;
  FSRef ref;
  // From here on an error returns with the object already in *outFile, and the caller still has to
  // release it.
  if (path == nullptr) return paramErr;
  OSErr err = FSPathMakeRef(reinterpret_cast<const UInt8*>(path), &ref, nullptr);
  if (err != noErr) return err;
  return (*outFile)->SetFSRef(ref);
}

// Deriving a name does not clear the other one: afterwards both are valid and name the same file.
OSErr ZFSFile::MakeSpecValid() {
  if (fSpecValid) return noErr;
  if (!fRefValid) return paramErr;
  OSErr err = FSGetCatalogInfo(&fRef, 0, nullptr, nullptr, &fSpec, nullptr);
  if (err == noErr) fSpecValid = true;
  return err;
}

OSErr ZFSFile::MakeRefValid() {
  if (fRefValid) return noErr;
  if (!fSpecValid) return paramErr;
  OSErr err = FSpMakeFSRef(&fSpec, &fRef);
  if (err == noErr) fRefValid = true;
  return err;
}

OSErr ZFSFile::GetFSSpec(FSSpec* spec) {
  if (OSErr err = MakeSpecValid()) return err;
  *spec = fSpec;
  return noErr;
}

OSErr ZFSFile::GetFSRef(FSRef* ref) {
  if (OSErr err = MakeRefValid()) return err;
  *ref = fRef;
  return noErr;
}

OSErr ZFSFile::SetFSSpec(const FSSpec& spec) {
  if (IsOpen()) return fBsyErr;
  // An equal spec leaves a valid ref in place, so it need not be derived again.
  if (fSpecValid && SameSpec(spec, fSpec)) return noErr;
  fSpec = spec;
  fSpecValid = true;
  fRefValid = false;
  return noErr;
}

OSErr ZFSFile::SetFSRef(const FSRef& ref) {
  if (IsOpen()) return fBsyErr;
  if (fRefValid && FSCompareFSRefs(&ref, &fRef) == noErr) return noErr;
  fRef = ref;
  fRefValid = true;
  fSpecValid = false;
  return noErr;
}

OSErr ZFSFile::SetFork(SInt8 fork) {
  if (IsOpen() && fork != fFork) return fBsyErr;
  fFork = fork;
  return noErr;
}

void ZFSFile::SetPreallocation(UInt64 position) {
  fPreallocationPosition = position;
  // A position of 0 is stored but leaves the mode as it is. Mode 3 without a position makes
  // SetLength reserve space in the ordinary way.
  if (position != 0) fPreallocationMode = kPreallocateAtPosition;
}

// Either name is enough: when the spec no longer leads to a file, the ref is still tried.
bool ZFSFile::Exists() {
  if (IsOpen()) return true;
  if (fSpecValid) {
    FInfo info;
    if (FSpGetFInfo(&fSpec, &info) == noErr) return true;
  }
  if (fRefValid) {
    FSSpec spec;
    if (FSGetCatalogInfo(&fRef, 0, nullptr, nullptr, &spec, nullptr) == noErr) return true;
  }
  return false;
}

OSErr ZFSFile::Create(OSType fileType, OSType creator, ScriptCode script) {
  // No spec is derived here, because an FSRef can only refer to a file that exists already, while
  // a spec can name one still to be made.
  if (!fSpecValid) return paramErr;
  return FSpCreate(&fSpec, creator, fileType, script);
}

OSErr ZFSFile::Delete() {
  if (IsOpen()) return fBsyErr;
  if (fRefValid) {
    OSErr err = FSDeleteObject(&fRef);
    // The ref names nothing any more. A valid spec is kept, since it names a place, and Create can
    // use it again.
    if (err == noErr) fRefValid = false;
    return err;
  }
  if (fSpecValid) return FSpDelete(&fSpec);
  return paramErr;
}

OSErr ZFSFile::Rename(ConstStr255Param name) {
  if (IsOpen()) return fBsyErr;
  if (OSErr err = MakeSpecValid()) return err;
  if (name[0] == fSpec.name[0] && std::memcmp(name + 1, fSpec.name + 1, name[0]) == 0) return noErr;
  // The length byte has to fit as well: the 64-byte name field of an FSSpec takes 63 characters,
  // and a length of 64 is refused before the copy below could run past it.
  if (name[0] >= sizeof fSpec.name) return bdNamErr;
  OSErr err = FSpRename(&fSpec, name);
  if (err != noErr) return err;
  std::memcpy(fSpec.name, name, size_t(name[0]) + 1);
  // The old ref is dropped and will be derived from the changed spec when it is next needed.
  fRefValid = false;
  return noErr;
}

OSErr ZFSFile::RenameUnicode(UniCharCount length, const UniChar* name, TextEncoding hint) {
  if (IsOpen()) return fBsyErr;
  if (OSErr err = MakeRefValid()) return err;
  FSRef renamed;
  OSErr err = FSRenameUnicode(&fRef, length, name, hint, &renamed);
  if (err != noErr) return err;
  // The rename gives a new ref in place of the old one. The spec still holds the former name and
  // has to go.
  fRef = renamed;
  fSpecValid = false;
  return noErr;
}

OSErr ZFSFile::Open(int flags) {
  if (IsOpen()) return fBsyErr;
  if (fFork != kDataFork && fFork != kResourceFork) return paramErr;
  if (OSErr err = MakeRefValid()) return err;
  UInt8 path[kPathBufferSize];
  if (OSErr err = OSErr(FSRefMakePath(&fRef, path, sizeof path))) return err;
  std::string name(reinterpret_cast<const char*>(path));
  // The resource fork is reached by path: "/Vol/a" becomes "/Vol/a/..namedfork/rsrc".
  if (fFork == kResourceFork) name += kResourceForkSuffix;
  int hostFlags = 0;
  // Flags that cannot be translated to the host's values are refused, not passed on.
  if (!HostOpenFlagsFromDarwin(flags, &hostFlags)) return paramErr;
  int fd = seam::open(name.c_str(), hostFlags, 0);
  if (fd < 0) return ErrnoToOSErr(errno);
  SetDescriptor(fd, true);
  SetPosition(0);
  return noErr;
}

OSErr ZFSFile::SetLength(UInt64 length) {
  if (!IsOpen()) return fnOpnErr;
  if (!fAllocateWhole && fPreallocationMode == kPreallocateNone) return ZBSDFileIO::SetLength(length);
  if (!IsWritable()) return wrPermErr;
  // The limit is tested twice: here for the length asked for, and again before the truncate,
  // because the allocate-whole flag can raise the length in between.
  if (length >= kMaxLength) return dskFulErr;

  int fd = fDescriptor;
  UInt64 allocated = 0;
  if (OSErr err = AllocatedBytes(fd, &allocated)) return err;
  if (allocated < length) {
    // A file without space yet takes it at the volume position when one was
    // set (volumes the suite mounts honour it where the blocks are free);
    // otherwise the space follows what the file has.
    int reserved;
    const bool contiguous = fPreallocationMode == kPreallocateContiguous;
    // The position is used only while the file has no space at all; later growth takes the last
    // branch.
    if (fPreallocationMode == kPreallocateAtPosition && fPreallocationPosition != 0 && allocated == 0) {
      darwin::Fstore store{0, darwin::kF_VOLPOSMODE, off_t(fPreallocationPosition), off_t(length), 0};
      reserved = seam::fcntl(fd, darwin::kF_PREALLOCATE, &store);
    } else if (contiguous) {
      // In one run from the file's physical end, or not at all.
      darwin::Fstore store{darwin::kF_ALLOCATECONTIG, darwin::kF_PEOFPOSMODE, 0, off_t(length - allocated), 0};
      // Only the missing part is requested, since it is counted from the physical end: with 4096
      // bytes allocated and a length of 10000, that is 5904.
      reserved = seam::fcntl(fd, darwin::kF_PREALLOCATE, &store);
    } else {
      reserved = seam::preallocate(fd, 0, off_t(length));
    }
    if (reserved == 0) {
      UInt64 now = 0;
      if (OSErr err = AllocatedBytes(fd, &now)) return err;
      // The file system may round up: 5000 bytes on 4096-byte blocks take 8192, and with the flag
      // the file then becomes 8192 bytes long.
      if (fAllocateWhole && now > length) length = now;
    } else if (errno != darwin::kENOTSUP || contiguous) {
      // A volume that cannot give one run says so (ENOSPC, or ENOTSUP
      // where it cannot promise one); the file keeps its length.
      return ErrnoToOSErr(errno);
    }
    // A file system without reservations keeps the length asked for.
  } else if (fAllocateWhole) {
    // The file already has enough space, so its length follows the allocation even when less was
    // asked for: 100 bytes asked of a file holding 4096 give 4096.
    length = allocated;
  }
  if (length >= kMaxLength) return dskFulErr;
  // The length is set here for each of the branches above, whether the file grows or shrinks.
  if (seam::ftruncate(fd, off_t(length)) != 0) return ErrnoToOSErr(errno);
  fKnownLength = length;
  // The position must not stay behind the new end after a cut.
  if (fPosition > length) fPosition = length;
  fOffsetStale = true;
  SyncDescriptorOffset();
  return noErr;
}

OSErr ZFSFile::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  // The wanted position counts only before the file has any space, so the first write reserves its
  // `count` bytes there. SetLength makes the length non-zero, and later writes go straight to the
  // base class. If the reservation fails, nothing is written and 0 bytes are reported.
  if (fPreallocationMode == kPreallocateAtPosition && fPreallocationPosition != 0 && count != 0 && IsOpen() &&
      IsWritable() && GetLength() == 0) {
    if (OSErr err = SetLength(count)) {
      Report(outCount, 0);
      return err;
    }
  }
  return ZBSDFileIO::Write(buffer, count, outCount);
}
