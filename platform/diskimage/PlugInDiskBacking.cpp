// Installs the disk namespace's opener of plug-in image disks in every
// program that links the loader: the disk is opened through a plug-in
// instance of this process and its bytes kept in a sealed memory file, so
// every reader of the namespace (node routes, mount, map reader, HFS
// back-end) reads it as it reads any backing, and nobody can write it.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/diskimage/DiskImageLoader.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/DarwinErrno.h"

extern "C" {
int halvik_plugin_disks_anchor = 0;
}

namespace {

int LinuxError(int darwinError) {
  switch (darwinError) {
    case darwin::kENOENT: return ENOENT;
    case darwin::kEINVAL: return EINVAL;
    case darwin::kEACCES: return EACCES;
    case darwin::kEPERM: return EPERM;
    case darwin::kENOMEM: return ENOMEM;
    default: return EIO;
  }
}

bool AllZero(const std::vector<unsigned char>& buffer, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (buffer[i] != 0) return false;
  return true;
}

int OpenThroughPlugIn(const std::string& descriptionPath, uint64_t* size, int* fd) {
  *size = 0;
  *fd = -1;
  std::unique_ptr<DiskImagePlugInDisk> disk;
  std::string message;
  if (int e = DiskImagePlugInDisk::Open(descriptionPath, &disk, &message)) return LinuxError(e);
  UInt64 sectors = disk->SectorCount64();
  if (sectors > UInt64(std::numeric_limits<off_t>::max()) / 512) return EFBIG;
  int f = ::memfd_create("plug-in disk", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (f < 0) return errno;
  if (::ftruncate(f, off_t(sectors * 512)) != 0) {
    int e = errno;
    ::close(f);
    return e;
  }
  // Zero runs stay holes of the memory file.
  constexpr UInt64 kRun = 2048;
  std::vector<unsigned char> buffer(kRun * 512);
  for (UInt64 at = 0; at < sectors;) {
    UInt64 count = std::min(kRun, sectors - at), got = 0;
    int e = disk->Read64(at, count, buffer.data(), &got);
    if (e == 0 && got != count) e = darwin::kEIO;
    if (e != 0) {
      ::close(f);
      return LinuxError(e);
    }
    size_t bytes = size_t(count * 512);
    if (!AllZero(buffer, bytes)) {
      for (size_t done = 0; done < bytes;) {
        ssize_t n = ::pwrite(f, buffer.data() + done, bytes - done, off_t(at * 512 + done));
        if (n <= 0) {
          int w = n < 0 ? errno : EIO;
          ::close(f);
          return w;
        }
        done += size_t(n);
      }
    }
    at += count;
  }
  if (::fcntl(f, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
    int e = errno;
    ::close(f);
    return e;
  }
  *size = sectors * 512;
  *fd = f;
  return 0;
}

int ReadThroughPlugIn(const std::string& descriptionPath,
                      const std::function<void(const ByteReader& read, uint64_t size)>& use) {
  std::unique_ptr<DiskImagePlugInDisk> disk;
  std::string message;
  if (int e = DiskImagePlugInDisk::Open(descriptionPath, &disk, &message)) return LinuxError(e);
  UInt64 sectors = disk->SectorCount64();
  if (sectors > UInt64(std::numeric_limits<off_t>::max()) / 512) return EFBIG;
  std::vector<unsigned char> buffer;
  // Any byte range, through the whole sectors that hold it.
  ByteReader read = [&](uint64_t offset, void* out, size_t count) -> int64_t {
    uint64_t end = std::min<uint64_t>(offset + count, sectors * 512);
    if (offset >= end) return 0;
    UInt64 first = offset / 512, last = (end + 511) / 512;
    buffer.resize(size_t(last - first) * 512);
    UInt64 got = 0;
    if (disk->Read64(first, last - first, buffer.data(), &got) != 0 || got != last - first) return -1;
    std::memcpy(out, buffer.data() + (offset - first * 512), size_t(end - offset));
    return int64_t(end - offset);
  };
  use(read, sectors * 512);
  return 0;
}

struct Install {
  Install() {
    DiskNamespace::SetPlugInBackingOpener(&OpenThroughPlugIn);
    DiskNamespace::SetPlugInReadSession(&ReadThroughPlugIn);
  }
} gInstall;

}  // namespace
