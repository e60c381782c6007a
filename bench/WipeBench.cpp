// The wipe engine against the usual tools, on image files in $TMPDIR, in
// the same run, each side by side with its reference:
//
//   one pass of zeros over a disk through its device store (the road of
//   the volume and device wipes)
//     against dd if=/dev/zero of=IMAGE bs=1M conv=notrunc,fdatasync
//   the free-space wipe of a volume a quarter full, through the disk layer
//   (unmounted, wiped, mounted again)
//     against dd writing as many bytes as the wipe wrote, in place
//   three secure passes over the disk
//     against shred -n 3 IMAGE
//   the file that takes that quarter of the volume, wiped and removed
//     against dd writing as many bytes as the wipe wrote, in place
//   the whole volume wiped and a new empty one written and mounted
//     against dd writing as many bytes as the wipe wrote, in place
//
//   bench_WipeBench [--size MiB] [--repeats n] [--keep]
//
// The image must live on a real disk for the syncs to mean anything. The
// ratios are our time over the reference's (the goals: at most 1.15, 1.2
// and 0.5). Beside each wipe: the longest time between two looks of the
// wipe at its progress window (which must stay within 20 ticks, 333 ms).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/BenchSupport.h"
#include "devices/VolumeID.h"
#include "devices/ZBasicDevice.h"
#include "devices/ZBlockDeviceIO.h"
#include "devices/ZPartitionDriver.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/posix/PosixSeam.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "wipe/engine/WipeFile.h"
#include "wipe/engine/WipeFreeSpace.h"
#include "wipe/engine/WipeProgress.h"
#include "wipe/engine/WipeVolume.h"
#include "wipe/engine/YBSecureWiper.h"

namespace {

using bench::Die;
using bench::Seconds;
using Clock = std::chrono::steady_clock;

// The progress window as the wipes see it, without a window: it notes the
// longest time between two of the wipe's looks at it.
class QuietWindow : public WipeProgress {
 public:
  OSErr Check() override {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, std::chrono::duration<double>(now - fLast).count());
    fLast = now;
    return noErr;
  }
  UInt32 GetItemCount() override { return 0; }
  OSErr SetItemCount(UInt32) override { return noErr; }
  OSErr SetItemText(ConstStr255Param) override { return noErr; }
  OSErr SetItemText(const HFSUniStr255&) override { return noErr; }
  void Start() { fLast = Clock::now(); }

  double longest = 0;

 protected:
  void ShowBar(UInt32, UInt32) override {}

 private:
  Clock::time_point fLast = Clock::now();
};

std::string Mib(UInt64 bytes) { return std::to_string(bytes >> 20); }

// The file's pages out of the page cache, so that every run starts from
// the same state (shred writes around the cache, dd and the wipes through
// it).
void Evict(const std::string& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Die("cannot open " + file);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// Times the work from a cold page cache.
double Cold(const std::string& file, const std::function<void()>& work) {
  Evict(file);
  return Seconds(work);
}

void Dd(const std::string& file, UInt64 bytes) {
  bench::Run({"dd", "if=/dev/zero", "of=" + file, "bs=1M", "count=" + Mib(bytes), "conv=notrunc,fdatasync",
              "status=none"});
}

// The attached image's device store.
ZBlockDeviceIO* DeviceStore(int disk) {
  ZBasicDevice* device = testsupport::RetainedImageDevice(disk);
  if (device == nullptr) Die("no device for the attached image");
  ZBlockDeviceIO* io = nullptr;
  if (ZBlockDeviceIO::CreateForDevice(device, &io) != noErr) Die("no store for the device");
  device->Release();
  return io;
}

// Wipes the attached disk of the image whole: its time, the longest gap
// between looks at the progress window, the bytes written.
double WipeDisk(const std::string& image, int disk, bool secure, double* gap, UInt64* bytes) {
  ZBlockDeviceIO* io = DeviceStore(disk);
  QuietWindow window;
  window.SetMaximum(io->GetBlockCount() * (secure ? 3 : 1));
  const double seconds = Cold(image, [&] {
    window.Start();
    if (OSErr err = WipeWholeStore(io, &window, UInt32(io->GetBlockSize()), secure))
      Die("the wipe failed: " + std::to_string(err));
  });
  io->Release();
  *gap = window.longest;
  *bytes = window.GetBytes();
  return seconds;
}

// A disk image with one HFS Plus volume filling it after its map, mounted,
// a quarter of it taken by a file; its disk number.
constexpr UInt64 kMapBlocks = 64;
int MakeQuarterFullVolume(const std::string& image, UInt64 bytes, int* partition) {
  const UInt64 blocks = bytes / 512;
  testsupport::ApplePartitionMapBuilder map(512, blocks);
  *partition = map.AddPartition("Bench", "Apple_HFS", kMapBlocks, UInt32(blocks - kMapBlocks));
  const std::vector<uint8_t> head = map.Build();
  const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 || ::pwrite(fd, head.data(), head.size(), 0) != ssize_t(head.size())) Die("cannot write the map");
  ZIORef store(new ZBSDFileIO(fd, true), false);
  HFSFormatOptions options;
  options.name = "Bench";
  HFSFormatter formatter(options);
  if (formatter.Format(store.Get(), kMapBlocks * 512, (blocks - kMapBlocks) * 512) != noErr)
    Die(formatter.GetProblem());
  store->Flush();
  int disk = 0;
  if (int e = DiskNamespace::AttachImage(image, false, 512, getuid(), &disk)) Die(std::strerror(e));
  IORegistryRefresh();
  const std::string bsd = DiskNamespace::BSDName(disk, *partition);
  if (DiskArbRequestMount_auto(bsd.c_str()) != 0) Die("cannot mount the volume");
  const std::string file = DiskArbMountPoint(bsd) + "/Taken";
  const int out = seam::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
  if (out < 0) Die("cannot make " + file);
  std::vector<char> chunk(1 << 20, 'T');
  for (UInt64 done = 0; done < bytes / 4; done += chunk.size())
    if (seam::write(out, chunk.data(), chunk.size()) != ssize_t(chunk.size())) Die("cannot fill the volume");
  seam::close(out);
  return disk;
}

// The volume object of the mounted volume of the disk's map entry.
ZMacFsVolume* MountedVolume(int disk, int partition) {
  const std::string bsd = DiskNamespace::BSDName(disk, partition);
  const FSVolumeRefNum vRefNum = hfstest::VolumeAt(DiskArbMountPoint(bsd));
  ZBasicDevice* device = testsupport::RetainedImageDevice(disk);
  if (vRefNum == 0 || device == nullptr) Die("the volume is not mounted");
  const DeviceAddress address{MakeVolumeIDWord(kVolumeIDMounted, UInt8(partition), vRefNum), device->GetIOObject()};
  ZPartitionDriver* driver = new ZPartitionDriver(address, SInt16(partition));
  device->Release();
  ZMacFsVolume* volume = ZMacFsVolume::CreateForDevice(driver, true);
  driver->Release();
  if (volume == nullptr) Die("no volume object");
  return volume;
}

// Times one wipe from a cold cache with a quiet window: the longest gap
// between its looks at the window, the bytes it wrote.
double TimedWipe(const std::string& image, const char* what, double* gap, UInt64* bytes,
                 const std::function<OSErr(WipeProgress*)>& wipe) {
  QuietWindow window;
  const double seconds = Cold(image, [&] {
    window.Start();
    if (OSErr err = wipe(&window)) Die(std::string("the ") + what + " failed: " + std::to_string(err));
  });
  *gap = window.longest;
  *bytes = window.GetBytes();
  return seconds;
}

// The free-space wipe of the mounted volume of the disk's map entry (zeros).
double WipeFree(const std::string& image, int disk, int partition, double* gap, UInt64* bytes) {
  ZMacFsVolume* volume = MountedVolume(disk, partition);
  const double seconds = TimedWipe(image, "free-space wipe", gap, bytes,
                                   [&](WipeProgress* window) { return WipeFreeSpace(volume, window, false); });
  volume->Release();
  return seconds;
}

// The file that takes a quarter of the volume, wiped (zeros) and removed.
double WipeTakenFile(const std::string& image, int disk, int partition, double* gap, UInt64* bytes) {
  const FSVolumeRefNum vRefNum = hfstest::VolumeAt(DiskArbMountPoint(DiskNamespace::BSDName(disk, partition)));
  if (vRefNum == 0) Die("the volume is not mounted");
  static const unsigned char kTaken[] = "\x05Taken";
  return TimedWipe(image, "file wipe", gap, bytes,
                   [&](WipeProgress* window) { return WipeNamedFile(vRefNum, fsRtDirID, kTaken, window, false); });
}

// The whole volume wiped (zeros) and a new empty one written and mounted.
double WipeWholeVolume(const std::string& image, int disk, int partition, double* gap, UInt64* bytes) {
  ZMacFsVolume* volume = MountedVolume(disk, partition);
  std::string written;
  const double seconds = TimedWipe(image, "volume wipe", gap, bytes, [&](WipeProgress* window) {
    return WipeAndReinitializeVolume(volume, window, false, "Bench", &written);
  });
  volume->Release();
  return seconds;
}

// A goal of 0: none set for the ratio.
void Row(const char* what, double ours, double reference, double gap, double goal) {
  const std::string goalText = goal > 0 ? std::to_string(goal).substr(0, 4) : "-";
  std::printf("%-44s %8.2f %8.2f %7.2f %6s %9.0f\n", what, ours, reference, ours / reference, goalText.c_str(),
              gap * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  UInt64 mib = 1024;
  int repeats = 3;
  bool keep = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc)
      mib = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--repeats" && i + 1 < argc)
      repeats = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep")
      keep = true;
    else
      Die("usage: bench_WipeBench [--size MiB] [--repeats n] [--keep]");
  }
  if (mib < 64) Die("at least 64 MiB");
  const UInt64 bytes = mib << 20;
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/wipe-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) Die("no temporary folder");
  const std::string root = dir + "/root";
  ::mkdir(root.c_str(), 0755);
  ::setenv("HALVIK_ROOT", root.c_str(), 1);
  const std::string image = dir + "/disk.img", scratch = dir + "/scratch.img";
  for (const std::string& file : {image, scratch})
    bench::Run({"dd", "if=/dev/zero", "of=" + file, "bs=1M", "count=" + Mib(bytes), "conv=fdatasync", "status=none"});

  // Each wipe right after its reference, both from a cold cache, turn
  // about: the machine is the same for both.
  double pass = 1e30, dd = 1e30, secure = 1e30, shred = 1e30, passGap = 0, secureGap = 0;
  UInt64 written = 0;
  int disk = 0;
  if (int e = DiskNamespace::AttachImage(image, false, 512, getuid(), &disk)) Die(std::strerror(e));
  IORegistryRefresh();
  for (int r = 0; r < repeats; r++) {
    double gap = 0;
    dd = std::min(dd, Cold(image, [&] { Dd(image, bytes); }));
    pass = std::min(pass, WipeDisk(image, disk, false, &gap, &written));
    passGap = std::max(passGap, gap);
    if (written != bytes) Die("one pass wrote " + std::to_string(written) + " bytes");
    shred = std::min(shred, Cold(image, [&] { bench::Run({"shred", "-n", "3", image}); }));
    secure = std::min(secure, WipeDisk(image, disk, true, &gap, &written));
    secureGap = std::max(secureGap, gap);
    if (written != 3 * bytes) Die("three passes wrote " + std::to_string(written) + " bytes");
  }
  DiskNamespace::Detach(disk);

  // On a quarter-full volume: its free space, then the file that fills
  // the quarter, then the whole volume; each against dd writing as many
  // bytes.
  double free = 1e30, freeDd = 1e30, freeGap = 0, file = 1e30, fileDd = 1e30, fileGap = 0, whole = 1e30,
         wholeDd = 1e30, wholeGap = 0;
  UInt64 freeBytes = 0, fileBytes = 0, wholeBytes = 0;
  for (int r = 0; r < repeats; r++) {
    int partition = 0;
    const int disk = MakeQuarterFullVolume(image, bytes, &partition);
    double gap = 0;
    free = std::min(free, WipeFree(image, disk, partition, &gap, &freeBytes));
    freeGap = std::max(freeGap, gap);
    file = std::min(file, WipeTakenFile(image, disk, partition, &gap, &fileBytes));
    fileGap = std::max(fileGap, gap);
    whole = std::min(whole, WipeWholeVolume(image, disk, partition, &gap, &wholeBytes));
    wholeGap = std::max(wholeGap, gap);
    DiskArbUnmountRequest_async_auto(DiskNamespace::BSDName(disk, partition).c_str(), 0);
    DiskNamespace::Detach(disk);
    freeDd = std::min(freeDd, Cold(scratch, [&] { Dd(scratch, freeBytes); }));
    fileDd = std::min(fileDd, Cold(scratch, [&] { Dd(scratch, fileBytes); }));
    wholeDd = std::min(wholeDd, Cold(scratch, [&] { Dd(scratch, wholeBytes); }));
  }

  std::printf("images of %llu MiB in %s, best of %d; the free-space wipe wrote %llu MiB\n",
              static_cast<unsigned long long>(mib), dir.c_str(), repeats,
              static_cast<unsigned long long>(freeBytes >> 20));
  std::printf("%-44s %8s %8s %7s %6s %9s\n", "", "ours s", "ref. s", "ratio", "goal", "gap ms");
  Row("one pass of zeros vs dd conv=notrunc,fdatasync", pass, dd, passGap, 1.15);
  Row("free-space wipe vs dd writing as many bytes", free, freeDd, freeGap, 1.2);
  Row("three secure passes vs shred -n 3", secure, shred, secureGap, 0.5);
  Row("file wipe (a quarter) vs dd as many bytes", file, fileDd, fileGap, 0);
  Row("volume wipe and new volume vs dd as many", whole, wholeDd, wholeGap, 0);
  std::printf("(ratio: our time / the reference's; gap: longest time between two looks at the progress, goal "
              "at most 333 ms for every wipe)\n");
  bench::RemoveUnlessKept(dir, keep);
  return 0;
}
