// The snapshot of a volume holding many files, against dd copying the same
// structures (volume header, allocation file, extents and catalog files)
// from the image into a file with bs=1M in the same run: the same work of
// reading and writing, the copy's data flushed once at its end
// (conv=fdatasync), the page cache warm for both.
//
//   bench_SnapshotBench [--files N] [--runs N] [--keep]
//
// The image (a sparse file in $TMPDIR with an Apple partition map and one
// HFS Plus volume of 20 GiB) gets N files (default 100,000) in folders of
// 1,000, written straight into its catalog; it is then attached and mounted
// under a private platform root and snapshotted as the tool does it (volume
// and device lists, one snapshot per volume). After a first run that makes
// the snapshot files, snapshot runs and dd runs take turns (default 5 each).
// Figures are speeds over the bytes of those structures, and their ratio
// (our speed over dd's): 1.0 is as fast as dd copying them, higher is faster.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/toolbox/BigEndian.h"
#include "snapshot/SnapshotLists.h"
#include "snapshot/SnapshotLog.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZMultiRangeIO.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZMacFsVolume.h"

#include "bench/BenchCatalog.h"
#include "bench/BenchVolume.h"

namespace {

using bench::Die;

constexpr UInt64 kVolumeBytes = bench::kManyVolumeBytes;
constexpr UInt64 kVolumeStart = 64;  // sectors

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Block 0 and a map of two entries: the map's own and the volume's.
void WriteMap(int fd, UInt64 diskSectors) {
  std::vector<UInt8> head(3 * 512, 0);
  BuildDriverDescriptor(head.data(), 512, 512, UInt32(diskSectors));
  struct Entry {
    const char* name;
    const char* type;
    UInt32 start, count;
  } entries[] = {{"Apple", "Apple_partition_map", 1, 63}, {"Many", "Apple_HFS", UInt32(kVolumeStart),
                                                             UInt32(kVolumeBytes / 512)}};
  for (int i = 0; i < 2; ++i) {
    UInt8* e = head.data() + (i + 1) * 512;
    BuildMapEntry(e, 2, entries[i].start, entries[i].count,
                  kPMStatusValid | kPMStatusAllocated | kPMStatusInUse | kPMStatusReadable | kPMStatusWritable);
    SetMapEntryName(e, entries[i].name, std::strlen(entries[i].name));
    SetMapEntryType(e, entries[i].type, std::strlen(entries[i].type));
  }
  if (::pwrite(fd, head.data(), head.size(), 0) != ssize_t(head.size())) Die("cannot write the map");
}

// The volume with `files` files in folders, written into its catalog.
void Fill(int fd, UInt32 files) {
  ZIORef image(new ZBSDFileIO(::dup(fd), true), false);
  const IORange range{kVolumeStart * 512, kVolumeBytes};
  ZMultiRangeIO* window = nullptr;
  if (ZMultiRangeIO::Create(&window, image.Get(), 1, &range)) Die("no volume window");
  ZIORef volumeStore;
  volumeStore.Adopt(window);
  bench::FormatWithFiles(volumeStore.Get(), kVolumeBytes, files);
}

// One structure copied to `at` in the copy; the last one flushes the copy.
void Dd(const std::string& image, UInt64 offset, UInt64 bytes, const std::string& copy, UInt64 at, bool last) {
  bench::Run({"dd", "if=" + image, "of=" + copy, "bs=1M", "iflag=skip_bytes,count_bytes", "oflag=seek_bytes",
              last ? "conv=notrunc,fdatasync" : "conv=notrunc", "skip=" + std::to_string(offset),
              "count=" + std::to_string(bytes), "seek=" + std::to_string(at), "status=none"});
}

struct Extent {
  UInt64 offset, bytes;
};

// Where on the image the structures lie: the special files' extents in the
// volume header (the eight each holds there), and the header itself.
std::vector<Extent> Structures(const std::string& image) {
  std::vector<UInt8> header(512);
  const int fd = ::open(image.c_str(), O_RDONLY);
  if (::pread(fd, header.data(), 512, off_t(kVolumeStart * 512 + kHFSHeaderOffset)) != 512) Die("no header to read");
  ::close(fd);
  const UInt64 blockSize = GetBE32(header.data() + kVHBlockSize);
  std::vector<Extent> extents;
  for (UInt32 fork : {UInt32(kVHAllocationFile), UInt32(kVHExtentsFile), UInt32(kVHCatalogFile)}) {
    for (UInt32 i = 0; i < 8; ++i) {
      const UInt8* extent = header.data() + fork + 16 + 8 * i;
      const UInt64 first = GetBE32(extent), count = GetBE32(extent + 4);
      if (count) extents.push_back({kVolumeStart * 512 + first * blockSize, count * blockSize});
    }
  }
  extents.push_back({(kVolumeStart + 2) * 512, 512});
  return extents;
}

double DdSeconds(const std::string& image, const std::vector<Extent>& extents, const std::string& copy) {
  const double start = Now();
  UInt64 at = 0;
  for (size_t i = 0; i < extents.size(); ++i) {
    Dd(image, extents[i].offset, extents[i].bytes, copy, at, i + 1 == extents.size());
    at += extents[i].bytes;
  }
  return Now() - start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Keeps the last run's lines to show them.
class KeepingSink : public SnapshotLogSink {
 public:
  void Open(const char*, int, int) override { lines.clear(); }
  void Send(int, const char* line) override { lines.push_back(line); }
  void Close() override {}
  std::vector<std::string> lines;
};

}  // namespace

int main(int argc, char** argv) {
  UInt32 files = 100000;
  int runs = 5;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc)
      files = UInt32(std::strtoul(argv[++i], nullptr, 10));
    else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
    else
      Die("usage: bench_SnapshotBench [--files N] [--runs N] [--keep]");
  }
  if (geteuid() != 0) Die("run it as root, as the tool runs");
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/snapshot-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) Die("no temporary folder");
  const std::string root = dir + "/root", image = dir + "/many.img";
  ::mkdir(root.c_str(), 0755);
  ::setenv("HALVIK_ROOT", root.c_str(), 1);

  const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  const UInt64 diskSectors = kVolumeStart + kVolumeBytes / 512 + 64;
  if (fd < 0 || ::ftruncate(fd, off_t(diskSectors * 512)) != 0) Die("cannot make the image");
  WriteMap(fd, diskSectors);
  double t = Now();
  Fill(fd, files);
  ::close(fd);
  std::printf("image with %u files made in %.1f s\n", files, Now() - t);

  int disk = 0;
  if (DiskNamespace::AttachImage(image, false, 512, 0, &disk)) Die("cannot attach the image");
  if (DiskArbRequestMount_auto(DiskNamespace::BSDName(disk, 2).c_str())) Die("cannot mount the volume");

  KeepingSink sink;
  SetSnapshotLogSink(&sink);
  ZMacFsVolume::InstallPartitionVolumeFactory();
  auto snapshot = [&]() {
    const double start = Now();
    SnapshotLists lists;
    if (lists.BuildVolumeList() || lists.BuildDeviceList()) Die("no lists");
    if (int status = lists.SnapshotVolumes(0, nullptr)) Die("snapshot status " + std::to_string(status));
    const double seconds = Now() - start;
    CloseLog();
    return seconds;
  };
  const std::vector<Extent> extents = Structures(image);
  UInt64 bytes = 0;
  for (const Extent& e : extents) bytes += e.bytes;

  const std::string copy = dir + "/structures.copy";
  snapshot();  // makes the snapshot files
  DdSeconds(image, extents, copy);  // and the copy
  std::vector<double> ours, dds, ratios;
  for (int run = 0; run < runs; ++run) {
    ours.push_back(snapshot());
    dds.push_back(DdSeconds(image, extents, copy));
    ratios.push_back(dds.back() / ours.back());
  }
  for (const std::string& line : sink.lines) std::printf("  %s\n", line.c_str());
  DiskArbUnmountAndEjectRequest_async_auto(DiskNamespace::BSDName(disk, 0).c_str(), kDiskArbUnmountAllFlag);

  const double mib = double(bytes) / 1048576;
  std::printf("structures of %u files: %.1f MiB; %d runs each, taking turns\n", files, mib, runs);
  std::printf("snapshot: %.0f MiB/s (median time %.3f s)\n", mib / Median(ours), Median(ours));
  std::printf("dd bs=1M copying the same structures, one fdatasync: %.0f MiB/s (median time %.3f s)\n",
              mib / Median(dds), Median(dds));
  std::sort(ratios.begin(), ratios.end());
  std::printf("speed ratio, snapshot over dd: median %.2f, lowest %.2f, highest %.2f (higher is faster)\n",
              ratios[ratios.size() / 2], ratios.front(), ratios.back());
  if (!keep) {
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    if (error) std::fprintf(stderr, "left %s behind\n", dir.c_str());
  } else {
    std::printf("kept %s\n", dir.c_str());
  }
  return 0;
}
