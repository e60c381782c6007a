// Every wipe of a volume's items, on HFS (hformat) and on HFS Plus (our
// newfs_hfs), with one pass of zeros and with the secure passes: a file, a
// folder, the free space and the whole volume. The volume is the first of
// two on a partitioned disk image and was filled through the File Manager
// with files whose bytes repeat markers; afterwards no victim's marker is
// anywhere in the disk image, every kept file reads as it did (hfsutils,
// sleuthkit), the B-trees' free nodes are erased, the volume passes the
// whole-volume check of test support, and the partition map and the other
// volume are byte for byte as they were.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/HFSFormat.h"
#include "platform/files/Files.h"
#include "tests/fixtures/ApplePartitionMapBuilder.h"
#include "tests/fixtures/ImageDiskTest.h"
#include "volumes/hfsmount/tests/support/HFSTreeCheck.h"
#include "volumes/hfsmount/tests/support/VolumeCheck.h"
#include "wipe/model/tests/WipeImageSupport.h"
#include "wipe/model/tests/WipeTestSupport.h"

namespace {

using namespace wipetest;

enum class Target { kFile, kFolder, kFreeSpace, kVolume };

const std::string kTreeMark = "TREEMARK";

// The markers and which wipe each belongs to; the kept file's belong to
// the whole volume only.
struct Marked {
  std::string marker;
  Target victimOf;
};
const Marked kMarkers[] = {
    {"HALVIK-VICTIM-DATA:", Target::kFile},    {"HALVIK-VICTIM-RSRC:", Target::kFile},
    {"HALVIK-BOX-A:", Target::kFolder},        {"HALVIK-BOX-B-DATA:", Target::kFolder},
    {"HALVIK-BOX-B-RSRC:", Target::kFolder},   {"HALVIK-DELETED:", Target::kFreeSpace},
    {"HALVIK-KEPT-SLACK:", Target::kFreeSpace}, {kTreeMark, Target::kFreeSpace},
    {"HALVIK-KEPT-DATA:", Target::kVolume},    {"HALVIK-KEPT-RSRC:", Target::kVolume},
};
const std::string kOtherMarker = "HALVIK-OTHER-VOLUME:";
constexpr UInt32 kVolumeBytes = 4 << 20;
constexpr UInt32 kOtherBytes = 1 << 20;
constexpr UInt64 kMapBlocks = 64;

bool IsVictim(const Marked& m, Target target) { return m.victimOf == target || target == Target::kVolume; }

const char* TargetName(Target t) {
  switch (t) {
    case Target::kFile: return "a file";
    case Target::kFolder: return "a folder";
    case Target::kFreeSpace: return "the free space";
    default: return "the whole volume";
  }
}

class MarkerTable : public testsupport::ImageDiskTest {
 protected:
  void SetUp() override {
    testsupport::ImageDiskTest::SetUp();
    if (!testsupport::IsRoot()) GTEST_SKIP() << "unmounting a volume needs root";
    if (!hfstest::HaveHfsutils() || !hfstest::HaveSleuthkit()) GTEST_SKIP() << "no hfsutils or sleuthkit";
    tool.reset(new SnapshotToolStandIn(dir.path()));
    program.reset(new CompiledResources(WipeResourceSource(), true));
  }
  void TearDown() override {
    program.reset();
    testsupport::ImageDiskTest::TearDown();
  }

  // A volume of the format filled through the File Manager: Kept and
  // Victim at its root (both forks), Box holding a and Inner:b, a deleted
  // file; then the kept file's slack marked, and with `markTree` a free
  // catalog node (a wipe of items leaves free nodes alone: its volume gets
  // none). How the readers see it.
  std::vector<uint8_t> FilledVolume(bool hfsPlus, bool markTree, std::map<std::string, hfstest::SeenItem>* view) {
    const std::string image = dir / "filled.img";
    // Nothing of an earlier volume in it.
    testsupport::WriteFile(image, std::vector<uint8_t>(kVolumeBytes, 0));
    if (hfsPlus) {
      const testsupport::RunResult r =
          testsupport::Run({HALVIK_NEWFS_HFS, "-s", std::to_string(kVolumeBytes >> 20) + "m", "-v", "Victims", image});
      EXPECT_EQ(r.exitCode, 0) << r.err;
    } else {
      EXPECT_TRUE(MakeHfsutilsImage(image, "Victims", int(kVolumeBytes >> 20)));
    }
    const std::string kept = Marker("HALVIK-KEPT-DATA:", 9000);
    {
      hfstest::MountedImage m(image);
      EXPECT_TRUE(m.ok());
      if (!m.ok()) return {};
      hfstest::MakeFile(m.root, u"Kept", kept, Marker("HALVIK-KEPT-RSRC:", 700));
      hfstest::MakeFile(m.root, u"Victim", Marker("HALVIK-VICTIM-DATA:", 5000), Marker("HALVIK-VICTIM-RSRC:", 600));
      const FSRef box = hfstest::MakeFolder(m.root, u"Box");
      hfstest::MakeFile(box, u"a", Marker("HALVIK-BOX-A:", 3000));
      const FSRef inner = hfstest::MakeFolder(box, u"Inner");
      hfstest::MakeFile(inner, u"b", Marker("HALVIK-BOX-B-DATA:", 4000), Marker("HALVIK-BOX-B-RSRC:", 900));
      FSRef gone = hfstest::MakeFile(m.root, u"Gone", Marker("HALVIK-DELETED:", 20000));
      EXPECT_EQ(FSDeleteObject(&gone), noErr);
    }
    MarkFileSlack(image, kept, hfsPlus ? 4096 : 512, "HALVIK-KEPT-SLACK:");
    if (markTree) MarkCatalogFreeSpace(image, kTreeMark);
    for (const Marked& m : kMarkers) {
      if (markTree || m.marker != kTreeMark) {
        EXPECT_GT(CountIn(image, m.marker), 0u) << m.marker;
      }
    }
    *view = hfstest::ReadersView(image, hfsPlus, "");
    return testsupport::ReadFile(image);
  }

  std::unique_ptr<SnapshotToolStandIn> tool;
  std::unique_ptr<CompiledResources> program;
};

// The disk: its map, the volume at block 64 (map index in *victim), another
// HFS volume holding a marked file after it, 64 blocks of zeros.
std::vector<uint8_t> DiskOf(const std::vector<uint8_t>& volume, const std::vector<uint8_t>& other, int* victim) {
  const UInt64 blocks = kMapBlocks + (volume.size() + other.size()) / 512 + 64;
  testsupport::ApplePartitionMapBuilder builder(512, blocks);
  *victim = builder.AddPartition("Victims", "Apple_HFS", kMapBlocks, UInt32(volume.size() / 512));
  builder.AddPartition("Other", "Apple_HFS", kMapBlocks + volume.size() / 512, UInt32(other.size() / 512));
  std::vector<uint8_t> disk = builder.Build();
  disk.resize(size_t(blocks) * 512);
  std::copy(volume.begin(), volume.end(), disk.begin() + kMapBlocks * 512);
  std::copy(other.begin(), other.end(), disk.begin() + kMapBlocks * 512 + volume.size());
  return disk;
}

// Where the volume's HFS Plus (or HFS) structures begin: past the wrapper
// of a volume the whole-volume wipe set up again.
UInt64 VolumeStart(const std::vector<uint8_t>& volume) {
  if (volume.size() < kHFSHeaderOffset + kHFSHeaderSize) return 0;
  const UInt8* mdb = volume.data() + kHFSHeaderOffset;
  return IsHFSWrapperHeader(mdb) ? EmbeddedVolumeOffset(mdb) : 0;
}

TEST_F(MarkerTable, EveryWipeLeavesNoVictimAndTheRestAsItWas) {
  const std::string otherImage = dir / "other.img";
  ASSERT_TRUE(MakeHfsutilsImage(otherImage, "Other", int(kOtherBytes >> 20)));
  {
    hfstest::Hfsutils h(otherImage);
    testsupport::WriteFile(dir / "other", Marker(kOtherMarker, 4000));
    ASSERT_EQ(h.Run({"hcopy", "-r", dir / "other", ":Other"}).exitCode, 0);
  }
  const std::vector<uint8_t> other = testsupport::ReadFile(otherImage);

  for (bool hfsPlus : {false, true}) {
    SCOPED_TRACE(hfsPlus ? "HFS Plus" : "HFS");
    std::map<std::string, hfstest::SeenItem> filledView;
    const std::vector<uint8_t> items = FilledVolume(hfsPlus, false, &filledView);
    const std::vector<uint8_t> marked = FilledVolume(hfsPlus, true, &filledView);
    ASSERT_EQ(marked.size(), kVolumeBytes);
    ASSERT_EQ(filledView.count("Kept"), 1u);
    for (Target target : {Target::kFile, Target::kFolder, Target::kFreeSpace, Target::kVolume}) {
      const bool markTree = target == Target::kFreeSpace || target == Target::kVolume;
      const std::vector<uint8_t>& filled = markTree ? marked : items;
      for (bool secure : {false, true}) {
        SCOPED_TRACE(std::string(TargetName(target)) + (secure ? ", secure" : ", zeros"));
        int victim = 0;
        const std::vector<uint8_t> before = DiskOf(filled, other, &victim);
        const std::string disk = dir / "disk.img";
        testsupport::WriteFile(disk, before);
        {
          MountedDisk m(disk, victim);
          ASSERT_TRUE(m.ok());
          RecordingWindow window(m.disk.get());
          OSErr result = paramErr;
          switch (target) {
            case Target::kFile: {
              YBFile file(m.disk.get(), P("Victim").data(), kRootFolderID);
              result = file.Wipe(&window, secure, "");
              break;
            }
            case Target::kFolder: {
              YBFolder folder(m.disk.get(), P("Box").data(), kRootFolderID);
              result = folder.Wipe(&window, secure, "");
              break;
            }
            case Target::kFreeSpace: result = m.disk->WipeFreeSpace(&window, secure); break;
            case Target::kVolume: result = m.disk->Wipe(&window, secure, "Fresh"); break;
          }
          EXPECT_EQ(result, noErr);
        }
        const std::vector<uint8_t> after = testsupport::ReadFile(disk);
        ASSERT_EQ(after.size(), before.size());

        // Only the volume's partition was written.
        const size_t from = kMapBlocks * 512, to = from + filled.size();
        EXPECT_TRUE(std::equal(after.begin(), after.begin() + long(from), before.begin())) << "the map changed";
        EXPECT_TRUE(std::equal(after.begin() + long(to), after.end(), before.begin() + long(to)))
            << "the other volume changed";

        const std::string text(after.begin(), after.end());
        for (const Marked& mk : kMarkers) {
          if (IsVictim(mk, target)) {
            EXPECT_EQ(Occurrences(text, mk.marker), 0u) << mk.marker;
          } else if (markTree || mk.marker != kTreeMark) {
            EXPECT_GT(Occurrences(text, mk.marker), 0u) << mk.marker << " of a kept item is gone";
          }
        }

        std::vector<uint8_t> volume(after.begin() + long(from), after.begin() + long(to));
        volume.erase(volume.begin(), volume.begin() + long(VolumeStart(volume)));
        const std::string checked = dir / "checked.img";
        testsupport::WriteFile(checked, volume);
        std::map<std::string, hfstest::SeenItem> kept = filledView;
        for (auto it = kept.begin(); it != kept.end();) {
          const bool gone = target == Target::kVolume || (target == Target::kFile && it->first == "Victim") ||
                            (target == Target::kFolder && (it->first == "Box" || it->first.rfind("Box/", 0) == 0));
          it = gone ? kept.erase(it) : std::next(it);
        }
        hfstest::ExpectSameView(hfstest::ReadersView(checked, hfsPlus, ""), kept, "the readers' view");
        EXPECT_EQ(hfstest::FreeNodesNotErased(hfstest::TreeFileBytes(checked, true)), std::vector<UInt32>())
            << "catalog";
        EXPECT_EQ(hfstest::FreeNodesNotErased(hfstest::TreeFileBytes(checked, false)), std::vector<UInt32>())
            << "extents";
        const hfstest::VolumeCheckReport report = hfstest::CheckVolumeFile(checked, 0);
        EXPECT_TRUE(report.ok()) << report.Text();
      }
    }
  }
}

}  // namespace
