// What every benchmark needs around its measurements: dying with a message,
// timing a piece of work, running a reference program such as dd, summing up
// paired runs, removing its folder, and making an image file of pseudo-random
// bytes.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

[[noreturn]] inline void Die(const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what.c_str());
  std::exit(1);
}

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return SecondsSince(start);
}

// Runs a program by its argument vector (no shell) and waits for it; any
// failure to start or a non-zero exit ends the benchmark. With `quiet` its
// standard output goes to /dev/null.
inline void Run(std::vector<std::string> args, bool quiet = false) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (quiet) ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (started != 0) Die("cannot run " + args[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) Die(args[0] + " failed");
}

// The median, lowest and highest of a set of figures (not empty).
struct Spread {
  double median, lowest, highest;
};

inline Spread Summary(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

// The benchmark's folder removed, or with `keep` named for a look later.
inline void RemoveUnlessKept(const std::string& dir, bool keep) {
  if (keep) {
    std::printf("kept %s\n", dir.c_str());
    return;
  }
  std::error_code error;
  std::filesystem::remove_all(dir, error);
}

// A file of `bytes` pseudo-random bytes (whole MiB), the same for one seed.
inline void WriteRandomFile(const std::string& path, uint64_t bytes, uint64_t seed) {
  constexpr size_t kChunk = 1 << 20;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) Die("cannot make " + path);
  std::vector<uint64_t> chunk(kChunk / 8);
  std::mt19937_64 rng(seed);
  for (uint64_t done = 0; done < bytes; done += kChunk) {
    for (auto& w : chunk) w = rng();
    if (::write(fd, chunk.data(), kChunk) != ssize_t(kChunk)) Die("cannot write " + path);
  }
  ::close(fd);
}

}  // namespace bench
