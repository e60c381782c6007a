// The preview disk read through the disk-image loader and the preview
// plug-in, in two parts, each as a ratio against a reference run in the
// same process:
// - device part: the sectors outside the extents, through Read64 in 1 MiB
//   requests, against dd reading the same range of the image (target 0.9);
// - server part: the mapped sectors, one round trip each to the sector
//   server, against a bare local stream loop of 8-byte requests and 512-byte
//   replies (target 0.8).
//
//   bench_PreviewBench [--size MiB] [--mapped MiB]
//
// The image (default 1024 MiB of pseudo-random bytes) is made in $TMPDIR and
// attached read-only under a private platform root; the mapped extents
// (default 16 MiB) lie at its end. Above 1 is faster than the reference.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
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
#include <thread>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/diskimage/DiskImageLoader.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/toolbox/PlatformRoot.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/JMVirtualRebuild.h"

#include "bench/BenchSupport.h"

namespace {

using bench::Die;
using bench::Seconds;

constexpr UInt64 kRequestSectors = 2048;  // 1 MiB

void ReadRange(DiskImagePlugInDisk& disk, UInt64 first, UInt64 count, std::vector<UInt8>& buffer) {
  for (UInt64 s = first; s < first + count; s += kRequestSectors) {
    UInt64 n = std::min(kRequestSectors, first + count - s), read = 0;
    if (int e = disk.Read64(s, n, buffer.data(), &read); e != 0 || read != n)
      Die("preview read failed at sector " + std::to_string(s) + ": " + std::to_string(e));
  }
}

// The same number of round trips over a socket pair with nothing else.
void BareLoop(UInt64 requests) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) Die("no socket pair");
  std::thread server([&] {
    UInt8 request[8], reply[512] = {};
    while (::recv(fds[1], request, 8, MSG_WAITALL) == 8)
      if (::send(fds[1], reply, 512, MSG_NOSIGNAL) != 512) break;
  });
  UInt8 request[8] = {}, reply[512];
  for (UInt64 i = 0; i < requests; ++i) {
    if (::send(fds[0], request, 8, MSG_NOSIGNAL) != 8 || ::recv(fds[0], reply, 512, MSG_WAITALL) != 512)
      Die("bare loop failed");
  }
  ::shutdown(fds[0], SHUT_WR);
  server.join();
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace

int main(int argc, char** argv) {
  UInt64 megabytes = 1024, mappedMegabytes = 16;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
      megabytes = std::strtoull(argv[++i], nullptr, 10);
    else if (std::strcmp(argv[i], "--mapped") == 0 && i + 1 < argc)
      mappedMegabytes = std::strtoull(argv[++i], nullptr, 10);
    else
      Die("usage: bench_PreviewBench [--size MiB] [--mapped MiB]");
  }
  if (mappedMegabytes * 2 > megabytes || mappedMegabytes == 0) Die("the mapped part must be under half the disk");
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/preview-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) Die("no temporary folder");
  const std::string root = dir + "/root";
  std::filesystem::create_directories(root + "/System/Library/PrivateFrameworks");
  std::filesystem::create_symlink(std::string(HALVIK_BINARY_DIR) + "/PrivateFrameworks/DiskImages.framework",
                                  root + "/System/Library/PrivateFrameworks/DiskImages.framework");
  ::setenv("HALVIK_ROOT", root.c_str(), 1);
  const std::string image = dir + "/d.img";
  bench::WriteRandomFile(image, megabytes << 20, 7);
  int number = 0;
  if (int e = DiskNamespace::AttachImage(image, true, 512, getuid(), &number))
    Die("cannot attach the image: " + std::string(std::strerror(e)));

  const UInt64 sectors = megabytes << 11, mapped = mappedMegabytes << 11;
  const UInt64 deviceSectors = sectors - mapped;  // the extents lie at the end
  JMVirtualRebuild store(nullptr);
  if (store.MapFileRange(kHFSCatalogFileID, deviceSectors, mapped) != noErr) Die("cannot map the store");
  JMDiskImage preview;
  if (preview.Create(("rdisk" + std::to_string(number)).c_str(), 512, &store) != noErr) Die("no preview image");
  if (preview.AddExtent(deviceSectors, mapped) != noErr) Die("cannot add the extent");
  std::unique_ptr<DiskImagePlugInDisk> disk;
  std::string message;
  if (int e = DiskImagePlugInDisk::Open(PlatformPath(preview.GetImagePath()), &disk, &message))
    Die("cannot open the preview (" + std::to_string(e) + "): " + message);

  std::vector<UInt8> buffer(kRequestSectors * 512);
  bench::Run({"dd", "if=" + image, "of=/dev/null", "bs=1M", "count=" + std::to_string(deviceSectors >> 11), "status=none"});  // warm the page cache for both
  double ours = 1e30, dd = 1e30, served = 1e30, bare = 1e30;
  for (int run = 0; run < 7; ++run) {
    // The plug-in reads a device run at most 128 KiB at a time (its format's
    // rule), so dd reads the range in that size too: the ratio is the cost of
    // our path, not of the read size.
    dd = std::min(dd, Seconds([&] { bench::Run({"dd", "if=" + image, "of=/dev/null", "bs=128K", "count=" + std::to_string(deviceSectors >> 8), "status=none"}); }));
    ours = std::min(ours, Seconds([&] { ReadRange(*disk, 0, deviceSectors, buffer); }));
    bare = std::min(bare, Seconds([&] { BareLoop(mapped); }));
    served = std::min(served, Seconds([&] { ReadRange(*disk, deviceSectors, mapped, buffer); }));
  }
  disk.reset();
  preview.StopServer();
  DiskNamespace::Detach(number);
  const double deviceMiB = double(deviceSectors) / 2048;
  std::printf("device part: %.0f MiB through Read64 %.3f s, dd bs=128K %.3f s; speed vs dd %.2f (target 0.9)\n",
              deviceMiB, ours, dd, dd / ours);
  std::printf("server part: %llu sectors one round trip each %.3f s, bare stream loop %.3f s; speed vs bare %.2f "
              "(target 0.8)\n",
              static_cast<unsigned long long>(mapped), served, bare, bare / served);
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  return 0;
}
