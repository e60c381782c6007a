#include "platform/disks/MappedDescriptorTable.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/disks/PlugInImageDisk.h"

namespace {

int64_t PreadPartial(int fd, uint64_t offset, void* buf, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fd, static_cast<char*>(buf) + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return done ? int64_t(done) : -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return int64_t(done);
}

int64_t PwritePartial(int fd, uint64_t offset, const void* buf, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = ::pwrite(fd, static_cast<const char*>(buf) + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return done ? int64_t(done) : -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return int64_t(done);
}

// Bytes of the backing: a plug-in disk's through its instance.
int64_t ReadBytes(int fd, const MappedDescriptor& d, uint64_t offset, void* buf, size_t count) {
  if (d.plugIn != nullptr) return d.plugIn->ReadAt(offset, buf, count);
  return PreadPartial(fd, offset, buf, count);
}

// The window's bytes, as the special-file readers take them.
ByteReader WindowReader(int fd, const MappedDescriptor& d) {
  return [fd, &d](uint64_t offset, void* b, size_t c) -> int64_t {
    if (offset >= d.windowLength) return 0;
    c = size_t(std::min<uint64_t>(c, d.windowLength - offset));
    return ReadBytes(fd, d, d.windowOffset + offset, b, c);
  };
}

}  // namespace

void MappedDescriptorTable::Add(int fd, const MappedDescriptor& d) {
  std::lock_guard<std::mutex> lock(fMutex);
  fDescriptors[fd] = d;
}

bool MappedDescriptorTable::Has(int fd) {
  std::lock_guard<std::mutex> lock(fMutex);
  return fDescriptors.count(fd) != 0;
}

bool MappedDescriptorTable::Find(int fd, MappedDescriptor* d) {
  std::lock_guard<std::mutex> lock(fMutex);
  auto it = fDescriptors.find(fd);
  if (it == fDescriptors.end()) return false;
  *d = it->second;
  return true;
}

int MappedDescriptorTable::Close(int fd) {
  {
    std::lock_guard<std::mutex> lock(fMutex);
    fDescriptors.erase(fd);
  }
  return ::close(fd);
}

int MappedDescriptorTable::Dup(int fd) {
  MappedDescriptor d;
  if (!Find(fd, &d)) {
    errno = EBADF;
    return -1;
  }
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return -1;
  Add(copy, d);
  return copy;
}

ssize_t MappedDescriptorTable::Transfer(int fd, const MappedDescriptor& d, void* buf, size_t count,
                                        uint64_t position, bool write) {
  if (write ? !d.writable : !d.readable) {
    errno = EBADF;
    return -1;
  }
  if (d.raw && d.blockSize != 0 && (count % d.blockSize != 0 || position % d.blockSize != 0)) {
    // A raw node moves whole device blocks at block boundaries only.
    errno = EINVAL;
    return -1;
  }
  if (d.kind == MappedDescriptor::Kind::kWindow) {
    if (position >= d.windowLength) return 0;
    size_t n = size_t(std::min<uint64_t>(count, d.windowLength - position));
    int64_t moved = write ? PwritePartial(fd, d.windowOffset + position, buf, n)
                          : ReadBytes(fd, d, d.windowOffset + position, buf, n);
    return ssize_t(moved);
  }

  // A special file: its runs as the volume shows them now.
  ByteReader volume = WindowReader(fd, d);
  std::vector<ByteRun> runs;
  uint64_t size = 0;
  if (int e = MapSpecialFork(volume, d.windowLength, d.fork, &runs, &size)) {
    errno = e;
    return -1;
  }
  if (position >= size) return 0;
  size_t n = size_t(std::min<uint64_t>(count, size - position));
  size_t done = 0;
  uint64_t base = 0;
  for (const ByteRun& r : runs) {
    if (done == n) break;
    uint64_t at = position + done;
    if (at < base + r.length) {
      uint64_t within = at - base;
      size_t piece = size_t(std::min<uint64_t>(n - done, r.length - within));
      int64_t got = volume(r.offset + within, static_cast<char*>(buf) + done, piece);
      if (got < 0) return done ? ssize_t(done) : -1;
      done += size_t(got);
      if (size_t(got) < piece) break;
    }
    base += r.length;
  }
  return ssize_t(done);
}

ssize_t MappedDescriptorTable::Read(int fd, void* buf, size_t count) {
  MappedDescriptor d;
  if (!Find(fd, &d)) {
    errno = EBADF;
    return -1;
  }
  if (d.kind == MappedDescriptor::Kind::kPassThrough) return ::read(fd, buf, count);
  ssize_t n = Transfer(fd, d, buf, count, *d.position, false);
  if (n > 0) *d.position += uint64_t(n);
  return n;
}

ssize_t MappedDescriptorTable::Write(int fd, const void* buf, size_t count) {
  MappedDescriptor d;
  if (!Find(fd, &d)) {
    errno = EBADF;
    return -1;
  }
  if (d.kind == MappedDescriptor::Kind::kPassThrough) return ::write(fd, buf, count);
  ssize_t n = Transfer(fd, d, const_cast<void*>(buf), count, *d.position, true);
  if (n > 0) *d.position += uint64_t(n);
  return n;
}

ssize_t MappedDescriptorTable::Pread(int fd, void* buf, size_t count, off_t offset) {
  MappedDescriptor d;
  if (!Find(fd, &d)) {
    errno = EBADF;
    return -1;
  }
  if (d.kind == MappedDescriptor::Kind::kPassThrough) return ::pread(fd, buf, count, offset);
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  return Transfer(fd, d, buf, count, uint64_t(offset), false);
}

ssize_t MappedDescriptorTable::Pwrite(int fd, const void* buf, size_t count, off_t offset) {
  MappedDescriptor d;
  if (!Find(fd, &d)) {
    errno = EBADF;
    return -1;
  }
  if (d.kind == MappedDescriptor::Kind::kPassThrough) return ::pwrite(fd, buf, count, offset);
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  return Transfer(fd, d, const_cast<void*>(buf), count, uint64_t(offset), true);
}

off_t MappedDescriptorTable::Lseek(int fd, off_t offset, int whence) {
  MappedDescriptor d;
  if (!Find(fd, &d)) {
    errno = EBADF;
    return -1;
  }
  if (d.kind == MappedDescriptor::Kind::kPassThrough) return ::lseek(fd, offset, whence);
  int64_t base;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = int64_t(*d.position);
      break;
    case SEEK_END:
      if (S_ISREG(d.mode)) {
        struct stat st;
        if (Fstat(fd, &st) != 0) return -1;
        base = int64_t(st.st_size);
      } else {
        // As on Linux block devices: the end of a disk node is its size, which
        // is how the file store learns a device's length.
        base = int64_t(d.windowLength);
      }
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  int64_t target = base + int64_t(offset);
  if (target < 0) {
    errno = EINVAL;
    return -1;
  }
  *d.position = uint64_t(target);
  return off_t(target);
}

void MappedDescriptorTable::FillStat(const MappedDescriptor& d, uint64_t size, struct stat* st) {
  std::memset(st, 0, sizeof *st);
  st->st_mode = d.mode;
  st->st_nlink = 1;
  st->st_rdev = dev_t(d.deviceNumber);
  st->st_blksize = blksize_t(d.blockSize);
  if (S_ISREG(d.mode) || S_ISDIR(d.mode)) {
    st->st_size = off_t(size);
    st->st_blocks = blkcnt_t((size + 511) / 512);
  } else {
    st->st_gid = 5;  // device nodes belong to root and the operator group
  }
}

int MappedDescriptorTable::Fstat(int fd, struct stat* st) {
  MappedDescriptor d;
  if (!Find(fd, &d)) {
    errno = EBADF;
    return -1;
  }
  if (d.kind == MappedDescriptor::Kind::kPassThrough) return ::fstat(fd, st);
  uint64_t size = d.windowLength;
  if (d.kind == MappedDescriptor::Kind::kFork) {
    ByteReader volume = WindowReader(fd, d);
    std::vector<ByteRun> runs;
    if (MapSpecialFork(volume, d.windowLength, d.fork, &runs, &size) != 0) size = 0;
  }
  FillStat(d, size, st);
  return 0;
}

int MappedDescriptorTable::Writeback(int fd, off_t offset, off_t length, bool wait) {
  MappedDescriptor d;
  if (!Find(fd, &d)) {
    errno = EBADF;
    return -1;
  }
  if (offset < 0 || length < 0) {
    errno = EINVAL;
    return -1;
  }
  uint64_t at = uint64_t(offset);
  uint64_t count = uint64_t(length);
  if (d.kind == MappedDescriptor::Kind::kWindow) {
    if (!d.writable || d.plugIn != nullptr || at >= d.windowLength) return 0;
    count = std::min(count == 0 ? d.windowLength : count, d.windowLength - at);
    at += d.windowOffset;
  } else if (d.kind != MappedDescriptor::Kind::kPassThrough) {
    return 0;  // a special file's runs: its volume's own flush
  }
  const unsigned flags =
      wait ? SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER : SYNC_FILE_RANGE_WRITE;
  return ::sync_file_range(fd, off_t(at), off_t(count), flags);
}

int MappedDescriptorTable::Fsync(int fd) {
  MappedDescriptor d;
  if (!Find(fd, &d)) {
    errno = EBADF;
    return -1;
  }
  return d.writable || d.kind == MappedDescriptor::Kind::kPassThrough ? ::fsync(fd) : 0;
}
