/*
 * Builds Apple-partitioned disk images, attaches them through hdiutil, and reads back what they
 * hold from the image file's own bytes. MakeDisk returns where each partition lies; PartitionBytes
 * uses such a place to cut the partition out, and ImageVolume and SavedVolumeFile open those bytes
 * from memory. RootFile gives the extents that SavedVolumeFile needs to find a snapshot file's
 * header. Formatted disks are kept for the life of the process in statics inside MakeDisk. Many
 * failures are reported as gtest expectations, after which the helper carries on, so callers can
 * still get empty or zero results.
 */
#include "snapshot/tool/tests/SnapwardenDisks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <sstream>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "foundation/UnicodeNames.h"
#include "platform/files/Files.h"
#include "platform/toolbox/MemoryManager.h"
#include "snapshot/tests/SnapshotTestSupport.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZMultiRangeIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/TestSupport.h"

namespace disktest {

namespace {

// In 512-byte sectors: the driver takes 64 to 127, so the first partition starts at 128. That
// space is kept even when no driver is asked for, so partition places do not depend on the flag.
constexpr UInt32 kDriverStart = 64, kDriverSectors = 64;

}  // namespace

// The i / 512 term makes sectors differ: 37 * 512 is a multiple of 256, so without it each sector
// would repeat the first. Byte 0 of sector 0 is 0, byte 0 of sector 1 is 1.
std::vector<UInt8> DriverBytes() {
  std::vector<UInt8> bytes(kDriverSectors * 512);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = UInt8((i * 37 + i / 512) & 0xFF);
  return bytes;
}

namespace {

std::vector<PartitionPlace> MakeFreshDisk(const std::string& path, const std::vector<PartitionSpec>& partitions,
                                          bool driver) {
  UInt64 next = kDriverStart + kDriverSectors;
  // One partition of 2048 sectors gives 128 + 2048 + 64 = 2240 sectors, the last 64 belonging to
  // no partition.
  UInt64 total = next;
  for (const PartitionSpec& p : partitions) total += p.sectors;
  total += 64;
  testsupport::ApplePartitionMapBuilder builder(512, total);
  if (driver) {
    builder.AddPartition("Macintosh", "Apple_Driver43", kDriverStart, kDriverSectors);
    builder.AddDriver(kDriverStart, kDriverSectors, kDriverTypeATA);
  }
  std::vector<PartitionPlace> places;
  for (const PartitionSpec& p : partitions) {
    PartitionPlace place;
    place.name = p.name;
    place.startSector = next;
    place.sectors = p.sectors;
    place.mapIndex = builder.AddPartition(p.name, "Apple_HFS", UInt32(next), p.sectors);
    // Places are pushed in the order of the partitions, so the loops below can use one index for
    // both.
    places.push_back(place);
    next += p.sectors;
  }
  std::vector<UInt8> image = builder.Build();
  // The image must have its full length before anything is copied in, since the copies write
  // through iterators and do not grow it. Contents given for a partition must therefore fit in its
  // sectors.
  image.resize(size_t(total) * 512, 0);
  if (driver) {
    const std::vector<UInt8> bytes = DriverBytes();
    std::copy(bytes.begin(), bytes.end(), image.begin() + kDriverStart * 512);
  }
  for (size_t i = 0; i < partitions.size(); ++i)
    if (!partitions[i].contents.empty())
      std::copy(partitions[i].contents.begin(), partitions[i].contents.end(),
                image.begin() + places[i].startSector * 512);
  // The formatter works on the file itself, so the image has to be written first; writing it
  // afterwards would wipe the new volumes.
  testsupport::WriteFile(path, image);

  const int fd = ::open(path.c_str(), O_RDWR);
  EXPECT_GE(fd, 0);
  ZIORef store(new ZBSDFileIO(fd, true), false);
  for (size_t i = 0; i < partitions.size(); ++i) {
    if (!partitions[i].contents.empty()) continue;
    HFSFormatOptions options;
    options.kind = partitions[i].kind;
    options.name = partitions[i].name;
    options.blockSize = partitions[i].blockSize;
    HFSFormatter formatter(options);
    EXPECT_EQ(formatter.Format(store.Get(), places[i].startSector * 512, places[i].sectors * 512), noErr)
        << formatter.GetProblem();
  }
  return places;
}

}  // namespace

// Building a disk fills and writes every byte of it, and formats its
// partitions: each distinct formatted disk is made once a process and
// every caller gets a copy of its own.
std::vector<PartitionPlace> MakeDisk(const std::string& path, const std::vector<PartitionSpec>& partitions,
                                     bool driver) {
  // The key carries the driver flag and each partition's name, kind, size and block size. A new
  // PartitionSpec field that changes the image must be added here, or two different disks would
  // share one cached file.
  std::string key = driver ? "driver" : "no driver";
  for (const PartitionSpec& p : partitions) {
    // Contents are not part of the key, so a disk with any given contents is built afresh at the
    // caller's path.
    if (!p.contents.empty()) return MakeFreshDisk(path, partitions, driver);
    key += "|" + p.name + "/" + std::to_string(int(p.kind)) + "/" + std::to_string(p.sectors) + "/" +
           std::to_string(p.blockSize);
  }
  struct Made {
    std::string image;
    std::vector<PartitionPlace> places;
  };
  static testsupport::TempDir folder("snapwarden-disks");
  static std::map<std::string, Made> made;
  auto found = made.find(key);
  if (found == made.end()) {
    // HasFailure covers the whole current test, so a failure from before would hide whether the
    // making itself failed. In that case too the disk is left out of the cache.
    const bool failedBefore = ::testing::Test::HasFailure();
    Made disk{folder / ("disk-" + std::to_string(made.size()) + ".img"), {}};
    disk.places = MakeFreshDisk(disk.image, partitions, driver);
    // A disk whose making failed is not handed to later tests.
    if (failedBefore || ::testing::Test::HasFailure()) {
      // The caller still gets its file and places, but the map gains no entry, so a later request
      // for this key builds the disk again.
      testsupport::WriteFile(path, testsupport::ReadFile(disk.image));
      return disk.places;
    }
    found = made.emplace(key, std::move(disk)).first;
  }
  // Callers may change their image, so they get a copy and the cached one stays as made. The
  // sparse option turns runs of zeros into holes, which keeps mostly empty disks small.
  const testsupport::RunResult copied = testsupport::Run({"cp", "--sparse=always", found->second.image, path});
  EXPECT_EQ(copied.exitCode, 0) << copied.err;
  return found->second.places;
}

AttachedDisk::AttachedDisk(const std::string& image, const std::vector<std::string>& options) {
  std::vector<std::string> argv = {kHdiutil, "attach"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(image);
  testsupport::RunResult r = testsupport::Run(argv);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  // The nine characters compared are "/dev/disk", and atoi reads the digits after them:
  // "/dev/disk2" gives 2. After a failure or other output fDisk stays 0, so ok() is false and
  // Detach does nothing.
  if (r.exitCode == 0 && r.out.compare(0, 9, "/dev/disk") == 0) fDisk = std::atoi(r.out.c_str() + 9);
}

AttachedDisk::~AttachedDisk() { Detach(); }

// Clearing fDisk lets a test detach early and the destructor call this again without a second
// hdiutil run. It is cleared even when hdiutil fails, so there is no retry.
void AttachedDisk::Detach() {
  if (fDisk <= 0) return;
  testsupport::RunResult r = testsupport::Run({kHdiutil, "detach", "disk" + std::to_string(fDisk)});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  fDisk = 0;
}

// Walks the volume indexes from 1 until FSGetVolumeInfo returns an error, which ends the list.
// Each UTF-16 unit is cut to its low byte for the comparison, so names should be plain ASCII.
FSVolumeRefNum VolumeNamed(const std::string& name) {
  for (ItemCount index = 1;; ++index) {
    FSVolumeRefNum vRefNum = 0;
    HFSUniStr255 unicode{};
    if (FSGetVolumeInfo(0, index, &vRefNum, kFSVolInfoNone, nullptr, &unicode, nullptr) != noErr) return 0;
    std::string text;
    for (UInt16 i = 0; i < unicode.length; ++i) text.push_back(char(unicode.unicode[i]));
    if (text == name) return vRefNum;
  }
}

// fnfErr is accepted because FSMakeFSSpec still fills in the spec for a name that does not exist
// yet, which is what a caller about to create the file needs.
FSSpec SpecOnVolume(FSVolumeRefNum vRefNum, const unsigned char* name) {
  FSSpec spec{};
  OSErr err = FSMakeFSSpec(vRefNum, fsRtDirID, name, &spec);
  EXPECT_TRUE(err == noErr || err == fnfErr) << err;
  return spec;
}

std::vector<UInt8> PartitionBytes(const std::string& image, const PartitionPlace& place) {
  const std::vector<UInt8> all = testsupport::ReadFile(image);
  const size_t from = size_t(place.startSector) * 512, to = from + size_t(place.sectors) * 512;
  // A partition reaching past the end of the file gives an empty vector, not a shortened one.
  // Start 128 with 2048 sectors needs bytes 65536 up to 1114112.
  if (to > all.size()) return {};
  return std::vector<UInt8>(all.begin() + from, all.begin() + to);
}

ImageVolume::ImageVolume(const std::vector<UInt8>& bytes) {
  fStore = snaptest::MemoryStore(bytes);
  fVolume = ZMacFsVolume::CreateForIO(fStore, true);
  EXPECT_NE(fVolume, nullptr);
}

// The volume works on the store, so it is released first.
ImageVolume::~ImageVolume() {
  if (fVolume) fVolume->Release();
  fStore->Release();
}

// Checks the extents tree, then the catalog, and returns the first error. Without a volume the
// result is paramErr, so a failed open cannot pass for sound trees.
OSErr ImageVolume::CheckTrees() {
  if (!fVolume) return paramErr;
  const bool small = !fVolume->IsHFSPlus();
  for (bool catalog : {false, true}) {
    ZIO* io = nullptr;
    OSErr err = catalog ? fVolume->OpenCatalogFile(&io, false) : fVolume->OpenExtentsFile(&io, false);
    if (err != noErr) return err;
    const std::vector<UInt8> bytes = snaptest::StoreBytes(io);
    io->Release();
    if (OSErr e = snaptest::CheckTreeBytes(bytes, catalog, small)) return e;
  }
  return noErr;
}

std::vector<std::vector<UInt8>> TreeKeys(const std::vector<UInt8>& tree, bool catalog, bool small) {
  std::vector<std::vector<UInt8>> keys;
  ZIORef store(snaptest::MemoryStore(tree), false);
  ZIOBTree* raw = nullptr;
  OSErr err = small ? (catalog ? OpenSmallCatalogTree(&raw, store.Get(), 0) : OpenSmallExtentsTree(&raw, store.Get(), 0))
                    : (catalog ? OpenLargeCatalogTree(&raw, store.Get(), 0) : OpenLargeExtentsTree(&raw, store.Get(), 0));
  EXPECT_EQ(err, noErr);
  // Declared after the store, so the tree is destroyed before the store it reads.
  std::unique_ptr<ZIOBTree> holder(raw);
  if (!raw) return keys;
  TreePosition position;
  UInt8* record = nullptr;
  UInt32 recordLength = 0;
  for (OSErr e = raw->FirstLeafRecord(&position, &record, &recordLength, false); e == noErr;
       e = raw->NextRecord(&position, &record, &recordLength)) {
    // The length in front of a key does not count itself: one byte on HFS, two big-endian bytes on
    // HFS Plus. A stored length of 10 means 11 bytes copied for HFS and 12 for HFS Plus, prefix
    // included.
    const UInt32 keyBytes = small ? UInt32(record[0]) + 1 : UInt32(GetBE16(record)) + 2;
    keys.emplace_back(record, record + keyBytes);
  }
  return keys;
}

std::vector<std::vector<UInt8>> ImageVolume::CatalogKeys() {
  ZIO* io = nullptr;
  if (!fVolume || fVolume->OpenCatalogFile(&io, false) != noErr) return {};
  const std::vector<UInt8> bytes = snaptest::StoreBytes(io);
  io->Release();
  return TreeKeys(bytes, true, !fVolume->IsHFSPlus());
}

// Looks the file up in the catalog by root folder ID and name. Every early return leaves the facts
// at their defaults, with found false, because found is set last.
ImageVolume::FileFacts ImageVolume::RootFile(const unsigned char* name) {
  FileFacts facts;
  if (!fVolume) return facts;
  fVolume->CloseTrees();
  ZIOBTree* catalog = nullptr;
  ZIOBTree* extents = nullptr;
  if (fVolume->GetCatalogTree(&catalog, nullptr) != noErr || fVolume->GetExtentsTree(&extents, nullptr) != noErr)
    return facts;
  UInt8* record = nullptr;
  UInt32 length = 0;
  TreePosition position;
  Handle list = nullptr;
  if (fVolume->IsHFSPlus()) {
    HFSUniStr255 unicode;
    PascalToUnicodeName(name, &unicode, nullptr, 0, 255);
    if (FindLargeCatalogRecord(catalog, fsRtDirID, unicode, &position, &record, &length) != noErr) return facts;
    const UInt8* data = nullptr;
    UInt32 dataLength = 0;
    // The size check keeps the reads at fixed offsets inside the record, and it turns away a
    // folder of that name, whose record is shorter than a file's.
    if (LargeCatalogRecordData(record, length, &data, &dataLength) != noErr || dataLength < kHFSPlusFileRecordSize)
      return facts;
    FInfo finder;
    UnpackFInfo(data + kHFSPlusFileUserInfo, &finder);
    facts.type = finder.fdType;
    facts.creator = finder.fdCreator;
    facts.finderFlags = finder.fdFlags;
    facts.logicalSize = GetBE64(data + kHFSPlusFileDataFork + kForkLogicalSize);
    NewLargeExtentList(&list, 0);
    // A fragmented fork can run on from its catalog record into the extents tree, so both trees
    // are passed.
    GetLargeFileExtents(catalog, extents, fsRtDirID, unicode, 0, list, false, 0);
    for (UInt32 i = 0; i < GetLargeExtentCount(list); ++i)
      facts.extents.push_back({GetLargeExtents(list)[i].startBlock, GetLargeExtents(list)[i].blockCount});
  } else {
    // HFS takes the Pascal name as it is and stores the logical size in 32 bits, where HFS Plus
    // needs a Unicode name and 64 bits.
    if (FindSmallCatalogRecord(catalog, fsRtDirID, name, &position, &record, &length) != noErr) return facts;
    const UInt8* data = nullptr;
    UInt32 dataLength = 0;
    if (SmallCatalogRecordData(record, length, &data, &dataLength) != noErr || dataLength < kHFSFileRecordSize)
      return facts;
    FInfo finder;
    UnpackFInfo(data + kHFSFileUserInfo, &finder);
    facts.type = finder.fdType;
    facts.creator = finder.fdCreator;
    facts.finderFlags = finder.fdFlags;
    facts.logicalSize = GetBE32(data + kHFSFileDataLogicalSize);
    NewSmallExtentList(&list, 0);
    GetSmallFileExtents(catalog, extents, fsRtDirID, name, 0, list, false, 0);
    for (UInt16 i = 0; i < GetSmallExtentCount(list); ++i)
      facts.extents.push_back({GetSmallExtents(list)[i].startBlock, GetSmallExtents(list)[i].blockCount});
  }
  if (list) DisposeHandle(list);
  facts.found = true;
  return facts;
}

// Any early return leaves fOpen at -1 and the reader null, so callers must test ok() before using
// reader(). The ImageVolume here serves only to learn the geometry.
SavedVolumeFile::SavedVolumeFile(const std::vector<UInt8>& partition, const ImageVolume::FileFacts& file) {
  fPartition.Adopt(snaptest::MemoryStore(partition));
  ImageVolume volume(partition);
  if (!file.found || file.extents.empty() || !volume.get()) return;
  UInt32 blockSize = 0, totalBlocks = 0;
  UInt64 firstSector = 0;
  volume->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr);
  // HFS Plus counts blocks from the start of the partition, HFS from its first allocation sector.
  // With 4096-byte blocks, block 10 is at byte 40960 on HFS Plus, and at 49152 on an HFS volume
  // whose firstSector is 16.
  const UInt64 allocationStart = volume->IsHFSPlus() ? 0 : firstSector;
  // The header's own copy of the extent table finds the file.
  UInt8 header[KwVolumeHeader::kSize] = {};
  UInt32 moved = 0;
  fPartition->ReadAt(header, allocationStart * 512 + UInt64(file.extents[0].firstBlock) * blockSize, sizeof header,
                     &moved);
  KwVolumeHeader parsed;
  std::memcpy(parsed.Bytes(), header, sizeof header);
  std::vector<KwExtent> extents;
  if (!parsed.GetExtents(&extents) || extents.empty()) return;
  std::vector<IORange> ranges;
  // Starts are worked out in sectors and turned into bytes, lengths directly in bytes. With
  // allocation start 0, 8 sectors per block and 4096-byte blocks, an extent of 3 blocks at block
  // 10 becomes offset 40960, length 12288.
  const UInt64 spb = parsed.GetSectorsPerBlock();
  for (const KwExtent& e : extents)
    ranges.push_back({(parsed.GetAllocationStart() + UInt64(e.firstBlock) * spb) * 512,
                      UInt64(e.blockCount) * parsed.GetBlockSize()});
  ZMultiRangeIO* io = nullptr;
  if (ZMultiRangeIO::Create(&io, fPartition.Get(), UInt32(ranges.size()), ranges.data()) != noErr) return;
  fRanges.Adopt(io);
  // The reader works on fRanges, which works on fPartition. The members are declared in that
  // order, so they are destroyed in the reverse one, reader first.
  fReader.reset(new KwVolumeSaverFile(fRanges.Get()));
  fOpen = fReader->Open();
}

}  // namespace disktest
