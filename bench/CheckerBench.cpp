// The tree checker on the catalog of the 500,000-file benchmark tree (a file
// record and a thread record per file, inserted in shuffled order into an
// HFS Plus catalog of 8 KiB nodes), kept in a file as a volume's catalog
// is. Prints the checker's records per second and, as references measured
// in the same run on the same file, a plain walk of every leaf record with
// an iterator and a sequential read of the whole file.
//
//   bench_CheckerBench [files] [folder for the tree file]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/io/ZBSDFileIO.h"

#include "bench/BenchCatalog.h"

namespace {

using namespace bench;

// A fresh tree over the file, as a volume opens its catalog (cache class 0).
std::unique_ptr<ZIOBTree> OpenTree(const std::string& path, ZBTreeRecord* descriptor, bool writable,
                                   UInt8 cacheSizeClass, UInt16 growth) {
  const int fd = ::open(path.c_str(), writable ? O_RDWR : O_RDONLY);
  if (fd < 0) return nullptr;
  ZIORef file(new ZBSDFileIO(fd, true), false);
  ZIOBTree* raw = nullptr;
  if (ZIOBTree::Create(&raw, file.Get(), descriptor, cacheSizeClass, growth) != noErr) return nullptr;
  return std::unique_ptr<ZIOBTree>(raw);
}

template <typename F>
double Best(int runs, F f) {
  double best = 1e30;
  for (int i = 0; i < runs; i++) {
    const auto start = std::chrono::steady_clock::now();
    if (!f()) return -1;
    best = std::min(best, bench::SecondsSince(start));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const UInt32 files = argc > 1 ? UInt32(std::strtoul(argv[1], nullptr, 10)) : 500000;
  std::string folder = argc > 2 ? argv[2] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  std::string path = folder + "/checker-bench-XXXXXX";
  const int made = ::mkstemp(path.data());
  if (made < 0) {
    std::perror("mkstemp");
    return 1;
  }
  ::close(made);
  const UInt32 kFolders = 500, kNodeSize = 8192;

  ZLargeCatalogRecord* descriptor = ZLargeCatalogRecord::GetShared();
  {
    std::vector<UInt8> header(kNodeSize * 1024, 0);
    BuildHeaderNode(header.data(), kNodeSize, 1024, descriptor->GetMaxKeyLength(), true, true);
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(header.data(), 1, header.size(), out) != header.size()) return 1;
    std::fclose(out);
  }

  // The benchmark tree, built in the file through the cache a volume gives
  // its catalog.
  std::vector<UInt32> order(files);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  auto start = std::chrono::steady_clock::now();
  {
    std::unique_ptr<ZIOBTree> tree = OpenTree(path, descriptor, true, 0, 8192);
    if (!tree) {
      std::fprintf(stderr, "cannot open the tree file\n");
      return 1;
    }
    for (UInt32 i = 0; i < files; i++) {
      const UInt32 n = order[i];
      const UInt32 parent = 16 + n % kFolders;
      const UInt32 id = 1000 + i;
      const std::u16string name = FileName(n);
      for (const Bytes& r : {FileRecord(parent, name, id), ThreadRecord(parent, name, id)}) {
        if (OSErr err = tree->Insert(r.data(), UInt32(r.size()), nullptr)) {
          std::fprintf(stderr, "insert: error %d\n", err);
          return 1;
        }
      }
    }
    if (tree->Flush() != noErr) return 1;
  }
  const double build = bench::SecondsSince(start);

  std::unique_ptr<ZIOBTree> tree = OpenTree(path, descriptor, false, 0, 0);
  if (!tree) return 1;
  const BTreeHeaderRecord h = tree->GetHeader();
  const double records = h.leafRecords;
  const double fileBytes = double(h.totalNodes) * kNodeSize;
  std::printf("%u files, %.0f records; catalog of 8 KiB nodes in a file: depth %d, %u nodes in use (%.1f MB), "
              "built in %.1f s\n",
              files, records, h.treeDepth, h.totalNodes - h.freeNodes, fileBytes / 1e6, build);

  OSErr verified = noErr;
  const double check = Best(3, [&] {
    verified = tree->Verify(nullptr);
    return verified == noErr;
  });
  if (check < 0) {
    std::fprintf(stderr, "the checker found a problem: %d\n", verified);
    return 1;
  }
  size_t walked = 0;
  const double walk = Best(3, [&] {
    ZBTreeIterator it(tree.get());
    walked = 0;
    while (it.Next(nullptr, nullptr)) walked++;
    return it.GetStatus() == noErr && walked == h.leafRecords;
  });
  std::vector<UInt8> buffer(1 << 20);
  const double read = Best(3, [&] {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
    return true;
  });
  tree.reset();
  ::unlink(path.c_str());
  descriptor->Release();
  if (walk < 0 || read < 0) return 1;

  std::printf("checker:   %10.0f records/s  (%.3f s)\n", records / check, check);
  std::printf("leaf walk: %10.0f records/s  (%.3f s)   checker/walk %.2f\n", records / walk, walk, walk / check);
  std::printf("file read: %10.0f MB/s       (%.3f s)   checker/read %.2f\n", fileBytes / 1e6 / read, read,
              read / check);
  return 0;
}
