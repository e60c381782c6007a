// Inserts 500,000 files (a file record and a thread record each) into an
// HFS Plus catalog tree of 8 KiB nodes kept in memory, then looks every
// record up, and does the same with a std::map ordered by the same key
// compare. Prints records per second and the ratios tree / map.
//
//   bench_BTreeInsertBench [files]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZMemoryBTree.h"

#include "bench/BenchCatalog.h"

namespace {

using namespace bench;

// Orders the map by the catalog descriptor's own compare, so tree and map sort alike. CompareKeys
// gets two pointers and no sizes, so the extent of a key has to come from its bytes.
struct KeyLess {
  ZBTreeRecord* descriptor;
  bool operator()(const Bytes& a, const Bytes& b) const { return descriptor->CompareKeys(a.data(), b.data()) < 0; }
};

}  // namespace

int main(int argc, char** argv) {
  const UInt32 files = argc > 1 ? UInt32(std::strtoul(argv[1], nullptr, 10)) : 500000;
  const UInt32 kFolders = 500;

  // Files created in a shuffled order, spread over the folders.
  std::vector<UInt32> order(files);
  std::iota(order.begin(), order.end(), 0);
  // The fixed seed repeats the same order on each run. File records arrive scattered over the key
  // space, while thread records, keyed by the rising id, arrive in ascending order.
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  std::vector<Bytes> records;
  records.reserve(2 * size_t(files));
  for (UInt32 i = 0; i < files; i++) {
    const UInt32 n = order[i];
    // Parents run from 16 to 515 and file ids start at 1000, so a thread key (id, empty name)
    // never equals a file key (parent, name). File 1234 goes to folder 16 + 234 = 250.
    const UInt32 parent = 16 + n % kFolders;
    const UInt32 id = 1000 + i;
    const std::u16string name = FileName(n);
    records.push_back(FileRecord(parent, name, id));
    records.push_back(ThreadRecord(parent, name, id));
  }
  const double count = double(records.size());

  ZLargeCatalogRecord* descriptor = ZLargeCatalogRecord::GetShared();
  ZMemoryBTree* raw;
  if (OSErr err = ZMemoryBTree::Create(&raw, descriptor, 1024, 8192, 0, 1024, 0)) {
    std::fprintf(stderr, "tree: error %d\n", err);
    return 1;
  }
  std::unique_ptr<ZMemoryBTree> tree(raw);

  auto start = std::chrono::steady_clock::now();
  for (const Bytes& r : records) {
    if (OSErr err = tree->Insert(r.data(), UInt32(r.size()), nullptr)) {
      std::fprintf(stderr, "insert: error %d\n", err);
      return 1;
    }
  }
  const double treeInsert = bench::SecondsSince(start);
  start = std::chrono::steady_clock::now();
  size_t found = 0;
  // A record starts with its key, so the whole record serves as the search key; each hit adds 1.
  for (const Bytes& r : records) found += tree->Search(r.data(), nullptr, nullptr, nullptr) == noErr;
  const double treeLookup = bench::SecondsSince(start);
  if (found != records.size()) {
    std::fprintf(stderr, "tree lookups found %zu of %zu\n", found, records.size());
    return 1;
  }

  std::map<Bytes, Bytes, KeyLess> map(KeyLess{descriptor});
  start = std::chrono::steady_clock::now();
  for (const Bytes& r : records) {
    // The leading big-endian length doesn't count its own two bytes, hence the 2 added. A
    // 19-character name gives 6 + 38 = 44, a key of 46 bytes.
    Bytes key(r.begin(), r.begin() + 2 + GetBE16(r.data()));
    map.emplace(std::move(key), r);
  }
  const double mapInsert = bench::SecondsSince(start);
  start = std::chrono::steady_clock::now();
  found = 0;
  for (const Bytes& r : records) {
    // Building the key is part of the map's measured time; the tree searched with the record in
    // place.
    Bytes key(r.begin(), r.begin() + 2 + GetBE16(r.data()));
    found += map.count(key);
  }
  const double mapLookup = bench::SecondsSince(start);

  const BTreeHeaderRecord& h = tree->GetHeader();
  std::printf("%u files, %.0f records; tree of 8 KiB nodes: depth %d, %u nodes in use (%.1f MB)\n", files, count,
              h.treeDepth, h.totalNodes - h.freeNodes, (h.totalNodes - h.freeNodes) * 8192.0 / 1e6);
  // The count cancels out of the ratio: 0.5 s for the map against 0.25 s for the tree prints 2.00,
  // the tree being twice as fast.
  std::printf("insert: tree %10.0f records/s   std::map %10.0f records/s   tree/map %.2f\n", count / treeInsert,
              count / mapInsert, mapInsert / treeInsert);
  std::printf("lookup: tree %10.0f records/s   std::map %10.0f records/s   tree/map %.2f\n", count / treeLookup,
              count / mapLookup, mapLookup / treeLookup);
  // The tree goes before the reference to the descriptor it was created with is given up.
  tree.reset();
  descriptor->Release();
  return found == records.size() ? 0 : 1;
}
