// The snapshot search's whole-device step (every sector of the disk read in
// whole buffers, a probe per sector, the cursor and the progress call at
// most once a tick) against dd reading the same image with 128 KB blocks in
// the same run, the page cache warm for both. Also prints the all-windows
// step (16 bytes of every sector of the volume) for the record.
//
//   bench_SnapshotSearchBench [--size MiB] [--runs N] [--keep]
//
// The image is the sample disk (default 1024 MiB) made in $TMPDIR under a
// private platform root, attached read-only. dd and the step take turns N
// times (default 7); the figure is the median of the pairs' ratios dd time
// / search time, with the lowest and highest: 1.0 is as fast as dd; the
// target is 0.9 or more.
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "devices/DeviceInfo.h"
#include "devices/VolumeID.h"
#include "devices/ZBasicDeviceList.h"
#include "devices/ZPartitionDriver.h"
#include "devices/bus/ZDiskImageBasicDevice.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/IOKitLib.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Gestalt.h"
#include "recovery/engine/JMFauxVolume.h"
#include "recovery/engine/JmSnapshotSearch.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "tools/sampledisk/SampleDisk.h"
#include "volumes/hfs/ZMacFsVolume.h"

#include "bench/BenchSupport.h"
#include "tests/fixtures/ImageDiskTest.h"

namespace {

using bench::Die;
using bench::Seconds;

// What a progress window does per sector: look at the clock, act at most
// every 30 ticks.
struct Progress {
  UInt32 last = 0;
  UInt64 updates = 0;
};
SInt32 OnProgress(UInt64, UInt64, UInt32, void* data) {
  auto* p = static_cast<Progress*>(data);
  const UInt32 now = TickCount();
  if (now - p->last >= 30) {
    p->last = now;
    ++p->updates;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  UInt64 megabytes = 1024;
  int runs = 7;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc)
      megabytes = std::strtoull(argv[++i], nullptr, 10);
    else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
    else
      Die("usage: bench_SnapshotSearchBench [--size MiB] [--runs N] [--keep]");
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/snapshot-search-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) Die("no temporary folder");
  const std::string root = dir + "/root";
  ::mkdir(root.c_str(), 0755);
  ::setenv("HALVIK_ROOT", root.c_str(), 1);
  // Spin-down is the power model's; the benchmark leaves it alone.
  SetGestaltValue('powr', 0);
  TestRecoveryHost host;

  const std::string image = dir + "/sample.img";
  SampleDiskOptions options;
  options.diskBytes = megabytes << 20;
  options.hfsBytes = 64ull << 20;
  std::vector<SampleVolume> volumes;
  std::string problem;
  if (OSErr err = MakeSampleDisk(image, options, &volumes, &problem))
    Die("sample disk: " + problem + " (" + std::to_string(err) + ")");
  const SampleVolume* plus = nullptr;
  for (const SampleVolume& v : volumes)
    if (v.hfsPlus) plus = &v;
  if (plus == nullptr) Die("no HFS Plus volume on the sample disk");

  int disk = 0;
  if (int e = DiskNamespace::AttachImage(image, true, 512, getuid(), &disk))
    Die("cannot attach the image: " + std::string(std::strerror(e)));
  IORegistryRefresh();
  ZBasicDevice* device = testsupport::RetainedImageDevice(disk);
  if (device == nullptr) Die("no device for the attached image");
  DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(plus->mapIndex), 0), device->GetIOObject()};
  auto* driver = new ZPartitionDriver(address, SInt16(plus->mapIndex));
  ZMacFsVolume* volume = JmCreateFauxVolume(driver, true);
  if (volume == nullptr) Die("no volume on the HFS Plus partition");

  struct stat st;
  ::stat(image.c_str(), &st);
  const double mib = double(st.st_size) / (1 << 20);
  const double volumeMib = double(volume->GetIO()->GetLength()) / (1 << 20);
  bench::Run({"dd", "if=" + image, "of=/dev/null", "bs=128k", "status=none"});  // warm the cache

  std::vector<double> ddTimes, wholeTimes, ratios;
  double windows = 1e30;
  for (int run = 0; run < runs; ++run) {
    ddTimes.push_back(Seconds([&] { bench::Run({"dd", "if=" + image, "of=/dev/null", "bs=128k", "status=none"}); }));
    Progress progress;
    JmSnapshotSearch search(volume, driver, OnProgress, &progress, false, device);
    if (search.GetDeviceIO() == nullptr) Die("the search has no whole-device store");
    wholeTimes.push_back(Seconds([&] { (void)search.RunStep(6); }));
    if (!(search.GetStateFlags() & JmSnapshotSearch::kWholeVolumeDone)) Die("step 6 did not finish");
    ratios.push_back(ddTimes.back() / wholeTimes.back());
    JmSnapshotSearch again(volume, driver, OnProgress, &progress, false, device);
    windows = std::min(windows, Seconds([&] { (void)again.RunStep(5); }));
  }
  const double whole = bench::Summary(wholeTimes).median, dd = bench::Summary(ddTimes).median;
  const bench::Spread ratio = bench::Summary(ratios);
  std::printf("image of %.0f MiB, HFS Plus volume of %.0f MiB, %d pairs\n", mib, volumeMib, runs);
  std::printf("step 6 (whole device): %.3f s, %.0f MiB/s; dd bs=128k: %.3f s, %.0f MiB/s (medians)\n", whole,
              mib / whole, dd, mib / dd);
  std::printf("search / dd %.2f (%.2f to %.2f; target >= 0.9)\n", ratio.median, ratio.lowest, ratio.highest);
  std::printf("step 5 (all windows, 16 bytes a sector): %.3f s, %.0f MiB/s of volume\n", windows, volumeMib / windows);

  volume->Release();
  driver->Release();
  device->Release();
  DiskNamespace::Detach(disk);
  bench::RemoveUnlessKept(dir, keep);
  return 0;
}
