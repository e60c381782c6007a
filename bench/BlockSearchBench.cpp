// The Find of the block editor over a whole volume: an 8-byte pattern
// searched block by block through the volume's I/O view, exact and ignoring
// case, forwards and backwards, against a plain sequential read of the same
// range through the same view in 1 MiB pieces, measured in the same run.
//
//   bench_BlockSearchBench [--size MiB] [--keep]
//
// A file of pseudo-random bytes (default 1 GiB) with a volume header and one
// marker 4 KiB before its end is made in $TMPDIR. Each pass runs with the
// file dropped from the page cache first (posix_fadvise, no root needed)
// and again warm. Figures are reference time over search time: 1.0 means
// the search reads as fast as the plain read.
#include <fcntl.h>
#include <unistd.h>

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

double Seconds(const std::function<void()>& run) {
  const auto t0 = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  UInt64 mib = 1024;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) mib = std::strtoull(argv[++i], nullptr, 10);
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

  std::printf("image %llu MiB, 8-byte pattern, reference: sequential 1 MiB reads through the same view\n",
              (unsigned long long)mib);
  std::printf("%-32s %10s %10s\n", "", "evicted", "warm");
  struct Pass {
    const char* name;
    bool exact, forwards;
  } passes[] = {{"exact, forwards", true, true},
                {"ignoring case, forwards", false, true},
                {"exact, backwards", true, false},
                {"ignoring case, backwards", false, false}};
  for (const Pass& pass : passes) {
    double ratio[2];
    for (int warm = 0; warm < 2; ++warm) {
      if (!warm) Evict(path);
      const double theirs = Seconds(reference);
      if (!warm) Evict(path);
      const double mine = Seconds(search(pass.exact, pass.forwards));
      ratio[warm] = theirs / mine;
    }
    std::printf("%-32s %10.2f %10.2f\n", pass.name, ratio[0], ratio[1]);
  }
  store->Release();
  if (!keep) unlink(path.c_str());
  return 0;
}
