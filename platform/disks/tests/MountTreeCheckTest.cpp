// The disk layer's mount checks the header nodes of the catalog and extents
// trees as the system's file system does: a volume with either zeroed (or
// with a node size or node count no tree can have) is refused and nothing is
// registered; the same volume undamaged mounts. HFS volumes from hfsutils.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/disks/tests/DiskTestImages.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/TestSupport.h"

namespace {

constexpr uint64_t kVolume = 1 << 20;  // partition 2 "Data" starts at 1 MiB

// Byte offset in the image of a tree's header node (its first extent).
uint64_t TreeHeader(const std::vector<uint8_t>& image, uint32_t extentRecord) {
  const uint8_t* mdb = image.data() + kVolume + kHFSHeaderOffset;
  const uint64_t blockSize = GetBE32(mdb + kMDBAlBlkSiz);
  const uint64_t firstBlock = GetBE16(mdb + extentRecord);
  return kVolume + uint64_t(GetBE16(mdb + kMDBAlBlSt)) * 512 + firstBlock * blockSize;
}

TEST(DiskMountTreeCheck, ZeroedOrImpossibleTreeHeadersAreRefused) {
  using Damage = std::function<void(std::vector<uint8_t>&)>;
  auto zero = [](uint32_t record) {
    return [record](std::vector<uint8_t>& b) { std::fill_n(b.begin() + long(TreeHeader(b, record)), 512, 0); };
  };
  auto field16 = [](uint32_t record, uint32_t field, uint16_t value) {
    return [=](std::vector<uint8_t>& b) { PutBE16(b.data() + TreeHeader(b, record) + kHeaderRecordOffset + field, value); };
  };
  auto field32 = [](uint32_t record, uint32_t field, uint32_t value) {
    return [=](std::vector<uint8_t>& b) { PutBE32(b.data() + TreeHeader(b, record) + kHeaderRecordOffset + field, value); };
  };
  struct Case {
    const char* what;
    Damage damage;  // null: undamaged
    const char* reason;
  } cases[] = {
      {"undamaged", nullptr, ""},
      {"catalog header zeroed", zero(kMDBCTExtRec), "catalog tree's header node is not a header node"},
      {"extents header zeroed", zero(kMDBXTExtRec), "extents tree's header node is not a header node"},
      {"catalog node size 768", field16(kMDBCTExtRec, kHdrNodeSize, 768), "catalog tree's header node gives a bad node size"},
      {"extents node size 0", field16(kMDBXTExtRec, kHdrNodeSize, 0), "extents tree's header node gives a bad node size"},
      {"catalog nodes past the file", field32(kMDBCTExtRec, kHdrTotalNodes, 0x100000),
       "catalog tree's header node counts more nodes than the file holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ScopedPlatformRoot root;
    testsupport::TempDir dir;
    std::string image = dir / "mac.img";
    if (!disktest::MakeMacImage(image, "Vol")) GTEST_SKIP() << "parted or hfsutils missing";
    if (c.damage) {
      auto bytes = testsupport::ReadFile(image);
      c.damage(bytes);
      testsupport::WriteFile(image, bytes);
    }
    int n = 0;
    ASSERT_EQ(DiskNamespace::AttachImage(image, true, 512, getuid(), &n), 0);
    const std::string bsd = DiskNamespace::BSDName(n, 2);
    DiskArbMountNote note;
    int result = DiskArbMountVolume(bsd.c_str(), &note, true);
    if (c.damage == nullptr) {
      EXPECT_EQ(result, 0) << note.reason;
      EXPECT_NE(DiskArbMountPoint(bsd), "");
      EXPECT_EQ(DiskArbUnmountRequest_async_auto(bsd.c_str(), 0), 0);
    } else {
      EXPECT_EQ(result, EIO);  // a volume refused, not "no volume"
      EXPECT_NE(note.reason.find(c.reason), std::string::npos) << note.reason;
      EXPECT_EQ(DiskArbMountPoint(bsd), "");
    }
    DiskNamespace::Detach(n);
  }
}

}  // namespace
