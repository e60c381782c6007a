// The Find of the block editor over a whole volume: an 8-byte pattern
// searched block by block through the volume's I/O view, exact and ignoring
// case, forwards and backwards, against a plain sequential read of the same
// range through the same view in 1 MiB pieces, against dd bs=1M over the
// file and against grep -c -obUaP (with -i when case is ignored), all
// measured in the same run.
//
//   bench_BlockSearchBench [--size MiB] [--runs N] [--keep]
//
// A file of pseudo-random bytes (default 1 GiB) with a volume header and one
// marker 4 KiB before its end is made in $TMPDIR. Each pass runs with the
// file dropped from the page cache before every measurement (posix_fadvise,
// no root needed) and again warm, N rounds (default 5) of the four in
// turn. Figures are the other's time over the search's time, the median of
// the rounds (the read's also with its lowest and highest): 1.0 means the
// search is as fast as the read, dd or grep; above 1 it is faster.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/search/QXBlockIterator.h"
#include "blockeditor/search/QXBlockSearch.h"
#include "blockeditor/search/QXSearchable.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/io/ZBSDFileIO.h"

extern char** environ;

#include "bench/BenchSupport.h"

namespace {

const char kMarker[] = "Mk8bytes";

class Sink : public QXSearchable {
 public:
  void ShowFound(UInt64, Boolean, UInt32, UInt16) override {}
  UInt64 GetCurrentBlock() override { return 0; }
};

bool MakeImage(const std::string& path, UInt64 bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  std::mt19937_64 random(42);
  std::vector<UInt64> chunk((1 << 20) / 8);
  for (UInt64 at = 0; at < bytes; at += 1 << 20) {
    for (UInt64& v : chunk) v = random();
    auto* p = reinterpret_cast<UInt8*>(chunk.data());
    // Random bytes that could hold the marker by chance do not.
    for (size_t i = 0; i < (1 << 20); ++i)
      if (p[i] == 'M' || p[i] == 'm') p[i] = 0;
    if (at == 0) {
      PutBE16(p + kHFSHeaderOffset, kHFSPlusSigWord);
      PutBE32(p + kHFSHeaderOffset + kVHBlockSize, 4096);
      PutBE32(p + kHFSHeaderOffset + kVHTotalBlocks, UInt32(bytes / 4096));
    }
    if (at + (1 << 20) >= bytes) std::memcpy(p + (1 << 20) - 4096 + 100, kMarker, 8);
    if (write(fd, p, 1 << 20) != (1 << 20)) return false;
  }
  fsync(fd);
  close(fd);
  return true;
}

void Evict(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY);
  if (fd < 0) return;
  posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  close(fd);
}

using bench::Seconds;
using bench::Spread;
using bench::Summary;

}  // namespace

int main(int argc, char** argv) {
  UInt64 mib = 1024;
  int runs = 5;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) mib = std::strtoull(argv[++i], nullptr, 10);
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
    if (std::strcmp(argv[i], "--keep") == 0) keep = true;
  }
  const char* tmp = std::getenv("TMPDIR");
  const std::string path = std::string(tmp ? tmp : "/tmp") + "/halvik-block-search.img";
  const UInt64 bytes = mib << 20;
  if (!MakeImage(path, bytes)) {
    std::fprintf(stderr, "cannot make %s\n", path.c_str());
    return 1;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ZIO* store = new ZBSDFileIO(fd, true);
  QXLogicalDiskIO view(store);
  Sink sink;

  auto reference = [&]() {
    std::vector<UInt8> buffer(1 << 20);
    UInt64 fold = 0;
    for (UInt64 at = 0; at < bytes; at += buffer.size()) {
      UInt32 done = 0;
      if (view.ReadAt(buffer.data(), at, UInt32(buffer.size()), &done) != noErr) std::exit(2);
      fold ^= buffer[done / 2];
    }
    if (fold == 0x1234567) std::puts("");
  };
  auto search = [&](bool exact, bool forwards) {
    return [&, exact, forwards]() {
      QXIOBlockIterator* it = MakeIOBlockIterator(&view, 0);
      if (!forwards) it = new QXReverseDiskBlockIterator(it);
      QXBlockSearch s(&view, &sink, new QXBoyerMooreSearchStrategy(exact), it, 0, 0, nullptr);
      // Forwards the marker is the last thing found; backwards the search
      // reads everything after it and then stops, so it searches again from
      // there over the rest.
      s.Search(exact ? kMarker : "mK8BYTES", 8);
      if (s.GetLastResultSector() != bytes / 512 - 8) std::exit(3);
      if (!forwards) {
        s.SearchAgain(false);
        if (s.GetLastResultSector() != 0) std::exit(4);
      }
    };
  };

  auto dd = [&]() { bench::Run({"dd", "if=" + path, "of=/dev/null", "bs=1M", "status=none"}); };
  auto grep = [&](bool exact) {
    return [&, exact]() {
      bench::Run({"grep", exact ? "-c" : "-ci", "-obUaP", exact ? kMarker : "mK8BYTES", path}, true);
    };
  };

  std::printf("image %llu MiB, 8-byte pattern, %d rounds; figures: their time / the search's time\n",
              (unsigned long long)mib, runs);
  std::printf("read: sequential 1 MiB reads through the same view (target >= 0.8, >= 0.6 ignoring case)\n");
  std::printf("%-26s %-22s %6s %6s   %-22s %6s %6s\n", "", "evicted: read", "dd", "grep", "warm: read", "dd",
              "grep");
  struct Pass {
    const char* name;
    bool exact, forwards;
  } passes[] = {{"exact, forwards", true, true},
                {"ignoring case, forwards", false, true},
                {"exact, backwards", true, false},
                {"ignoring case, backwards", false, false}};
  for (const Pass& pass : passes) {
    std::printf("%-26s", pass.name);
    for (int warm = 0; warm < 2; ++warm) {
      std::vector<double> read, versusDD, versusGrep;
      auto timed = [&](const std::function<void()>& work) {
        if (!warm) Evict(path);
        return Seconds(work);
      };
      for (int r = 0; r < runs; ++r) {
        const double theirs = timed(reference);
        const double mine = timed(search(pass.exact, pass.forwards));
        const double ddTime = timed(dd);
        const double grepTime = timed(grep(pass.exact));
        read.push_back(theirs / mine);
        versusDD.push_back(ddTime / mine);
        versusGrep.push_back(grepTime / mine);
      }
      const Spread r = Summary(read);
      char cell[40];
      std::snprintf(cell, sizeof cell, "%.2f (%.2f-%.2f)", r.median, r.lowest, r.highest);
      std::printf(" %-22s %6.2f %6.2f  ", cell, Summary(versusDD).median, Summary(versusGrep).median);
    }
    std::printf("\n");
  }
  store->Release();
  if (!keep) unlink(path.c_str());
  return 0;
}
