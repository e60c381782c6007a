// The device model on images others wrote: partition selection on
// Apple-partitioned images of hformat volumes, and the classification of
// HFS, HFS Plus and wrapped volumes by the device and the volume path,
// checked against the image's bytes and sleuthkit's icat.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blockeditor/data/QXDevice.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "devices/ZBasicDevice.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ExtentLists.h"
#include "storage/io/ZHandleIO.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

using testsupport::ApplePartitionMapBuilder;

std::string Label(QXDevice& device) {
  const UInt8* name = device.GetMasterDirectoryBlock() + kMDBVN;
  return std::string(reinterpret_cast<const char*>(name + 1), std::min<UInt8>(name[0], 27));
}

std::vector<uint8_t> ViewBytes(QXDevice& device, UInt64 offset, UInt32 count) {
  std::vector<uint8_t> bytes(count);
  UInt32 done = 0;
  if (device.GetIO()->ReadAt(bytes.data(), offset, count, &done) != noErr || done != count) return {};
  return bytes;
}

// Bytes of the view's blocks of an HFS Plus list, in list order, cut to `length`.
std::string ListBytes(QXDevice& device, QXExtentList list, UInt64 length) {
  const UInt32 blockSize = GetBE32(device.GetVolumeHeader() + kVHBlockSize);
  std::string bytes;
  for (UInt32 i = 0; list && i < GetLargeExtentCount(list); ++i) {
    const LargeExtentPair pair = GetLargeExtents(list)[i];
    std::vector<uint8_t> run = ViewBytes(device, UInt64(pair.startBlock) * blockSize, pair.blockCount * blockSize);
    bytes.append(run.begin(), run.end());
  }
  return bytes.substr(0, length);
}

// Three hformat volumes, labelled P1 to P3, in entries typed "Apple_HFS",
// "apple_hfs" and "Apple_HFS", with an entry of another type between the
// first two; map blocks of the given size.
class PartitionImage {
 public:
  struct Part {
    std::string name, type;
    uint32_t start;
  };
  PartitionImage(const testsupport::TempDir& dir, uint32_t blockSize) : path(dir / ("map" + std::to_string(blockSize))) {
    const uint32_t k = blockSize / 512;
    const uint32_t volumeBlocks = 4096 / k;  // 2 MiB
    ApplePartitionMapBuilder map(blockSize, 100 + 4 * volumeBlocks + 16);
    parts = {{"P1", "Apple_HFS", 100},
             {"Other", "Apple_UNIX_SVR2", 100 + volumeBlocks},
             {"P2", "apple_hfs", 100 + 2 * volumeBlocks},
             {"P3", "Apple_HFS", 100 + 3 * volumeBlocks}};
    for (const Part& p : parts) map.AddPartition(p.name, p.type, p.start, volumeBlocks);
    std::vector<uint8_t> image = map.Build();
    image.resize(uint64_t(100 + 4 * volumeBlocks + 16) * blockSize);
    for (const Part& p : parts) {
      if (p.name[0] != 'P') continue;
      const std::string volume = dir / ("vol" + p.name);
      ok = ok && datatest::Hformat(volume, uint64_t(volumeBlocks) * blockSize, p.name);
      datatest::Place(image, volume, uint64_t(p.start) * blockSize);
    }
    testsupport::WriteFile(path, image);
    count = volumeBlocks;
  }
  std::string path;
  std::vector<Part> parts;
  uint32_t count = 0;
  bool ok = true;
};

// The n-th entry typed Apple_HFS in any case, other types not counted; the
// window starts at the entry's start in map blocks and holds k x its count
// of 512-byte sectors; a missing index is paramErr.
TEST(QXDevicePartitions, NthAppleHFSEntryOverStores) {
  testsupport::TempDir dir("qxparts");
  for (uint32_t blockSize : {512u, 2048u}) {
    SCOPED_TRACE(blockSize);
    PartitionImage image(dir, blockSize);
    ASSERT_TRUE(image.ok);
    const std::string before = testsupport::Sha256(image.path);
    const uint32_t starts[] = {0, image.parts[0].start, image.parts[2].start, image.parts[3].start};
    for (SInt32 n = 0; n <= 4; ++n) {
      SCOPED_TRACE(n);
      QXDevice device;
      ZIO* store = datatest::FileStore(image.path, false);
      ASSERT_NE(store, nullptr);
      if (n == 4) {
        try {
          device.OpenDeviceStore(store, blockSize, n, false);
          ADD_FAILURE() << "a fourth Apple_HFS entry was found";
        } catch (const ToolboxException& e) {
          EXPECT_EQ(e.GetErrorCode(), paramErr);
        }
        continue;
      }
      device.OpenDeviceStore(store, blockSize, n, false);
      if (n == 0) {
        EXPECT_EQ(device.GetSectorSize(), blockSize);
        EXPECT_EQ(device.GetFileSystemKind(), kQXNoFileSystem);
        EXPECT_EQ(device.GetHeaderKind(), kQXNoHeader);
        EXPECT_EQ(device.GetVolume(), nullptr);
        EXPECT_EQ(ViewBytes(device, 0, 512), datatest::Bytes(image.path, 0, 512));
        continue;
      }
      EXPECT_EQ(Label(device), "P" + std::to_string(n));
      EXPECT_EQ(device.GetSectorSize(), 512u);
      EXPECT_EQ(device.GetSectorCount(), uint64_t(image.count) * (blockSize / 512));
      EXPECT_EQ(ViewBytes(device, 0, 1536), datatest::Bytes(image.path, uint64_t(starts[n]) * blockSize, 1536));
      EXPECT_EQ(device.GetFileSystemKind(), kQXFileSystemHFS);
      EXPECT_EQ(device.GetHeaderKind(), kQXHeaderMDB);
    }
    EXPECT_EQ(testsupport::Sha256(image.path), before);
  }
}

// The partitions a picker may offer are those the model opens, by its own
// numbering: checked against mmls for the entries' starts and lengths, and
// by opening each listed index. A map whose count runs past the device
// (its later entries cannot be read) lists what came before; an entry that
// starts past the device keeps its number but is not offered; a wrapper
// made by our formatter is flagged, plain HFS is not; a device that is one
// volume without a map offers it whole as partition 1, a blank one nothing.
TEST(QXDevicePartitions, ListingFollowsTheModelsNumbering) {
  testsupport::TempDir dir("qxlist");
  PartitionImage image(dir, 512);
  ASSERT_TRUE(image.ok);
  ZIO* store = datatest::FileStore(image.path, false);
  ASSERT_NE(store, nullptr);
  const std::vector<QXHFSPartition> list = QXDevice::ListHFSPartitions(store, 512, store->GetLength() / 512);
  store->Release();
  ASSERT_EQ(list.size(), 3u);
  const char* names[] = {"P1", "P2", "P3"};
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(list[i].index, SInt32(i + 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(list[i].name + 1), list[i].name[0]), names[i]);
    EXPECT_FALSE(list[i].wrapped);
    QXDevice device;
    device.OpenDeviceStore(datatest::FileStore(image.path, false), 512, list[i].index, false);
    EXPECT_EQ(Label(device), names[i]);
    EXPECT_EQ(device.GetSectorCount(), list[i].count);
  }
  if (testsupport::HaveProgram("mmls")) {
    const std::vector<testsupport::MmlsRow> mmls = testsupport::Mmls(image.path);
    ASSERT_FALSE(mmls.empty());
    for (const QXHFSPartition& p : list)
      EXPECT_TRUE(std::any_of(mmls.begin(), mmls.end(), [&](const testsupport::MmlsRow& row) {
        return row.start == p.start && row.length == p.count;
      })) << "partition " << p.index;
  }

  // The map's count runs past the device, and the third HFS entry starts
  // past its end: the second partition is offered, the third is not.
  std::vector<uint8_t> bytes = testsupport::ReadFile(image.path);
  const uint64_t sectors = bytes.size() / 512;
  for (int e = 1; e <= 4; ++e) PutBE32(bytes.data() + e * 512 + 4, UInt32(sectors + 10));
  PutBE32(bytes.data() + 5 * 512 + 8, UInt32(sectors + 5));
  const std::string damaged = dir / "damaged";
  testsupport::WriteFile(damaged, bytes);
  store = datatest::FileStore(damaged, false);
  const std::vector<QXHFSPartition> cut = QXDevice::ListHFSPartitions(store, 512, sectors);
  store->Release();
  ASSERT_EQ(cut.size(), 2u);
  EXPECT_EQ(cut[0].index, 1);
  EXPECT_EQ(cut[1].index, 2);

  // A wrapper, and a device without a map.
  const std::string wrapped = dir / "wrapped";
  ASSERT_TRUE(datatest::Newfs(dir / "wvol", 8u << 20, "Wrapped", true));
  ApplePartitionMapBuilder map(512, 64 + 16384 + 16);
  map.AddPartition("W", "Apple_HFS", 64, 16384);
  std::vector<uint8_t> disk = map.Build();
  disk.resize((64 + 16384 + 16) * 512);
  datatest::Place(disk, dir / "wvol", 64 * 512);
  testsupport::WriteFile(wrapped, disk);
  store = datatest::FileStore(wrapped, false);
  const std::vector<QXHFSPartition> one = QXDevice::ListHFSPartitions(store, 512, store->GetLength() / 512);
  store->Release();
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(one[0].wrapped);
  store = datatest::FileStore(dir / "wvol", false);
  const std::vector<QXHFSPartition> whole = QXDevice::ListHFSPartitions(store, 512, store->GetLength() / 512);
  store->Release();
  ASSERT_EQ(whole.size(), 1u);
  EXPECT_EQ(whole[0].index, 1);
  EXPECT_EQ(whole[0].start, 0u);
  EXPECT_EQ(whole[0].count, 16384u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(whole[0].name + 1), whole[0].name[0]), "Wrapped");
  EXPECT_TRUE(whole[0].wrapped);
  testsupport::WriteFile(dir / "blank", std::vector<uint8_t>(1 << 20, 0));
  store = datatest::FileStore(dir / "blank", false);
  EXPECT_TRUE(QXDevice::ListHFSPartitions(store, 512, store->GetLength() / 512).empty());
  store->Release();
}

class QXDeviceAttached : public testsupport::ImageDiskTest {};

// The device path proper: the image attached as a disk of 512- and of
// 2048-byte blocks (the window of P1 then starts at byte 100 x 2048).
TEST_F(QXDeviceAttached, OpensTheNthPartitionOfTheDisk) {
  for (uint32_t blockSize : {512u, 2048u}) {
    SCOPED_TRACE(blockSize);
    PartitionImage image(dir, blockSize);
    ASSERT_TRUE(image.ok);
    const int disk = Attach(image.path, blockSize, true);
    ASSERT_NE(disk, 0);
    ZBasicDevice* device = ImageDevice(disk);
    ASSERT_NE(device, nullptr);
    for (SInt32 n = 1; n <= 3; ++n) {
      QXDevice opened(device, n, false);
      EXPECT_EQ(Label(opened), "P" + std::to_string(n));
      EXPECT_EQ(opened.GetSectorCount(), uint64_t(image.count) * (blockSize / 512));
      EXPECT_EQ(opened.GetDevice(), device);
    }
    QXDevice whole(device, 0, false);
    EXPECT_EQ(whole.GetSectorSize(), blockSize);
    EXPECT_EQ(whole.GetSectorCount() * blockSize, testsupport::ReadFile(image.path).size());
    device->Release();
  }
}

struct Volume {
  std::string label;
  std::string path;
  UInt8 kind = 0;  // of the volume: 1 HFS, 2 HFS Plus, 3 wrapped, 0 none
  // A volume of a disk with its own map: that disk and its Apple_HFS index
  // (else the test makes a map around the volume).
  std::string disk;
  SInt16 index = 1;
};

const std::string kMakeSample = std::string(HALVIK_BINARY_DIR) + "/tools/sampledisk/make-sample-disk";

// The sample disk's volumes, each also copied out alone, in map order.
std::vector<Volume> SampleDiskVolumes(const testsupport::TempDir& dir) {
  const std::string disk = dir / "sample.img";
  const testsupport::RunResult made = testsupport::Run({kMakeSample, disk});
  EXPECT_EQ(made.exitCode, 0) << made.err;
  std::vector<Volume> volumes;
  // "NAME<tab>KIND<tab>partition N<tab>LENGTH bytes at START" a volume.
  std::istringstream lines(made.out);
  std::string line;
  const std::vector<uint8_t> image = testsupport::ReadFile(disk);
  while (std::getline(lines, line)) {
    unsigned long long length = 0, start = 0;
    const size_t tab = line.find('\t');
    if (line.empty() || line[0] == '\t' || tab == std::string::npos) continue;
    const size_t bytesAt = line.rfind('\t');
    if (std::sscanf(line.c_str() + bytesAt + 1, "%llu bytes at %llu", &length, &start) != 2 ||
        start + length > image.size())
      continue;
    Volume v;
    v.label = "sample disk: " + line.substr(0, tab);
    v.path = dir / ("sample-" + std::to_string(volumes.size()));
    v.kind = line.find("\tHFS Plus\t") != std::string::npos ? 2 : 1;
    v.disk = disk;
    v.index = SInt16(volumes.size() + 1);
    testsupport::WriteFile(v.path, std::vector<uint8_t>(image.begin() + long(start), image.begin() + long(start + length)));
    volumes.push_back(v);
  }
  EXPECT_EQ(volumes.size(), 2u) << made.out;
  return volumes;
}

// What a view of the volume must show.
struct Expected {
  UInt8 fileSystem, header;
  bool embeddedView;  // the view starts at the embedded volume
};

Expected Expect(const Volume& v, bool wrapperWanted) {
  switch (v.kind) {
    case 1: return {kQXFileSystemHFS, kQXHeaderMDB, false};
    case 2: return {kQXFileSystemHFSPlus, kQXHeaderVolumeHeader, false};
    case 3: return wrapperWanted ? Expected{kQXFileSystemHFS, kQXHeaderVolumeHeader, false}
                                 : Expected{kQXFileSystemHFSPlus, kQXHeaderVolumeHeader, true};
    default: return {UInt8(wrapperWanted ? kQXFileSystemHFS : kQXFileSystemHFSPlus), kQXNoHeader, false};
  }
}

// The trees' bytes as sleuthkit gives them, by volume, offset and file: the
// same for every view of a volume, and each icat run costs.
typedef std::map<std::string, std::string> TreeBytesCache;

void CheckView(QXDevice& device, const Volume& v, bool wrapperWanted, TreeBytesCache* treeBytes) {
  const Expected e = Expect(v, wrapperWanted);
  EXPECT_EQ(device.GetFileSystemKind(), e.fileSystem);
  EXPECT_EQ(device.GetHeaderKind(), e.header);
  UInt64 offset = 0;
  const std::vector<uint8_t> mdb = datatest::Bytes(v.path, 1024, kQXMDBCopySize);
  if (e.embeddedView) offset = EmbeddedVolumeOffset(mdb.data());
  EXPECT_EQ(ViewBytes(device, 0, 4096), datatest::Bytes(v.path, offset, 4096)) << "sector 0 of the view";
  const std::vector<uint8_t> zeroHeader(kQXVolumeHeaderCopySize, 0);
  const std::vector<uint8_t> header(device.GetVolumeHeader(), device.GetVolumeHeader() + kQXVolumeHeaderCopySize);
  const std::vector<uint8_t> mdbCopy(device.GetMasterDirectoryBlock(),
                                     device.GetMasterDirectoryBlock() + kQXMDBCopySize);
  if (e.fileSystem == kQXFileSystemHFSPlus && e.header == kQXHeaderVolumeHeader) {
    EXPECT_EQ(header, datatest::Bytes(v.path, offset + 1024, kQXVolumeHeaderCopySize));
    // The trees as sleuthkit extracts them, and their node sizes.
    const std::string sectors = std::to_string(offset / 512);
    for (UInt32 file : {kHFSCatalogFileID, kHFSExtentsFileID}) {
      SCOPED_TRACE(file);
      const std::string key = v.label + "|" + sectors + "|" + std::to_string(file);
      const auto cached = treeBytes->find(key);
      std::string icat = cached != treeBytes->end()
                             ? cached->second
                             : testsupport::Run({"icat", "-f", "hfs", "-o", sectors, v.path, std::to_string(file)}).out;
      if (icat.empty()) {
        // sleuthkit answers "metadata address too large" for the catalog of
        // a volume without an attributes file: the header's own fork data
        // then, read as dd would (one extent on these fresh volumes).
        const std::vector<uint8_t> vh = datatest::Bytes(v.path, offset + 1024, 512);
        const UInt32 fork = file == kHFSCatalogFileID ? kVHCatalogFile : kVHExtentsFile;
        const UInt32 blockSize = GetBE32(vh.data() + kVHBlockSize);
        ASSERT_EQ(GetBE32(vh.data() + fork + kForkExtents + 8 + 4), 0u) << "more than one extent";
        const std::vector<uint8_t> bytes =
            datatest::Bytes(v.path, offset + UInt64(GetBE32(vh.data() + fork + kForkExtents)) * blockSize,
                            size_t(GetBE64(vh.data() + fork + kForkLogicalSize)));
        icat.assign(bytes.begin(), bytes.end());
      }
      (*treeBytes)[key] = icat;
      ASSERT_GE(icat.size(), 512u);
      QXExtentList list = file == kHFSCatalogFileID ? device.GetHFSPlusCatalogExtents()
                                                    : device.GetHFSPlusExtentsFileExtents();
      EXPECT_EQ(ListBytes(device, list, icat.size()), icat);
      const UInt16 size = GetBE16(icat.data() + 32);
      EXPECT_EQ(file == kHFSCatalogFileID ? device.GetCatalogNodeSize() : device.GetExtentsNodeSize(), size);
    }
  } else {
    EXPECT_EQ(header, zeroHeader);
  }
  if (e.header == kQXHeaderMDB || (e.fileSystem == kQXFileSystemHFS && v.kind == 3)) {
    EXPECT_EQ(mdbCopy, mdb);
    ASSERT_NE(device.GetHFSCatalogExtents(), nullptr);
    // One run each on these fresh volumes: the records of the header.
    const SmallExtentPair first = GetSmallExtents(device.GetHFSCatalogExtents())[0];
    EXPECT_EQ(first.startBlock, GetBE16(mdb.data() + kMDBCTExtRec));
    EXPECT_EQ(first.blockCount, GetBE16(mdb.data() + kMDBCTExtRec + 2));
    EXPECT_EQ(device.GetCatalogNodeSize(), 512u);
  }
  if (v.kind == 0) {
    EXPECT_EQ(mdbCopy, std::vector<uint8_t>(kQXMDBCopySize, 0));
    EXPECT_EQ(device.GetHFSCatalogExtents(), nullptr);
    EXPECT_EQ(device.GetHFSPlusCatalogExtents(), nullptr);
  }
}

// Both paths over every kind of volume, with and without the wrapper wanted.
TEST(QXDeviceClassification, EveryKindByBothPaths) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no ../shared fixtures beside the checkout";
  testsupport::TempDir dir("qxkinds");
  std::vector<Volume> volumes = {{"hformat", dir / "hfs", 1, {}, 1},
                                 {"newfs", dir / "plus", 2, {}, 1},
                                 {"newfs -w", dir / "wrapped", 3, {}, 1},
                                 {"Mac OS X", dir / "macx", 2, {}, 1},
                                 {"neither", dir / "neither", 0, {}, 1}};
  ASSERT_TRUE(datatest::Hformat(volumes[0].path, 4 << 20, "Plain"));
  ASSERT_TRUE(datatest::Newfs(volumes[1].path, 8 << 20, "Plus", false));
  ASSERT_TRUE(datatest::Newfs(volumes[2].path, 8 << 20, "Wrapped", true));
  testsupport::WriteFile(volumes[3].path, testsupport::ReadFile(testsupport::SharedFixture("mac-hfsplus.raw")));
  std::vector<uint8_t> neither(1 << 20, 0);
  neither[1024] = 'X';
  neither[1025] = 'Y';
  testsupport::WriteFile(volumes[4].path, neither);
  for (const Volume& v : SampleDiskVolumes(dir)) volumes.push_back(v);

  TreeBytesCache treeBytes;
  for (const Volume& v : volumes) {
    const std::string before = testsupport::Sha256(v.disk.empty() ? v.path : v.disk);
    // The same volume as partition 1 of a map, or in its own disk's map.
    std::string mapped = v.disk;
    if (mapped.empty()) {
      const uint64_t bytes = testsupport::ReadFile(v.path).size();
      ApplePartitionMapBuilder map(512, 64 + bytes / 512);
      map.AddPartition(v.label, "Apple_HFS", 64, uint32_t(bytes / 512));
      std::vector<uint8_t> image = map.Build();
      datatest::Place(image, v.path, 64 * 512);
      mapped = dir / "mapped";
      testsupport::WriteFile(mapped, image);
    }

    for (bool wrapperWanted : {false, true}) {
      SCOPED_TRACE(v.label + (wrapperWanted ? ", wrapper wanted" : ""));
      {
        SCOPED_TRACE("device path");
        QXDevice device;
        device.OpenDeviceStore(datatest::FileStore(mapped, false), 512, v.index, wrapperWanted);
        Volume inMap = v;
        inMap.path = dir / "mapped-volume";
        testsupport::WriteFile(inMap.path, testsupport::ReadFile(v.path));
        CheckView(device, inMap, wrapperWanted, &treeBytes);
      }
      ZIO* store = datatest::FileStore(v.path, false);
      ZMacFsVolume* volume = ZMacFsVolume::CreateForIO(store, true);
      store->Release();
      if (v.kind == 0) {
        EXPECT_EQ(volume, nullptr);
        continue;
      }
      SCOPED_TRACE("volume path");
      ASSERT_NE(volume, nullptr);
      {
        QXDevice device(volume, wrapperWanted);
        EXPECT_EQ(device.GetVolume(), volume);
        CheckView(device, v, wrapperWanted, &treeBytes);
      }
      volume->Release();
    }
    EXPECT_EQ(testsupport::Sha256(v.disk.empty() ? v.path : v.disk), before);
  }
}

}  // namespace

namespace {

ZIO* MemoryStore(const std::vector<uint8_t>& bytes) {
  auto* io = new ZHandleIO(UInt32(bytes.size()));
  io->SetLength(bytes.size());
  UInt32 done = 0;
  io->WriteAt(bytes.data(), 0, UInt32(bytes.size()), &done);
  return io;
}

// Damaged maps and volumes: an error, or a view without what cannot be
// trusted, never a read past the view.
TEST(QXDeviceBadInput, DamagedMapsAndHeaders) {
  testsupport::TempDir dir("qxbad");
  const std::string plus = dir / "plus";
  const std::string wrapped = dir / "wrapped";
  ASSERT_TRUE(datatest::Newfs(plus, 4 << 20, "Plus", false));
  ASSERT_TRUE(datatest::Newfs(wrapped, 4 << 20, "Wrapped", true));
  auto mapped = [&](const std::string& volume, uint32_t start, uint32_t count, uint64_t diskBlocks) {
    ApplePartitionMapBuilder map(512, diskBlocks);
    map.AddPartition("V", "Apple_HFS", start, count);
    std::vector<uint8_t> image = map.Build();
    if (!volume.empty()) datatest::Place(image, volume, uint64_t(start) * 512);
    image.resize(diskBlocks * 512);
    return image;
  };
  const uint32_t volumeBlocks = (4 << 20) / 512;
  struct Row {
    const char* what;
    std::vector<uint8_t> image;
    SInt32 index;
    OSErr thrown;  // 0: opens
    UInt64 sectors;
    UInt8 header, fileSystem;
  };
  std::vector<Row> rows;
  {
    std::vector<uint8_t> image = mapped(plus, 64, volumeBlocks, 64 + volumeBlocks);
    PutBE32(image.data() + 512 + 4, 0xFFFFFFFF);  // map block count past the device
    rows.push_back({"map count past the device, entry found", image, 1, 0, volumeBlocks, 2, 2});
    rows.push_back({"map count past the device, entry missing", image, 2, paramErr, 0, 0, 0});
  }
  rows.push_back({"start past the device", mapped("", 70000, 100, 64 + 100), 1, paramErr, 0, 0, 0});
  rows.push_back({"size past the device: cut at its end", mapped(plus, 64, 0x7FFFFFFF, 64 + volumeBlocks), 1, 0,
                  volumeBlocks, 2, 2});
  {
    std::vector<uint8_t> image = mapped(wrapped, 64, volumeBlocks, 64 + volumeBlocks);
    PutBE16(image.data() + 64 * 512 + 1024 + kMDBEmbedExtent + kHFSExtentBlockCount, 0xFFFF);
    rows.push_back({"embedded extent past the wrapper: the wrapper alone", image, 1, 0, volumeBlocks, 1, 1});
  }
  {
    std::vector<uint8_t> image = mapped(plus, 64, volumeBlocks, 64 + volumeBlocks);
    PutBE32(image.data() + 64 * 512 + 1024 + kVHBlockSize, 0);
    rows.push_back({"block size 0", image, 1, 0, volumeBlocks, 2, 2});
  }
  std::vector<uint8_t> notMap(64 * 512, 0);
  rows.push_back({"no map", notMap, 1, paramErr, 0, 0, 0});
  {
    // The partition a volume that fills its disk presents: the whole disk.
    const std::vector<uint8_t> whole = testsupport::ReadFile(plus);
    rows.push_back({"one volume without a map", whole, 1, 0, volumeBlocks, 2, 2});
    rows.push_back({"one volume without a map, a second entry", whole, 2, paramErr, 0, 0, 0});
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + (1 << 20));
    rows.push_back({"one volume cut short of its header's size", cut, 1, 0, (1 << 20) / 512, 2, 2});
  }

  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QXDevice device;
    try {
      device.OpenDeviceStore(MemoryStore(r.image), 512, r.index, false);
      ASSERT_EQ(r.thrown, 0) << "opened";
    } catch (const ToolboxException& e) {
      EXPECT_EQ(e.GetErrorCode(), r.thrown);
      continue;
    }
    EXPECT_EQ(device.GetSectorCount(), r.sectors);
    EXPECT_EQ(device.GetHeaderKind(), r.header);
    EXPECT_EQ(device.GetFileSystemKind(), r.fileSystem);
    EXPECT_LE(device.GetIO()->GetLength(), r.image.size());
  }
}

// Node sizes that no tree can have are not taken: the B-tree header's
// node size field of the catalog set to 1000, then to 0.
TEST(QXDeviceBadInput, NodeSizesOutsideTheValidOnesAreNotTaken) {
  testsupport::TempDir dir("qxnodes");
  const std::string plus = dir / "plus";
  ASSERT_TRUE(datatest::Newfs(plus, 4 << 20, "Plus", false));
  std::vector<uint8_t> image = testsupport::ReadFile(plus);
  const UInt32 blockSize = GetBE32(image.data() + 1024 + kVHBlockSize);
  const UInt64 catalog = UInt64(GetBE32(image.data() + 1024 + kVHCatalogFile + kForkExtents)) * blockSize;
  for (UInt16 bad : {UInt16(1000), UInt16(0), UInt16(65535)}) {
    PutBE16(image.data() + catalog + 32, bad);
    ZIO* store = MemoryStore(image);
    ZMacFsVolume* volume = ZMacFsVolume::CreateForIO(store, true);
    store->Release();
    ASSERT_NE(volume, nullptr);
    {
      QXDevice device(volume, false);
      EXPECT_EQ(device.GetCatalogNodeSize(), 0u) << bad;
      EXPECT_NE(device.GetExtentsNodeSize(), 0u);
    }
    volume->Release();
  }
}

}  // namespace

namespace {

// xorriso's HFS Plus volume in a map of 2048-byte blocks, by the device path.
TEST(QXDeviceClassification, XorrisoVolumeOnTwoKilobyteBlocks) {
  if (!testsupport::HaveProgram("xorriso")) GTEST_SKIP() << "no xorriso";
  testsupport::TempDir dir("qxxorriso");
  const std::string iso = datatest::XorrisoImage(dir);
  ASSERT_FALSE(iso.empty());
  const std::string before = testsupport::Sha256(iso);
  QXDevice device;
  device.OpenDeviceStore(datatest::FileStore(iso, false), 2048, 1, false);
  // The partition's bytes on their own, as the view must show them.
  const std::vector<uint8_t> image = testsupport::ReadFile(iso);
  UInt64 start = 0;
  for (UInt32 i = 1; i < 8 && start == 0; ++i) {
    const uint8_t* entry = image.data() + i * 2048;
    if (std::string(reinterpret_cast<const char*>(entry + 48)) == "Apple_HFS") start = UInt64(GetBE32(entry + 8)) * 2048;
  }
  ASSERT_NE(start, 0u);
  Volume v{"xorriso", dir / "partition", 2, {}, 1};
  testsupport::WriteFile(v.path, std::vector<uint8_t>(image.begin() + long(start), image.end()));
  EXPECT_EQ(device.GetSectorSize(), 512u);
  TreeBytesCache treeBytes;
  CheckView(device, v, false, &treeBytes);
  EXPECT_EQ(testsupport::Sha256(iso), before);
}

}  // namespace
