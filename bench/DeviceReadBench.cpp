// Reading an attached disk image end to end through the device store, in
// 1 MiB requests, against dd reading the image file with 1 MiB blocks in the
// same run, the page cache warm for both; for devices of 512- and 4096-byte
// blocks.
//
//   bench_DeviceReadBench [image] [--size MiB] [--keep]
//
// Without an image a file of pseudo-random bytes (default 2048 MiB) is made
// in $TMPDIR (removed afterwards unless --keep). The image is attached
// read-only under a private platform root, as `hdiutil attach -nomount
// -readonly -blocksize N` attaches it, and found by device discovery. The
// figures are speed ratios: 1.0 is as fast as dd; above 1 is faster.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "devices/DeviceInfo.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"

#include "bench/BenchSupport.h"
#include "tests/fixtures/ImageDiskTest.h"

namespace {

using bench::Die;
using bench::Seconds;

constexpr UInt32 kRequest = 1 << 20;

// A word of each request, so that a store that read other bytes shows.
uint64_t Fold(const std::vector<UInt8>& buffer) {
  uint64_t v;
  std::memcpy(&v, buffer.data() + 8, sizeof v);
  return v;
}

uint64_t ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) Die("cannot open " + path);
  std::vector<UInt8> buffer(kRequest);
  uint64_t fold = 0;
  for (off_t at = 0;; at += kRequest) {
    ssize_t n = ::pread(fd, buffer.data(), kRequest, at);
    if (n <= 0) break;
    fold ^= Fold(buffer) + uint64_t(at);
  }
  ::close(fd);
  return fold;
}

// The whole device through its store, request after request.
uint64_t ReadDevice(ZBlockDeviceIO* io) {
  std::vector<UInt8> buffer(kRequest);
  uint64_t fold = 0;
  const UInt64 length = io->GetLength();
  for (UInt64 at = 0; at < length; at += kRequest) {
    UInt32 moved = 0;
    UInt32 count = UInt32(std::min<UInt64>(kRequest, length - at));
    if (OSErr err = io->ReadAt(buffer.data(), at, count, &moved)) Die("store read failed: " + std::to_string(err));
    fold ^= Fold(buffer) + at;
  }
  return fold;
}

}  // namespace

int main(int argc, char** argv) {
  std::string image;
  UInt64 megabytes = 2048;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
      megabytes = std::strtoull(argv[++i], nullptr, 10);
    else if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
    else if (argv[i][0] != '-' && image.empty())
      image = argv[i];
    else
      Die("usage: bench_DeviceReadBench [image] [--size MiB] [--keep]");
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/device-read-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) Die("no temporary folder");
  const std::string root = dir + "/root";
  ::mkdir(root.c_str(), 0755);
  ::setenv("HALVIK_ROOT", root.c_str(), 1);
  const bool made = image.empty();
  if (made) {
    image = dir + "/device.img";
    bench::WriteRandomFile(image, megabytes << 20, 42);
  }
  struct stat st;
  if (::stat(image.c_str(), &st) != 0 || st.st_size < 4096 || st.st_size % 4096 != 0)
    Die(image + ": not an image of whole 4096-byte blocks");
  // Warm the page cache; the fold every way of reading must give.
  ReadFile(image);
  const uint64_t expected = ReadFile(image);

  const double mib = double(st.st_size) / (1 << 20);
  std::printf("image of %.0f MiB\n", mib);

  for (UInt32 blockSize : {512u, 4096u}) {
    int disk = 0;
    if (int e = DiskNamespace::AttachImage(image, true, blockSize, getuid(), &disk))
      Die("cannot attach the image: " + std::string(std::strerror(e)));
    IORegistryRefresh();
    ZBasicDevice* device = testsupport::RetainedImageDevice(disk);
    if (device == nullptr) Die("no device for the attached image");
    ZBlockDeviceIO* io = nullptr;
    if (ZBlockDeviceIO::CreateForDevice(device, &io) != noErr) Die("no store for the device");
    device->Release();
    // dd and the store take turns, so that both meet the same machine;
    // the best of five runs of each.
    double store = 1e30, dd = 1e30;
    for (int run = 0; run < 5; ++run) {
      dd = std::min(dd, Seconds([&] { bench::Run({"dd", "if=" + image, "of=/dev/null", "bs=1M", "status=none"}); }));
      uint64_t fold = 0;
      store = std::min(store, Seconds([&] { fold = ReadDevice(io); }));
      if (fold != expected) Die("the store read other bytes than the file holds");
    }
    io->Release();
    DiskNamespace::Detach(disk);
    std::printf("device blocks of %4u bytes: store %.3f s (%.0f MiB/s), dd bs=1M %.3f s (%.0f MiB/s); speed vs dd %.2f\n",
                blockSize, store, mib / store, dd, mib / dd, dd / store);
  }

  if (made && keep) {
    std::printf("kept %s\n", dir.c_str());
  } else {
    std::error_code error;
    std::filesystem::remove_all(dir, error);  // a given image lies elsewhere
    if (error) std::fprintf(stderr, "left %s behind\n", dir.c_str());
  }
  return 0;
}
