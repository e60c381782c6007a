#include "ZBSDFileIO.h"

#include <cerrno>

#include "ErrnoToOSErr.h"
#include "PosixSeam.h"

namespace {
OSErr LastError() { return ErrnoToOSErr(errno); }
}  // namespace

ZBSDFileIO::ZBSDFileIO() : fDescriptor(-1), fCanWrite(false), fOwns(false) {}

ZBSDFileIO::ZBSDFileIO(int descriptor, bool owns)
    : fDescriptor(-1), fCanWrite(false), fOwns(false) {
  if (descriptor < 0) return;
  SetDescriptor(descriptor, owns);
  fWritable = fCanWrite;
}

ZBSDFileIO::ZBSDFileIO(const ZBSDFileIO& other)
    : ZIO(other), fDescriptor(other.fDescriptor), fCanWrite(other.fCanWrite), fOwns(false) {}

ZBSDFileIO::~ZBSDFileIO() {
  if (fDescriptor >= 0) {
    if (IsWritable()) Flush();
    SetDescriptor(-1, false);
  }
}

ZIO* ZBSDFileIO::NewCopy() { return new ZBSDFileIO(*this); }

int ZBSDFileIO::GetDescriptor() { return fDescriptor; }

void ZBSDFileIO::SetDescriptor(int descriptor, bool owns) {
  if (fOwns && fDescriptor >= 0) seam::close(fDescriptor);
  bool canWrite = false;
  if (descriptor >= 0) {
    int flags = seam::fcntl(descriptor, F_GETFL);
    canWrite = flags > 0 && (flags & O_ACCMODE) != O_RDONLY;
  }
  fCanWrite = canWrite;
  fWritable = canWrite;
  fDescriptor = descriptor;
  fOwns = owns;
}

OSErr ZBSDFileIO::GetInfo(OSType selector, IOInfo* answer) {
  switch (selector) {
    case kIOInfoLengthSettable:
      *answer = IsWritable() ? 1 : 0;
      return noErr;
    case kIOInfoRefNum:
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
  int fd = fDescriptor;
  fDescriptor = -1;
  if (seam::close(fd) != 0) return LastError();
  return noErr;
}

UInt64 ZBSDFileIO::GetLength() {
  if (fDescriptor < 0) return 0;
  struct stat st;
  if (seam::fstat(fDescriptor, &st) != 0) return 0;
  if (st.st_size == 0 && (S_ISBLK(st.st_mode) || S_ISCHR(st.st_mode)) && st.st_rdev != 0) {
    // A device node reports no size: the end offset is its length.
    off_t here = seam::lseek(fDescriptor, 0, SEEK_CUR);
    if (here < 0) return 0;
    off_t end = seam::lseek(fDescriptor, 0, SEEK_END);
    seam::lseek(fDescriptor, here, SEEK_SET);
    return end < 0 ? 0 : UInt64(end);
  }
  return st.st_size < 0 ? 0 : UInt64(st.st_size);
}

UInt64 ZBSDFileIO::GetPosition() {
  if (fDescriptor < 0) return 0;
  off_t here = seam::lseek(fDescriptor, 0, SEEK_CUR);
  return here < 0 ? 0 : UInt64(here);
}

OSErr ZBSDFileIO::SetPosition(UInt64 position) {
  if (fDescriptor < 0) return fnOpnErr;
  OSErr err = ZIO::SetPosition(position);
  if (err != noErr) return err;
  if (seam::lseek(fDescriptor, off_t(position), SEEK_SET) < 0) return LastError();
  return noErr;
}

OSErr ZBSDFileIO::SetLength(UInt64 length) {
  if (fDescriptor < 0) return fnOpnErr;
  if (!IsWritable()) return wrPermErr;
  if (length >= kMaxLength) return dskFulErr;
  UInt64 position = GetPosition();
  if (seam::ftruncate(fDescriptor, off_t(length)) != 0) return LastError();
  if (position > length) position = length;
  if (seam::lseek(fDescriptor, off_t(position), SEEK_SET) < 0) return LastError();
  return noErr;
}

OSErr ZBSDFileIO::Read(void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fDescriptor < 0) return fnOpnErr;
  ssize_t got = seam::read(fDescriptor, buffer, count);
  if (got < 0) return LastError();
  if (got == 0) return eofErr;
  Report(outCount, UInt32(got));
  return noErr;
}

OSErr ZBSDFileIO::Write(const void* buffer, UInt32 count, UInt32* outCount) {
  Report(outCount, 0);
  if (fDescriptor < 0) return fnOpnErr;
  if (!IsWritable()) return wPrErr;
  ssize_t put = seam::write(fDescriptor, buffer, count);
  if (put < 0) return LastError();
  Report(outCount, UInt32(put));
  return noErr;
}

OSErr ZBSDFileIO::Flush() {
  if (fDescriptor < 0) return noErr;
  if (seam::fsync(fDescriptor) != 0) return LastError();
  return noErr;
}
