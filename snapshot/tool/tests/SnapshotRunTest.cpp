// The tool on mounted volumes: the three hidden files placed where the
// index and the two volume files belong, what is saved per volume (block
// 0, the map, the driver partition, each format's structures) read back
// through the file's own extent table, the daily switch of slots, and the
// per-volume errors that stop or do not stop a run.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "devices/DeviceInfo.h"
#include "devices/privileged/PrivateFsClient.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "platform/disks/IOKitLib.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include <fcntl.h>
#include "platform/files/Files.h"
#include "platform/toolbox/Clock.h"
#include "snapshot/SnapshotLists.h"
#include "snapshot/SnapwardenTool.h"
#include "snapshot/VolumeSnapshot.h"
#include "snapshot/tests/SnapshotTestSupport.h"
#include "snapshot/tool/tests/SnapwardenDisks.h"
#include "snapshot/tool/tests/SnapwardenTestSupport.h"
#include "tools/sampledisk/SampleDisk.h"

namespace {

using namespace disktest;
using namespace toolltest;

constexpr UInt32 kPlusSectors = 65536;  // 32 MB
constexpr UInt32 kHFSSectors = 16384;   // 8 MB

// Files and folders through the File Manager, so that the trees hold more
// than a fresh volume's.
void Populate(FSVolumeRefNum vRefNum, int files) {
  FSRef root;
  ASSERT_EQ(FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root), noErr);
  FSRef folder;
  const UniChar folderName[] = {'D', 'o', 'c', 's'};
  ASSERT_EQ(FSCreateDirectoryUnicode(&root, 4, folderName, kFSCatInfoNone, nullptr, &folder, nullptr, nullptr),
            noErr);
  // Even numbers go to the root and odd ones to the folder, so 300 files leave 150 in each and the
  // catalog has records under two parents.
  for (int i = 0; i < files; ++i) {
    std::string name = "File " + std::to_string(i);
    // The names are plain ASCII, so each char widens to one UniChar.
    std::vector<UniChar> unicode(name.begin(), name.end());
    FSRef file;
    ASSERT_EQ(FSCreateFileUnicode(i % 2 ? &folder : &root, unicode.size(), unicode.data(), kFSCatInfoNone, nullptr,
                                  &file, nullptr),
              noErr);
  }
}

// `fls -r -p` of an HFS Plus volume image: name -> inode.
std::map<std::string, UInt32> FlsNames(const std::string& volumeImage) {
  std::map<std::string, UInt32> names;
  testsupport::RunResult r = testsupport::Run({"fls", "-r", "-p", volumeImage});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::istringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    // "r/r 19:\tname"
    const size_t colon = line.find(':'), tab = line.find('\t');
    if (colon == std::string::npos || tab == std::string::npos) continue;
    // c_str() + 4 steps over "r/r " and strtoul stops at the colon: "r/r 19:" gives 19.
    names[line.substr(tab + 1)] = UInt32(std::strtoul(line.c_str() + 4, nullptr, 10));
  }
  return names;
}

// istat's "Size:" of an inode.
UInt64 IstatSize(const std::string& volumeImage, UInt32 inode) {
  testsupport::RunResult r = testsupport::Run({"istat", volumeImage, std::to_string(inode)});
  // The newline before "Size:" keeps the match to the start of a line; + 6 steps over it and the
  // five characters, and strtoull skips the blanks. A missing size gives ~0, which no expected
  // size equals.
  const size_t at = r.out.find("\nSize:");
  return at == std::string::npos ? ~0ull : std::strtoull(r.out.c_str() + at + 6, nullptr, 10);
}

// `hls` of the root of an HFS volume image: lines of the visible items, or of
// all items with `all`.
std::vector<std::string> HlsLines(const std::string& volumeImage, bool all) {
  testsupport::TempDir home("hfsutils-home");
  // hfsutils remembers the mounted volume in a file in the home directory; a home of its own keeps
  // this mount apart from the user's and from other tests'.
  std::map<std::string, std::string> env = {{"HOME", home.path()}};
  EXPECT_EQ(testsupport::Run({"hmount", volumeImage}, "", env).exitCode, 0);
  testsupport::RunResult r =
      testsupport::Run(all ? std::vector<std::string>{"hls", "-a", "-l"} : std::vector<std::string>{"hls", "-l"}, "",
                       env);
  testsupport::Run({"humount"}, "", env);
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The base of the tests here: it installs the suite under a platform root of its own, clears the
// cached registry, device and log state, and sends the in-process tool's log lines to sink. Tests
// that read the image afterwards attach it within a block, so that it is detached by then.
class SnapshotRun : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::IsRoot()) GTEST_SKIP() << "the tool runs as root";
    ASSERT_TRUE(InstallSuite(root.path()));
    // The registry and the device records belong to the previous root.
    IORegistryRefresh();
    DeviceInfoForget();
    ResetSnapshotLog();
    SetSnapshotLogSink(&sink);
    image = dir / "disk.img";
  }
  void TearDown() override {
    // What this process loaded for its own reads (the tool unloads its own).
    PrivateFsUnload();
    SetSnapshotLogSink(nullptr);
    ResetSnapshotLog();
  }
  // Gives the log lines about one volume, without the name. "Beginning volume snapshot on 'Data'."
  // becomes "Beginning volume snapshot on"; the blank and quote in the tail keep 'MyData' from
  // matching Data.
  std::vector<std::string> LinesFor(const std::string& volume) {
    std::vector<std::string> lines;
    const std::string tail = " '" + volume + "'.";
    for (const std::string& line : sink.lines)
      if (line.size() > tail.size() && line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
        lines.push_back(line.substr(0, line.size() - tail.size()));
    return lines;
  }

  // Everything a first run leaves on one volume of the image (detached).
  void ExpectFirstSnapshot(const PartitionPlace& place, bool driver) {
    // Read from the image file after the detach, so what is checked is what reached the disk, not
    // what a cache still held.
    const std::vector<UInt8> bytes = PartitionBytes(image, place);
    ImageVolume volume(bytes);
    ASSERT_NE(volume.get(), nullptr);
    EXPECT_EQ(volume.CheckTrees(), noErr);
    UInt32 blockSize = 0, totalBlocks = 0;
    UInt64 firstSector = 0;
    ASSERT_EQ(volume->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr), noErr);

    ImageVolume::FileFacts index = volume.RootFile(kKwIndexFileName);
    ImageVolume::FileFacts first = volume.RootFile(kKwVolumeFileName);
    ImageVolume::FileFacts second = volume.RootFile(kKwVolumeFile2Name);

    // What independent readers make of the volume.
    const std::string volumeImage = dir / (place.name + ".vol");
    testsupport::WriteFile(volumeImage, bytes);
    if (volume->IsHFSPlus() && testsupport::HaveProgram("fls")) {
      std::map<std::string, UInt32> names = FlsNames(volumeImage);
      for (const auto& [name, size] : {std::pair<std::string, UInt64>{"Halvik KW Index", 100},
                                       {"Halvik KW Volume", first.logicalSize},
                                       {"Halvik KW Volume 2", second.logicalSize}}) {
        ASSERT_EQ(names.count(name), 1u) << name;
        EXPECT_EQ(IstatSize(volumeImage, names[name]), size) << name;
      }
    }
    if (!volume->IsHFSPlus() && testsupport::HaveProgram("hls")) {
      const std::vector<std::string> visible = HlsLines(volumeImage, false);
      for (const std::string& line : visible) EXPECT_EQ(line.find("Halvik KW"), std::string::npos) << line;
      const std::vector<std::string> all = HlsLines(volumeImage, true);
      // Looks for a file line with the given type and creator and size whose last column is the
      // name. The blank demanded before the name stops a longer name with the same ending from
      // matching.
      auto listed = [&](const std::string& what, const std::string& size, const std::string& name) {
        for (const std::string& line : all)
          if (line.compare(0, 2, "fi") == 0 && line.find(what) != std::string::npos &&
              line.find(" " + size + " ") != std::string::npos && line.size() >= name.size() &&
              line.compare(line.size() - name.size(), name.size(), name) == 0 &&
              line[line.size() - name.size() - 1] == ' ')
            return true;
        return false;
      };
      EXPECT_TRUE(listed("IXtp/RWkv", "100", "Halvik KW Index"));
      EXPECT_TRUE(listed("VStp/RWkv", std::to_string(first.logicalSize), "Halvik KW Volume"));
      EXPECT_TRUE(listed("VStp/RWkv", std::to_string(second.logicalSize), "Halvik KW Volume 2"));
      // The three snapshot files are the only items hidden from the plain listing.
      EXPECT_EQ(all.size(), visible.size() + 3);
    }
    for (const ImageVolume::FileFacts* f : {&index, &first, &second}) {
      ASSERT_TRUE(f->found);
      EXPECT_EQ(f->creator, OSType('RWkv'));
      EXPECT_TRUE(f->finderFlags & kIsInvisible);
      ASSERT_FALSE(f->extents.empty());
    }
    EXPECT_EQ(index.type, OSType('IXtp'));
    EXPECT_EQ(first.type, OSType('VStp'));
    EXPECT_EQ(second.type, OSType('VStp'));
    EXPECT_EQ(index.logicalSize, 100u);
    EXPECT_EQ(first.logicalSize, 102400u);  // created, never saved yet
    // Placed: the index ten blocks before the end, the volume files a third
    // and two thirds in (HFS counts from its first allocation block).
    const UInt32 skew = volume->IsHFSPlus() ? 0 : UInt32((firstSector * 512 + blockSize - 1) / blockSize);
    // With 8192 blocks on HFS Plus the files begin at 8182, 2730 and 5460. On HFS the blocks
    // before the first allocation block, rounded up, are subtracted, because extents there count
    // from that block while the places are worked out over the whole volume.
    EXPECT_EQ(index.extents[0].firstBlock, totalBlocks - 10 - skew);
    EXPECT_EQ(first.extents[0].firstBlock, totalBlocks / 3 - skew);
    EXPECT_EQ(second.extents[0].firstBlock, 2 * (totalBlocks / 3) - skew);

    // The first snapshot goes to slot 4, "Halvik KW Volume 2".
    SavedVolumeFile saved(bytes, second);
    ASSERT_TRUE(saved.ok());
    const KwVolumeHeader& h = saved.reader()->GetHeader();
    EXPECT_TRUE(h.IsCurrentLayout('VStp'));
    EXPECT_NE(h.GetSaveFinishDate(), 0u);
    EXPECT_GE(h.GetSaveFinishDate(), h.GetSaveStartDate());
    EXPECT_EQ(h.GetKind(), volume->IsHFSPlus() ? 1 : 0);
    EXPECT_EQ(h.GetBlockSize(), blockSize);
    EXPECT_EQ(h.GetTotalBlocks(), totalBlocks);
    // Both sectors are in 512-byte units: the device sector is the sector in the volume plus the
    // partition's start.
    EXPECT_EQ(h.GetDeviceSector(), place.startSector + h.GetVolumeSector());
    // The file's own extent table must be complete, because the runs are to be found through it
    // and not through the volume's catalog.
    EXPECT_EQ(UInt64(h.GetExtentCount()), second.extents.size());
    EXPECT_EQ(second.logicalSize % 512, 0u);

    // The disk's block 0, its map and the driver partition.
    const std::vector<UInt8> disk = testsupport::ReadFile(image);
    std::vector<UInt8> sector(512);
    ASSERT_EQ(saved.reader()->ReadBlock0(sector.data()), noErr);
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), disk.begin()));
    const KwSectorRun map = h.GetRun(kRunPartitionMap);
    // 512 + 4 is the entry count in the first map entry, at sector 1; that count covers the whole
    // map, whichever entry it is read from.
    EXPECT_EQ(map.sectorCount, GetBE32(disk.data() + 512 + 4));  // every entry, 512 bytes each
    std::vector<UInt8> mapBytes(map.ByteLength());
    ASSERT_EQ(saved.reader()->ReadRun(kRunPartitionMap, 0, mapBytes.data(), UInt32(mapBytes.size())), noErr);
    EXPECT_TRUE(std::equal(mapBytes.begin(), mapBytes.end(), disk.begin() + 512));
    if (driver) {
      const std::vector<UInt8> expected = DriverBytes();
      std::vector<UInt8> driverSaved(h.GetRun(kRunDriverData).ByteLength());
      // The buffer is sized from the header's run, and checked before ReadAllDriverData fills it.
      ASSERT_EQ(driverSaved.size(), expected.size());
      ASSERT_EQ(saved.reader()->ReadAllDriverData(driverSaved.data()), noErr);
      EXPECT_EQ(driverSaved, expected);
      EXPECT_TRUE(h.IsEntrySaved(1));  // the driver's entry (0 is the map's own)
      EXPECT_FALSE(h.IsEntrySaved(0));
      EXPECT_FALSE(h.IsEntrySaved(2));
    } else {
      EXPECT_TRUE(h.GetRun(kRunDriverData).IsEmpty());
      EXPECT_FALSE(h.IsEntrySaved(1));
    }

    // The saved trees are sound and list what the volume lists.
    const bool small = !volume->IsHFSPlus();
    const KwRun catalogBitmap = small ? kRunHFSCatalogBitmap : kRunHFSPlusCatalogBitmap;
    const KwRun catalogNodes = small ? kRunHFSCatalogNodes : kRunHFSPlusCatalogNodes;
    const KwRun extentsBitmap = small ? kRunHFSExtentsBitmap : kRunHFSPlusExtentsBitmap;
    const KwRun extentsNodes = small ? kRunHFSExtentsNodes : kRunHFSPlusExtentsNodes;
    const std::vector<UInt8> savedCatalog = snaptest::RebuildTree(saved.reader(), catalogBitmap, catalogNodes);
    const std::vector<UInt8> savedExtents = snaptest::RebuildTree(saved.reader(), extentsBitmap, extentsNodes);
    EXPECT_EQ(snaptest::CheckTreeBytes(savedCatalog, true, small), noErr);
    EXPECT_EQ(snaptest::CheckTreeBytes(savedExtents, false, small), noErr);
    // The files are created before the trees are saved, so the saved catalog already names them
    // and has the same keys as the one on the disk after the run.
    EXPECT_EQ(TreeKeys(savedCatalog, true, small), volume.CatalogKeys());
    if (small) {
      ASSERT_EQ(saved.reader()->ReadMDB(sector.data(), false), noErr);
      EXPECT_EQ(HFSHeaderSignature(sector.data()), kHFSSigWord);
      EXPECT_TRUE(h.GetRun(kRunHFSPlusHeader).IsEmpty());
    } else {
      ASSERT_EQ(saved.reader()->ReadHFSPlusHeader(sector.data(), true), noErr);
      EXPECT_EQ(HFSHeaderSignature(sector.data()), kHFSPlusSigWord);
      EXPECT_TRUE(h.GetRun(kRunHFSMasterDirectoryBlock).IsEmpty());
      // One bit per block, so a 512-byte sector covers 4096 blocks: 8192 blocks need 2 sectors and
      // 8193 need 3.
      EXPECT_EQ(h.GetRun(kRunHFSPlusAllocation).sectorCount, (totalBlocks + 4095) / 4096);
    }
  }

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"snapwarden"};
  RecordingSink sink;
  std::string image;
};

TEST_F(SnapshotRun, EachVolumeGetsItsThreeHiddenFilesAndAFinishedSnapshot) {
  const std::vector<PartitionPlace> places =
      MakeDisk(image, {{"Data", HFSVolumeKind::kHFSPlus, kPlusSectors, {}, 0}, {"Old", HFSVolumeKind::kHFS, kHFSSectors, {}, 0}},
               true);
  {
    // The detach at the end of this block comes before the image is read below.
    AttachedDisk disk(image);
    ASSERT_TRUE(disk.ok());
    Populate(VolumeNamed("Data"), 300);
    Populate(VolumeNamed("Old"), 120);
    ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  }
  const std::vector<std::string> plusSteps = {
      "Creating Halvik KW Index on", "Creating Halvik KW Volume on", "Creating Halvik KW Volume 2 on",
      "Beginning volume snapshot on", "Saving low level disk info for", "Saving HFS Plus information for",
      "Finished saving"};
  EXPECT_EQ(LinesFor("Data"), plusSteps);
  std::vector<std::string> hfsSteps = plusSteps;
  // Both formats log the same steps but for the one that names the format.
  hfsSteps[5] = "Saving HFS information for";
  EXPECT_EQ(LinesFor("Old"), hfsSteps);

  for (const PartitionPlace& place : places) {
    SCOPED_TRACE(place.name);
    ExpectFirstSnapshot(place, true);
  }
}


// The index and the volume files of a mounted volume, read as the tool reads them.
struct Files {
  explicit Files(FSVolumeRefNum vRefNum)
      : index(SpecOnVolume(vRefNum, kKwIndexFileName)),
        first(SpecOnVolume(vRefNum, kKwVolumeFileName), KwVolumeSaverFile::kReader),
        second(SpecOnVolume(vRefNum, kKwVolumeFile2Name), KwVolumeSaverFile::kReader) {
    EXPECT_EQ(index.Open(), noErr);
    EXPECT_EQ(first.Open(), noErr);
    EXPECT_EQ(second.Open(), noErr);
  }
  KwIndexFile index;
  KwVolumeSaverFile first, second;
};

// Keeps one HFS Plus volume attached for the whole test, so the tool can run several times on it
// and the test can change its files or the image between runs.
class OneVolume : public SnapshotRun {
 protected:
  void SetUp() override {
    SnapshotRun::SetUp();
    // A skip in the base SetUp returns only to here; without this check the disk would be made
    // with no suite installed.
    if (IsSkipped()) return;
    places = MakeDisk(image, {{"Data", HFSVolumeKind::kHFSPlus, kPlusSectors, {}, 0}}, false);
    disk.reset(new AttachedDisk(image));
    ASSERT_TRUE(disk->ok());
    vRefNum = VolumeNamed("Data");
    ASSERT_NE(vRefNum, 0);
  }
  void TearDown() override {
    // Detached before the base unloads what this process loaded for its reads.
    disk.reset();
    SnapshotRun::TearDown();
  }
  // Rewrites the index file's header through the File Manager.
  void PatchIndex(UInt32 offset, UInt32 value) {
    ZFSFile file(SpecOnVolume(vRefNum, kKwIndexFileName));
    ASSERT_EQ(file.Open(2), noErr);
    UInt8 word[4];
    // Header fields are big-endian, so the word is encoded before it is written.
    PutBE32(word, value);
    UInt32 moved = 0;
    ASSERT_EQ(file.WriteAt(word, offset, 4, &moved), noErr);
    file.Close();
  }

  std::vector<PartitionPlace> places;
  std::unique_ptr<AttachedDisk> disk;
  FSVolumeRefNum vRefNum = 0;
};

TEST_F(OneVolume, SlotsSwitchOnceADayAndTheOtherFileKeepsTheOlderSnapshot) {
  DrivenClock clock;
  // Taken before the run, as the lower limit for the dates it writes.
  const UInt32 start = CurrentDateTime1904();
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  UInt32 firstSave, secondSave;
  {
    Files f(vRefNum);
    EXPECT_EQ(f.index.GetCurrentSlot(), 4u);
    EXPECT_EQ(f.first.GetHeader().GetSaveStartDate(), 0u);  // never saved
    firstSave = f.second.GetHeader().GetSaveFinishDate();
    EXPECT_GE(firstSave, start);
    UInt64 volumeSector, deviceSector;
    f.second.GetLocation(&volumeSector, &deviceSector);
    EXPECT_EQ(f.index.GetHeader().GetSlotVolumeSector(4), volumeSector);
    EXPECT_EQ(f.index.GetHeader().GetSlotDeviceSector(4), deviceSector);
    EXPECT_EQ(deviceSector, places[0].startSector + volumeSector);
    // Slot 3 was created but not saved, so the index has no place for it yet.
    EXPECT_EQ(f.index.GetHeader().GetSlotVolumeSector(3), 0u);
    EXPECT_GE(f.index.GetHeader().GetLastSnapshotDate(), start);
  }

  // Later the same day: the same file again.
  AdvanceTicks(60 * 3600);
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  {
    Files f(vRefNum);
    EXPECT_EQ(f.index.GetCurrentSlot(), 4u);
    secondSave = f.second.GetHeader().GetSaveFinishDate();
    // AdvanceTicks counts sixtieths of a second: 60 * 3600 is one hour, which is why the second
    // finish date is at least 3600 seconds later.
    EXPECT_GE(secondSave, firstSave + 3600);
    EXPECT_EQ(f.first.GetHeader().GetSaveStartDate(), 0u);
  }

  // The next day: slot 3 takes over; slot 4 keeps the older snapshot.
  AdvanceTicks(60 * 86400);
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  {
    Files f(vRefNum);
    EXPECT_EQ(f.index.GetCurrentSlot(), 3u);
    // The two advances add up to 86400 + 3600 seconds since start.
    EXPECT_GE(f.index.GetHeader().GetSwitchDate(), start + 86400 + 3600);
    // The older snapshot must survive the whole of the next save, so that a run that fails halfway
    // still leaves one finished file.
    EXPECT_EQ(f.second.GetHeader().GetSaveFinishDate(), secondSave);
    EXPECT_GE(f.first.GetHeader().GetSaveFinishDate(), start + 86400 + 3600);
    UInt64 volumeSector, deviceSector;
    f.first.GetLocation(&volumeSector, &deviceSector);
    EXPECT_EQ(f.index.GetHeader().GetSlotVolumeSector(3), volumeSector);
    EXPECT_NE(f.index.GetHeader().GetSlotVolumeSector(4), 0u);
  }
}

TEST_F(OneVolume, VolumePatternsChooseByNameOrMountPath) {
  const std::string mountPoint = root.path() + "/Volumes/Data";
  // A pattern must match the whole name, without regard to case, so "Dat" fails and "DATA"
  // succeeds. A backslash makes the next character stand for itself: D\ata is Data, while Da\*
  // asks for a real asterisk. With several arguments one match is enough.
  struct Case {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"Snapwarden", "data"}, 0},
      {{"Snapwarden", "D?t*"}, 0},
      {{"Snapwarden", "Other", "DATA"}, 0},
      {{"Snapwarden", "Dat"}, 2},
      {{"Snapwarden", "Da\\*"}, 2},  // a literal asterisk
      {{"Snapwarden", "D\\ata"}, 0},
      {{"Snapwarden", mountPoint}, 0},
      {{"Snapwarden", root.path() + "/Volumes/*"}, 0},
      {{"Snapwarden", "/Volumes/Data"}, 2},  // mount paths lie under the platform root
  };
  for (const Case& c : cases) {
    sink.lines.clear();
    EXPECT_EQ(RunTool(c.args), c.status) << c.args.back();
    // Status 2 means no volume was chosen, and then nothing is logged.
    EXPECT_EQ(sink.lines.empty(), c.status == 2) << c.args.back();
  }
}

TEST_F(SnapshotRun, WithNoVolumeChosenTheToolSaysWhy) {
  const std::map<std::string, std::string> env = {{"HALVIK_ROOT", root.path()}};
  // Runs the program as a process of its own, to see its exit status and its two outputs;
  // HALVIK_ROOT points it at the test's platform root. The message belongs on standard error, with
  // standard output empty.
  auto run = [&](const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kSnapwarden};
    argv.insert(argv.end(), args.begin(), args.end());
    testsupport::RunResult r = testsupport::Run(argv, "", env);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_EQ(r.out, "");
    return r.err;
  };
  const std::string why = "Snapwarden: no volume to snapshot: ";
  EXPECT_EQ(run({}), why + "no HFS or HFS Plus volume is mounted.\n");

  // A volume on a whole disk, without a partition map: the partition the
  // disk presents is a listed device's, and the volume is saved.
  const std::string whole = dir / "whole.img";
  {
    int fd = ::open(whole.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    // The file is extended without writing, so its 8 MB read as zeros until the formatter writes.
    ASSERT_EQ(::ftruncate(fd, 8 << 20), 0);
    ZIORef store(new ZBSDFileIO(fd, true), false);
    HFSFormatOptions options;
    options.name = "Whole";
    HFSFormatter formatter(options);
    ASSERT_EQ(formatter.Format(store, 0, 8 << 20), noErr) << formatter.GetProblem();
  }
  {
    AttachedDisk disk(whole);
    ASSERT_TRUE(disk.ok());
    // Run directly, because the lambda above expects status 2.
    const testsupport::RunResult r = testsupport::Run({kSnapwarden}, "", env);
    EXPECT_EQ(r.exitCode, 0) << r.err;
  }

  // A volume the command line does not name.
  MakeDisk(image, {{"Data", HFSVolumeKind::kHFSPlus, kPlusSectors, {}, 0}}, false);
  AttachedDisk disk(image);
  ASSERT_TRUE(disk.ok());
  EXPECT_EQ(run({"Other"}), why + "'Data' is not named on the command line.\n");
}

// A volume's name is any bytes: what the tool says of it, on standard
// error and in its log, carries no control byte.
TEST_F(SnapshotRun, AVolumeNamedWithControlBytesIsShownWithout) {
  // The name has three control bytes, 0x1B twice and 0x07 once. Each is replaced by one question
  // mark and the printable rest of the sequence stays, hence Ev?[7mil?[0m?.
  MakeDisk(image, {{"Ev\x1B[7mil\x1B[0m\x07", HFSVolumeKind::kHFSPlus, kPlusSectors, {}, 0}}, false);
  AttachedDisk disk(image);
  ASSERT_TRUE(disk.ok());
  const testsupport::RunResult r = testsupport::Run({kSnapwarden, "Other"}, "", {{"HALVIK_ROOT", root.path()}});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "Snapwarden: no volume to snapshot: 'Ev?[7mil?[0m?' is not named on the command line.\n");
  // The second run is in this process, so that its lines reach sink.
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  EXPECT_FALSE(LinesFor("Ev?[7mil?[0m?").empty());
  for (const std::string& line : sink.lines)
    EXPECT_TRUE(std::none_of(line.begin(), line.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; }))
        << line;
}

TEST_F(OneVolume, ANewerIndexStopsTheRunWith3) {
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  // The run before has made a valid index; only its version is then raised, so the error comes
  // from the version and not from a missing file.
  PatchIndex(KwIndexHeader::kVersionOffset, 0x5002);
  sink.lines.clear();
  EXPECT_EQ(RunTool({"Snapwarden"}), 3);
  // One line in all: the volume is given up before a save begins.
  EXPECT_EQ(sink.lines, std::vector<std::string>{"Error -7 encountered on 'Data'."});
}

TEST_F(OneVolume, ADisabledVolumeIsSkippedAndCountsAsAttempted) {
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  UInt32 saved;
  {
    Files f(vRefNum);
    saved = f.second.GetHeader().GetSaveStartDate();
  }
  PatchIndex(KwIndexHeader::kEnabledOffset, 0);
  sink.lines.clear();
  EXPECT_EQ(RunTool({"Snapwarden"}), 0);
  // The whole log is one line, so neither the beginning nor the end of a save was reached.
  EXPECT_EQ(sink.lines, std::vector<std::string>{"Volume snapshot disabled for 'Data'."});
  Files f(vRefNum);
  EXPECT_EQ(f.second.GetHeader().GetSaveStartDate(), saved);
}

TEST_F(OneVolume, AnIndexThatCannotBeWrittenIsAnErrorNotFinishedSaving) {
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  // A locked index opens for reading but refuses the final header write.
  FSRef ref;
  FSSpec spec = SpecOnVolume(vRefNum, kKwIndexFileName);
  ASSERT_EQ(FSpMakeFSRef(&spec, &ref), noErr);
  FSCatalogInfo info{};
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info, nullptr, nullptr, nullptr), noErr);
  // The flag is added to those read before, as the call writes back the whole nodeFlags word.
  info.nodeFlags |= kFSNodeLockedMask;
  ASSERT_EQ(FSSetCatalogInfo(&ref, kFSCatInfoNodeFlags, &info), noErr);
  sink.lines.clear();
  EXPECT_EQ(RunTool({"Snapwarden"}), 3);
  ASSERT_FALSE(sink.lines.empty());
  // The finishing line may follow only a successful index update, or the log would claim a
  // snapshot the index does not know of.
  EXPECT_EQ(std::count(sink.lines.begin(), sink.lines.end(), "Finished saving 'Data'."), 0);
  EXPECT_EQ(sink.lines.back().compare(0, 6, "Error "), 0) << sink.lines.back();
}


TEST_F(SnapshotRun, TheMacOSXFixtureGetsItsFilesAndStaysSound) {
  // A copy of the fixture in a partition of its own: the device layer lists
  // disk images by their partition map.
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  const std::vector<UInt8> fixture = testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw"));
  // The partition length is given in whole sectors; a remainder would be cut off by the division
  // below.
  ASSERT_EQ(fixture.size() % 512, 0u);
  const std::vector<PartitionPlace> places =
      MakeDisk(image, {{"hfsplus_test", HFSVolumeKind::kHFSPlus, UInt32(fixture.size() / 512), fixture, 0}}, false);
  std::vector<std::vector<UInt8>> keysBefore;
  {
    ImageVolume before(fixture);
    // Read from the fixture itself, before the tool adds to the catalog.
    keysBefore = before.CatalogKeys();
  }
  {
    AttachedDisk disk(image);
    ASSERT_TRUE(disk.ok());
    ASSERT_NE(VolumeNamed("hfsplus_test"), 0);
    ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  }
  EXPECT_EQ(LinesFor("hfsplus_test").back(), "Finished saving");
  const std::vector<UInt8> bytes = PartitionBytes(image, places[0]);
  ImageVolume volume(bytes);
  EXPECT_EQ(volume.CheckTrees(), noErr);
  ImageVolume::FileFacts second = volume.RootFile(kKwVolumeFile2Name);
  ASSERT_TRUE(second.found);
  EXPECT_TRUE(volume.RootFile(kKwIndexFileName).found);
  EXPECT_TRUE(volume.RootFile(kKwVolumeFileName).found);
  SavedVolumeFile saved(bytes, second);
  ASSERT_TRUE(saved.ok());
  const std::vector<UInt8> savedCatalog =
      snaptest::RebuildTree(saved.reader(), kRunHFSPlusCatalogBitmap, kRunHFSPlusCatalogNodes);
  EXPECT_EQ(snaptest::CheckTreeBytes(savedCatalog, true, false), noErr);
  // The saved catalog: the fixture's items and the three snapshot files.
  std::vector<std::vector<UInt8>> keys = TreeKeys(savedCatalog, true, false);
  EXPECT_EQ(keys.size(), keysBefore.size() + 6);  // three files and their threads
  // Equal counts could hide an exchanged item, so the old keys are looked up one by one.
  for (const std::vector<UInt8>& key : keysBefore)
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end());
}

TEST_F(SnapshotRun, AnEmbeddedVolumeSavesItsWrapperToo) {
  const std::vector<PartitionPlace> places =
      MakeDisk(image, {{"Wrapped", HFSVolumeKind::kHFSPlusWrapped, kPlusSectors, {}, 0}}, false);
  {
    AttachedDisk disk(image);
    ASSERT_TRUE(disk.ok());
    ASSERT_NE(VolumeNamed("Wrapped"), 0);
    ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  }
  const std::vector<std::string> steps = {
      "Creating Halvik KW Index on", "Creating Halvik KW Volume on", "Creating Halvik KW Volume 2 on",
      "Beginning volume snapshot on", "Saving low level disk info for", "Saving HFS Plus information for",
      "Saving wrapper information for", "Finished saving"};
  // The wrapper step follows that of the HFS Plus volume; a volume without wrapper does not log
  // it.
  EXPECT_EQ(LinesFor("Wrapped"), steps);
  const std::vector<UInt8> bytes = PartitionBytes(image, places[0]);
  ImageVolume volume(bytes);  // the embedded volume
  ASSERT_NE(volume.get(), nullptr);
  ASSERT_TRUE(volume->IsHFSPlus());
  EXPECT_EQ(volume.CheckTrees(), noErr);
  ImageVolume::FileFacts second = volume.RootFile(kKwVolumeFile2Name);
  ASSERT_TRUE(second.found);
  // Through the embedded volume's place in the partition.
  UInt32 blockSize = 0, totalBlocks = 0;
  UInt64 embedded = 0;
  ASSERT_EQ(volume->GetGeometry(&blockSize, &embedded, &totalBlocks, nullptr), noErr);
  ASSERT_GT(embedded, 0u);
  // The file's extents count from the start of the embedded volume, so the wrapper's bytes before
  // it are cut off. embedded is in sectors: a value of 100 drops 51200 bytes.
  std::vector<UInt8> inner(bytes.begin() + embedded * 512, bytes.end());
  SavedVolumeFile saved(inner, second);
  ASSERT_TRUE(saved.ok());
  const KwVolumeHeader& h = saved.reader()->GetHeader();
  // Three parts here: partition start, the embedded volume's place in it, and the sector in the
  // embedded volume.
  EXPECT_EQ(h.GetDeviceSector(), places[0].startSector + embedded + h.GetVolumeSector());
  UInt8 mdb[512];
  ASSERT_EQ(saved.reader()->ReadMDB(mdb, false), noErr);
  EXPECT_EQ(HFSHeaderSignature(mdb), kHFSSigWord);                 // the wrapper's
  EXPECT_EQ(GetBE16(mdb + kMDBEmbedSigWord), kHFSPlusSigWord);  // embedding
  EXPECT_TRUE(std::equal(mdb, mdb + kHFSHeaderSize, bytes.begin() + kHFSHeaderOffset));
  // Both sets of runs are filled, since the wrapper's trees go into the HFS runs and the embedded
  // volume's into the HFS Plus runs.
  EXPECT_FALSE(h.GetRun(kRunHFSCatalogNodes).IsEmpty());
  EXPECT_FALSE(h.GetRun(kRunHFSPlusCatalogNodes).IsEmpty());
  const std::vector<UInt8> wrapperCatalog = snaptest::RebuildTree(saved.reader(), kRunHFSCatalogBitmap,
                                                                  kRunHFSCatalogNodes);
  EXPECT_EQ(snaptest::CheckTreeBytes(wrapperCatalog, true, true), noErr);
}

TEST_F(SnapshotRun, Block0AndMapCountsAreReadOnlyAsFarAsTheDiskGoes) {
  // Counts from the disk decide how much low-level information is read:
  // a driver count past what block 0 holds, and a map entry count past the
  // disk's end. Either way the volume's own structures are saved and the
  // snapshot finishes. The device layer lists no volume of a disk whose map
  // claims too much, so the map is damaged after the lists are built.
  // The driver entry's length, when given, bounds the copy of its contents:
  // an entry spanning the disk is skipped (and logged) rather than copied
  // into the volume it protects.
  const UInt32 kBound = UInt32(VolumeSnapshot::kMaxDriverPartitionBytes / 512);
  const UInt32 kToDiskEnd = UInt32(kPlusSectors + 64);  // from sector 64
  // A mapEntries or driverSectors of 0 leaves that field as MakeDisk wrote it. 0x00100000 entries
  // of 512 bytes are 512 MB on a disk of about 32 MB. 0xFFFFFFF0 entries are 0x1FFFFFFE000 bytes,
  // which 32-bit arithmetic would cut to 0xFFFFE000.
  struct Case {
    const char* what;
    UInt16 driverCount, driverType;
    UInt32 mapEntries;
    bool driverSaved, mapSaved;
    UInt32 driverSectors = 0;
  } cases[] = {
      {"sound", 1, kDriverTypeATA, 0, true, true},
      // 0xFFFF entries, none of the 61 that one sector holds a Mac OS driver.
      {"driver count past block 0", 0xFFFF, 0, 0, false, true},
      {"map count past the disk", 1, kDriverTypeATA, 0x00100000, false, false},
      {"map count past 32-bit bytes", 1, kDriverTypeATA, 0xFFFFFFF0, false, false},
      {"driver entry spanning the disk", 1, kDriverTypeATA, 0, false, true, kToDiskEnd},
      {"driver entry one sector past the bound", 1, kDriverTypeATA, 0, false, true, kBound + 1},
      {"driver entry at the bound", 1, kDriverTypeATA, 0, true, true, kBound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<PartitionPlace> places =
        MakeDisk(image, {{"Data", HFSVolumeKind::kHFSPlus, kPlusSectors, {}, 0}}, true);
    std::vector<UInt8> disk = testsupport::ReadFile(image);
    // Block 0 is changed before the attach and the map after the lists are built; block 0 alone
    // does not keep the volume from being listed.
    PutBE16(disk.data() + kDDDrvrCount, c.driverCount);
    PutBE16(disk.data() + kDDDrivers + kDriverType, c.driverType);
    testsupport::WriteFile(image, disk);
    sink.lines.clear();
    {
      AttachedDisk attached(image);
      ASSERT_TRUE(attached.ok());
      SnapshotLists lists;
      // The tool's steps are called one by one here, to get between the building of the lists and
      // the save.
      ASSERT_EQ(lists.BuildVolumeList(), noErr);
      ASSERT_EQ(lists.BuildDeviceList(), noErr);
      ASSERT_EQ(lists.GetVolumes()->GetCount(), 1u);
      VolumeSnapshot snapshot(lists.GetVolumes()->ValueAt(0), lists.GetDevices());
      ASSERT_EQ(snapshot.OpenFiles(), noErr);
      ASSERT_EQ(snapshot.OpenCurrentVolumeFile(), noErr);
      ASSERT_EQ(snapshot.GetVolumeFile()->EnsureCapacity(), noErr);
      ASSERT_NE(snapshot.GetVolumeFile()->GetDevice(), nullptr);
      if (c.mapEntries) {
        // The first map entry's pmMapBlkCnt.
        const size_t at = 512 + kPMMapBlkCnt;
        PutBE32(disk.data() + at, c.mapEntries);
        const int fd = ::open(image.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // Four bytes go into the image and not the whole of disk, which was read before the
        // snapshot files were made and would wipe them out.
        ASSERT_EQ(::pwrite(fd, disk.data() + at, 4, off_t(at)), 4);
        ::close(fd);
      }
      if (c.driverSectors) {
        // The driver's entry (map entry 1): its pmPartBlkCnt.
        const size_t at = 2 * 512 + kPMPartBlkCnt;
        // The map begins at sector 1, so entry 1 is in sector 2.
        PutBE32(disk.data() + at, c.driverSectors);
        const int fd = ::open(image.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, disk.data() + at, 4, off_t(at)), 4);
        ::close(fd);
      }
      ASSERT_EQ(snapshot.SaveVolume(), noErr);
      lists.GetVolumes()->ValueAt(0)->CloseTrees();
    }
    const std::vector<UInt8> bytes = PartitionBytes(image, places[0]);
    ImageVolume volume(bytes);
    ASSERT_NE(volume.get(), nullptr);
    SavedVolumeFile saved(bytes, volume.RootFile(kKwVolumeFile2Name));
    ASSERT_TRUE(saved.ok());
    const KwVolumeHeader& h = saved.reader()->GetHeader();
    EXPECT_NE(h.GetSaveFinishDate(), 0u);
    std::vector<UInt8> sector(512);
    ASSERT_EQ(saved.reader()->ReadBlock0(sector.data()), noErr);
    // disk has had the changed driver count since before the attach, so the saved block 0 must
    // show it as it is.
    EXPECT_TRUE(std::equal(sector.begin(), sector.end(), disk.begin()));
    EXPECT_EQ(h.GetRun(kRunPartitionMap).IsEmpty(), !c.mapSaved);
    // In the two cases with a damaged map count the driver run stays empty along with the map's,
    // though driver count and type are sound.
    EXPECT_EQ(h.GetRun(kRunDriverData).IsEmpty(), !c.driverSaved);
    EXPECT_EQ(h.IsEntrySaved(1), c.driverSaved);
    if (c.driverSaved) {
      // 64 sectors is the driver length that MakeDisk writes.
      EXPECT_EQ(h.GetRun(kRunDriverData).sectorCount, c.driverSectors ? c.driverSectors : 64u);
    }
    const std::vector<std::string> lines = LinesFor("Data");
    const bool skipped = std::count(lines.begin(), lines.end(), VolumeSnapshot::kDriverSkippedText) == 1;
    // The skipping line belongs to the length bound alone; the cases that lose the driver for
    // another reason must not log it.
    EXPECT_EQ(skipped, c.driverSectors != 0 && !c.driverSaved);
    EXPECT_FALSE(h.GetRun(kRunHFSPlusCatalogNodes).IsEmpty());
    EXPECT_FALSE(h.GetRun(kRunHFSPlusHeader).IsEmpty());
  }
}

TEST_F(SnapshotRun, MapsOfLargerBlocksAreReadEitherWay) {
  // Entries 512 bytes apart on a disk of 2048-byte blocks are read through a
  // byte store; entries a block apart are read as blocks.
  for (bool wideMap : {false, true}) {
    SCOPED_TRACE(wideMap ? "map in 2048-byte blocks" : "map in 512-byte blocks");
    const UInt32 blockSize = wideMap ? 2048 : 512;
    // unit converts map blocks to 512-byte sectors: 4 for the wide map, 1 for the other. The
    // volume has 65536 sectors either way, in 16384 or 65536 map blocks.
    const UInt32 unit = blockSize / 512;
    const UInt32 start = 64, volumeBlocks = kPlusSectors / unit;
    testsupport::ApplePartitionMapBuilder builder(blockSize, start + volumeBlocks + 16, 15);
    builder.AddPartition("Wide", "Apple_HFS", start, volumeBlocks);
    std::vector<UInt8> disk = builder.Build();
    disk.resize(size_t(start + volumeBlocks + 16) * blockSize, 0);
    testsupport::WriteFile(image, disk);
    {
      ZIORef store(new ZBSDFileIO(::open(image.c_str(), O_RDWR), true), false);
      HFSFormatOptions options;
      options.name = "Wide";
      HFSFormatter formatter(options);
      ASSERT_EQ(formatter.Format(store.Get(), UInt64(start) * blockSize, UInt64(volumeBlocks) * blockSize), noErr);
    }
    sink.lines.clear();
    {
      // The device is attached with 2048-byte blocks in both rounds; what differs is the spacing
      // of the map entries.
      AttachedDisk attached(image, {"-blocksize", "2048"});
      ASSERT_TRUE(attached.ok());
      ASSERT_EQ(RunTool({"Snapwarden"}), 0);
      const FSVolumeRefNum vRefNum = VolumeNamed("Wide");
      ASSERT_NE(vRefNum, 0);
      Files f(vRefNum);
      const KwVolumeHeader& h = f.second.GetHeader();
      const KwSectorRun map = h.GetRun(kRunPartitionMap);
      // 2 sectors in the narrow map, 8 in the wide one, where an entry's whole block is saved.
      EXPECT_EQ(map.sectorCount, 2u * unit);  // the map's entry and the volume's
      std::vector<UInt8> saved(map.ByteLength());
      ASSERT_EQ(f.second.GetFile()->Open(0), noErr);
      ASSERT_EQ(f.second.ReadRun(kRunPartitionMap, 0, saved.data(), UInt32(saved.size())), noErr);
      f.second.GetFile()->Close();
      const std::vector<UInt8> now = testsupport::ReadFile(image);
      // The map begins one block after block 0, at byte 512 or 2048.
      EXPECT_TRUE(std::equal(saved.begin(), saved.end(), now.begin() + blockSize));
      // start is in map blocks: 64 becomes sector 64 or 256.
      EXPECT_EQ(h.GetDeviceSector(), UInt64(start) * unit + h.GetVolumeSector());
    }
  }
}

// A volume that begins past 2^32 sectors of a sparse disk: its 32-bit
// device-sector fields say 0 ("not known") rather than a wrapped sector;
// the sector within the volume is still kept.
TEST_F(SnapshotRun, ADeviceSectorPast32BitsIsRecordedAsNotKnown) {
  const UInt32 blockSize = 2048, unit = blockSize / 512;
  const UInt32 start = 0x40000010, volumeBlocks = kPlusSectors / unit;  // from sector 2^32 + 64
  const UInt64 diskBlocks = UInt64(start) + volumeBlocks + 16;
  // Built for 16 blocks only: an image of the real size, over 2 TB, could hardly be held in
  // memory. The disk's block count is then put right in block 0 and the file extended without
  // writing.
  testsupport::ApplePartitionMapBuilder builder(blockSize, 16, 15);
  builder.AddPartition("Far", "Apple_HFS", start, volumeBlocks);
  std::vector<UInt8> map = builder.Build();
  PutBE32(map.data() + kDDBlkCount, UInt32(diskBlocks));
  testsupport::WriteFile(image, map);
  ASSERT_EQ(::truncate(image.c_str(), off_t(diskBlocks * blockSize)), 0);
  {
    ZIORef store(new ZBSDFileIO(::open(image.c_str(), O_RDWR), true), false);
    HFSFormatOptions options;
    options.name = "Far";
    HFSFormatter formatter(options);
    ASSERT_EQ(formatter.Format(store.Get(), UInt64(start) * blockSize, UInt64(volumeBlocks) * blockSize), noErr);
  }
  AttachedDisk attached(image, {"-blocksize", "2048"});
  ASSERT_TRUE(attached.ok());
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  const FSVolumeRefNum vRefNum = VolumeNamed("Far");
  ASSERT_NE(vRefNum, 0);
  Files f(vRefNum);
  const KwVolumeHeader& h = f.second.GetHeader();
  EXPECT_NE(h.GetSaveFinishDate(), 0u);
  EXPECT_NE(h.GetVolumeSector(), 0u);
  // 0x40000010 blocks are 0x100000040 sectors. Cut to 32 bits, the partition start would read 64,
  // a sector that exists and is wrong; 0 cannot be mistaken for a place.
  EXPECT_EQ(h.GetDeviceSector(), 0u);
  EXPECT_EQ(f.index.GetHeader().GetSlotVolumeSector(4), h.GetVolumeSector());
  EXPECT_EQ(f.index.GetHeader().GetSlotDeviceSector(4), 0u);
}

// Grows a file one block at a time, a one-block file taking the block after
// each step, so that every block of the file is an extent of its own.
void Fragment(FSVolumeRefNum vRefNum, const FSSpec& target, UInt32 extents, int* stones) {
  FSRef root;
  ASSERT_EQ(FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoNone, nullptr, nullptr, &root), noErr);
  FSVolumeInfo info{};
  ASSERT_EQ(FSGetVolumeInfo(vRefNum, 0, nullptr, kFSVolInfoBlocks, &info, nullptr, nullptr), noErr);
  ZFSFile file(target);
  ASSERT_EQ(file.Open(2), noErr);
  // The old blocks are given up first, so the extents are those made here; the contents, with any
  // snapshot header, are lost.
  ASSERT_EQ(file.SetLength(0), noErr);
  for (UInt32 i = 0; i < extents; ++i) {
    // For three extents the disk reads file, stone, file, stone, file, stone. The stone takes the
    // block that the file would otherwise grow into, so the next block cannot join the last
    // extent.
    ASSERT_EQ(file.SetLength(UInt64(i + 1) * info.blockSize), noErr);
    // The counter is the caller's and runs on over several calls, because a name used twice would
    // make the creation fail.
    std::string name = "Stone " + std::to_string((*stones)++);
    std::vector<UniChar> unicode(name.begin(), name.end());
    FSRef ref;
    ASSERT_EQ(FSCreateFileUnicode(&root, unicode.size(), unicode.data(), kFSCatInfoNone, nullptr, &ref, nullptr),
              noErr);
    ZFSFile stone(ref);
    ASSERT_EQ(stone.Open(2), noErr);
    // One byte is enough to take a whole allocation block.
    ASSERT_EQ(stone.SetLength(1), noErr);
    stone.Close();
  }
  file.Close();
}

// A volume of 16 MB left attached, with a count of stones shared by the calls of Fragment in one
// test.
class FragmentedVolume : public SnapshotRun {
 protected:
  void SetUp() override {
    SnapshotRun::SetUp();
    if (IsSkipped()) return;
    places = MakeDisk(image, {{"Frag", HFSVolumeKind::kHFSPlus, 32768, {}, 512}}, false);
    disk.reset(new AttachedDisk(image));
    ASSERT_TRUE(disk->ok());
    vRefNum = VolumeNamed("Frag");
    ASSERT_NE(vRefNum, 0);
  }
  void TearDown() override {
    disk.reset();
    SnapshotRun::TearDown();
  }
  std::vector<PartitionPlace> places;
  std::unique_ptr<AttachedDisk> disk;
  FSVolumeRefNum vRefNum = 0;
  int stones = 0;
};

TEST_F(FragmentedVolume, NinetySixExtentsAreListedNinetySevenAreTooMany) {
  ZMacFsVolume* raw = ZMacFsVolume::CreateForVRefNum(vRefNum);
  ASSERT_NE(raw, nullptr);
  TSharedRef<ZMacFsVolume> volume(raw, false);
  const FSSpec spec = SpecOnVolume(vRefNum, kKwVolumeFileName);
  ASSERT_EQ(FSpCreate(&spec, 'RWkv', 'VStp', 0), noErr);
  for (UInt32 extents : {96u, 97u}) {
    SCOPED_TRACE(extents);
    Fragment(vRefNum, spec, extents, &stones);
    KwVolumeSaverFile file(spec);
    file.SetVolume(volume);
    EXPECT_EQ(file.CollectOwnExtents(), extents == 96 ? OSErr(noErr) : KwVolumeSaverFile::kTooFragmentedErr);
    // With 97 extents the table still holds 96, and it is the error that tells that this is not
    // the whole file.
    EXPECT_EQ(file.GetHeader().GetExtentCount(), 96u);
    std::vector<KwExtent> listed;
    ASSERT_TRUE(file.GetHeader().GetExtents(&listed));
    // One block each confirms that Fragment worked: merged extents would have been longer and
    // fewer.
    for (const KwExtent& e : listed) EXPECT_EQ(e.blockCount, 1u);
    // A header that cannot list the file is not written.
    std::vector<UInt8> before(KwVolumeHeader::kSize);
    ZFSFile reader(spec);
    ASSERT_EQ(reader.Open(0), noErr);
    UInt32 moved = 0;
    ASSERT_EQ(reader.ReadAt(before.data(), 0, UInt32(before.size()), &moved), noErr);
    reader.Close();
    EXPECT_EQ(file.WriteHeader(), extents == 96 ? OSErr(noErr) : KwVolumeSaverFile::kTooFragmentedErr);
    if (extents == 97) {
      std::vector<UInt8> after(KwVolumeHeader::kSize);
      ASSERT_EQ(reader.Open(0), noErr);
      ASSERT_EQ(reader.ReadAt(after.data(), 0, UInt32(after.size()), &moved), noErr);
      reader.Close();
      // The refused write must leave the header's bytes as they were, down to the last one.
      EXPECT_EQ(after, before);
    }
  }
}

TEST_F(FragmentedVolume, ATooFragmentedSaveIsLoggedAndNeverTakenForFinished) {
  Populate(vRefNum, 200);
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  const FSSpec spec = SpecOnVolume(vRefNum, kKwVolumeFile2Name);
  // 400 extents are far past the 96 that the header can list.
  Fragment(vRefNum, spec, 400, &stones);
  // Fragment left the file without its header: make it a snapshot file again.
  {
    KwVolumeSaverFile file(spec);
    ZMacFsVolume* raw = ZMacFsVolume::CreateForVRefNum(vRefNum);
    ASSERT_NE(raw, nullptr);
    TSharedRef<ZMacFsVolume> volume(raw, false);
    file.SetVolume(volume);
    ASSERT_EQ(file.Open(), noErr);  // a fresh header, refused: the file keeps zeros
  }
  sink.lines.clear();
  EXPECT_EQ(RunTool({"Snapwarden"}), 0);
  const std::vector<std::string> lines = LinesFor("Frag");
  ASSERT_GE(lines.size(), 2u);
  // The log has "Finished saving" followed by the error, and the run still ends with 0. It is the
  // header's empty finish date, checked below, that shows the snapshot as unfinished.
  EXPECT_EQ(lines[lines.size() - 2], "Finished saving");
  EXPECT_EQ(lines.back(), "Halvik KW Volume file too fragmented on");
  KwVolumeSaverFile saved(spec, KwVolumeSaverFile::kReader);
  ASSERT_EQ(saved.Open(), noErr);
  EXPECT_NE(saved.GetHeader().GetSaveStartDate(), 0u);
  EXPECT_EQ(saved.GetHeader().GetSaveFinishDate(), 0u);  // the begin-save header
  KwIndexFile index(SpecOnVolume(vRefNum, kKwIndexFileName));
  ASSERT_EQ(index.Open(), noErr);
  EXPECT_NE(index.GetHeader().GetSlotVolumeSector(4), 0u);
}


TEST_F(OneVolume, ADamagedTreeHeaderEndsTheSaveWithItsBeginSaveHeader) {
  ZMacFsVolume* raw = ZMacFsVolume::CreateForVRefNum(vRefNum);
  ASSERT_NE(raw, nullptr);
  TSharedRef<ZMacFsVolume> volume(raw, false);
  // Where the catalog's header node lies in the image.
  std::vector<UInt8> head(kHFSHeaderOffset + kHFSHeaderSize);
  {
    // The copy of the whole partition is dropped at the end of the block; the first bytes up to
    // the volume header's end are enough.
    const std::vector<UInt8> bytes = PartitionBytes(image, places[0]);
    std::copy(bytes.begin(), bytes.begin() + head.size(), head.begin());
  }
  HFSPlusVolumeHeader vh;
  DecodeVolumeHeader(head.data() + kHFSHeaderOffset, &vh);
  const UInt32 blockSize = vh.blockSize;
  const UInt32 catalogStart = vh.catalogFile.extents[0].startBlock;
  // Partition start, catalog start and header record, all in bytes: for block 100 of 4096 bytes,
  // the record is 409600 + 14 bytes into the volume.
  const off_t headerRecordAt =
      off_t(places[0].startSector * 512 + UInt64(catalogStart) * blockSize + kHeaderRecordOffset);
  const off_t nodeSizeAt = headerRecordAt + kHdrNodeSize;
  // A node size must be a power of two from 512 on, which rules out 0 and 1000 (0x03E8). The last
  // case claims 0x00FFFFFF nodes, more than the catalog file has room for.
  struct Case {
    const char* what;
    off_t at;
    std::vector<UInt8> bytes;
    OSErr result;
  } cases[] = {
      {"node size 0", nodeSizeAt, {0, 0}, kBTreeErrBadNodeSize},
      {"node size 1000", nodeSizeAt, {0x03, 0xE8}, kBTreeErrBadNodeSize},
      {"nodes beyond the file", headerRecordAt + kHdrTotalNodes, {0x00, 0xFF, 0xFF, 0xFF}, kBTreeErrBadTotalNodes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VolumeSnapshot snapshot(volume, nullptr);
    ASSERT_EQ(snapshot.OpenFiles(), noErr);
    ASSERT_EQ(snapshot.OpenCurrentVolumeFile(), noErr);
    ASSERT_EQ(snapshot.GetVolumeFile()->EnsureCapacity(), noErr);
    // The damage comes after the files are opened and enlarged, because those steps change the
    // catalog and need it intact.
    const int fd = ::open(image.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    std::vector<UInt8> saved(c.bytes.size());
    ASSERT_EQ(::pread(fd, saved.data(), saved.size(), c.at), ssize_t(saved.size()));
    ASSERT_EQ(::pwrite(fd, c.bytes.data(), c.bytes.size(), c.at), ssize_t(c.bytes.size()));
    const OSErr result = snapshot.SaveVolume();
    // Mended at once, before the save's result is checked, so the next case starts from a good
    // header.
    ASSERT_EQ(::pwrite(fd, saved.data(), saved.size(), c.at), ssize_t(saved.size()));
    ::close(fd);
    EXPECT_EQ(result, c.result);
    // volume serves all three cases; its trees are closed so that the next case opens them again
    // from the disk.
    volume->CloseTrees();

    KwVolumeSaverFile file(SpecOnVolume(vRefNum, kKwVolumeFile2Name), KwVolumeSaverFile::kReader);
    ASSERT_EQ(file.Open(), noErr);
    const KwVolumeHeader& h = file.GetHeader();
    EXPECT_NE(h.GetSaveStartDate(), 0u);
    EXPECT_EQ(h.GetSaveFinishDate(), 0u);
    // The save stopped before the catalog's run was recorded, and the missing finish date marks
    // the file as incomplete.
    EXPECT_TRUE(h.GetRun(kRunHFSPlusCatalogNodes).IsEmpty());
  }
  // The volume is as sound as it was.
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  KwVolumeSaverFile file(SpecOnVolume(vRefNum, kKwVolumeFile2Name), KwVolumeSaverFile::kReader);
  ASSERT_EQ(file.Open(), noErr);
  EXPECT_NE(file.GetHeader().GetSaveFinishDate(), 0u);
}

// A catalog whose leaf chain loops back on itself still mounts; its
// snapshot must not replace the sound one of the same day. The run goes on,
// the reason is logged, and once the chain is mended the next run saves.
TEST_F(OneVolume, ACatalogWhoseLeafChainLoopsKeepsTheEarlierSnapshot) {
  DrivenClock clock;
  // 300 files make the catalog long enough for two leaves, which the loop needs; the flush then
  // brings them into the image.
  Populate(vRefNum, 300);
  ASSERT_EQ(FlushVol(nullptr, vRefNum), noErr);
  ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  UInt32 sound = 0;
  UInt64 soundSector = 0;
  {
    Files f(vRefNum);
    ASSERT_EQ(f.index.GetCurrentSlot(), 4u);
    sound = f.second.GetHeader().GetSaveFinishDate();
    ASSERT_NE(sound, 0u);
    soundSector = f.index.GetHeader().GetSlotVolumeSector(4);
  }

  // The catalog's last leaf linked forward to its first.
  std::vector<UInt8> head(kHFSHeaderOffset + kHFSHeaderSize);
  {
    const std::vector<UInt8> bytes = PartitionBytes(image, places[0]);
    std::copy(bytes.begin(), bytes.begin() + head.size(), head.begin());
  }
  HFSPlusVolumeHeader vh;
  DecodeVolumeHeader(head.data() + kHFSHeaderOffset, &vh);
  const int fd = ::open(image.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Turns an offset in the catalog file into one in the image by walking the extents of the volume
  // header. With extents of 2 and 3 blocks of 4096 bytes, offset 10000 is 1808 bytes into the
  // second. An offset past these extents gives -1, which the checks on its users catch.
  auto catalogByte = [&](UInt64 offset) -> off_t {
    for (const HFSPlusExtentDescriptor& e : vh.catalogFile.extents) {
      const UInt64 bytes = UInt64(e.blockCount) * vh.blockSize;
      if (offset < bytes) return off_t(places[0].startSector * 512 + UInt64(e.startBlock) * vh.blockSize + offset);
      offset -= bytes;
    }
    return -1;
  };
  UInt8 record[kHeaderCopySize];
  ASSERT_EQ(::pread(fd, record, sizeof record, catalogByte(kHeaderRecordOffset)), ssize_t(sizeof record));
  BTreeHeaderRecord header;
  ReadHeaderCopy(record, &header);
  ASSERT_NE(header.firstLeafNode, header.lastLeafNode) << "the catalog needs two leaves";
  // A node lies at its number times the node size, and its forward link at a fixed place in its
  // descriptor.
  const off_t link = catalogByte(UInt64(header.lastLeafNode) * header.nodeSize + kNodeForwardLink);
  ASSERT_GE(link, 0);
  // The last leaf normally links to 0, the end of the chain, so four zero bytes mend it later.
  UInt8 loop[4], none[4] = {};
  PutBE32(loop, header.firstLeafNode);
  ASSERT_EQ(::pwrite(fd, loop, 4, link), 4);

  // An hour passes, which is still the same day: the slot stays 4, the very file that holds the
  // good snapshot.
  AdvanceTicks(60 * 3600);
  sink.lines.clear();
  // The refusal is not an error of the run, whose status stays 0.
  EXPECT_EQ(RunTool({"Snapwarden"}), 0);
  {
    Files f(vRefNum);
    EXPECT_EQ(f.second.GetHeader().GetSaveFinishDate(), sound) << "the sound snapshot was replaced";
    EXPECT_NE(f.second.GetHeader().GetSaveStartDate(), 0u);
    EXPECT_EQ(f.index.GetHeader().GetSlotVolumeSector(4), soundSector);
  }
  const std::vector<std::string> lines = LinesFor("Data");
  // LinesFor has taken the volume's name off the end, so the text stops at "kept on".
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Catalog B-tree fails its check (a leaf's forward link leads back or out of the tree, 23031); "
                      "the earlier snapshot is kept on"),
            lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Finished saving"), lines.end());

  // Mended, the next run saves.
  ASSERT_EQ(::pwrite(fd, none, 4, link), 4);
  ::close(fd);
  AdvanceTicks(60 * 3600);
  EXPECT_EQ(RunTool({"Snapwarden"}), 0);
  Files f(vRefNum);
  // The hour added before the run makes the new date later than the old one, even if the runs took
  // no time.
  EXPECT_GT(f.second.GetHeader().GetSaveFinishDate(), sound);
}

TEST_F(OneVolume, TheProgramLogsToTheSystemLogAsUserInfo) {
  struct stat st;
  // A socket already there belongs to a real logger; unlinking it at the end would cut the
  // machine's logging off.
  if (::lstat("/dev/log", &st) == 0) GTEST_SKIP() << "a system logger owns /dev/log";
  const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(sock);
    GTEST_SKIP() << "cannot listen at /dev/log";
  }
  // /dev/log is the machine's: other programs (tests beside this one among
  // them) log there too. It is read while the tool runs, lest a full queue
  // block every logger, the tool included, until this test gives it up.
  std::vector<std::string> received;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buffer[2048];
    for (;;) {
      pollfd p = {sock, POLLIN, 0};
      // The flag is read before the poll: once it is set, the loop goes on without waiting until
      // the queue is empty, so lines sent before done was set are not lost.
      const bool last = done.load();
      if (::poll(&p, 1, last ? 0 : 50) <= 0) {
        if (last) return;
        continue;
      }
      const ssize_t got = ::recv(sock, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) received.emplace_back(buffer, size_t(got));
    }
  });
  // Cleans up on the early returns of the ASSERTs too. The thread must be joined before its
  // std::thread is destroyed, or the program is terminated, and the socket is closed only when the
  // thread no longer reads it. Declared after reader, it is destroyed first.
  struct Unlink {
    int sock;
    std::atomic<bool>* done;
    std::thread* reader;
    ~Unlink() {
      *done = true;
      if (reader->joinable()) reader->join();
      ::close(sock);
      ::unlink("/dev/log");
    }
  } unlink{sock, &done, &reader};
  // A process of its own does not share this one's sink and so logs through the system logger.
  testsupport::RunResult r = testsupport::Run({kSnapwarden}, "", {{"HALVIK_ROOT", root.path()}});
  done = true;
  // After the join received has no other writer and can be read.
  reader.join();
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");  // no terminal: no echo
  // Its lines are told apart from other programs' by process.
  std::map<std::string, std::vector<std::string>> byProcess;
  for (const std::string& line : received) {
    // The key is the program's name with its process number, as in Snapwarden[123, cut before the
    // closing bracket.
    const size_t at = line.find(" Snapwarden[");
    if (at == std::string::npos) continue;
    const size_t end = line.find(']', at);
    byProcess[line.substr(at, end == std::string::npos ? std::string::npos : end - at)].push_back(line);
  }
  std::vector<std::string> lines;
  // Seven lines is the count for one HFS Plus volume: three files created, the beginning, two
  // saving steps and the finish. Without such a process the first one found is kept, so that the
  // assertion below has something to report.
  for (const auto& [process, its] : byProcess)
    if (its.size() == 7u || lines.empty()) lines = its;
  ASSERT_EQ(lines.size(), 7u);
  for (const std::string& line : lines) {
    // "<14>" is facility user (1 x 8) at priority info (6).
    EXPECT_EQ(line.compare(0, 4, "<14>"), 0) << line;
  }
  EXPECT_NE(lines.front().find("]: Creating Halvik KW Index on 'Data'."), std::string::npos) << lines.front();
  EXPECT_NE(lines.back().find("]: Finished saving 'Data'."), std::string::npos) << lines.back();
}


TEST_F(SnapshotRun, TheSampleDisk) {
  std::vector<SampleVolume> volumes;
  std::string problem;
  ASSERT_EQ(MakeSampleDisk(image, SampleDiskOptions(), &volumes, &problem), noErr) << problem;
  ASSERT_EQ(volumes.size(), 2u);
  {
    AttachedDisk disk(image);
    ASSERT_TRUE(disk.ok());
    ASSERT_EQ(RunTool({"Snapwarden"}), 0);
  }
  for (const SampleVolume& v : volumes) {
    SCOPED_TRACE(v.name);
    EXPECT_EQ(LinesFor(v.name).back(), "Finished saving");
    // The sample's places are in bytes and PartitionPlace takes sectors, hence the division. The
    // last argument is false because no saved driver is expected from this disk.
    ExpectFirstSnapshot(PartitionPlace{v.name, v.startBytes / 512, v.lengthBytes / 512, v.mapIndex}, false);
  }
}

}  // namespace
