// Faux volumes on the partitions of an attached image: which class the
// chooser makes from sector 2 and the alternate, and faux mode: header
// writes adopted in memory and never on the disk, the disk's header adopted
// again when faux mode goes off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

#include "devices/VolumeID.h"
#include "devices/ZPartitionDriver.h"
#include "formats/HFSFormat.h"
#include "recovery/engine/JMHFSPlusVolume.h"
#include "recovery/engine/JMHFSVolume.h"
#include "storage/io/ZBSDFileIO.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfs/HFSFormatter.h"

namespace {

using testsupport::ApplePartitionMapBuilder;

constexpr UInt32 kPartitionBlocks = 16384;  // 8 MiB in 512-byte map blocks
constexpr UInt32 kFirstStart = 64;

enum class Made { kNone, kHFS, kHFSPlus };

// What a partition holds before its damage.
enum class Content { kWrapped, kPlus, kHFS, kZeros };

struct Partition {
  Content content;
  int mapIndex = 0;
  UInt64 offset = 0;  // in the image
  HFSFormatResult formatted;
};

class FauxVolumes : public testsupport::ImageDiskTest {
 protected:
  void TearDown() override {
    for (ZPartitionDriver* d : drivers) d->Release();
    if (device) device->Release();
    ImageDiskTest::TearDown();
  }

  // An image with one partition of each content given (8 MiB each) and a
  // two-sector partition at the end; formatted, then attached.
  void Build(const std::vector<Content>& contents) {
    image = dir / "faux.img";
    UInt64 diskBlocks = kFirstStart + UInt64(kPartitionBlocks) * contents.size() + 64;
    ApplePartitionMapBuilder b(512, diskBlocks);
    UInt32 start = kFirstStart;
    for (Content c : contents) {
      Partition p{c, 0, 0, {}};
      p.mapIndex = b.AddPartition("Part", "Apple_HFS", start, kPartitionBlocks);
      p.offset = UInt64(start) * 512;
      parts.push_back(p);
      start += kPartitionBlocks;
    }
    tinyIndex = b.AddPartition("Tiny", "Apple_HFS", start, 2);
    ASSERT_TRUE(b.WriteImage(image));
    int fd = ::open(image.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ZBSDFileIORef store(fd, true);
    for (Partition& p : parts) {
      if (p.content == Content::kZeros) continue;
      HFSFormatOptions options;
      options.kind = p.content == Content::kWrapped ? HFSVolumeKind::kHFSPlusWrapped
                     : p.content == Content::kPlus  ? HFSVolumeKind::kHFSPlus
                                                    : HFSVolumeKind::kHFS;
      options.name = "Faux";
      HFSFormatter formatter(options);
      ASSERT_EQ(formatter.Format(store, p.offset, UInt64(kPartitionBlocks) * 512), noErr) << formatter.GetProblem();
      p.formatted = formatter.GetResult();
    }
  }

  void Attach() {
    disk = ImageDiskTest::Attach(image, 512, false);
    device = ImageDevice(disk);
    ASSERT_NE(device, nullptr);
  }

  ZPartitionDriver* Driver(int mapIndex) {
    DeviceAddress address{MakeVolumeIDWord(kVolumeIDPartition, UInt8(mapIndex), 0), device->GetIOObject()};
    auto* driver = new ZPartitionDriver(address, SInt16(mapIndex));
    drivers.push_back(driver);
    return driver;
  }

  std::vector<UInt8> Bytes(UInt64 offset, size_t count) {
    std::vector<UInt8> bytes(count);
    int fd = ::open(image.c_str(), O_RDONLY);
    EXPECT_EQ(::pread(fd, bytes.data(), count, off_t(offset)), ssize_t(count));
    ::close(fd);
    return bytes;
  }
  void Put(UInt64 offset, const std::vector<UInt8>& bytes) {
    int fd = ::open(image.c_str(), O_RDWR);
    EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), off_t(offset)), ssize_t(bytes.size()));
    ::close(fd);
  }
  // Reads a sector of the image, lets `edit` change it and writes it back.
  void Edit(UInt64 offset, const std::function<void(UInt8*)>& edit) {
    std::vector<UInt8> sector = Bytes(offset, 512);
    edit(sector.data());
    Put(offset, sector);
  }
  UInt64 Alternate(const Partition& p) const { return p.offset + UInt64(kPartitionBlocks) * 512 - 1024; }

  std::string image;
  std::vector<Partition> parts;
  int tinyIndex = 0;
  int disk = 0;
  ZBasicDevice* device = nullptr;
  std::vector<ZPartitionDriver*> drivers;
};

Made KindOf(ZMacFsVolume* volume) {
  if (volume == nullptr) return Made::kNone;
  if (dynamic_cast<JMHFSPlusVolume*>(volume)) return Made::kHFSPlus;
  if (dynamic_cast<JMHFSVolume*>(volume)) return Made::kHFS;
  ADD_FAILURE() << "not a faux volume";
  return Made::kNone;
}

TEST_F(FauxVolumes, TheChooserTakesSectorTwoThenTheAlternate) {
  struct Row {
    const char* what;
    Content content;
    std::function<void(UInt8* primary, UInt8* alternate)> damage;
    Made switchOn, switchOff;
  };
  auto none = [](UInt8*, UInt8*) {};
  auto noSignature = [](UInt8* primary, UInt8*) { PutBE16(primary + kMDBSigWord, 0); };
  const std::vector<Row> rows = {
      {"wrapper", Content::kWrapped, none, Made::kHFSPlus, Made::kHFS},
      {"plain HFS Plus", Content::kPlus, none, Made::kHFSPlus, Made::kHFSPlus},
      {"HFS", Content::kHFS, none, Made::kHFS, Made::kHFS},
      // The alternate master directory block decides when the switch is off.
      {"wrapper, damaged signature, plausible embedded extent", Content::kWrapped, noSignature, Made::kHFSPlus,
       Made::kHFS},
      {"wrapper, damaged signature, embedded extent past the blocks: the alternate decides", Content::kWrapped,
       [](UInt8* primary, UInt8*) {
         PutBE16(primary + kMDBSigWord, 0);
         UInt16 start = GetBE16(primary + kMDBEmbedExtent + kHFSExtentStartBlock);
         PutBE16(primary + kMDBEmbedExtent + kHFSExtentBlockCount, UInt16(GetBE16(primary + kMDBNmAlBlks) - start + 1));
       },
       Made::kHFSPlus, Made::kHFS},
      // 0x8000 + 0x8001 wraps to 1 in 16 bits; the alternate is a plain HFS
      // block, so only a wrapped sum would make this an HFS Plus volume.
      {"embedded start + count summed wider than 16 bits", Content::kWrapped,
       [](UInt8* primary, UInt8* alternate) {
         PutBE16(primary + kMDBSigWord, 0);
         PutBE16(primary + kMDBNmAlBlks, 0xFFFF);
         PutBE16(primary + kMDBEmbedExtent + kHFSExtentStartBlock, 0x8000);
         PutBE16(primary + kMDBEmbedExtent + kHFSExtentBlockCount, 0x8001);
         PutBE16(alternate + kMDBEmbedSigWord, 0);
       },
       Made::kHFS, Made::kHFS},
      {"HFS Plus with a damaged signature: the alternate 'H+'", Content::kPlus, noSignature, Made::kHFSPlus,
       Made::kHFSPlus},
      // The alternate names HFS Plus, and the volume opens from it.
      {"HFS Plus with sector 2 zeroed", Content::kPlus, [](UInt8* primary, UInt8*) { std::memset(primary, 0, 512); },
       Made::kHFSPlus, Made::kHFSPlus},
      {"neither header", Content::kZeros, none, Made::kNone, Made::kNone},
  };
  std::vector<Content> contents;
  for (const Row& r : rows) contents.push_back(r.content);
  ASSERT_NO_FATAL_FAILURE(Build(contents));
  for (size_t i = 0; i < rows.size(); ++i) {
    std::vector<UInt8> primary = Bytes(parts[i].offset + 1024, 512);
    std::vector<UInt8> alternate = Bytes(Alternate(parts[i]), 512);
    rows[i].damage(primary.data(), alternate.data());
    Put(parts[i].offset + 1024, primary);
    Put(Alternate(parts[i]), alternate);
  }
  ASSERT_NO_FATAL_FAILURE(Attach());
  std::string before = testsupport::Sha256(image);

  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].what);
    for (bool wrapperSwitch : {true, false}) {
      SCOPED_TRACE(wrapperSwitch ? "switch on" : "switch off");
      ZMacFsVolume* volume = JmCreateFauxVolume(Driver(parts[i].mapIndex), wrapperSwitch);
      EXPECT_EQ(KindOf(volume), wrapperSwitch ? rows[i].switchOn : rows[i].switchOff);
      if (volume) {
        EXPECT_EQ(volume->GetPartitionDriver(), drivers.back());
        EXPECT_FALSE(dynamic_cast<JMFauxVolume*>(volume)->IsFauxMode());
        volume->Release();
      }
    }
  }
  // A partition too small for sector 2 holds nothing; nor does no partition.
  EXPECT_EQ(JmCreateFauxVolume(Driver(tinyIndex), true), nullptr);
  EXPECT_EQ(JmCreateFauxVolume(nullptr, true), nullptr);
  EXPECT_EQ(testsupport::Sha256(image), before);
}

// One format's view for the faux-mode script: where the header lies on the
// disk, a change to it that the volume adopts, and what the volume reports
// of that field.
struct FormatView {
  const char* what;
  Content content;
  std::function<UInt64(const Partition&)> headerOffset;
  std::function<void(UInt8* header, UInt32 value)> change;
  std::function<UInt32(ZMacFsVolume*)> adopted;
};

TEST_F(FauxVolumes, FauxModeKeepsHeaderWritesInMemory) {
  const std::vector<FormatView> views = {
      {"HFS", Content::kHFS, [](const Partition& p) { return p.offset + 1024; },
       [](UInt8* h, UInt32 v) { PutBE16(h + kMDBFreeBks, UInt16(v)); },
       [](ZMacFsVolume* v) {
         UInt32 free = 0;
         v->GetFreeBlockCount(&free);
         return free;
       }},
      // The catalog's fork data goes with a header whose extents fork is sound.
      {"HFS Plus in a wrapper", Content::kWrapped,
       [](const Partition& p) { return p.offset + p.formatted.embeddedOffset + 1024; },
       [](UInt8* h, UInt32 v) { PutBE32(h + kVHCatalogFile + kForkClumpSize, v); },
       [](ZMacFsVolume* v) {
         return static_cast<JMHFSPlusVolume*>(v)->GetSpecialFork(ZHFSPlusVolume::kCatalogFork).clumpSize;
       }},
  };
  std::vector<Content> contents;
  for (const FormatView& v : views) contents.push_back(v.content);
  ASSERT_NO_FATAL_FAILURE(Build(contents));
  ASSERT_NO_FATAL_FAILURE(Attach());

  for (size_t i = 0; i < views.size(); ++i) {
    const FormatView& view = views[i];
    SCOPED_TRACE(view.what);
    const UInt64 at = view.headerOffset(parts[i]);
    const std::vector<UInt8> onDisk = Bytes(at, 512);
    std::vector<UInt8> other = Bytes(Alternate(parts[i]), 512);
    ZMacFsVolume* volume = JmCreateFauxVolume(Driver(parts[i].mapIndex), true);
    ASSERT_NE(volume, nullptr);
    ZSharedObjectRef hold(volume, false);
    auto* faux = dynamic_cast<JMFauxVolume*>(volume);
    ASSERT_NE(faux, nullptr);
    auto readHeader = [&](bool alternate) {
      std::vector<UInt8> block(512);
      OSErr err = view.content == Content::kHFS ? static_cast<JMHFSVolume*>(volume)->ReadHeaderBlock(block.data(), alternate)
                                                : static_cast<JMHFSPlusVolume*>(volume)->ReadHeaderBlock(block.data(), alternate);
      EXPECT_EQ(err, noErr);
      return block;
    };
    auto writeHeader = [&](const std::vector<UInt8>& block, bool alternate) {
      return view.content == Content::kHFS ? static_cast<JMHFSVolume*>(volume)->WriteHeaderBlock(block.data(), alternate)
                                           : static_cast<JMHFSPlusVolume*>(volume)->WriteHeaderBlock(block.data(), alternate);
    };
    // The HFS model reads its master directory block when first asked.
    EXPECT_EQ(readHeader(false), onDisk);
    const UInt32 original = view.adopted(volume);
    std::string before = testsupport::Sha256(image);

    // On with nothing stored: the disk's header.
    EXPECT_EQ(faux->SetFauxMode(true), noErr);
    EXPECT_EQ(readHeader(false), onDisk);
    EXPECT_FALSE(faux->HasStoredHeader());

    // The primary, then the alternate: the last write is the stored copy,
    // adopted, and either header reads it.
    std::vector<UInt8> first = onDisk, second = onDisk;
    view.change(first.data(), original + 1);
    view.change(second.data(), original + 2);
    ASSERT_EQ(writeHeader(first, false), noErr);
    EXPECT_EQ(view.adopted(volume), original + 1);
    ASSERT_EQ(writeHeader(second, true), noErr);
    EXPECT_EQ(view.adopted(volume), original + 2);
    EXPECT_EQ(readHeader(false), second);
    EXPECT_EQ(readHeader(true), second);
    EXPECT_EQ(faux->SetFauxMode(true), noErr);
    EXPECT_EQ(view.adopted(volume), original + 2);
    EXPECT_EQ(testsupport::Sha256(image), before) << "a faux write reached the disk";

    // Off: the disk's header is adopted again and read; the alternate is
    // the disk's own.
    EXPECT_EQ(faux->SetFauxMode(false), noErr);
    EXPECT_EQ(view.adopted(volume), original);
    EXPECT_EQ(readHeader(false), onDisk);
    if (view.content == Content::kHFS) {
      EXPECT_EQ(readHeader(true), other);
    }

    // On again: reads answer the stored copy, which is not adopted again.
    EXPECT_EQ(faux->SetFauxMode(true), noErr);
    EXPECT_EQ(readHeader(false), second);
    EXPECT_EQ(view.adopted(volume), original);
    EXPECT_EQ(testsupport::Sha256(image), before);

    // Switching on twice reads nothing the second time: a header changed on
    // the disk meanwhile is adopted only when faux mode goes off.
    ZMacFsVolume* fresh = JmCreateFauxVolume(Driver(parts[i].mapIndex), true);
    ASSERT_NE(fresh, nullptr);
    ZSharedObjectRef freshHold(fresh, false);
    auto* freshFaux = dynamic_cast<JMFauxVolume*>(fresh);
    EXPECT_EQ(freshFaux->SetFauxMode(true), noErr);
    std::vector<UInt8> third = onDisk;
    view.change(third.data(), original + 3);
    Put(at, third);
    EXPECT_EQ(freshFaux->SetFauxMode(true), noErr);
    EXPECT_EQ(view.adopted(fresh), original);
    EXPECT_EQ(freshFaux->SetFauxMode(false), noErr);
    EXPECT_EQ(view.adopted(fresh), original + 3);
    Put(at, onDisk);
  }
}

// In faux mode every read works from the stored header: opening the extents
// file takes its runs from it and leaves it adopted (its free count stays in
// force). The disk is never read back in its place nor written.
TEST_F(FauxVolumes, EveryReadInFauxModeWorksFromTheStoredHeader) {
  struct Layout {
    const char* what;
    Content content;
    UInt32 freeAt, extentsAt, catalogAt, recordSize;
  };
  const std::vector<Layout> layouts = {
      {"HFS", Content::kHFS, kMDBFreeBks, kMDBXTExtRec, kMDBCTExtRec, kHFSExtentRecordSize},
      {"HFS Plus", Content::kPlus, kVHFreeBlocks, UInt32(kVHExtentsFile) + kForkExtents,
       UInt32(kVHCatalogFile) + kForkExtents, kHFSPlusExtentRecordSize},
  };
  std::vector<Content> contents;
  for (const Layout& l : layouts) contents.push_back(l.content);
  ASSERT_NO_FATAL_FAILURE(Build(contents));
  ASSERT_NO_FATAL_FAILURE(Attach());
  const std::string before = testsupport::Sha256(image);

  for (size_t i = 0; i < layouts.size(); ++i) {
    const Layout& l = layouts[i];
    SCOPED_TRACE(l.what);
    const bool hfs = l.content == Content::kHFS;
    const std::vector<UInt8> onDisk = Bytes(parts[i].offset + 1024, 512);
    // The first sector of the catalog file, where the stored header will
    // say the extents file lies.
    UInt64 catalogAt = parts[i].offset;
    if (hfs) {
      catalogAt += UInt64(GetBE16(onDisk.data() + kMDBAlBlSt)) * 512 +
                   UInt64(GetBE16(onDisk.data() + kMDBCTExtRec)) * GetBE32(onDisk.data() + kMDBAlBlkSiz);
    } else {
      catalogAt += UInt64(GetBE32(onDisk.data() + kVHCatalogFile + kForkExtents)) * GetBE32(onDisk.data() + kVHBlockSize);
    }
    const std::vector<UInt8> catalogStart = Bytes(catalogAt, 512);
    ASSERT_NE(catalogStart, std::vector<UInt8>(512, 0));

    ZMacFsVolume* volume = JmCreateFauxVolume(Driver(parts[i].mapIndex), true);
    ASSERT_NE(volume, nullptr);
    ZSharedObjectRef hold(volume, false);
    auto* faux = dynamic_cast<JMFauxVolume*>(volume);
    UInt32 diskFree = 0;
    if (hfs) {
      std::vector<UInt8> scratch(512);
      ASSERT_EQ(static_cast<JMHFSVolume*>(volume)->ReadHeaderBlock(scratch.data(), false), noErr);
    }
    ASSERT_EQ(volume->GetFreeBlockCount(&diskFree), noErr);
    ASSERT_EQ(faux->SetFauxMode(true), noErr);

    std::vector<UInt8> stored = onDisk;
    const UInt32 fauxFree = diskFree - 1;
    if (hfs) {
      PutBE16(stored.data() + l.freeAt, UInt16(fauxFree));
    } else {
      PutBE32(stored.data() + l.freeAt, fauxFree);
    }
    std::memcpy(stored.data() + l.extentsAt, stored.data() + l.catalogAt, l.recordSize);
    ASSERT_EQ(hfs ? static_cast<JMHFSVolume*>(volume)->WriteHeaderBlock(stored.data(), false)
                  : static_cast<JMHFSPlusVolume*>(volume)->WriteHeaderBlock(stored.data(), false),
              noErr);

    ZIO* opened = nullptr;
    ASSERT_EQ(volume->OpenExtentsFile(&opened, false), noErr);
    ZIORef extents(opened, false);
    std::vector<UInt8> first(512);
    UInt32 moved = 0;
    ASSERT_EQ(extents->ReadAt(first.data(), 0, 512, &moved), noErr);
    EXPECT_EQ(first, catalogStart) << "the extents file was opened from the disk's header";
    UInt32 free = 0;
    EXPECT_EQ(volume->GetFreeBlockCount(&free), noErr);
    EXPECT_EQ(free, fauxFree);

    // Off: the disk's header is in force again.
    ASSERT_EQ(faux->SetFauxMode(false), noErr);
    EXPECT_EQ(volume->GetFreeBlockCount(&free), noErr);
    EXPECT_EQ(free, diskFree);
  }
  EXPECT_EQ(testsupport::Sha256(image), before) << "a faux write reached the disk";
}

}  // namespace
