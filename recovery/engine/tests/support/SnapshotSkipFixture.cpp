/*
 * Prepares a volume on which a deleted folder's catalog records survive in the snapshot tool's
 * volume files, then checks that a whole-volume scan leaves those files alone.
 * MakeSnapshotSkipVolume formats and mounts an image, fills it, runs the tool through
 * SnapshotToolRun, deletes the folder, unmounts, and only then reads and damages the raw image.
 * The order matters: the save must see the folder, and the snapshot files must be located while
 * the catalog is still readable. ExpectSnapshotFilesSkipped scans twice, wiping the snapshot
 * headers in between, so it leaves the image changed. Log sink, device records and private file
 * system are process-wide state that SnapshotToolRun sets up and clears.
 */
#include "recovery/engine/tests/support/SnapshotSkipFixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "devices/DeviceInfo.h"
#include "devices/privileged/PrivateFsClient.h"
#include "formats/PartitionMapFormat.h"
#include "foundation/UnicodeNames.h"
#include "platform/disks/IOKitLib.h"
#include "platform/files/Files.h"
#include "platform/toolbox/MemoryManager.h"
#include "recovery/engine/JmScavenge.h"
#include "recovery/engine/ScanRecords.h"
#include "recovery/engine/tests/support/ScanTestSupport.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "snapshot/KwVolumeHeader.h"
#include "snapshot/SnapshotLog.h"
#include "snapshot/SnapwardenTool.h"
#include "snapshot/VolumeSnapshot.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/btree/ZMemoryBTree.h"
#include "storage/btree/tests/BTreeInvariants.h"
#include "storage/io/ZBSDFileIO.h"
#include "volumes/hfs/HFSFormatter.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZMacFsVolume.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"

namespace scanfix {

namespace {

const std::string kInstallScript = std::string(HALVIK_SOURCE_DIR) + "/scripts/install-suite.sh";

// Returns false every time, so a failing caller can set the message and leave in one statement.
// The pointer must not be null.
bool NoteProblem(std::string* problem, const std::string& why) {
  *problem = why;
  return false;
}

// Sector 0 holds the driver descriptor and sectors 1 to 63 the map, so the partition begins at
// byte 64 * 512 = 32768.
constexpr UInt32 kSavedPartitionStart = 64;  // sectors
constexpr int kPartitionIndex = 2;           // the map's own entry is the first

// A sparse image with an Apple partition map (512-byte blocks) whose one
// Apple_HFS partition holds an HFS Plus volume of our formatter. The map is
// built in a few sectors, so that a large image never sits in memory.
bool MakeOnePartitionDisk(const std::string& image, UInt64 volumeBytes, std::string* problem) {
  const UInt64 volumeSectors = volumeBytes / 512;
  // The last 64 sectors belong to no map entry. A 1 MiB volume has 2048 sectors and gives a disk
  // of 64 + 2048 + 64 = 2176.
  const UInt64 diskSectors = kSavedPartitionStart + volumeSectors + 64;
  // Map entries hold 32-bit sector counts, so this check has to come before the narrowing cast in
  // the entries table.
  if (volumeSectors > 0xFFFFFFFFull) return NoteProblem(problem, "volume too large for the map");
  std::vector<UInt8> head(kSavedPartitionStart * 512, 0);
  // The disk can pass 32 bits even when the volume does not: 0xFFFFFFFF volume sectors make
  // 0x10000007F disk sectors. A bare cast would turn that into 0x7F, so the count is capped
  // instead.
  BuildDriverDescriptor(head.data(), 512, 512, UInt32(std::min<UInt64>(diskSectors, 0xFFFFFFFFull)));
  struct Entry {
    const char* name;
    const char* type;
    UInt32 start, count;
  } entries[] = {{"Apple", "Apple_partition_map", 1, 63}, {"Saved", "Apple_HFS", kSavedPartitionStart, UInt32(volumeSectors)}};
  for (size_t i = 0; i < 2; ++i) {
    // Entry i goes in sector i + 1 because the driver descriptor has sector 0: the map's own entry
    // lands at byte 512, the HFS partition's at byte 1024.
    UInt8* e = head.data() + (i + 1) * 512;
    BuildMapEntry(e, 2, entries[i].start, entries[i].count,
                  kPMStatusValid | kPMStatusAllocated | kPMStatusInUse | kPMStatusReadable | kPMStatusWritable);
    SetMapEntryName(e, entries[i].name, std::strlen(entries[i].name));
    SetMapEntryType(e, entries[i].type, std::strlen(entries[i].type));
  }
  const int fd = ::open(image.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return NoteProblem(problem, "cannot create " + image);
  ZIORef store(new ZBSDFileIO(fd, true), false);
  // Extending the file by truncation sets its full length without writing the volume area, which
  // then reads as zeros. Only the 32 KiB head is written here; the formatter fills in the volume
  // afterwards.
  if (::ftruncate(fd, off_t(diskSectors * 512)) != 0 ||
      ::pwrite(fd, head.data(), head.size(), 0) != ssize_t(head.size()))
    return NoteProblem(problem, "cannot write " + image);
  HFSFormatOptions options;
  options.kind = HFSVolumeKind::kHFSPlus;
  options.name = "Saved";
  HFSFormatter formatter(options);
  if (formatter.Format(store.Get(), kSavedPartitionStart * 512, volumeBytes) != noErr)
    return NoteProblem(problem, "formatter: " + formatter.GetProblem());
  return true;
}

// Returns 0 when the lookup fails, which no catalog item has as its ID.
UInt32 NodeIDOf(const FSRef& ref) {
  FSCatalogInfo info{};
  if (FSGetCatalogInfo(&ref, kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr) != noErr) return 0;
  return info.nodeID;
}

// Collects the children before deleting any, so that the catalog does not change under the open
// iterator. The listing is flat: a subfolder that still has contents makes its own delete fail,
// and the function returns false.
bool DeleteFolder(const FSRef& folder) {
  FSIterator it = nullptr;
  if (FSOpenIterator(&folder, kFSIterateFlat, &it) != noErr) return false;
  std::vector<FSRef> refs;
  for (;;) {
    ItemCount n = 0;
    FSRef ref{};
    const OSErr err = FSGetCatalogInfoBulk(it, 1, &n, nullptr, kFSCatInfoNone, nullptr, &ref, nullptr, nullptr);
    // The item is kept before the error is looked at, since the last item may arrive together with
    // the end-of-list result. Any error ends the loop; if it stopped early, the final delete fails
    // because the folder is not empty.
    if (n == 1) refs.push_back(ref);
    if (err) break;
  }
  FSCloseIterator(it);
  for (const FSRef& ref : refs)
    if (FSDeleteObject(&ref) != noErr) return false;
  return FSDeleteObject(&folder) == noErr;
}

// The data fork extents of a file in the root folder, from our volume
// model on the undamaged image.
bool RootFileExtents(const FixtureVolume& v, const unsigned char* name, std::vector<ListedExtent>* out) {
  OpenedVolume volume(v);
  ZIOBTree* catalog = nullptr;
  ZIOBTree* extents = nullptr;
  if (!volume.ok() || volume.get()->GetCatalogTree(&catalog, nullptr) != noErr ||
      volume.get()->GetExtentsTree(&extents, nullptr) != noErr)
    return false;
  HFSUniStr255 unicode;
  PascalToUnicodeName(name, &unicode, nullptr, 0, 255);
  TreePosition position;
  UInt8* record = nullptr;
  UInt32 length = 0;
  if (FindLargeCatalogRecord(catalog, kHFSRootFolderID, unicode, &position, &record, &length) != noErr) return false;
  // The record is copied out of the catalog tree before the extents tree is read, so the extent
  // lookup does not depend on how long the tree keeps its buffer.
  const std::vector<UInt8> copy(record, record + length);
  Handle list = nullptr;
  if (NewLargeExtentList(&list, 0) != noErr) return false;
  // The extents tree is needed for a fragmented file, as an HFS Plus catalog record holds only the
  // first eight extents of a fork.
  const bool ok = GetLargeForkExtents(copy.data(), length, extents, kDataForkType, list, false, 0) == noErr;
  out->clear();
  for (UInt32 i = 0; ok && i < GetLargeExtentCount(list); ++i)
    if (GetLargeExtents(list)[i].blockCount)
      out->push_back({GetLargeExtents(list)[i].startBlock, GetLargeExtents(list)[i].blockCount});
  DisposeHandle(list);
  // A file with no blocks counts as a failure, which is what lets the caller use the first extent
  // without a check.
  return ok && !out->empty();
}

}  // namespace

namespace {

class QuietLog : public SnapshotLogSink {
 public:
  void Open(const char*, int, int) override {}
  void Send(int, const char*) override {}
  void Close() override {}
};

// Global because the log keeps a pointer to it for as long as a SnapshotToolRun lives.
QuietLog gQuietLog;

}  // namespace

SnapshotToolRun::SnapshotToolRun() {
  IORegistryRefresh();
  DeviceInfoForget();
  ResetSnapshotLog();
  SetSnapshotLogSink(&gQuietLog);
}

// Must run after the saved volumes are unmounted, since it unloads the private file system. The
// sink is detached before the log is reset, the reverse of the constructor.
SnapshotToolRun::~SnapshotToolRun() {
  PrivateFsUnload();
  SetSnapshotLogSink(nullptr);
  ResetSnapshotLog();
  DeviceInfoForget();
}

int SnapshotToolRun::Run() {
  // The tool refuses to run beside another process of its user and
  // command name: this program takes a name of its own.
  const std::string name = "scantest-" + std::to_string(::getpid());
  ::prctl(PR_SET_NAME, name.c_str(), 0, 0, 0);
  // A writable array, because argv takes non-const strings; the list ends in a null pointer as for
  // a real main. The thread name set above stays in force after the tool returns.
  char program[] = "Snapwarden";
  char* argv[] = {program, nullptr};
  return SnapwardenMain(1, argv);
}

bool InstallSuiteForSnapshots(std::string* problem) {
  if (!testsupport::IsRoot()) return NoteProblem(problem, "the snapshot tool runs as root");
  const char* root = std::getenv("HALVIK_ROOT");
  // Refusing an unset root and "/" before the script starts keeps the suite from being installed
  // over the running system.
  if (root == nullptr || std::string(root) == "/") return NoteProblem(problem, "no private platform root");
  testsupport::RunResult installed = testsupport::Run({"bash", kInstallScript, HALVIK_BINARY_DIR, root});
  if (installed.exitCode != 0) return NoteProblem(problem, "install-suite.sh: " + installed.err);
  return true;
}

bool MakeSnapshotSkipVolume(const std::string& folder, UInt64 volumeBytes, SnapshotSkipVolume* out,
                            std::string* problem) {
  *out = SnapshotSkipVolume();
  if (!InstallSuiteForSnapshots(problem)) return false;

  // The tool snapshots volumes on partitions.
  const std::string image = folder + "/snapshot.img";
  if (!MakeOnePartitionDisk(image, volumeBytes, problem)) return false;
  {
    // The hfstest helpers return no status here, so trouble in them is noticed by comparing the
    // count of recorded test parts before and after. This needs a running test: outside one,
    // current_test_info() is null.
    const int failuresBefore =
        ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    // Declared before the mounted image so that, on every way out of this block, the image is
    // destroyed first and the file system unloaded after it.
    SnapshotToolRun run;
    hfstest::MountedImage volume(image, false, kPartitionIndex);
    if (!volume.ok()) return NoteProblem(problem, "cannot mount " + image);
    using hfstest::U;
    const FSRef kept = hfstest::MakeFolder(volume.root, U("Kept"));
    out->keptIDs.push_back(NodeIDOf(kept));
    out->names[out->keptIDs.back()] = u"Kept";
    for (int i = 0; i < 3; ++i) {
      const std::u16string name = U("Kept " + std::to_string(i));
      out->keptIDs.push_back(NodeIDOf(hfstest::MakeFile(kept, name, "kept data " + std::to_string(i))));
      out->names[out->keptIDs.back()] = name;
    }
    const FSRef doomed = hfstest::MakeFolder(volume.root, U("Doomed"));
    out->deletedFolderID = NodeIDOf(doomed);
    out->names[out->deletedFolderID] = u"Doomed";
    for (int i = 0; i < 4; ++i) {
      const std::u16string name = U("Doomed " + std::to_string(i));
      // Size and letter differ per file: file 0 has 1000 bytes of 'a', file 3 has 1300 bytes of
      // 'd'.
      out->deletedFileIDs.push_back(
          NodeIDOf(hfstest::MakeFile(doomed, name, std::string(1000 + 100 * i, char('a' + i)), "rsrc")));
      out->names[out->deletedFileIDs.back()] = name;
    }
    // The folder must still exist here, so that the save takes in the catalog nodes with its
    // records. Deleting it earlier would leave nothing for the second scan to find.
    const int status = run.Run();
    if (status != 0) return NoteProblem(problem, "the snapshot tool ended with " + std::to_string(status));
    if (!DeleteFolder(doomed)) return NoteProblem(problem, "cannot delete the folder");
    volume.Unmount();
    if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore)
      return NoteProblem(problem, "a File Manager call failed");
  }

  if (!DescribeVolume(image, kSavedPartitionStart * 512, volumeBytes, &out->volume, problem)) return false;
  out->volume.label = "Snapshot";
  for (const unsigned char* name : {kKwVolumeFileName, kKwVolumeFile2Name}) {
    std::vector<ListedExtent> extents;
    if (!RootFileExtents(out->volume, name, &extents))
      return NoteProblem(problem, std::string("no snapshot volume file ") + reinterpret_cast<const char*>(name + 1));
    const UInt64 at = out->volume.BlockOffset(extents[0].firstBlock);
    UInt8 header[16] = {};
    const int fd = ::open(image.c_str(), O_RDONLY | O_CLOEXEC);
    const bool read = fd >= 0 && ::pread(fd, header, sizeof header, off_t(at)) == ssize_t(sizeof header);
    if (fd >= 0) ::close(fd);
    // Checking signature and file type proves that the computed offset really is the header,
    // because WipeSnapshotHeaders later overwrites the image at this place.
    if (!read || GetBE32(header + KwVolumeHeader::kSignatureOffset) != KwVolumeHeader::kSignature ||
        GetBE32(header + KwVolumeHeader::kFileTypeOffset) != KwVolumeHeader::kFileType)
      return NoteProblem(problem, "no snapshot volume header where the file starts");
    out->snapshotHeaders.push_back(at);
    out->snapshotExtents.push_back(extents);
  }
  // Free nodes could still hold the deleted records and let a scan find them outside the snapshot
  // files. They are cleared before the catalog header, since the header node of an HFS Plus tree
  // carries the map of used nodes.
  if (!ZeroFreeCatalogNodes(out->volume, problem)) return false;
  DamageReport report;
  return ApplyDamage(out->volume, Damage::kCatalogHeaderZeroed, &report, problem);
}

bool WipeSnapshotHeaders(const SnapshotSkipVolume& volume, std::string* problem) {
  const std::vector<UInt8> zeros(KwVolumeHeader::kSize, 0);
  const int fd = ::open(volume.volume.image.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return NoteProblem(problem, "cannot open " + volume.volume.image);
  bool ok = true;
  // After one failed write the remaining headers are left alone, but the file is still closed.
  // Only the header bytes go; the saved blocks behind them stay.
  for (UInt64 at : volume.snapshotHeaders)
    ok = ok && ::pwrite(fd, zeros.data(), zeros.size(), off_t(at)) == ssize_t(zeros.size());
  ::close(fd);
  return ok || NoteProblem(problem, "cannot wipe the snapshot headers");
}

namespace {

// One whole-volume scan; the scanned items by ID.
std::map<UInt32, scantest::ScannedItem> Scan(const SnapshotSkipVolume& s, std::vector<ScanSkipRange>* skips) {
  const std::string before = testsupport::Sha256(s.volume.image);
  TestRecoveryHost host;
  host.AnswerPrompt(kPromptWholeVolumeNeeded, kPromptOK);
  host.scanPastRecordCount = false;
  // Holds pointers into the host, so the host is declared first and outlives it.
  JmScavenge scan(&host.progress, &host.mainWindow);
  {
    // The volume is closed at the end of this block, before the image is hashed again and the
    // results are read from the scan.
    OpenedVolume volume(s.volume);
    EXPECT_TRUE(volume.ok()) << volume.error();
    if (!volume.ok()) return {};
    EXPECT_EQ(scan.CollectRecordsResult(volume.get(), false), 0);
  }
  EXPECT_EQ(testsupport::Sha256(s.volume.image), before) << "the scan wrote to the image";
  EXPECT_EQ(host.prompts, std::vector<SInt16>{kPromptWholeVolumeNeeded});
  EXPECT_TRUE(scan.IsWholeVolume());
  if (scan.GetCatalogTree()) {
    EXPECT_TRUE(btreetest::CheckTreeInvariants(*scan.GetCatalogTree()));
  }
  if (scan.GetExtentsTree()) {
    EXPECT_TRUE(btreetest::CheckTreeInvariants(*scan.GetExtentsTree()));
  }
  *skips = scan.GetSkipList();
  return scantest::ScannedItems(scan);
}

}  // namespace

void ExpectSnapshotFilesSkipped(const SnapshotSkipVolume& s) {
  // The intact pass has to come first because the wipe cannot be undone. The second pass is the
  // control: finding the folder then shows that its records were there to be found, and that the
  // first pass missed them because of the skipping.
  for (bool wiped : {false, true}) {
    SCOPED_TRACE(wiped ? "snapshot headers wiped" : "snapshot headers intact");
    if (wiped) {
      std::string problem;
      ASSERT_TRUE(WipeSnapshotHeaders(s, &problem)) << problem;
    }
    std::vector<ScanSkipRange> skips;
    const std::map<UInt32, scantest::ScannedItem> items = Scan(s, &skips);
    for (UInt32 id : s.keptIDs) {
      auto found = items.find(id);
      ASSERT_NE(found, items.end()) << Printable(s.names.at(id));
      EXPECT_EQ(found->second.name, s.names.at(id));
    }
    if (!wiped) {
      // Every extent of both files lies in a skip range, in bytes of the store.
      for (const std::vector<ListedExtent>& file : s.snapshotExtents)
        for (const ListedExtent& e : file) {
          // Skip ranges count from the partition start, while BlockOffset gives image offsets.
          // With 4096-byte blocks, block 100 lies at 442368 in the image and at 442368 - 32768 =
          // 409600 in the store.
          const UInt64 start = s.volume.BlockOffset(e.firstBlock) - s.volume.partitionOffset;
          const UInt64 end = start + UInt64(e.blockCount) * s.volume.blockSize;
          bool covered = false;
          // One range must hold the whole extent; an extent split over two adjoining ranges would
          // be reported as not skipped.
          for (const ScanSkipRange& r : skips) covered |= r.start <= start && end <= r.start + r.length;
          EXPECT_TRUE(covered) << "blocks " << e.firstBlock << "+" << e.blockCount << " are not skipped";
        }
      EXPECT_EQ(items.count(s.deletedFolderID), 0u) << "the deleted folder came back";
      for (UInt32 id : s.deletedFileIDs)
        EXPECT_EQ(items.count(id), 0u) << Printable(s.names.at(id)) << " came back";
      continue;
    }
    // With the headers gone nothing marks the files as snapshot files, so no range may be skipped.
    EXPECT_TRUE(skips.empty());
    auto folder = items.find(s.deletedFolderID);
    ASSERT_NE(folder, items.end()) << "the folder's old records were not read";
    EXPECT_EQ(folder->second.kind, ScanCatalogEntry::kFolder);
    EXPECT_EQ(folder->second.parent, UInt32(kHFSRootFolderID));
    EXPECT_EQ(folder->second.name, u"Doomed");
    for (UInt32 id : s.deletedFileIDs) {
      auto file = items.find(id);
      ASSERT_NE(file, items.end()) << Printable(s.names.at(id));
      EXPECT_EQ(file->second.kind, ScanCatalogEntry::kFile);
      EXPECT_EQ(file->second.parent, s.deletedFolderID);
      EXPECT_EQ(file->second.name, s.names.at(id));
    }
  }
}

}  // namespace scanfix
