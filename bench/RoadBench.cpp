// The recovery program's whole road as a user runs it, with its own
// progress reporting: the installed Morrowby on a disk image attached
// without mounting, its dialogs answered from a file (Scan Catalog, OK the
// comparison, Rebuild onto the Disk, OK, OK, quit). The disk holds an Apple
// partition map and a 1 GiB HFS Plus volume of N files (default 100,000)
// whose catalog root index node is zeroed. Printed:
//  - the road's time, the median of the runs (default 3, each on a fresh
//    copy of the damaged disk), against the HFS Plus checker's catalog
//    rebuild (fsck.hfsplus -f -y -r) on a copy of the same volume, in turns
//    (target at most 0.3); skipped with a message when no checker is
//    installed;
//  - the share of the road's samples in progress reporting, from one run
//    under perf with call graphs: JmScavenge::ReportPhase with all it
//    calls (target at most 3 %); skipped when perf is missing;
//  - the sector server's round trips per MiB the road reads from the
//    preview, from one run under strace: replies of whole sectors counted
//    and summed (target a few dozen at most); skipped when strace is
//    missing.
//
//   bench_RoadBench [--files N] [--runs N] [--keep]
//
// Everything lives in a folder in $TMPDIR, the suite installed under a
// private platform root there.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchVolume.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using bench::Die;
using bench::Seconds;

constexpr UInt64 kVolumeBytes = 1ull << 30;
constexpr UInt32 kMapBlocks = 64;

const std::string kBuild = HALVIK_BINARY_DIR;

// A program found in PATH, or "".
std::string Find(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The volume behind an Apple partition map of 512-byte blocks.
void MakeDisk(const std::string& volume, const std::string& disk) {
  const UInt64 blocks = kMapBlocks + kVolumeBytes / 512;
  testsupport::ApplePartitionMapBuilder map(512, blocks);
  map.AddPartition("Many", "Apple_HFS", kMapBlocks, UInt32(kVolumeBytes / 512));
  const std::vector<uint8_t> head = map.Build();
  const int in = ::open(volume.c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open(disk.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (in < 0 || out < 0 || ::pwrite(out, head.data(), head.size(), 0) != ssize_t(head.size()))
    Die("cannot write the disk's map");
  if (::ftruncate(out, off_t(blocks * 512)) != 0) Die("cannot size the disk");
  std::vector<char> chunk(1 << 20);
  for (UInt64 at = 0; at < kVolumeBytes; at += chunk.size()) {
    const ssize_t got = ::pread(in, chunk.data(), chunk.size(), off_t(at));
    if (got <= 0) Die("cannot read the volume");
    // Zeros stay holes, as in the volume's own file.
    if (std::all_of(chunk.begin(), chunk.begin() + got, [](char c) { return c == 0; })) continue;
    if (::pwrite(out, chunk.data(), size_t(got), off_t(kMapBlocks * 512 + at)) != got) Die("cannot write the disk");
  }
  ::close(in);
  ::close(out);
}

void Copy(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::remove(to, error);
  bench::Run({"cp", "--sparse=always", from, to});
}

struct Road {
  std::string root, answers, log;
};

// The road once on a fresh copy of the damaged disk, the program started
// as `wrapper` + Morrowby (a profiler, or nothing): its wall seconds.
double RunRoad(const Road& road, const std::string& damaged, const std::string& copy,
               const std::vector<std::string>& wrapper) {
  Copy(damaged, copy);
  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", road.root}};
  const std::string hdiutil = kBuild + "/tools/hdiutil/hdiutil";
  const testsupport::RunResult attached = testsupport::Run({hdiutil, "attach", "-nomount", copy}, "", env);
  if (attached.exitCode != 0) Die("cannot attach the disk: " + attached.err);
  const std::string disk = attached.out.substr(0, attached.out.find_first_of("\t\n"));
  std::vector<std::string> program = wrapper;
  program.push_back(road.root + "/Applications/Halvik Utilities/Morrowby/Morrowby");
  std::map<std::string, std::string> programEnv = env;
  programEnv["HALVIK_ANSWERS"] = road.answers;
  testsupport::RunResult ran;
  const double seconds = Seconds([&] { ran = testsupport::Run(program, "", programEnv); });
  testsupport::Run({hdiutil, "detach", disk}, "", env);
  std::ofstream(road.log) << ran.err;
  if (ran.exitCode != 0 || ran.err.find("answers: quit") == std::string::npos)
    Die("the road did not end as answered (see " + road.log + ")");
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  UInt32 files = 100000;
  int runs = 3;
  bool keep = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--files" && i + 1 < argc) files = UInt32(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--keep") keep = true;
    else Die("usage: bench_RoadBench [--files N] [--runs N] [--keep]");
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/road-bench-XXXXXX";
  if (::mkdtemp(dir.data()) == nullptr) Die("no temporary folder");
  Road road{dir + "/root", dir + "/answers", dir + "/road.log"};
  bench::Run({"bash", std::string(HALVIK_SOURCE_DIR) + "/scripts/install-suite.sh", kBuild, road.root}, true);
  std::ofstream(road.answers) << "1000 'RecC'\n131 900\n132 1301\n2005 900\n2003 900\nquit\n";

  const std::string volume = dir + "/volume.img", damaged = dir + "/damaged.img", copy = dir + "/road.img";
  {
    testsupport::ScopedPlatformRoot fixtureRoot;
    bench::MakeVolume(volume, files, kVolumeBytes);
    bench::ZeroCatalogRoot(volume);
  }
  MakeDisk(volume, damaged);
  std::printf("road bench: a 1 GiB HFS Plus volume of %u files in a partition map, catalog root node zeroed\n",
              files);

  // The road and the checker's rebuild in turns.
  const std::string checker = Find("fsck.hfsplus");
  std::vector<double> roads, rebuilds;
  for (int r = 0; r < runs; r++) {
    roads.push_back(RunRoad(road, damaged, copy, {}));
    if (checker.empty()) continue;
    const std::string checked = dir + "/checked.img";
    Copy(volume, checked);
    rebuilds.push_back(Seconds([&] { testsupport::Run({checker, "-f", "-y", "-r", checked}); }));
  }
  const bench::Spread timed = bench::Summary(roads);
  std::printf("  the road               %.2f s (median of %d; %.2f to %.2f)\n", timed.median, runs, timed.lowest,
              timed.highest);
  if (checker.empty()) {
    std::printf("  checker's rebuild      skipped: no HFS Plus checker (fsck.hfsplus) is installed\n");
  } else {
    const double rebuild = bench::Summary(rebuilds).median;
    std::printf("  checker's rebuild      %.2f s; ratio road / rebuild %.2f (target <= 0.3)\n", rebuild,
                timed.median / rebuild);
  }

  // Where the road's time goes: one run under perf.
  const std::string perf = Find("perf");
  if (perf.empty()) {
    std::printf("  progress reporting     skipped: perf is not installed\n");
  } else {
    const std::string data = dir + "/road.perf";
    RunRoad(road, damaged, copy, {perf, "record", "-q", "-F", "499", "--call-graph", "dwarf,16384", "-o", data, "--"});
    const testsupport::RunResult report =
        testsupport::Run({perf, "report", "-i", data, "--children", "--stdio", "--sort", "symbol", "-g", "none"});
    static const std::regex line(R"(^\s*([0-9.]+)%\s+[0-9.]+%\s+\[\.\]\s+JmScavenge::ReportPhase\b)");
    double share = -1;
    std::istringstream rows(report.out);
    for (std::string row; std::getline(rows, row);) {
      std::smatch m;
      if (std::regex_search(row, m, line)) share = std::max(share, std::stod(m[1]));
    }
    if (share < 0)
      std::printf("  progress reporting     no samples in JmScavenge::ReportPhase (0 %%; target <= 3 %%)\n");
    else
      std::printf("  progress reporting     %.1f %% of the road's samples (target <= 3 %%)\n", share);
  }

  // The sector server's round trips: one run under strace.
  const std::string strace = Find("strace");
  if (strace.empty()) {
    std::printf("  sector server          skipped: strace is not installed\n");
  } else {
    const std::string trace = dir + "/road.strace";
    RunRoad(road, damaged, copy, {strace, "-f", "-qq", "-e", "trace=sendto", "-e", "signal=none", "-o", trace});
    // A reply is whole sectors (a partial send goes on where it stopped);
    // the requests are a few bytes.
    static const std::regex sent(R"((?:sendto\(\d+, .*|<\.\.\. sendto resumed>.*)\) = (\d+)$)");
    UInt64 replies = 0, bytes = 0;
    std::ifstream in(trace);
    for (std::string row; std::getline(in, row);) {
      std::smatch m;
      if (!std::regex_search(row, m, sent)) continue;
      const UInt64 n = std::stoull(m[1]);
      if (n < 512) continue;
      bytes += n;
      if (n % 512 == 0) replies++;
    }
    const double mib = double(bytes) / double(1 << 20);
    std::printf("  sector server          %llu replies for %.1f MiB read from the preview: %.1f round trips per MiB"
                " (target: a few dozen at most)\n",
                (unsigned long long)replies, mib, mib > 0 ? double(replies) / mib : 0.0);
  }
  bench::RemoveUnlessKept(dir, keep);
  return 0;
}
