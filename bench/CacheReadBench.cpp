// Reading a disk image through a chunked view and a block cache, against
// pread of the same bytes in the same run, with the page cache warm.
//
//   bench_CacheReadBench [image] [--size MiB] [--keep]
//
// Without an image a 1 GiB file of pseudo-random bytes is made in $TMPDIR
// (removed afterwards unless --keep). Figures are throughput ratios: 1.0
// means as fast as pread; above 1 is faster.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "storage/cache/ZIOCache.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZChunkedIO.h"

namespace {

constexpr UInt32 kBlock = 4096;

// Best of three runs; *check gets the run's fold of the bytes it read, so
// that every way of reading can be checked against pread.
double Seconds(const std::function<uint64_t()>& run, uint64_t* check, int repeats = 3) {
  double best = 1e30;
  for (int i = 0; i < repeats; i++) {
    auto t0 = std::chrono::steady_clock::now();
    *check = run();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  return best;
}

uint64_t Fold(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p + 8, sizeof v);
  return v;
}

void Expect(uint64_t got, uint64_t want, const char* what) {
  if (got == want) return;
  std::fprintf(stderr, "%s read other bytes than pread\n", what);
  std::exit(1);
}

bool MakeImage(const std::string& path, uint64_t bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  std::vector<uint64_t> chunk((1 << 20) / 8);
  std::mt19937_64 rng(42);
  for (uint64_t done = 0; done < bytes; done += chunk.size() * 8) {
    for (auto& w : chunk) w = rng();
    if (write(fd, chunk.data(), chunk.size() * 8) != ssize_t(chunk.size() * 8)) {
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

void Warm(int fd, uint64_t bytes) {
  std::vector<uint8_t> buf(1 << 20);
  for (int pass = 0; pass < 2; pass++)
    for (uint64_t at = 0; at < bytes; at += buf.size())
      if (pread(fd, buf.data(), buf.size(), off_t(at)) <= 0) return;
}

}  // namespace

int main(int argc, char** argv) {
  std::string image;
  uint64_t mib = 1024;
  bool keep = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--size" && i + 1 < argc)
      mib = std::strtoull(argv[++i], nullptr, 10);
    else if (a == "--keep")
      keep = true;
    else
      image = a;
  }
  bool made = false;
  if (image.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    image = std::string(tmp && *tmp ? tmp : "/tmp") + "/halvik-bench-" + std::to_string(mib) + "m.img";
    struct stat st;
    if (stat(image.c_str(), &st) != 0 || uint64_t(st.st_size) != mib << 20) {
      std::printf("making %s (%llu MiB)...\n", image.c_str(), (unsigned long long)mib);
      if (!MakeImage(image, mib << 20)) {
        std::perror("image");
        return 1;
      }
      made = true;
    }
  }
  int fd = open(image.c_str(), O_RDONLY);
  if (fd < 0) {
    std::perror(image.c_str());
    return 1;
  }
  struct stat st;
  fstat(fd, &st);
  const uint64_t bytes = uint64_t(st.st_size) / kBlock * kBlock;
  const uint64_t blocks = bytes / kBlock;
  Warm(fd, bytes);

  ZIORef file(new ZBSDFileIO(fd, false), false);
  ZChunkedIORef chunked(file, kBlock);

  std::vector<uint64_t> randomBlocks(65536);
  std::mt19937_64 rng(7);
  for (auto& b : randomBlocks) b = rng() % blocks;

  std::vector<uint8_t> buf(1 << 20);

  auto preadSeq = [&](UInt32 request) {
    return [&, request]() {
      uint64_t x = 0;
      for (uint64_t at = 0; at < bytes; at += request) {
        pread(fd, buf.data(), request, off_t(at));
        for (UInt32 o = 0; o < request; o += kBlock) x ^= Fold(buf.data() + o);
      }
      return x;
    };
  };
  auto preadRandom = [&]() {
    uint64_t x = 0;
    for (uint64_t b : randomBlocks) {
      pread(fd, buf.data(), kBlock, off_t(b * kBlock));
      x ^= Fold(buf.data());
    }
    return x;
  };
  auto chunkedSeq = [&]() {
    uint64_t x = 0;
    for (uint64_t b = 0; b < blocks; b++) {
      chunked->ReadChunks(buf.data(), b, 1, nullptr, 0);
      x ^= Fold(buf.data());
    }
    return x;
  };
  auto chunkedRandom = [&]() {
    uint64_t x = 0;
    for (uint64_t b : randomBlocks) {
      chunked->ReadChunks(buf.data(), b, 1, nullptr, 0);
      x ^= Fold(buf.data());
    }
    return x;
  };
  auto cacheRun = [&](UInt64 wanted, bool random, size_t* bufferBytes, uint64_t* check) {
    ZIOCache* raw = nullptr;
    if (ZIOCache::Create(&raw, chunked, wanted, nullptr) != noErr) std::abort();
    *bufferBytes = size_t(raw->GetBlocksPerBuffer()) * kBlock;
    double s = Seconds(
        [&]() {
          raw->DiscardAll();
          uint64_t x = 0;
          void* p;
          auto one = [&](uint64_t b) {
            if (raw->GetBlock(b, &p) != noErr) std::abort();
            std::memcpy(buf.data(), p, kBlock);  // the caller's copy, as pread makes
            x ^= Fold(buf.data());
          };
          if (random)
            for (uint64_t b : randomBlocks) one(b);
          else
            for (uint64_t b = 0; b < blocks; b++) one(b);
          return x;
        },
        check);
    delete raw;
    return s;
  };

  uint64_t seqFold, ranFold, check;
  double seq4k = Seconds(preadSeq(kBlock), &seqFold);
  double ran4k = Seconds(preadRandom, &ranFold);
  double chunkSeq = Seconds(chunkedSeq, &check);
  Expect(check, seqFold, "chunked view");
  double chunkRan = Seconds(chunkedRandom, &check);
  Expect(check, ranFold, "chunked view");

  std::printf("image %s, %llu MiB, %u-byte blocks, page cache warm\n", image.c_str(),
              (unsigned long long)(bytes >> 20), kBlock);
  std::printf("reference: pread of 4 KiB, sequential %.0f MiB/s, random %.0f reads/s\n",
              double(bytes) / seq4k / 1048576, double(randomBlocks.size()) / ran4k);
  std::printf("%-34s %12s %12s\n", "", "sequential", "random");
  std::printf("%-34s %12.2f %12.2f\n", "chunked view, no cache", seq4k / chunkSeq, ran4k / chunkRan);
  for (UInt64 wanted : {256, 1024}) {
    size_t bufferBytes = 0, unused = 0;
    double cs = cacheRun(wanted, false, &bufferBytes, &check);
    Expect(check, seqFold, "cache");
    double cr = cacheRun(wanted, true, &unused, &check);
    Expect(check, ranFold, "cache");
    double seqBig = Seconds(preadSeq(UInt32(bufferBytes)), &check);
    Expect(check, seqFold, "pread");
    char label[80];
    std::snprintf(label, sizeof label, "cache of %llu blocks (%zu KiB buffers)",
                  (unsigned long long)wanted, bufferBytes / 1024);
    std::printf("%-34s %12.2f %12.2f\n", label, seq4k / cs, ran4k / cr);
    std::snprintf(label, sizeof label, "  same, vs pread of %zu KiB", bufferBytes / 1024);
    std::printf("%-34s %12.2f %12s\n", label, seqBig / cs, "");
  }
  std::printf("(ratios: pread time / our time for the same bytes)\n");
  close(fd);
  if (made && !keep) unlink(image.c_str());
  return 0;
}
