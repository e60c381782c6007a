// The scan's block loop over a whole volume against dd reading the same
// image with bs=128k in the same run, the page cache warm for both; then
// the scan as a program of its own, timed from its start to its exit,
// against dd bs=1M as a program over the same image. Beside both, a plain
// C model of the scan's data path shows what the machine allows.
//
//   bench_ScanBench [--size MiB]... [--runs N] [--keep] [--trees-only]
//
// Each image (default three: 256, 1024 and 4096 MiB, in $TMPDIR) holds an
// HFS Plus volume of our formatter filled through the File Manager with
// files of pseudo-random bytes in nested folders. It is read once to warm
// the cache; then dd, the scan and the model take turns (default 3 runs
// each, the best of each kept). The scan reads the whole volume with the
// node sizes of the volume's trees known; a probing run (every step judged
// at five node sizes) follows for the record. Figures are MB/s and the
// ratio scan / dd: 1.0 is as fast as dd, higher is faster. The
// whole-program rows run bench_ScanProgram (the scan with the sizes known
// and nothing else, beside this program), dd and the model as a plain C
// program (bench_ScanModel) in turns, N turns (at least 5), and give the median, lowest and highest
// of the turns' ratios dd time / scan time and dd time / model time; then
// each program's start-up over an empty image, and the ratios of the time
// past it, and the model's ratio had it the scan program's load (the C++
// runtime's). Run it pinned to one processor (taskset) so that every side
// gets the same.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanTestSupport.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZMemoryBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

extern char** environ;

#include "bench/BenchSupport.h"
#include "bench/ScanModel.h"

namespace {

using bench::Die;
using bench::Seconds;
using bench::Spread;
using bench::Summary;

// Fills the volume to about 85 % with files of 1 to 8 MiB in folders of 16.
void Fill(const std::string& image, UInt64 bytes) {
  hfstest::MountedImage volume(image);
  if (!volume.ok()) Die("cannot mount the image");
  std::mt19937_64 random(22);
  std::string data;
  UInt64 written = 0;
  FSRef folder = volume.root;
  for (int i = 0; written < bytes * 85 / 100 - (8u << 20); i++) {
    if (i % 16 == 0) folder = hfstest::MakeFolder(volume.root, hfstest::U("Folder " + std::to_string(i / 16)));
    data.resize((1u + random() % 8) << 20);
    for (size_t k = 0; k + 8 <= data.size(); k += 8) {
      const UInt64 v = random();
      std::memcpy(&data[k], &v, 8);
    }
    hfstest::MakeFile(folder, hfstest::U("File " + std::to_string(i)), data);
    written += data.size();
  }
}

struct TreeTimes {
  double wall = 1e30, cpu = 1e30;  // seconds
};

// CPU seconds of this thread: unlike the wall clock, not stretched by
// other work on a busy machine.
double ThreadCPUSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Seconds to file `files` items into the scan's trees as the block loop
// does (a file entry and one extent each, IDs in the scattered order a
// volume's nodes give them).
TreeTimes FileIntoScanTrees(UInt32 files) {
  TestRecoveryHost host;
  JmScavenge s(&host.progress, &host.mainWindow);
  ScanGeometry g;
  g.totalBlocks = 1u << 20;
  g.ioLength = UInt64(g.totalBlocks) * g.blockSize;
  s.PrepareWithoutVolume(g, 4096, 4096);
  std::vector<UInt32> ids(files);
  for (UInt32 i = 0; i < files; i++) ids[i] = 16 + i;
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  TreeTimes times;
  const double cpuStart = ThreadCPUSeconds();
  times.wall = Seconds([&] {
    for (UInt32 id : ids) {
      ScanCatalogEntry entry(id, ScanCatalogEntry::kFile);
      entry.SetParentID(2);
      entry.SetFork(0, 4096, 0, 1);
      if (s.GetCatalogTree()->Insert(entry.Bytes(), ScanCatalogEntry::kFileSize, nullptr)) Die("catalog insert");
      ScanExtentEntry extent(id, 0, 0, id % g.totalBlocks, 1, 0);
      if (s.GetExtentsTree()->Insert(extent.Bytes(), ScanExtentEntry::kSize, nullptr)) Die("extents insert");
    }
  });
  times.cpu = ThreadCPUSeconds() - cpuStart;
  return times;
}

// The scan of one volume of `mib` MiB: in process against dd bs=128k and
// the plain C model, then as whole programs against dd bs=1M.
void MeasureVolume(UInt64 mib, int runs, bool keep) {
  const UInt64 bytes = mib << 20;
  testsupport::ScopedPlatformRoot root;
  const char* tmp = std::getenv("TMPDIR");
  const std::string image = std::string(tmp ? tmp : "/tmp") + "/scan-bench-" + std::to_string(::getpid()) + "-" +
                            std::to_string(mib) + ".img";
  std::printf("making a %llu MiB HFS Plus volume with files...\n", (unsigned long long)mib);
  if (!hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, bytes, "Scan Bench")) Die("cannot format");
  Fill(image, bytes);

  scantest::ImageVolume volume(image);
  if (!volume.ok()) Die("cannot open the volume");
  ScanGeometry g;
  UInt64 firstSector = 0;
  if (volume->GetGeometry(&g.blockSize, &firstSector, &g.totalBlocks, nullptr)) Die("no geometry");
  g.ioLength = volume.store()->GetLength();
  SInt16 catalogNodes = 4096, extentsNodes = 4096;
  ZIOBTree* tree = nullptr;
  if (volume->GetCatalogTree(&tree, nullptr) == noErr && tree) catalogNodes = SInt16(tree->GetNodeSize());
  if (volume->GetExtentsTree(&tree, nullptr) == noErr && tree) extentsNodes = SInt16(tree->GetNodeSize());
  volume->CloseTrees();

  UInt64 found = 0;
  auto scan = [&](bool probing) {
    TestRecoveryHost host;
    JmScavenge s(&host.progress, &host.mainWindow);
    s.PrepareWithoutVolume(g, probing ? 0 : catalogNodes, probing ? 0 : extentsNodes);
    s.SetStream(volume.store(), {{0, g.ioLength}});
    if (s.ScanRanges() != noErr) Die("scan failed");
    found = s.GetFileCount();
  };

  bench::Run({"dd", "if=" + image, "of=/dev/null", "bs=128k", "status=none"});  // warm the cache
  double dd = 1e30, known = 1e30, probe = 1e30, model = 1e30;
  for (int r = 0; r < runs; r++) {
    dd = std::min(dd, Seconds([&] { bench::Run({"dd", "if=" + image, "of=/dev/null", "bs=128k", "status=none"}); }));
    known = std::min(known, Seconds([&] { scan(false); }));
    model = std::min(model, Seconds([&] {
                       if (bench::ModelScan(image.c_str(), JmScavenge::kWindowSize, UInt32(catalogNodes),
                                            UInt32(extentsNodes)) < 0)
                         Die("the model cannot read the image");
                     }));
  }
  const UInt64 files = found;
  probe = Seconds([&] { scan(true); });
  const double mb = double(g.ioLength) / 1e6;
  std::printf("volume %.0f MB, %llu files found, nodes %d/%d\n", mb, (unsigned long long)files, catalogNodes,
              extentsNodes);
  std::printf("dd bs=128k       %.3f s  %8.0f MB/s\n", dd, mb / dd);
  std::printf("scan, sizes known %.3f s  %8.0f MB/s  ratio scan/dd %.2f (target >= 0.9)\n", known, mb / known,
              dd / known);
  std::printf("scan, probing     %.3f s  %8.0f MB/s  ratio scan/dd %.2f\n", probe, mb / probe, dd / probe);
  std::printf("plain C model     %.3f s  %8.0f MB/s  ratio model/dd %.2f (the machine's cap)\n", model, mb / model,
              dd / model);

  // Whole programs: the scan's own, then dd bs=1M, in turns.
  char self[4096] = {};
  if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0) Die("cannot find this program");
  std::string program = self;
  program = program.substr(0, program.rfind('/') + 1) + "bench_ScanProgram";
  const std::vector<std::string> scanArgs = {program, image, std::to_string(g.blockSize),
                                             std::to_string(g.totalBlocks), std::to_string(catalogNodes),
                                             std::to_string(extentsNodes)};
  const std::string modelProgram = program.substr(0, program.rfind('/') + 1) + "bench_ScanModel";
  const std::vector<std::string> modelArgs = {modelProgram, image, std::to_string(JmScavenge::kWindowSize),
                                              std::to_string(catalogNodes), std::to_string(extentsNodes)};
  const std::vector<std::string> ddArgs = {"dd", "if=" + image, "of=/dev/null", "bs=1M", "status=none"};
  bench::Run(ddArgs);
  std::vector<double> scanTimes, modelTimes, ddTimes, ratios, modelRatios;
  for (int r = 0; r < std::max(runs, 5); r++) {
    scanTimes.push_back(Seconds([&] { bench::Run(scanArgs, true); }));
    ddTimes.push_back(Seconds([&] { bench::Run(ddArgs); }));
    ratios.push_back(ddTimes.back() / scanTimes.back());
    modelTimes.push_back(Seconds([&] { bench::Run(modelArgs, true); }));
    modelRatios.push_back(ddTimes.back() / modelTimes.back());
  }
  const Spread scanSpread = Summary(scanTimes), modelSpread = Summary(modelTimes), ddSpread = Summary(ddTimes),
               ratio = Summary(ratios), modelRatio = Summary(modelRatios);
  std::printf("whole programs, %zu turns of scan, dd, model (median, lowest, highest):\n", ratios.size());
  std::printf("  scan program    %.3f s  %8.0f MB/s  (%.3f to %.3f s)\n", scanSpread.median, mb / scanSpread.median,
              scanSpread.lowest, scanSpread.highest);
  std::printf("  dd bs=1M        %.3f s  %8.0f MB/s  (%.3f to %.3f s)\n", ddSpread.median, mb / ddSpread.median,
              ddSpread.lowest, ddSpread.highest);
  std::printf("  plain C model   %.3f s  %8.0f MB/s  (%.3f to %.3f s)\n", modelSpread.median,
              mb / modelSpread.median, modelSpread.lowest, modelSpread.highest);
  std::printf("  %4llu MiB: ratio dd/scan %.2f  (%.2f to %.2f; target >= 0.9); dd/model %.2f  (%.2f to %.2f)\n",
              (unsigned long long)mib, ratio.median, ratio.lowest, ratio.highest, modelRatio.median,
              modelRatio.lowest, modelRatio.highest);

  // Start-up and set-up, for the share of the rows above that is not the
  // scan: each program once more over an empty image, and the two of ours
  // once more only to load (--load-only). A C++ program loads its runtime
  // at start, which C programs such as dd and the model do not; on a
  // machine where a page fault is dear that alone is milliseconds, so the
  // model with the scan program's load in place of its own is the cap a
  // C++ program of this data path meets.
  const std::string empty = image + ".empty";
  if (FILE* f = std::fopen(empty.c_str(), "w")) std::fclose(f);
  auto on = [&](std::vector<std::string> args, size_t at, const std::string& what) {
    args[at] = what;
    return args;
  };
  const std::vector<std::string> scanEmpty = on(scanArgs, 1, empty), modelEmpty = on(modelArgs, 1, empty),
                                 ddEmpty = on(ddArgs, 1, "if=" + empty), scanLoad = {program, "--load-only"},
                                 modelLoad = {modelProgram, "--load-only"};
  std::vector<double> scanStarts, ddStarts, modelStarts, scanLoads, modelLoads;
  for (int r = 0; r < 21; r++) {
    scanStarts.push_back(Seconds([&] { bench::Run(scanEmpty, true); }));
    ddStarts.push_back(Seconds([&] { bench::Run(ddEmpty); }));
    modelStarts.push_back(Seconds([&] { bench::Run(modelEmpty, true); }));
    scanLoads.push_back(Seconds([&] { bench::Run(scanLoad); }));
    modelLoads.push_back(Seconds([&] { bench::Run(modelLoad); }));
  }
  std::remove(empty.c_str());
  const double scanStart = Summary(scanStarts).median, ddStart = Summary(ddStarts).median,
               modelStart = Summary(modelStarts).median, scanLoaded = Summary(scanLoads).median,
               modelLoaded = Summary(modelLoads).median;
  std::printf("  start-up over an empty image (median of 21): scan program %.1f ms, dd %.1f ms, model %.1f ms\n",
              scanStart * 1e3, ddStart * 1e3, modelStart * 1e3);
  std::printf("  load alone (median of 21): scan program %.1f ms, model %.1f ms\n", scanLoaded * 1e3,
              modelLoaded * 1e3);
  std::printf("  %4llu MiB past start-up: ratio dd/scan %.2f; dd/model %.2f; the model loaded as the scan program is: "
              "dd/model %.2f (a C++ program's cap)\n",
              (unsigned long long)mib, (ddSpread.median - ddStart) / (scanSpread.median - scanStart),
              (ddSpread.median - ddStart) / (modelSpread.median - modelStart),
              ddSpread.median / (modelSpread.median + scanLoaded - modelLoaded));
  if (!keep) std::remove(image.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<UInt64> sizes;
  int runs = 3;
  bool keep = false, treesOnly = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--size" && i + 1 < argc) sizes.push_back(std::strtoull(argv[++i], nullptr, 10));
    else if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "--keep") keep = true;
    else if (a == "--trees-only") treesOnly = true;
    else Die("usage: bench_ScanBench [--size MiB]... [--runs N] [--keep] [--trees-only]");
  }
  {
    // The scan's trees must cost about the same per file however many
    // files a volume holds.
    TreeTimes small, large;
    for (int r = 0; r < runs; r++) {
      const TreeTimes a = FileIntoScanTrees(10000), b = FileIntoScanTrees(200000);
      small = {std::min(small.wall, a.wall), std::min(small.cpu, a.cpu)};
      large = {std::min(large.wall, b.wall), std::min(large.cpu, b.cpu)};
    }
    // The wall clock as before; CPU time as well, which a loaded machine
    // does not stretch.
    std::printf("scan trees, 10^4 files      %.3f s  %6.2f us/file  (cpu %.3f s  %6.2f us/file)\n", small.wall,
                small.wall / 1e4 * 1e6, small.cpu, small.cpu / 1e4 * 1e6);
    std::printf("scan trees, 2x10^5 files    %.3f s  %6.2f us/file  (cpu %.3f s  %6.2f us/file)\n", large.wall,
                large.wall / 2e5 * 1e6, large.cpu, large.cpu / 2e5 * 1e6);
    std::printf("scan trees, ratio per file 2x10^5 / 10^4: wall %.2f  cpu %.2f (target <= 2)\n",
                (large.wall / 2e5) / (small.wall / 1e4), (large.cpu / 2e5) / (small.cpu / 1e4));
  }
  if (treesOnly) return 0;
  if (sizes.empty()) sizes = {256, 1024, 4096};
  for (UInt64 mib : sizes) MeasureVolume(mib, runs, keep);
  return 0;
}
