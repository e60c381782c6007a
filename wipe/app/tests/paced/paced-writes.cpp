// A test tool, preloaded into the program by its walk-through (never
// installed): while the file named by PACED_WRITES_WHILE exists, each write
// of 64 KiB or more first sleeps as long as a drive of 20 MB/s takes to
// write it. A wipe of a small file then still runs when the keys and events
// a step sends reach it, on however fast a machine, and the step needs no
// large file. Built without the sanitizers: the pane's shell loads it too.
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace {

constexpr size_t kPacedFrom = 64 * 1024;
constexpr uint64_t kNanosecondsPerByte = 50;

void Pace(size_t count) {
  const char* flag = std::getenv("PACED_WRITES_WHILE");
  if (count < kPacedFrom || flag == nullptr || ::access(flag, F_OK) != 0) return;
  const int saved = errno;
  const uint64_t ns = uint64_t(count) * kNanosecondsPerByte;
  timespec left{time_t(ns / 1000000000), long(ns % 1000000000)};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
  errno = saved;
}

template <typename Call>
Call Next(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t count) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  Pace(count);
  return next(fd, buf, count);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  Pace(count);
  return next(fd, buf, count, offset);
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t offset) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  Pace(count);
  return next(fd, buf, count, offset);
}

}  // extern "C"
