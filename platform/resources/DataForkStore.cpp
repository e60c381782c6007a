/*
 * Keeps a resource file in the data fork of a host file, through one descriptor that the store
 * owns from Open until its destructor. ReadAll and WriteAll transfer the whole file with explicit
 * offsets, so they neither use nor move a file position. After a seam call errno holds Darwin
 * numbers, which is why the tests use the darwin constants.
 */
#include "platform/resources/DataForkStore.h"

#include <errno.h>

#include <new>

#include "platform/posix/PosixSeam.h"

namespace {

bool IsAccessError(int darwinErrno) {
  return darwinErrno == darwin::kEACCES || darwinErrno == darwin::kEPERM || darwinErrno == darwin::kEROFS;
}

}  // namespace

DataForkStore::DataForkStore(int fd, bool writable, std::string identity)
    : fFd(fd), fWritable(writable), fIdentity(std::move(identity)) {}

DataForkStore::~DataForkStore() { seam::close(fFd); }

OSErr DataForkStore::Open(const std::string& path, SInt8 permission, std::unique_ptr<ResourceForkStore>* store) {
  store->reset();
  bool writable = permission != fsRdPerm;
  int fd = seam::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  // Only a refusal of access leads to the read-only attempt; a missing file, for example, is
  // reported at once.
  if (fd < 0 && permission == fsCurPerm && IsAccessError(errno)) {
    writable = false;
    fd = seam::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return ResourceStoreError(errno, false);
  struct stat st;
  if (seam::fstat(fd, &st) != 0) {
    // The error is taken before close, which may change errno.
    OSErr err = ResourceStoreError(errno, false);
    seam::close(fd);
    return err;
  }
  if (!S_ISREG(st.st_mode)) {
    seam::close(fd);
    return notAFileErr;
  }
  std::string identity = "data:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
  store->reset(new DataForkStore(fd, writable, std::move(identity)));
  return noErr;
}

OSErr DataForkStore::ReadAll(std::vector<uint8_t>* bytes) {
  bytes->clear();
  struct stat st;
  if (seam::fstat(fFd, &st) != 0) return ResourceStoreError(errno, false);
  // Offsets in a resource fork are 32-bit: a larger file is no resource file.
  if (uint64_t(st.st_size) > 0xFFFFFFFFu) return mapReadErr;
  try {
    bytes->resize(size_t(st.st_size));
  } catch (const std::bad_alloc&) {
    return memFullErr;
  }
  size_t done = 0;
  // pread may return fewer bytes than asked, so the loop goes on from done; an interrupted call is
  // repeated at the same offset.
  while (done < bytes->size()) {
    ssize_t n = seam::pread(fFd, bytes->data() + done, bytes->size() - done, off_t(done));
    if (n < 0) {
      if (errno == darwin::kEINTR) continue;
      return ResourceStoreError(errno, false);
    }
    if (n == 0) break;  // shrank meanwhile
    done += size_t(n);
  }
  bytes->resize(done);
  return noErr;
}

OSErr DataForkStore::WriteAll(const std::vector<uint8_t>& bytes) {
  if (!fWritable) return wrPermErr;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = seam::pwrite(fFd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0) {
      if (errno == darwin::kEINTR) continue;
      return ResourceStoreError(errno, true);
    }
    done += size_t(n);
  }
  // Cuts off what is left of a longer old file. It follows the writes, so the old length stays
  // until the new bytes are in place.
  if (seam::ftruncate(fFd, off_t(bytes.size())) != 0) return ResourceStoreError(errno, true);
  // Success is reported only after the system has been asked to put the data on the disk.
  if (seam::fsync(fFd) != 0) return ResourceStoreError(errno, true);
  return noErr;
}
