// The catalog search's walk against the tree checker's leaf walk of the
// same catalog, in the same run: an HFS Plus volume of our formatter with
// 10^5 files (names as the benchmark catalogs give them, 1 % of them
// holding "Invoice") filled through the File Manager, searched by name
// ("contains", ignoring case) for a text no name holds and for the text 1 %
// hold. Prints records per second of both and the ratio search / checker.
//
//   bench_CatalogSearchBench [--files N] [--runs N] [--keep] [--image PATH]
//
// --image searches a volume made before with --keep instead of a new one.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchCatalog.h"
#include "bench/BenchSupport.h"
#include "blockeditor/base/ProbeVolumeOnIO.h"
#include "blockeditor/search/QXCatalogSearch.h"
#include "blockeditor/search/QXCatalogSearchStrategy.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace {

using bench::Die;
using bench::Seconds;

// Counts what the search finds.
class Counter : public QXCatalogResults {
 public:
  void BeginResults() override { hits = 0; }
  void AddHit(const QXCatalogHit&, const QXCatalogPosition&) override { ++hits; }
  void SetVolume(ZMacFsVolume*, ZIOBTree*, Boolean) override {}
  void EnableOpen() override {}
  void DisableOpen() override {}
  void SelectFirstHit() override {}
  void ShowResults() override {}
  UInt32 hits = 0;
};

class BenchSearch : public QXCatalogSearch {
 public:
  using QXCatalogSearch::QXCatalogSearch;
  bool failed = false;

 protected:
  void ShowSearchFailed() override { failed = true; }
  void ShowNothingFound() override {}
};

std::u16string BenchName(UInt32 n) {
  if (n % 100 != 7) return bench::FileName(n);
  const std::string text = "Invoice " + std::to_string(n) + ".pdf";
  return std::u16string(text.begin(), text.end());
}

void Fill(const std::string& image, UInt32 files) {
  hfstest::MountedImage volume(image);
  if (!volume.ok()) Die("cannot mount the image");
  FSRef folder = volume.root;
  for (UInt32 i = 0; i < files; i++) {
    if (i % 1000 == 0) folder = hfstest::MakeFolder(volume.root, hfstest::U("Folder " + std::to_string(i / 1000)));
    hfstest::MakeFile(folder, BenchName(i));
  }
}

}  // namespace

int main(int argc, char** argv) {
  UInt32 files = 100000;
  int runs = 3;
  bool keep = false;
  std::string given;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--files" && i + 1 < argc) files = UInt32(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "--keep") keep = true;
    else if (a == "--image" && i + 1 < argc) given = argv[++i];
    else Die("usage: bench_CatalogSearchBench [--files N] [--runs N] [--keep] [--image PATH]");
  }
  testsupport::ScopedPlatformRoot root;
  const char* tmp = std::getenv("TMPDIR");
  const std::string image = !given.empty() ? given
                                           : std::string(tmp ? tmp : "/tmp") + "/catalog-search-bench-" +
                                                 std::to_string(::getpid()) + ".img";
  if (given.empty()) {
    std::printf("making an HFS Plus volume with %u files...\n", files);
    if (!hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, 512ull << 20, "Search Bench")) Die("cannot format");
    Fill(image, files);
    if (keep) std::printf("kept %s\n", image.c_str());
  }

  const int fd = ::open(image.c_str(), O_RDONLY);
  if (fd < 0) Die("cannot open the image");
  ZIORef io(new ZBSDFileIO(fd, true), false);

  // The reference: the checker over the same catalog, opened as the search
  // opens it.
  QXVolumeProbe probe;
  if (ProbeVolumeOnIO(io.Get(), &probe) != noErr) Die("cannot open the volume");
  const double records = probe.catalogTree->GetLeafRecordCount();
  double check = 1e30;
  for (int r = 0; r < runs; r++) {
    OSErr verified = noErr;
    check = std::min(check, Seconds([&] { verified = probe.catalogTree->Verify(nullptr); }));
    if (verified != noErr) Die("the checker found a problem");
  }
  probe.volume->Release();

  struct Case {
    const char* label;
    std::u16string text;
  } cases[] = {{"no name holds it", u"Nowhere at all"}, {"1 % of names hold it", u"invoice"}};
  for (const Case& c : cases) {
    Counter counter;
    double best = 1e30;
    for (int r = 0; r < runs; r++) {
      BenchSearch search(io.Get(), nullptr, new QXCatFileNameStrategy(false, QXNameSearcher::kContains), &counter);
      best = std::min(best, Seconds([&] { search.Search(c.text.data(), UInt32(c.text.size())); }));
      if (search.failed) Die("the search failed");
    }
    std::printf("name contains, %-22s %6u hits  search %10.0f records/s  checker %10.0f records/s  "
                "ratio %.2f (target >= 0.5)\n",
                c.label, counter.hits, records / best, records / check, check / best);
  }
  if (!keep && given.empty()) std::remove(image.c_str());
  return 0;
}
