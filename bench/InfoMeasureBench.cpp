// The folder information window's measurement (MeasureFolderTree: every
// file's fork sizes, at every depth, through the File Manager) over a host
// tree of 50,000 files in 520 folders, against `du -sb` of the same tree in
// the same run. Both run once to warm the caches, then `rounds` times each;
// the medians and their ratio are printed (target: at most 8).
//
//   bench_InfoMeasureBench [rounds] [folder for the tree]
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "infowindows/FileInfoMeasure.h"
#include "bench/BenchSupport.h"

namespace {

constexpr int kTopFolders = 20;
constexpr int kSubFolders = 25;  // in each top folder: 20 + 500 = 520 folders
constexpr int kFiles = 50000;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void MakeTree(const std::string& top) {
  std::vector<std::string> folders;
  for (int t = 0; t < kTopFolders; ++t) {
    const std::string a = top + "/folder " + std::to_string(t);
    if (::mkdir(a.c_str(), 0755) != 0) bench::Die("cannot make " + a);
    folders.push_back(a);
    for (int s = 0; s < kSubFolders; ++s) {
      const std::string b = a + "/sub " + std::to_string(s);
      if (::mkdir(b.c_str(), 0755) != 0) bench::Die("cannot make " + b);
      folders.push_back(b);
    }
  }
  const std::string bytes(4096, 'x');
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = folders[size_t(i) % folders.size()] + "/file " + std::to_string(i);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) bench::Die("cannot make " + path);
    const size_t length = size_t(i * 37) % bytes.size();
    if (::write(fd, bytes.data(), length) != ssize_t(length)) bench::Die("cannot write " + path);
    ::close(fd);
  }
}

// du with its report thrown away.
void RunDu(const std::string& top) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  std::string du = "du", sb = "-sb", path = top;
  char* argv[] = {du.data(), sb.data(), path.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "du", &actions, nullptr, argv, environ) != 0) bench::Die("cannot run du");
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) bench::Die("du failed");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::string base = argc > 2 ? argv[2] : "/tmp";
  std::string scratch = base + "/info-measure-XXXXXX";
  if (!::mkdtemp(scratch.data())) bench::Die("cannot make a folder in " + base);
  const std::string root = scratch + "/root";
  const std::string top = scratch + "/tree";
  ::mkdir(root.c_str(), 0755);
  ::mkdir(top.c_str(), 0755);
  ::setenv("HALVIK_ROOT", root.c_str(), 1);
  std::printf("making %d files in %d folders under %s\n", kFiles, kTopFolders * (kSubFolders + 1), top.c_str());
  MakeTree(top);

  FSRef ref;
  if (FSPathMakeRef(reinterpret_cast<const UInt8*>(top.c_str()), &ref, nullptr) != noErr)
    bench::Die("the File Manager does not see " + top);
  FolderContentTotals totals;
  auto measure = [&] {
    totals = FolderContentTotals{};
    if (MeasureFolderTree(ref, &totals) != noErr) bench::Die("measuring failed");
  };
  RunDu(top);
  measure();  // warm: the kernel's caches and the File Manager's node table
  std::vector<double> ours, du;
  for (int r = 0; r < rounds; ++r) {
    ours.push_back(bench::Seconds(measure));
    du.push_back(bench::Seconds([&] { RunDu(top); }));
  }
  if (totals.files != UInt64(kFiles) || totals.folders != UInt64(kTopFolders * (kSubFolders + 1)))
    bench::Die("wrong totals");
  const double a = Median(ours), b = Median(du);
  std::printf("MeasureFolderTree: %.3f s (%llu files, %llu folders, %llu bytes)\n", a,
              static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.folders),
              static_cast<unsigned long long>(totals.logicalBytes));
  std::printf("du -sb:            %.3f s\n", b);
  std::printf("ratio:             %.2f (target at most 8)\n", a / b);
  bench::Run({"rm", "-rf", scratch});
  return 0;
}
