/*
 * Builds a partitioned disk in memory and derives from it the bytes of a snapshot file, with no
 * mount and no snapshot tool. MakeTestDisk lays out the map and driver and formats the volume;
 * MakeSnapshotFile opens that volume through the volume classes and copies its structures out as
 * runs. SnapshotWriter appends each run at the end of the file and notes its place in the header,
 * which goes into the reserved space at the front last of all. CatalogPlace and ExtentsPlace
 * decode the on-disk headers themselves, so they tell where the trees lie without opening the
 * volume.
 */
#include "recovery/engine/tests/support/SnapshotFileBuilder.h"

#include <cstring>
#include <stdexcept>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "formats/PartitionMapFormat.h"
#include "storage/io/ZHandleIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "volumes/hfs/ZHFSPlusVolume.h"
#include "volumes/hfs/ZHFSVolume.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace enginetest {

namespace {

// Copies the bytes, so later changes in the store do not reach the caller's buffer. The caller
// owns the result. The length is narrowed to 32 bits, so a disk must stay below 4 GB.
ZIO* Store(const UInt8* bytes, size_t length) {
  auto* store = new ZHandleIO(0);
  UInt32 moved = 0;
  store->WriteAt(bytes, 0, UInt32(length), &moved);
  store->SetPosition(0);
  return store;
}

std::vector<UInt8> ReadAll(ZIO* io) {
  std::vector<UInt8> bytes(io->GetLength());
  UInt32 got = 0;
  if (!bytes.empty()) io->ReadAt(bytes.data(), 0, UInt32(bytes.size()), &got);
  // After a short read the result holds just the bytes that arrived, so callers can judge by its
  // size.
  bytes.resize(got);
  return bytes;
}

class SnapshotWriter {
 public:
  SnapshotWriter() : fBytes(KwVolumeHeader::kSize, 0) {}
  // Runs are counted in whole sectors: 700 bytes are padded with zeros to 1024 and recorded as two
  // sectors. The padding also keeps the next run on a sector boundary, which the division for
  // `here` relies on.
  void Append(KwRun run, const UInt8* data, size_t length, bool grow = false) {
    const UInt32 here = UInt32(fBytes.size() / 512);
    const size_t padded = (length + 511) / 512 * 512;
    fBytes.insert(fBytes.end(), data, data + length);
    fBytes.resize(here * 512ull + padded, 0);
    KwSectorRun value = header.GetRun(run);
    if (grow && value.firstSector != 0) {
      value.sectorCount += UInt32(padded / 512);
    } else {
      value = KwSectorRun{here, UInt32(padded / 512)};
    }
    header.SetRun(run, value);
  }
  // Node bitmap and node 0 plus the used nodes, as the tool saves a tree.
  void AppendTree(ZIO* treeFile, KwRun bitmapRun, KwRun nodesRun) {
    const std::vector<UInt8> tree = ReadAll(treeFile);
    if (tree.size() < 512) throw std::runtime_error("tree file too short");
    const UInt32 nodeSize = GetBE16(tree.data() + kHeaderRecordOffset + kHdrNodeSize);
    const UInt32 total = GetBE32(tree.data() + kHeaderRecordOffset + kHdrTotalNodes);
    const UInt32 bitmapBytes = (total + 7) / 8;
    // The bitmap in node 0 has room for nodeSize - 256 bytes; with 512-byte nodes that covers 2048
    // nodes. A bigger tree continues its bitmap in map nodes, which are not followed here. The
    // product is taken in 64 bits so that a large node count cannot wrap past the size check.
    if (bitmapBytes > nodeSize - 256 || UInt64(total) * nodeSize > tree.size())
      throw std::runtime_error("tree needs map nodes");
    std::vector<UInt8> bitmap(tree.begin() + kHeaderMapOffset, tree.begin() + kHeaderMapOffset + bitmapBytes);
    Append(bitmapRun, bitmap.data(), bitmap.size());
    // Node 0 goes in first whatever its bit says, so the loop starts at 1. Used nodes are packed
    // without gaps, and the bitmap is what gives them their numbers back: with nodes 0, 1 and 3 in
    // use its first byte is 0xD0, and the third saved node is node 3.
    std::vector<UInt8> nodes(tree.begin(), tree.begin() + nodeSize);
    for (UInt32 j = 1; j < total; ++j)
      if (bitmap[j / 8] & (0x80 >> (j % 8)))
        nodes.insert(nodes.end(), tree.begin() + size_t(j) * nodeSize, tree.begin() + size_t(j + 1) * nodeSize);
    Append(nodesRun, nodes.data(), nodes.size());
  }
  std::vector<UInt8> Finish() {
    // Each Append changes the header's run table, so the header is copied in only when the runs
    // are complete.
    std::memcpy(fBytes.data(), header.Bytes(), KwVolumeHeader::kSize);
    return fBytes;
  }
  KwVolumeHeader header;

 private:
  std::vector<UInt8> fBytes;
};

// Boot sector, both master directory blocks, bitmap and trees of an HFS
// volume or wrapper whose bytes start at `volume`.
void AppendHFS(SnapshotWriter& w, ZHFSVolume* hfs, const UInt8* volume, UInt64 volumeBytes) {
  w.Append(kRunHFSBootSector, volume, 512);
  w.Append(kRunHFSMasterDirectoryBlock, volume + 1024, 512);
  // The alternate block sits in the last sector but one of the partition, hence 1024 bytes before
  // the end.
  w.Append(kRunHFSAlternateMasterDirectoryBlock, volume + volumeBytes - 1024, 512);
  HFSMasterDirectoryBlock mdb;
  DecodeMasterDirectoryBlock(volume + 1024, &mdb);
  // One bitmap sector covers 4096 allocation blocks, rounded up: 5000 blocks need two sectors.
  const UInt64 bitmapSectors = (UInt64(mdb.drNmAlBlks) + 4095) / 4096;
  w.Append(kRunHFSBitmap, volume + UInt64(mdb.drVBMSt) * 512, bitmapSectors * 512);
  ZIO* file = nullptr;
  if (hfs->OpenExtentsFile(&file, false) != noErr) throw std::runtime_error("HFS extents file");
  w.AppendTree(file, kRunHFSExtentsBitmap, kRunHFSExtentsNodes);
  file->Release();
  if (hfs->OpenCatalogFile(&file, false) != noErr) throw std::runtime_error("HFS catalog file");
  w.AppendTree(file, kRunHFSCatalogBitmap, kRunHFSCatalogNodes);
  file->Release();
}

}  // namespace

TestDisk MakeTestDisk(HFSVolumeKind kind, UInt64 volumeBytes, const std::string& name) {
  TestDisk disk;
  const UInt32 volumeBlocks = UInt32(volumeBytes / 512);
  testsupport::ApplePartitionMapBuilder map(512, kVolumeStart + volumeBlocks + 64, 63);
  disk.driverIndex = map.AddPartition("Macintosh", "Apple_Driver43", kDriverStart, kDriverBlocks);
  disk.volumeIndex = map.AddPartition(name, "Apple_HFS", kVolumeStart, volumeBlocks);
  map.AddDriver(kDriverStart, kDriverBlocks, 0x0701);
  disk.bytes = map.Build();
  disk.volumeOffset = UInt64(kVolumeStart) * 512;
  disk.volumeBytes = volumeBytes;
  disk.driverOffset = UInt64(kDriverStart) * 512;
  disk.driverBytes = UInt64(kDriverBlocks) * 512;
  // The pattern begins 3, 10, 17 and wraps at 256, so a test can work out the driver bytes for
  // itself. It has to be in place before the disk is copied into the store below.
  for (UInt64 i = 0; i < disk.driverBytes; ++i) disk.bytes[disk.driverOffset + i] = UInt8(i * 7 + 3);

  ZIORef store(Store(disk.bytes.data(), disk.bytes.size()), false);
  HFSFormatOptions options;
  options.kind = kind;
  options.name = name;
  options.createTime = 1700000000;
  HFSFormatter formatter(options);
  if (formatter.Format(store.Get(), disk.volumeOffset, volumeBytes) != noErr)
    throw std::runtime_error("format: " + formatter.GetProblem());
  disk.formatted = formatter.GetResult();
  // The formatter wrote to the store's copy, so the disk's bytes are taken back from there.
  disk.bytes = ReadAll(store.Get());
  return disk;
}

// For a wrapped volume this is the start of the embedded volume, not of the partition. With the
// partition at sector 128 and an embedded offset of 40960 bytes the result is 208; without a
// wrapper it is 128.
UInt64 SavedVolumeSector(const TestDisk& disk) {
  return (disk.volumeOffset + disk.formatted.embeddedOffset) / 512;
}

std::vector<UInt8> MakeSnapshotFile(const TestDisk& disk, const SnapshotOptions& options) {
  SnapshotWriter w;
  KwVolumeHeader& h = w.header;
  const UInt8* volume = disk.bytes.data() + disk.volumeOffset;
  ZIORef store(Store(volume, disk.volumeBytes), false);
  ZMacFsVolume* model = ZMacFsVolume::CreateForIO(store.Get(), true);
  if (model == nullptr) throw std::runtime_error("no volume");
  UInt32 blockSize = 0, totalBlocks = 0;
  UInt64 firstSector = 0;
  model->GetGeometry(&blockSize, &firstSector, &totalBlocks, nullptr);
  const bool plus = model->IsHFSPlus();
  // HFS counts allocation blocks from a sector after its bitmap, HFS Plus from the start of the
  // volume, so only HFS needs a start sector here.
  const UInt32 allocationStart = plus ? 0 : UInt32(firstSector);

  h.SetSignature(KwVolumeHeader::kSignature);
  h.SetVersion(KwVolumeHeader::kVersion);
  h.SetFileType(KwVolumeHeader::kFileType);
  h.SetHeaderDate(options.saveStart);
  h.SetDataStartSector(2);
  h.SetBlockSize(blockSize);
  h.SetSectorsPerBlock(blockSize / 512);
  h.SetAllocationStart(allocationStart);
  h.SetTotalBlocks(totalBlocks);
  h.SetKind(plus ? 1 : 0);
  std::vector<KwExtent> extents = options.fileExtents;
  // With 3000 blocks of 4096 bytes the default extent begins at block 2000. On HFS Plus that is
  // volume sector 16000, and device sector 16128 when the volume starts at sector 128. The extent
  // is just stated in the header; the disk's own bitmap and catalog are left as formatted.
  if (extents.empty()) extents.push_back(KwExtent{2 * (totalBlocks / 3), 10});
  h.SetExtents(extents);
  const UInt64 volumeSector = allocationStart + UInt64(extents[0].firstBlock) * (blockSize / 512);
  h.SetVolumeSector(UInt32(volumeSector));
  h.SetDeviceSector(UInt32(SavedVolumeSector(disk) + volumeSector));
  h.SetSaveStartDate(options.saveStart);
  h.SetSaveFinishDate(options.saveFinish);

  if (options.lowLevel) {
    w.Append(kRunBlock0, disk.bytes.data(), 512);
    const UInt32 entries = MapEntryCount(disk.bytes.data() + 512);
    w.Append(kRunPartitionMap, disk.bytes.data() + 512, size_t(entries) * 512);
    w.Append(kRunDriverData, disk.bytes.data() + disk.driverOffset, disk.driverBytes);
    // Map indexes count from one, the header's saved entries from zero.
    h.MarkEntrySaved(UInt32(disk.driverIndex - 1));
  }
  if (plus) {
    auto* hfsPlus = static_cast<ZHFSPlusVolume*>(model);
    const UInt8* embedded = volume + disk.formatted.embeddedOffset;
    const UInt64 embeddedBytes = UInt64(blockSize) * totalBlocks;
    w.Append(kRunHFSPlusHeader, embedded + 1024, 512);
    w.Append(kRunHFSPlusAlternateHeader, embedded + embeddedBytes - 1024, 512);
    ZIO* file = nullptr;
    if (hfsPlus->OpenAllocationFile(&file, false) != noErr) throw std::runtime_error("allocation file");
    std::vector<UInt8> bitmap = ReadAll(file);
    file->Release();
    // The allocation file is as long as its blocks, which can be more than the bitmap needs, so it
    // is cut to the sectors that hold bits.
    bitmap.resize(size_t(hfsPlus->GetBitmapSectorCount()) * 512);
    w.Append(kRunHFSPlusAllocation, bitmap.data(), bitmap.size());
    if (hfsPlus->OpenExtentsFile(&file, false) != noErr) throw std::runtime_error("extents file");
    w.AppendTree(file, kRunHFSPlusExtentsBitmap, kRunHFSPlusExtentsNodes);
    file->Release();
    if (hfsPlus->OpenCatalogFile(&file, false) != noErr) throw std::runtime_error("catalog file");
    w.AppendTree(file, kRunHFSPlusCatalogBitmap, kRunHFSPlusCatalogNodes);
    file->Release();
    if (disk.formatted.embeddedOffset != 0) {
      // The same store is opened a second time, now asking for the outer HFS volume, because a
      // wrapped volume has the structures of both saved. Its runs have their own run numbers and
      // so do not disturb those above.
      ZMacFsVolume* wrapper = ZMacFsVolume::CreateForIO(store.Get(), false);
      if (wrapper == nullptr || wrapper->IsHFSPlus()) throw std::runtime_error("no wrapper");
      AppendHFS(w, static_cast<ZHFSVolume*>(wrapper), volume, disk.volumeBytes);
      wrapper->Release();
    }
  } else {
    AppendHFS(w, static_cast<ZHFSVolume*>(model), volume, disk.volumeBytes);
  }
  model->Release();
  return w.Finish();
}

namespace {

TreePlace PlaceOf(const TestDisk& disk, bool catalog) {
  const UInt8* volume = disk.bytes.data() + disk.volumeOffset;
  TreePlace place;
  // The embedded offset is tested first because a wrapper also shows the HFS signature at this
  // place and would otherwise be taken for plain HFS.
  if (disk.formatted.embeddedOffset != 0 || GetBE16(volume + 1024) != kHFSSigWord) {
    const UInt8* vh = volume + disk.formatted.embeddedOffset + 1024;
    HFSPlusVolumeHeader header;
    DecodeVolumeHeader(vh, &header);
    const HFSPlusForkData& fork = catalog ? header.catalogFile : header.extentsFile;
    place.offset = disk.volumeOffset + disk.formatted.embeddedOffset + UInt64(fork.extents[0].startBlock) * header.blockSize;
    place.bytes = UInt64(fork.extents[0].blockCount) * header.blockSize;
  } else {
    HFSMasterDirectoryBlock mdb;
    DecodeMasterDirectoryBlock(volume + 1024, &mdb);
    const HFSExtentDescriptor& e = catalog ? mdb.drCTExtRec[0] : mdb.drXTExtRec[0];
    // HFS mixes units: drAlBlSt is in sectors, the extent in allocation blocks. With drAlBlSt 16,
    // start block 10 and blocks of 4096 bytes, the tree lies 8192 + 40960 = 49152 bytes into the
    // volume.
    place.offset = disk.volumeOffset + UInt64(mdb.drAlBlSt) * 512 + UInt64(e.startBlock) * mdb.drAlBlkSiz;
    place.bytes = UInt64(e.blockCount) * mdb.drAlBlkSiz;
  }
  return place;
}

}  // namespace

TreePlace CatalogPlace(const TestDisk& disk) { return PlaceOf(disk, true); }
TreePlace ExtentsPlace(const TestDisk& disk) { return PlaceOf(disk, false); }

}  // namespace enginetest
