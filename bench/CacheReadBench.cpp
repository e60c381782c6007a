// Reading a disk image through a chunked view and a block cache, against
// pread of the same bytes in the same run, with the page cache warm.
//
//   bench_CacheReadBench [image] [--size MiB] [--runs N] [--keep]
//
// Without an image a 1 GiB file of pseudo-random bytes is made in $TMPDIR
// (removed afterwards unless --keep). Figures are throughput ratios: 1.0
// means as fast as pread; above 1 is faster.
//
// The headline reads the image in requests of one size through the cache
// (CopyBlocksOut) against pread of the same size; the rows after it read a
// block at a time through GetBlock, against 4 KiB preads and against preads
// of the buffer size. Our run and the reference run take turns N times
// (default 7), so that both see the same load on a shared machine; each row
// gives the median of the N ratios and their lowest and highest.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "storage/cache/ZIOCache.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZChunkedIO.h"

namespace {

constexpr UInt32 kBlock = 4096;

int gRuns = 7;

double Time(const std::function<uint64_t()>& run, uint64_t* check) {
  auto t0 = std::chrono::steady_clock::now();
  *check = run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void Expect(uint64_t got, uint64_t want, const char* what);

// The reference and our run in turns; each run's fold of the bytes it read
// must be `want`. Prints reference time over ours: median, lowest, highest.
void Compare(const char* label, const std::function<uint64_t()>& reference, const std::function<uint64_t()>& ours,
             uint64_t want) {
  std::vector<double> ratios;
  for (int i = 0; i < gRuns; i++) {
    uint64_t check = 0;
    double theirs = Time(reference, &check);
    Expect(check, want, "the reference");
    double mine = Time(ours, &check);
    Expect(check, want, label);
    ratios.push_back(theirs / mine);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("%-44s %8.2f %8.2f %8.2f\n", label, ratios[ratios.size() / 2], ratios.front(), ratios.back());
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
    else if (a == "--runs" && i + 1 < argc)
      gRuns = std::max(1, std::atoi(argv[++i]));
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
        const UInt32 n = UInt32(std::min<uint64_t>(request, bytes - at));
        pread(fd, buf.data(), n, off_t(at));
        for (UInt32 o = 0; o < n; o += kBlock) x ^= Fold(buf.data() + o);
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
  // Block at a time through GetBlock, with the caller's copy as pread makes.
  auto blockRun = [&](ZIOCache* cache, bool random) {
    return [&, cache, random]() {
      cache->DiscardAll();
      uint64_t x = 0;
      void* p;
      auto one = [&](uint64_t b) {
        if (cache->GetBlock(b, &p) != noErr) std::abort();
        std::memcpy(buf.data(), p, kBlock);
        x ^= Fold(buf.data());
      };
      if (random)
        for (uint64_t b : randomBlocks) one(b);
      else
        for (uint64_t b = 0; b < blocks; b++) one(b);
      return x;
    };
  };
  // Sequential requests of `request` bytes through CopyBlocksOut.
  auto requestRun = [&](ZIOCache* cache, UInt32 request) {
    return [&, cache, request]() {
      const UInt32 perRequest = request / kBlock;
      cache->DiscardAll();
      uint64_t x = 0;
      for (uint64_t b = 0; b < blocks; b += perRequest) {
        const UInt32 n = UInt32(std::min<uint64_t>(perRequest, blocks - b));
        if (cache->CopyBlocksOut(buf.data(), b, n) != noErr) std::abort();
        for (UInt32 o = 0; o < n * kBlock; o += kBlock) x ^= Fold(buf.data() + o);
      }
      return x;
    };
  };
  auto newCache = [&](UInt64 wanted) {
    ZIOCache* cache = nullptr;
    if (ZIOCache::Create(&cache, chunked, wanted, nullptr) != noErr) std::abort();
    return std::unique_ptr<ZIOCache>(cache);
  };

  uint64_t seqFold, ranFold;
  double seq4k = Time(preadSeq(kBlock), &seqFold);
  double ran4k = Time(preadRandom, &ranFold);

  std::printf("image %s, %llu MiB, %u-byte blocks, page cache warm, %d runs\n", image.c_str(),
              (unsigned long long)(bytes >> 20), kBlock, gRuns);
  std::printf("reference: pread of 4 KiB, sequential %.0f MiB/s, random %.0f reads/s\n",
              double(bytes) / seq4k / 1048576, double(randomBlocks.size()) / ran4k);
  std::printf("%-44s %8s %8s %8s\n", "", "median", "lowest", "highest");

  std::printf("sequential requests through the cache, vs pread of the same size:\n");
  for (UInt64 wanted : {256, 1024}) {
    std::unique_ptr<ZIOCache> cache = newCache(wanted);
    const UInt32 bufferBytes = UInt32(cache->GetBlocksPerBuffer()) * kBlock;
    for (UInt32 request : {kBlock, bufferBytes, UInt32(1) << 20}) {
      if (request > buf.size()) continue;
      char label[80];
      std::snprintf(label, sizeof label, "  %u KiB buffers, %u KiB requests", bufferBytes / 1024, request / 1024);
      Compare(label, preadSeq(request), requestRun(cache.get(), request), seqFold);
    }
  }

  std::printf("a block at a time (GetBlock and a copy):\n");
  Compare("  chunked view, no cache, sequential", preadSeq(kBlock), chunkedSeq, seqFold);
  Compare("  chunked view, no cache, random", preadRandom, chunkedRandom, ranFold);
  for (UInt64 wanted : {256, 1024}) {
    std::unique_ptr<ZIOCache> cache = newCache(wanted);
    const UInt32 bufferBytes = UInt32(cache->GetBlocksPerBuffer()) * kBlock;
    char label[80];
    std::snprintf(label, sizeof label, "  %u KiB buffers, sequential", bufferBytes / 1024);
    Compare(label, preadSeq(kBlock), blockRun(cache.get(), false), seqFold);
    std::snprintf(label, sizeof label, "  %u KiB buffers, random", bufferBytes / 1024);
    Compare(label, preadRandom, blockRun(cache.get(), true), ranFold);
    std::snprintf(label, sizeof label, "    sequential, vs pread of %u KiB", bufferBytes / 1024);
    Compare(label, preadSeq(bufferBytes), blockRun(cache.get(), false), seqFold);
  }
  std::printf("(ratios: pread time / our time for the same bytes; above 1 is faster than pread)\n");
  close(fd);
  if (made && !keep) unlink(image.c_str());
  return 0;
}
