// The catalog rebuild of a volume holding many files, against inserting the
// same catalog records, in the order the rebuild inserts them, into a memory
// B-tree of the same node size in the same run; and the peak memory of the
// whole road on a damaged volume.
//
//   bench_RebuildBench [--files N] [--runs N] [--keep] [--peak-only]
//
// The image (in $TMPDIR, sparse) holds a 20 GiB HFS Plus volume whose catalog
// gets N files (default 100,000) in folders of 1,000, written straight into
// the catalog file as the snapshot benchmark does. It is scanned once; a
// recording rebuild then notes the records each folder and file adds. Timed,
// best of the runs (default 3): the rebuild onto a fresh copy of the image,
// the same records inserted into a memory tree, and the preview rebuild
// (into the memory store, the copy left alone). The ratio rebuild / inserts
// is the rebuild's overhead over its tree work (target at most 3).
//
// The peak: a 1 GiB HFS Plus volume of N files whose catalog root index
// node is zeroed is scanned, previewed (the preview store kept until the
// preview is done with) and rebuilt onto its image by a child process of
// its own; its peak resident size is printed (target at most 120 MB).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JMVirtualRebuild.h"
#include "recovery/engine/JmHfsPlusCatalogRebuild.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/tests/support/ScanTestSupport.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZLargeCatalogRecord.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfsmount/tests/support/LargeCatalogs.h"

#include "bench/BenchCatalog.h"
#include "bench/BenchVolume.h"

namespace {

using bench::Die;
using bench::MakeVolume;
using bench::Seconds;
using bench::ZeroCatalogRoot;

constexpr UInt64 kPeakVolumeBytes = 1ull << 30;

// The rebuild, noting each record and thread it adds, in order.
class RecordingRebuild : public JmHfsPlusCatalogRebuild {
 public:
  RecordingRebuild(ZMacFsVolume* volume, const JmScanResults& scan, std::vector<std::vector<UInt8>>* out,
                   UInt32* nodeSize)
      : JmHfsPlusCatalogRebuild(volume, scan), fOut(out), fNodeSize(nodeSize) {}
  OSErr AddFolder(const ScanCatalogEntry& entry, const HFSUniStr255& name) override {
    const OSErr err = JmHfsPlusCatalogRebuild::AddFolder(entry, name);
    if (err == noErr) Note(entry.GetParentID(), name, entry.GetItemID());
    return err;
  }
  OSErr AddFile(const ScanCatalogEntry& entry, const HFSUniStr255& name, UInt32 newID) override {
    const OSErr err = JmHfsPlusCatalogRebuild::AddFile(entry, name, newID);
    if (err == noErr) Note(entry.GetParentID(), name, newID ? newID : entry.GetItemID());
    return err;
  }

 private:
  void Copy(const UInt8* key) {
    UInt8* record = nullptr;
    UInt32 length = 0;
    if (fNewCatalogTree->Search(key, nullptr, &record, &length) == noErr && record)
      fOut->emplace_back(record, record + length);
  }
  void Note(UInt32 parent, const HFSUniStr255& name, UInt32 id) {
    *fNodeSize = fNewCatalogTree->GetNodeSize();
    std::vector<UInt8> key(kHFSPlusCatalogKeyName + 2 * 255);
    BuildHFSPlusCatalogKey(parent, name.unicode, name.length, key.data());
    Copy(key.data());
    BuildHFSPlusCatalogKey(id, nullptr, 0, key.data());
    Copy(key.data());
  }
  std::vector<std::vector<UInt8>>* fOut;
  UInt32* fNodeSize;
};

// The child's work: scan, preview, rebuild onto the image.
int PeakChild(const std::string& image) {
  testsupport::ScopedPlatformRoot root;
  TestRecoveryHost host;
  host.AnswerPrompt(kPromptWholeVolumeRequested, kPromptOK);
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  JmScavenge scan(&host.progress, &host.mainWindow);
  {
    scantest::ImageVolume volume(image);
    if (!volume.ok() || scan.CollectRecordsResult(volume.get(), false) != 0) Die("scan failed");
  }
  JmScanResults results;
  results.catalogTree = scan.GetCatalogTree();
  results.extentsTree = scan.GetExtentsTree();
  results.usedBlockMap = scan.GetUsedBlockMap();
  results.usedBlockMapBytes = scan.GetUsedBlockMapBytes();
  results.nameList = scan.GetNameList();
  const int fd = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Die("cannot open the image");
  ZIORef store(new ZBSDFileIO(fd, true), false);
  JMHFSPlusVolume* volume = new JMHFSPlusVolume();
  if (volume->OpenOnIO(store.Get(), nullptr)) Die("cannot open the image's volume");
  for (bool preview : {true, false}) {
    std::unique_ptr<JMVirtualRebuild> virtualStore;
    if (preview) {
      virtualStore = std::make_unique<JMVirtualRebuild>(volume);
      host.virtualRebuild = virtualStore.get();
    }
    JmHfsPlusCatalogRebuild rebuild(volume, results);
    if (OSErr err = rebuild.Run(preview)) Die("rebuild failed: " + std::to_string(err));
    host.virtualRebuild = nullptr;
  }
  volume->Release();
  std::printf("%llu files scanned\n", (unsigned long long)scan.GetFileCount());
  return 0;
}

// Runs this program's child mode on the image; its peak resident size in MB.
double PeakMegabytes(const char* self, const std::string& image) {
  const pid_t pid = ::fork();
  if (pid < 0) Die("cannot fork");
  if (pid == 0) {
    ::execl(self, self, "--peak-child", image.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Die("the peak run failed");
  return double(usage.ru_maxrss) / 1024.0;
}

void CopyImage(const std::string& from, const std::string& to) {
  std::filesystem::remove(to);
  const std::string command = "cp --sparse=always '" + from + "' '" + to + "'";
  if (std::system(command.c_str()) != 0) Die("cannot copy the image");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peak-child") return PeakChild(argv[2]);
  UInt32 files = 100000;
  int runs = 3;
  bool keep = false, peakOnly = false;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (a == "--files" && i + 1 < argc) files = UInt32(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--runs" && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (a == "--keep") keep = true;
    else if (a == "--peak-only") peakOnly = true;
    else Die("usage: bench_RebuildBench [--files N] [--runs N] [--keep] [--peak-only]");
  }
  testsupport::ScopedPlatformRoot root;
  const char* tmp = std::getenv("TMPDIR");
  const std::string base = std::string(tmp ? tmp : "/tmp") + "/rebuild-bench-" + std::to_string(::getpid());
  const std::string image = base + ".img", copy = base + "-copy.img";

  // The peak first, while this process holds little.
  MakeVolume(copy, files, kPeakVolumeBytes);
  ZeroCatalogRoot(copy);
  const double peak = PeakMegabytes(argv[0], copy);
  if (!keep) std::filesystem::remove(copy);
  std::printf("peak of scan, preview and rebuild, 1 GiB volume, root index node zeroed: %.0f MB (target <= 120)\n",
              peak);
  if (peakOnly) return 0;

  double t = Seconds([&] { MakeVolume(image, files); });
  std::printf("image with %u files made in %.1f s\n", files, t);

  TestRecoveryHost host;
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  JmScavenge scan(&host.progress, &host.mainWindow);
  {
    scantest::ImageVolume volume(image);
    if (!volume.ok()) Die("cannot open the volume");
    t = Seconds([&] {
      if (scan.CollectRecordsResult(volume.get(), false) != 0) Die("scan failed");
    });
  }
  std::printf("scanned in %.1f s: %llu files\n", t, (unsigned long long)scan.GetFileCount());
  JmScanResults results;
  results.catalogTree = scan.GetCatalogTree();
  results.extentsTree = scan.GetExtentsTree();
  results.usedBlockMap = scan.GetUsedBlockMap();
  results.usedBlockMapBytes = scan.GetUsedBlockMapBytes();
  results.nameList = scan.GetNameList();

  // One rebuild of a fresh copy; with `preview` into the memory store.
  std::vector<std::vector<UInt8>> records;
  UInt32 nodeSize = 0;  // of the rebuild's catalog tree
  auto rebuild = [&](bool preview, bool record) {
    CopyImage(image, copy);
    const int fd = ::open(copy.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) Die("cannot open the copy");
    ZIORef store(new ZBSDFileIO(fd, true), false);
    JMHFSPlusVolume* volume = new JMHFSPlusVolume();
    if (volume->OpenOnIO(store.Get(), nullptr)) Die("cannot open the copy's volume");
    std::unique_ptr<JMVirtualRebuild> virtualStore;
    if (preview) {
      virtualStore = std::make_unique<JMVirtualRebuild>(volume);
      host.virtualRebuild = virtualStore.get();
    }
    OSErr err = noErr;
    const double seconds = Seconds([&] {
      if (record) {
        RecordingRebuild r(volume, results, &records, &nodeSize);
        err = r.Run(preview);
      } else {
        JmHfsPlusCatalogRebuild r(volume, results);
        err = r.Run(preview);
      }
    });
    if (err) Die("rebuild failed: " + std::to_string(err));
    host.virtualRebuild = nullptr;
    volume->Release();
    return seconds;
  };
  rebuild(false, true);
  std::printf("the rebuild adds %zu records\n", records.size());
  if (nodeSize == 0) Die("the rebuild added no record");

  // Pre-sized, or grown in fixed steps (32 nodes, 32 more at a time): the
  // cost of packing a tree each time it runs out of nodes.
  auto inserts = [&](bool presized) {
    ZMemoryBTree* tree = nullptr;
    ZBTreeRecord* keys = ZLargeCatalogRecord::GetShared();
    // Sized for the records up front, so that only tree work is timed.
    UInt64 bytes = 0;
    for (const std::vector<UInt8>& r : records) bytes += r.size() + 2;
    const UInt32 nodes = presized ? UInt32(std::min<UInt64>(bytes * 2 / nodeSize + 64, kBTreeMaxNodes)) : 32;
    if (ZMemoryBTree::Create(&tree, keys, nodes, nodeSize, 0, presized ? 256 : 32, 3)) Die("no memory tree");
    for (const std::vector<UInt8>& r : records)
      if (OSErr err = tree->Insert(r.data(), UInt32(r.size()), nullptr)) Die("insert failed: " + std::to_string(err));
    delete tree;
    keys->Release();
  };

  double disk = 1e30, memory = 1e30, grown = 1e30, preview = 1e30;
  for (int r = 0; r < runs; r++) {
    disk = std::min(disk, rebuild(false, false));
    memory = std::min(memory, Seconds([&] { inserts(true); }));
    grown = std::min(grown, Seconds([&] { inserts(false); }));
    preview = std::min(preview, rebuild(true, false));
  }
  std::printf("rebuild onto the copy   %.3f s\n", disk);
  std::printf("memory tree inserts     %.3f s  (%zu records, %u-byte nodes)\n", memory, records.size(),
              unsigned(nodeSize));
  std::printf("ratio rebuild / inserts %.2f (target <= 3)\n", disk / memory);
  std::printf("inserts, tree grown     %.3f s  ratio rebuild / these %.2f\n", grown, disk / grown);
  std::printf("preview rebuild         %.3f s  ratio %.2f (target <= 3)\n", preview, preview / memory);
  std::filesystem::remove(copy);
  if (!keep) std::filesystem::remove(image);
  return 0;
}
