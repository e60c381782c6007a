/*
 * Opens device nodes, directly or through the privileged helper, and reads byte ranges from them.
 * Descriptors come back through fd beside a status, where 0 is success. ReadNodeBytes widens an
 * unaligned range on a character device to whole blocks and hands other reads straight to
 * PreadFully, which joins short reads.
 */
#include "devices/NodeAccess.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "devices/privileged/HelperClient.h"
#include "platform/posix/PosixSeam.h"

SInt32 OpenNodeOrAskHelper(const std::string& path, int flags, int* fd) {
  *fd = seam::open(path.c_str(), flags);
  if (*fd >= 0) return 0;
  SInt32 status = errno;
  if (status != darwin::kEACCES) return status;
  return HelperOpenFile(path.c_str(), flags, fd);
}

SInt32 OpenNodeAsRootOrHelper(const std::string& path, int flags, int* fd) {
  if (geteuid() == 0) {
    *fd = seam::open(path.c_str(), flags);
    return *fd >= 0 ? 0 : errno;
  }
  return HelperOpenFile(path.c_str(), flags, fd);
}

void CloseNode(int* fd) {
  if (*fd != -1) seam::close(*fd);
  *fd = -1;
}

namespace {

ssize_t PreadFully(int fd, UInt64 offset, void* buffer, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = seam::pread(fd, static_cast<char*>(buffer) + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == darwin::kEINTR) continue;
      // Bytes already read win over a later error: the caller gets the short count and no error.
      return done ? ssize_t(done) : -1;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  return ssize_t(done);
}

}  // namespace

ssize_t ReadNodeBytes(int fd, UInt64 offset, void* buffer, size_t count) {
  struct stat st;
  if (seam::fstat(fd, &st) != 0) return -1;
  UInt64 unit = S_ISCHR(st.st_mode) && st.st_blksize > 0 ? UInt64(st.st_blksize) : 1;
  if (unit == 1 || (offset % unit == 0 && count % unit == 0)) return PreadFully(fd, offset, buffer, count);
  UInt64 start = offset - offset % unit;
  UInt64 end = offset + count;
  // Rounds end up to a block, adding 0 when it is already on one. With unit 512, offset 700 and
  // count 100, start is 512, end goes from 800 to 1024 and skip is 188.
  end += (unit - end % unit) % unit;
  std::vector<UInt8> blocks(size_t(end - start));
  ssize_t got = PreadFully(fd, start, blocks.data(), blocks.size());
  if (got < 0) return -1;
  UInt64 skip = offset - start;
  // The read stopped before the first byte asked for, which counts as the end.
  if (UInt64(got) <= skip) return 0;
  size_t n = size_t(std::min<UInt64>(count, UInt64(got) - skip));
  std::memcpy(buffer, blocks.data() + skip, n);
  return ssize_t(n);
}

std::string BlockNodePath(const char* bsdName) { return std::string("/dev/") + bsdName; }
std::string RawNodePath(const char* bsdName) { return std::string("/dev/r") + bsdName; }
