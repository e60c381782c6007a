// A test tool, preloaded into the program by its walk-through (never
// installed): while the file named by PACED_READS_WHILE exists, each read
// of 64 KiB or more first sleeps as long as a drive of 20 MB/s takes to
// read it. A scan of the sample disk then still runs when the keys a step
// sends reach it, on however fast a machine, and it still takes events
// between its reads. Built without the sanitizers: the pane's shell loads
// it too.
#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

constexpr size_t kPacedFrom = 64 * 1024;
constexpr uint64_t kNanosecondsPerByte = 50;

void Pace(size_t count) {
  const char* flag = std::getenv("PACED_READS_WHILE");
  if (count < kPacedFrom || flag == nullptr || ::access(flag, F_OK) != 0) return;
  const int saved = errno;
  const uint64_t ns = uint64_t(count) * kNanosecondsPerByte;
  timespec left{time_t(ns / 1000000000), long(ns % 1000000000)};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  errno = saved;
}

size_t Total(const iovec* iov, int count) {
  size_t total = 0;
  for (int i = 0; i < count; i++) total += iov[i].iov_len;
  return total;
}

template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* buf, size_t count) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  Pace(count);
  return next(fd, buf, count);
}

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  Pace(count);
  return next(fd, buf, count, offset);
}

ssize_t pread64(int fd, void* buf, size_t count, off64_t offset) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  Pace(count);
  return next(fd, buf, count, offset);
}

ssize_t preadv(int fd, const iovec* iov, int iovcnt, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, const iovec*, int, off_t)>("preadv");
  Pace(Total(iov, iovcnt));
  return next(fd, iov, iovcnt, offset);
}

}  // extern "C"
