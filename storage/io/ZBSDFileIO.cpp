#include "storage/io/ZBSDFileIO.h"

#include <cerrno>

#include "foundation/ErrnoToOSErr.h"
#include "platform/posix/PosixSeam.h"

namespace {
OSErr LastError() { return ErrnoToOSErr(errno); }
}  // namespace

struct ZBSDFileIO::SharedDescriptor {
  explicit SharedDescriptor(int fd) : descriptor(fd) {}
  ~SharedDescriptor() {
    if (descriptor >= 0) seam::close(descriptor);
  }
  SharedDescriptor(const SharedDescriptor&) = delete;
  SharedDescriptor& operator=(const SharedDescriptor&) = delete;
  int descriptor;
};

ZBSDFileIO::ZBSDFileIO()
    : fDescriptor(-1),
      fCanWrite(false),
      fOwns(false),
      fFromCopy(false),
      fPositioned(false),
      fOffsetStale(false),
      fKnownLength(0) {}

ZBSDFileIO::ZBSDFileIO(int descriptor, bool owns) : ZBSDFileIO() {
  if (descriptor < 0) return;
  SetDescriptor(descriptor, owns);
  fWritable = fCanWrite;
}

ZBSDFileIO::ZBSDFileIO(const ZBSDFileIO& other)
    : ZIO(other),
      fDescriptor(other.fDescriptor),
      fCanWrite(other.fCanWrite),
      fOwns(false),
      fFromCopy(other.fDescriptor >= 0),
      fOwnership(other.fOwnership),
      fPositioned(other.fPositioned),
      fOffsetStale(true),
      fKnownLength(other.fKnownLength) {}

ZBSDFileIO::~ZBSDFileIO() {
  if (fDescriptor >= 0) {
    if (IsWritable()) Flush();
    SetDescriptor(-1, false);
  }
}

ZIO* ZBSDFileIO::NewCopy() { return new ZBSDFileIO(*this); }

int ZBSDFileIO::GetDescriptor() {
  SyncDescriptorOffset();
  return fDescriptor;
}

int ZBSDFileIO::DropDescriptor(bool closeBorrowed) {
  int fd = fDescriptor;
  std::shared_ptr<SharedDescriptor> ownership = std::move(fOwnership);
  bool last = ownership && ownership.use_count() == 1;
  bool closes = last || (!ownership && closeBorrowed && !fFromCopy);
  // Whoever carries on with the descriptor carries on from our position.
  if (!closes) SyncDescriptorOffset();
  fDescriptor = -1;
  fOwns = false;
  fFromCopy = false;
  fKnownLength = 0;
  if (!closes || fd < 0) return 0;
  if (ownership) ownership->descriptor = -1;
  return seam::close(fd);
}

void ZBSDFileIO::SetDescriptor(int descriptor, bool owns) {
  if (fDescriptor >= 0) DropDescriptor(false);
  bool canWrite = false;
  bool positioned = false;
  UInt64 position = 0;
  if (descriptor >= 0) {
    int flags = seam::fcntl(descriptor, F_GETFL);
    canWrite = flags > 0 && (flags & O_ACCMODE) != O_RDONLY;
    off_t here = seam::lseek(descriptor, 0, SEEK_CUR);
    if (here >= 0) position = UInt64(here);
    // Appending writes ignore the offset they are given.
    positioned = here >= 0 && !(flags > 0 && (flags & O_APPEND));
  }
  fCanWrite = canWrite;
  fWritable = canWrite;
  fDescriptor = descriptor;
  fOwns = owns;
  fFromCopy = false;
  fOwnership.reset();
  if (owns && descriptor >= 0) fOwnership = std::make_shared<SharedDescriptor>(descriptor);
  fPositioned = positioned;
  fPosition = position;
  fOffsetStale = false;
  fKnownLength = 0;
}

void ZBSDFileIO::SyncDescriptorOffset() {
  if (fDescriptor < 0 || !fOffsetStale) return;
  int saved = errno;
  if (seam::lseek(fDescriptor, off_t(fPosition), SEEK_SET) >= 0) fOffsetStale = false;
  errno = saved;
}

OSErr ZBSDFileIO::GetInfo(OSType selector, IOInfo* answer) {
  switch (selector) {
    case kIOInfoLengthSettable:
      *answer = IsWritable() ? 1 : 0;
      return noErr;
    case kIOInfoRefNum:
      SyncDescriptorOffset();
      *answer = fDescriptor;
      return noErr;
    case kIOInfoDescriptor:
      if (fDescriptor < 0) return fnOpnErr;
      *answer = fDescriptor;
      return noErr;
    default:
      return ZIO::GetInfo(selector, answer);
  }
}

bool ZBSDFileIO::IsWritable() { return fWritable && fCanWrite; }

bool ZBSDFileIO::IsOpen() { return fOwns && fDescriptor >= 0; }

OSErr ZBSDFileIO::Close() {
  if (fDescriptor < 0) return fnOpnErr;
  if (IsWritable()) Flush();
  // A store lent the descriptor closes it as asked; copies and co-owners
  // only let go of it unless they are the last owner.
  if (DropDescriptor(true) != 0) return LastError();
  return noErr;
}

UInt64 ZBSDFileIO::GetLength() {
  if (fDescriptor < 0) return 0;
  struct stat st;
  if (seam::fstat(fDescriptor, &st) != 0) return 0;
  UInt64 length = st.st_size < 0 ? 0 : UInt64(st.st_size);
  if (st.st_size == 0 && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) && st.st_rdev != 0) {
    // A device node reports no size: the end offset is its length.
    off_t here = seam::lseek(fDescriptor, 0, SEEK_CUR);
    if (here < 0) return 0;
    off_t end = seam::lseek(fDescriptor, 0, SEEK_END);
    seam::lseek(fDescriptor, here, SEEK_SET);
    length = end < 0 ? 0 : UInt64(end);
  }
  fKnownLength = length;
  return length;
}

UInt64 ZBSDFileIO::GetPosition() { return fDescriptor < 0 ? 0 : fPosition; }

OSErr ZBSDFileIO::SetPosition(UInt64 position) {
  if (fDescriptor < 0) return fnOpnErr;
  // Past the end: end of file, and the position stays where it was.
  if (position > GetLength()) return eofErr;
  if (position != fPosition) {
    fPosition = position;
    fOffsetStale = true;
  }
  return noErr;
}

OSErr ZBSDFileIO::SetLength(UInt64 length) {
  if (fDescriptor < 0) return fnOpnErr;
  if (!IsWritable()) return wrPermErr;
  if (length >= kMaxLength) return dskFulErr;
  if (seam::ftruncate(fDescriptor, off_t(length)) != 0) return LastError();
  fKnownLength = length;
  if (fPosition > length) {
    fPosition = length;
    fOffsetStale = true;
  }
  return noErr;
}

ssize_t ZBSDFileIO::Transfer(void* buffer, UInt32 count, bool write) {
  if (fPositioned)
    return write ? seam::pwrite(fDescriptor, buffer, count, off_t(fPosition))
                 : seam::pread(fDescriptor, buffer, count, off_t(fPosition));
  SyncDescriptorOffset();
  ssize_t moved = write ? seam::write(fDescriptor, buffer, count)
                        : seam::read(fDescriptor, buffer, count);
  int saved = errno;
  off_t here = seam::lseek(fDescriptor, 0, SEEK_CUR);
  fPosition = here < 0 ? 0 : UInt64(here);
  fOffsetStale = false;
  errno = saved;
  return moved;
}

OSErr ZBSDFileIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fDescriptor < 0) return fnOpnErr;
  ssize_t got = Transfer(buffer, count, false);
  if (got < 0) return LastError();
  if (got == 0) return eofErr;
  if (fPositioned) {
    fPosition += UInt64(got);
    fOffsetStale = true;
    NoteEnd(fPosition);
  }
  Report(outCount, UInt32(got));
  return noErr;
}

OSErr ZBSDFileIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fDescriptor < 0) return fnOpnErr;
  if (!IsWritable()) return wPrErr;
  ssize_t put = Transfer(const_cast<void*>(buffer), count, true);
  if (put < 0) return LastError();
  if (fPositioned) {
    fPosition += UInt64(put);
    fOffsetStale = true;
    NoteEnd(fPosition);
  }
  Report(outCount, UInt32(put));
  return noErr;
}

void ZBSDFileIO::WillRead(UInt64 position, UInt64 length) {
  // An empty range would mean the whole file to the system; offsets past
  // what off_t holds are not worth a hint.
  const UInt64 kLimit = UInt64(INT64_MAX);
  if (fDescriptor < 0 || length == 0 || position > kLimit || length > kLimit - position) return;
  (void)seam::posix_fadvise(fDescriptor, off_t(position), off_t(length), POSIX_FADV_WILLNEED);
}

// Reads first and asks for the length only when nothing came back: a read
// that moves bytes proves the position lay inside the file.
OSErr ZBSDFileIO::ReadAt(void* buffer, UInt64 position, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fDescriptor < 0) return fnOpnErr;
  UInt64 before = fPosition;
  fPosition = position;
  fOffsetStale = true;
  UInt32 moved = 0;
  OSErr err = Read(buffer, count, &moved);
  if (moved == 0 && err != noErr && position > GetLength()) {
    fPosition = before;
    fOffsetStale = true;
    return eofErr;
  }
  Report(outCount, moved);
  return err;
}

// A write inside the file as last seen goes straight out; anything past it
// grows the file through SetLength first, so the growth rules (the 2 GB
// limit, a subclass's allocation) apply.
OSErr ZBSDFileIO::WriteAt(const void* buffer, UInt64 position, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (!IsWritable()) return wPrErr;
  if (position <= fKnownLength) {
    UInt64 before = fPosition;
    fPosition = position;
    fOffsetStale = true;
    UInt32 moved = 0;
    OSErr err = Write(buffer, count, &moved);
    if (moved > 0 || position <= GetLength()) {
      Report(outCount, moved);
      return err;
    }
    // The file shrank under us: grow it as for any write past the end.
    fPosition = before;
    fOffsetStale = true;
  }
  if (position > GetLength()) {
    OSErr err = SetLength(position);
    if (err != noErr) return err;
  }
  OSErr err = SetPosition(position);
  if (err != noErr) return err;
  return Write(buffer, count, outCount);
}

OSErr ZBSDFileIO::Flush() {
  if (fDescriptor < 0) return noErr;
  if (seam::fdatasync(fDescriptor) != 0) return LastError();
  return noErr;
}
