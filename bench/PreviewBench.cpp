// The preview disk read on demand, in two parts:
// - attach: for previews of several sizes (default 256 MiB, 1 GiB and
//   4 GiB, side by side), our hdiutil attaching and mounting the preview:
//   its wall time and its peak memory (peak resident size plus the shared
//   memory the system gained while it ran, sampled every millisecond).
//   Neither may grow with the preview's size.
// - read: the whole preview of the read size (default 1 GiB) read in 1 MiB
//   requests through its disk's raw node, against the same sectors read the
//   recovery engine's way in the same run: those the store replaces through
//   the sector store (JMVirtualRebuild::ReadSector), the others through the
//   device's raw node (DeviceNode). Target 0.8; above 1 is faster than the
//   reference. Both parts are also shown on their own, and the sector
//   server's round trips per MiB of the whole read.
//
//   bench_PreviewBench [--sizes MiB,MiB,...] [--read MiB]
//
// Each disk is an image of pseudo-random bytes (a used disk's old data)
// with an HFS Plus volume made over it by our newfs_hfs, attached read-only
// under a private platform root in $TMPDIR. The store holds what a rebuild
// maps: both volume headers, the allocation, extents and catalog files.
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/DeviceNode.h"
#include "formats/HFSFormat.h"
#include "formats/PreviewImageFormat.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/PlatformRoot.h"
#include "recovery/engine/JMDiskImage.h"
#include "recovery/engine/JMVirtualRebuild.h"

#include "bench/BenchSupport.h"

namespace {

using bench::Die;
using bench::Seconds;

constexpr UInt64 kMiB = 1 << 20;
constexpr size_t kRequest = 1 << 20;
const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
const std::string kNewfs = std::string(HALVIK_BINARY_DIR) + "/tools/newfs_hfs/newfs_hfs";

// A field of a /proc file ("VmHWM:", "Shmem:"), in bytes; 0 when absent.
UInt64 ProcField(const std::string& path, const std::string& name) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, name.size(), name) != 0) continue;
    std::istringstream fields(line.substr(name.size()));
    UInt64 kib = 0;
    fields >> kib;
    return kib * 1024;
  }
  return 0;
}

std::string ProcName(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

struct AttachRun {
  double seconds = 0;
  UInt64 peakBytes = 0;
  int disk = 0;
};

// Our hdiutil attaching and mounting the preview, timed and watched.
AttachRun Attach(const std::string& description) {
  std::vector<std::string> args = {kHdiutil, "attach", "-readonly", description};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = std::filesystem::path(description).parent_path() / "attach.out";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const UInt64 shmemBefore = ProcField("/proc/meminfo", "Shmem:");
  AttachRun run;
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) Die("cannot run hdiutil");
  posix_spawn_file_actions_destroy(&actions);
  const std::string statusPath = "/proc/" + std::to_string(pid) + "/status";
  UInt64 peakShared = 0, peakResident = 0;
  int status = 0;
  for (;;) {
    // Counted once it runs hdiutil (before that it is this program).
    if (ProcName(pid) == "hdiutil") peakResident = std::max(peakResident, ProcField(statusPath, "VmHWM:"));
    const UInt64 shmem = ProcField("/proc/meminfo", "Shmem:");
    if (shmem > shmemBefore) peakShared = std::max(peakShared, shmem - shmemBefore);
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  run.seconds = bench::SecondsSince(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die("hdiutil attach failed");
  run.peakBytes = peakResident + peakShared;
  std::ifstream lines(out);
  std::string node;
  lines >> node;  // "/dev/diskN"
  if (node.compare(0, 9, "/dev/disk") != 0) Die("hdiutil attached nothing");
  run.disk = std::atoi(node.c_str() + 9);
  return run;
}

void Eject(int disk) { bench::Run({kHdiutil, "eject", "-force", "disk" + std::to_string(disk)}); }

// A disk of `bytes` with its volume, attached; the preview over it, its
// store holding the volume's headers and special files.
struct Preview {
  std::string image;  // the disk's image file
  int device = 0;
  UInt64 bytes = 0;
  std::unique_ptr<JMVirtualRebuild> store;
  std::unique_ptr<JMDiskImage> description;
};

void MapFile(const std::string& image, JMVirtualRebuild* store, UInt32 fileID, const HFSPlusForkData& fork,
             UInt32 blockSize) {
  const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
  for (const HFSPlusExtentDescriptor& e : fork.extents) {
    if (e.blockCount == 0) continue;
    const UInt64 at = UInt64(e.startBlock) * blockSize, length = UInt64(e.blockCount) * blockSize;
    std::vector<UInt8> bytes(length);
    if (::pread(fd, bytes.data(), length, off_t(at)) != ssize_t(length)) Die("cannot read the volume");
    if (store->MapFileRange(fileID, at / 512, length / 512) != noErr ||
        store->WriteFileData(fileID, bytes.data(), length) != noErr)
      Die("cannot fill the store");
  }
  ::close(fd);
}

void MakePreview(const std::string& dir, UInt64 megabytes, Preview* p) {
  p->bytes = megabytes * kMiB;
  p->image = dir + "/disk-" + std::to_string(megabytes) + ".img";
  bench::WriteRandomFile(p->image, p->bytes, megabytes);
  bench::Run({kNewfs, "-v", "Bench " + std::to_string(megabytes), p->image});
  std::vector<UInt8> start(1536), end(512);
  const int fd = ::open(p->image.c_str(), O_RDONLY | O_CLOEXEC);
  if (::pread(fd, start.data(), start.size(), 0) != ssize_t(start.size()) ||
      ::pread(fd, end.data(), end.size(), off_t(p->bytes - 1024)) != ssize_t(end.size()))
    Die("cannot read the volume headers");
  ::close(fd);
  HFSPlusVolumeHeader h;
  DecodeVolumeHeader(start.data() + 1024, &h);
  p->store = std::make_unique<JMVirtualRebuild>(nullptr);
  if (p->store->MapPrimaryHeader(2) != noErr || p->store->WritePrimaryHeader(start.data() + 1024) != noErr ||
      p->store->MapAlternateHeader(p->bytes / 512 - 2) != noErr || p->store->WriteAlternateHeader(end.data()) != noErr)
    Die("cannot map the headers");
  MapFile(p->image, p->store.get(), kHFSAllocationFileID, h.allocationFile, h.blockSize);
  MapFile(p->image, p->store.get(), kHFSExtentsFileID, h.extentsFile, h.blockSize);
  MapFile(p->image, p->store.get(), kHFSCatalogFileID, h.catalogFile, h.blockSize);

  if (int e = DiskNamespace::AttachImage(p->image, true, 512, getuid(), &p->device))
    Die("cannot attach the image: " + std::string(std::strerror(e)));
  p->description = std::make_unique<JMDiskImage>();
  if (p->description->Create(("rdisk" + std::to_string(p->device)).c_str(), 512, p->store.get()) != noErr)
    Die("no preview image");
  UInt64 first = 0, count = 0;
  for (UInt32 i = 0; p->store->GetMapEntry(i, &first, &count) == noErr; ++i)
    if (p->description->AddExtent(first, count) != noErr) Die("cannot add an extent");
}

// Sectors [first, first + count) of a request: in the store or not.
struct Run {
  UInt64 first, count;
  bool mapped;
};

std::vector<Run> RunsOf(const JMVirtualRebuild& store, UInt64 sectors) {
  std::map<UInt64, UInt64> mapped;
  UInt64 first = 0, count = 0;
  for (UInt32 i = 0; store.GetMapEntry(i, &first, &count) == noErr; ++i) mapped[first] = count;
  std::vector<Run> runs;
  UInt64 at = 0;
  for (const auto& [start, length] : mapped) {
    if (start > at) runs.push_back({at, start - at, false});
    runs.push_back({start, length, true});
    at = start + length;
  }
  if (at < sectors) runs.push_back({at, sectors - at, false});
  // Cut at request boundaries, as both readers go request by request.
  std::vector<Run> cut;
  for (const Run& r : runs)
    for (UInt64 s = r.first; s < r.first + r.count;) {
      UInt64 end = std::min(r.first + r.count, (s / (kRequest / 512) + 1) * (kRequest / 512));
      cut.push_back({s, end - s, r.mapped});
      s = end;
    }
  return cut;
}

// Through the preview disk's raw node, request by request; `which`: the
// runs read (all, or only the mapped or the unmapped ones).
void ReadPreview(int fd, const std::vector<Run>& runs, int which, std::vector<UInt8>& buffer) {
  for (size_t i = 0; i < runs.size();) {
    // The runs of one request, read in one call when all of them are taken.
    const UInt64 request = runs[i].first / (kRequest / 512);
    size_t j = i;
    bool whole = true;
    while (j < runs.size() && runs[j].first / (kRequest / 512) == request) {
      whole &= which < 0 || runs[j].mapped == (which == 1);
      ++j;
    }
    if (whole) {
      const UInt64 first = runs[i].first, count = runs[j - 1].first + runs[j - 1].count - first;
      if (seam::pread(fd, buffer.data(), count * 512, off_t(first * 512)) != ssize_t(count * 512))
        Die("preview read failed at sector " + std::to_string(first));
    } else {
      for (size_t k = i; k < j; ++k) {
        if (runs[k].mapped != (which == 1)) continue;
        if (seam::pread(fd, buffer.data(), runs[k].count * 512, off_t(runs[k].first * 512)) !=
            ssize_t(runs[k].count * 512))
          Die("preview read failed at sector " + std::to_string(runs[k].first));
      }
    }
    i = j;
  }
}

// A bare client of the preview's sector server: a run of sectors a
// request and its reply, as the protocol has it.
class ServerClient {
 public:
  explicit ServerClient(const std::string& hostPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", hostPath.c_str());
    fFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fFd < 0 || ::connect(fFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
      Die("cannot reach the sector server");
  }
  ~ServerClient() { ::close(fFd); }
  void Read(UInt64 first, UInt32 count, UInt8* into) {
    UInt8 request[kSectorRunRequestSize];
    PutSectorRunRequest(first, count, request);
    const ssize_t bytes = ssize_t(count) * kSectorReplySize;
    if (::send(fFd, request, sizeof(request), MSG_NOSIGNAL) != ssize_t(sizeof(request)) ||
        ::recv(fFd, into, size_t(bytes), MSG_WAITALL) != bytes)
      Die("the sector server did not answer");
  }

 private:
  int fFd = -1;
};

// The same sectors the engine's way: the device's through its raw node,
// the store's through its server (or, with `server` null, straight from the
// store in memory).
void ReadDirect(DeviceNode& device, JMVirtualRebuild& store, ServerClient* server, const std::vector<Run>& runs,
                int which, std::vector<UInt8>& buffer) {
  for (const Run& r : runs) {
    if (which >= 0 && r.mapped != (which == 1)) continue;
    if (r.mapped && server != nullptr) {
      for (UInt64 s = 0; s < r.count; s += kSectorRunMaxSectors)
        server->Read(r.first + s, UInt32(std::min<UInt64>(kSectorRunMaxSectors, r.count - s)), buffer.data() + s * 512);
    } else if (r.mapped) {
      for (UInt64 s = 0; s < r.count; ++s)
        if (store.ReadSector(r.first + s, buffer.data() + s * 512) != noErr) Die("store read failed");
    } else if (device.ReadAt(r.first * 512, buffer.data(), r.count * 512) != ssize_t(r.count * 512)) {
      Die("device read failed at sector " + std::to_string(r.first));
    }
  }
}

std::vector<UInt64> ParseSizes(const char* text) {
  std::vector<UInt64> sizes;
  for (const char* p = text; *p;) {
    char* end = nullptr;
    sizes.push_back(std::strtoull(p, &end, 10));
    if (end == p || sizes.back() < 16) Die("sizes are MiB, 16 or more, separated by commas");
    p = *end == ',' ? end + 1 : end;
  }
  return sizes;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<UInt64> sizes = {256, 1024, 4096};
  UInt64 readSize = 1024;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--sizes") == 0 && i + 1 < argc)
      sizes = ParseSizes(argv[++i]);
    else if (std::strcmp(argv[i], "--read") == 0 && i + 1 < argc)
      readSize = std::strtoull(argv[++i], nullptr, 10);
    else
      Die("usage: bench_PreviewBench [--sizes MiB,MiB,...] [--read MiB]");
  }
  if (std::find(sizes.begin(), sizes.end(), readSize) == sizes.end()) sizes.push_back(readSize);
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/preview-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) Die("no temporary folder");
  const std::string root = dir + "/root";
  std::filesystem::create_directories(root + "/System/Library/PrivateFrameworks");
  std::filesystem::create_symlink(std::string(HALVIK_BINARY_DIR) + "/PrivateFrameworks/DiskImages.framework",
                                  root + "/System/Library/PrivateFrameworks/DiskImages.framework");
  ::setenv("HALVIK_ROOT", root.c_str(), 1);

  std::map<UInt64, Preview> previews;
  for (UInt64 size : sizes) MakePreview(dir, size, &previews[size]);

  // Attach: the best of three runs each, every disk's image in the page
  // cache as a mounted disk's would be.
  std::printf("attach and mount through our hdiutil (best of 3):\n");
  std::printf("  %-10s %12s %16s\n", "preview", "time", "peak memory");
  for (UInt64 size : sizes) {
    Preview& p = previews[size];
    bench::Run({"dd", "if=" + p.image, "of=/dev/null", "bs=1M", "status=none"});
    AttachRun best{1e30, 0, 0};
    for (int run = 0; run < 3; ++run) {
      AttachRun r = Attach(PlatformPath(p.description->GetImagePath()));
      best.seconds = std::min(best.seconds, r.seconds);
      best.peakBytes = std::max(best.peakBytes, r.peakBytes);
      Eject(r.disk);
    }
    std::printf("  %6llu MiB %10.3f s %12.1f MiB\n", static_cast<unsigned long long>(size), best.seconds,
                double(best.peakBytes) / kMiB);
  }

  // Read: the preview of the read size, whole, both ways, best of five.
  Preview& p = previews[readSize];
  const UInt64 sectors = p.bytes / 512;
  const std::vector<Run> runs = RunsOf(*p.store, sectors);
  UInt64 mappedSectors = 0;
  for (const Run& r : runs) mappedSectors += r.mapped ? r.count : 0;
  int previewDisk = 0;
  if (DiskNamespace::AttachPlugInImage(PlatformPath(p.description->GetImagePath()), getuid(), &previewDisk) != 0)
    Die("cannot attach the preview");
  const int fd = seam::open(("/dev/rdisk" + std::to_string(previewDisk)).c_str(), O_RDONLY);
  if (fd < 0) Die("cannot open the preview's node");
  DeviceNode device;
  if (device.OpenPath("/dev/rdisk" + std::to_string(p.device), O_RDONLY) != 0) Die("cannot open the device");
  std::vector<UInt8> buffer(kRequest);
  bench::Run({"dd", "if=" + p.image, "of=/dev/null", "bs=1M", "status=none"});
  ServerClient server(PlatformPath(p.description->GetSocketPath()));
  std::printf("sequential read of the %llu MiB preview, %llu sectors of it in the store (best of 5):\n",
              static_cast<unsigned long long>(readSize), static_cast<unsigned long long>(mappedSectors));
  auto best = [](const std::function<void()>& work) {
    double least = 1e30;
    for (int run = 0; run < 5; ++run) least = std::min(least, Seconds(work));
    return least;
  };
  const double whole = best([&] { ReadPreview(fd, runs, -1, buffer); });
  const double wholeDirect = best([&] { ReadDirect(device, *p.store, &server, runs, -1, buffer); });
  const double wholeMemory = best([&] { ReadDirect(device, *p.store, nullptr, runs, -1, buffer); });
  const double devicePart = best([&] { ReadPreview(fd, runs, 0, buffer); });
  const double deviceDirect = best([&] { ReadDirect(device, *p.store, nullptr, runs, 0, buffer); });
  const double storePart = best([&] { ReadPreview(fd, runs, 1, buffer); });
  const double storeDirect = best([&] { ReadDirect(device, *p.store, &server, runs, 1, buffer); });
  const double storeMemory = best([&] { ReadDirect(device, *p.store, nullptr, runs, 1, buffer); });
  std::printf("  whole preview:  preview node %.3f s, device node and sector server %.3f s; speed %.2f (target 0.8)\n",
              whole, wholeDirect, wholeDirect / whole);
  std::printf("                  against the store read in memory %.3f s; speed %.2f\n", wholeMemory,
              wholeMemory / whole);
  std::printf("  device sectors: preview node %.3f s, device node %.3f s; speed %.2f\n", devicePart, deviceDirect,
              deviceDirect / devicePart);
  std::printf("  store sectors:  preview node %.3f s, sector server %.3f s; speed %.2f"
              " (in memory %.4f s: one round trip a run is the protocol's floor)\n",
              storePart, storeDirect, storeDirect / storePart, storeMemory);
  // Round trips of one more whole read, counted by the server.
  const UInt64 tripsBefore = p.description->RequestsAnswered();
  ReadPreview(fd, runs, -1, buffer);
  const UInt64 trips = p.description->RequestsAnswered() - tripsBefore;
  std::printf("  sector server round trips: %llu for the whole preview, %.2f per MiB read"
              " (%.1f sectors each; goal: one a run asked)\n",
              static_cast<unsigned long long>(trips), double(trips) / double(readSize),
              trips != 0 ? double(mappedSectors) / double(trips) : 0.0);
  seam::close(fd);
  device.Close();
  DiskNamespace::Detach(previewDisk);
  for (auto& [size, preview] : previews) {
    preview.description->StopServer();
    DiskNamespace::Detach(preview.device);
  }
  std::error_code error;
  std::filesystem::remove_all(dir, error);
  return 0;
}
