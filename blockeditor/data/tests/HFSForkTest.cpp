// Forks of an hformat volume read and written at disk level against
// hfsutils: a file fragmented past its catalog record's three extents (so
// that its map continues in the extents tree), a resource fork, and the
// same file with its overflow record damaged.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "blockeditor/base/ProbeVolumeOnIO.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "formats/BTreeFormat.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/CatalogLookups.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {

using datatest::Name;
using datatest::ReadAll;

std::string Random(size_t n, unsigned seed) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s[i] = char(seed >> 16);
  }
  return s;
}

UInt16 Crc16(const uint8_t* data, size_t n) {
  UInt16 crc = 0;
  for (size_t i = 0; i < n; ++i) {
    crc ^= UInt16(data[i] << 8);
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) ? UInt16((crc << 1) ^ 0x1021) : UInt16(crc << 1);
  }
  return crc;
}

// A MacBinary II file holding both forks.
std::string MacBinary(const std::string& name, const std::string& data, const std::string& rsrc) {
  std::vector<uint8_t> h(128, 0);
  h[1] = uint8_t(name.size());
  std::copy(name.begin(), name.end(), h.begin() + 2);
  std::copy_n("TEXTttxt", 8, h.begin() + 65);
  PutBE32(h.data() + 83, UInt32(data.size()));
  PutBE32(h.data() + 87, UInt32(rsrc.size()));
  h[122] = 129;
  h[123] = 129;
  PutBE16(h.data() + 124, Crc16(h.data(), 124));
  auto pad = [](std::string s) { return s.append((128 - s.size() % 128) % 128, '\0'); };
  return std::string(h.begin(), h.end()) + pad(data) + pad(rsrc);
}

class HFSForks : public ::testing::Test {
 protected:
  void SetUp() override {
    // The volume filled with small files, every other one deleted: a
    // larger file then has only the holes.
    ASSERT_TRUE(datatest::Hformat(image, 1 << 20, "Forks"));
    ASSERT_EQ(hfs({"hmount", image}).exitCode, 0);
    testsupport::WriteFile(dir / "small", Random(16000, 1));
    int files = 0;
    while (files < 200 && hfs({"hcopy", "-r", dir / "small", ":f" + std::to_string(files)}).exitCode == 0) ++files;
    ASSERT_GT(files, 20);
    hfs({"hdel", ":f" + std::to_string(files)});
    for (int i = 0; i < files; i += 2) ASSERT_EQ(hfs({"hdel", ":f" + std::to_string(i)}).exitCode, 0);
    big = Random(100000, 2);
    testsupport::WriteFile(dir / "big", big);
    ASSERT_EQ(hfs({"hcopy", "-r", dir / "big", ":big"}).exitCode, 0);
    rsrc = Random(3000, 3);
    testsupport::WriteFile(dir / "both.bin", MacBinary("both", "data fork", rsrc));
    ASSERT_EQ(hfs({"hcopy", "-m", dir / "both.bin", ":both"}).exitCode, 0);
    hfs({"humount"});
  }
  testsupport::RunResult hfs(std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"env", "HOME=" + dir.path()});
    return testsupport::Run(argv);
  }
  std::string HcopyRaw(const std::string& file) {
    hfs({"hmount", image});
    std::string out = hfs({"hcopy", "-r", ":" + file, "-"}).out;
    hfs({"humount"});
    return out;
  }
  testsupport::TempDir dir{"qxhfsforks"};
  std::string image = dir / "forks.img";
  std::string big, rsrc;
};

TEST_F(HFSForks, ReadsEqualHcopyAndWritesStayInTheFork) {
  const std::string sha = testsupport::Sha256(image);
  ZIO* volumeIO = datatest::FileStore(image, true);
  {
    QXDiskLevelFileIO fork(volumeIO, kHFSRootFolderID, Name("big"), false);
    ASSERT_GT(GetSmallExtentCount(fork.GetExtentSet()->GetList()), 3u) << "not fragmented past its record";
    EXPECT_EQ(fork.GetLength(), big.size());
    for (UInt32 piece : {1u, 100u, 511u, 512u, 700u, 4096u}) EXPECT_EQ(ReadAll(&fork, piece), big) << piece;
    QXDiskLevelFileIO resource(volumeIO, kHFSRootFolderID, Name("both"), true);
    for (UInt32 piece : {1u, 700u, 4096u}) EXPECT_EQ(ReadAll(&resource, piece), rsrc) << piece;
    QXDiskLevelFileIO data(volumeIO, kHFSRootFolderID, Name("both"), false);
    EXPECT_EQ(ReadAll(&data, 512), "data fork");
    EXPECT_THROW(QXDiskLevelFileIO(volumeIO, kHFSRootFolderID, Name("absent"), false), ToolboxException);
  }
  EXPECT_EQ(testsupport::Sha256(image), sha) << "reads changed the image";

  const std::vector<uint8_t> before = testsupport::ReadFile(image);
  QXDiskLevelFileIO fork(volumeIO, kHFSRootFolderID, Name("big"), false);
  // Across several runs of the fragmented file.
  const std::string pattern(3000, 'P');
  fork.SetPosition(3000);
  UInt32 done = 0;
  EXPECT_EQ(fork.Write(pattern.data(), UInt32(pattern.size()), &done), noErr);
  fork.SetPosition(big.size() - 10);
  EXPECT_EQ(fork.Write(pattern.data(), 100, &done), wrPermErr);
  EXPECT_EQ(done, 10u);
  std::string expected = big;
  expected.replace(3000, 3000, pattern);
  expected.replace(big.size() - 10, 10, std::string(10, 'P'));
  EXPECT_EQ(HcopyRaw("big"), expected);
  // cmp -l: every changed byte lies in an allocation block of the fork.
  const std::vector<uint8_t> after = testsupport::ReadFile(image);
  const UInt32 blockSize = GetBE32(before.data() + 1024 + kMDBAlBlkSiz);
  const UInt32 first = GetBE16(before.data() + 1024 + kMDBAlBlSt);
  size_t changed = 0;
  for (size_t i = 0; i < after.size(); ++i) {
    if (after[i] == before[i]) continue;
    ++changed;
    ASSERT_GE(i, first * 512u) << i;
    EXPECT_TRUE(fork.GetExtentSet()->Contains(UInt32((i - first * 512) / blockSize))) << i;
  }
  EXPECT_GT(changed, 0u);
  volumeIO->Release();
}

// The overflow record of the fragmented file made to name another file:
// the map ends before the fork does, so reading and writing stop with an
// error at the first unmapped piece and the image stays as it was.
TEST_F(HFSForks, AMapCutShortAnswersAnErrorAndWritesNothing) {
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  UInt32 fileID = 0;
  {
    ZIO* io = datatest::FileStore(image, false);
    QXVolumeProbe probe;
    ASSERT_EQ(ProbeVolumeOnIO(io, &probe), noErr);
    UInt8* record = nullptr;
    UInt32 length = 0;
    Str255 name = {3, 'b', 'i', 'g'};
    ASSERT_EQ(FindSmallCatalogRecord(probe.catalogTree, kHFSRootFolderID, name, nullptr, &record, &length), noErr);
    fileID = GetBE32(record + ((record[0] + 2) & ~1) + kHFSFileID);
    probe.volume->Release();
    io->Release();
  }
  // Extents tree keys: length 7, fork type, file ID, start block.
  const UInt32 blockSize = GetBE32(bytes.data() + 1024 + kMDBAlBlkSiz);
  const UInt64 tree = GetBE16(bytes.data() + 1024 + kMDBAlBlSt) * 512ull +
                      UInt64(GetBE16(bytes.data() + 1024 + kMDBXTExtRec)) * blockSize;
  const UInt64 treeBytes = UInt64(GetBE16(bytes.data() + 1024 + kMDBXTExtRec + 2)) * blockSize;
  int keys = 0;
  for (UInt64 at = tree; at + 8 <= tree + treeBytes; ++at)
    if (bytes[at] == 7 && bytes[at + 1] == 0 && GetBE32(&bytes[at + 2]) == fileID) {
      PutBE32(&bytes[at + 2], fileID + 1000);
      ++keys;
    }
  ASSERT_GE(keys, 1);
  testsupport::WriteFile(image, bytes);
  const std::string sha = testsupport::Sha256(image);
  ZIO* volumeIO = datatest::FileStore(image, true);
  {
    QXDiskLevelFileIO fork(volumeIO, kHFSRootFolderID, Name("big"), false);
    EXPECT_EQ(GetSmallExtentCount(fork.GetExtentSet()->GetList()), 3u);
    const UInt64 mapped = fork.GetExtentSet()->GetBlockCount() * blockSize;
    ASSERT_LT(mapped, big.size());
    OSErr err = noErr;
    const std::string read = ReadAll(&fork, 4096, &err);
    EXPECT_EQ(err, kBTreeErrLogicalSize);
    EXPECT_EQ(read, big.substr(0, mapped));
    const std::string pattern(big.size(), 'W');
    fork.SetPosition(mapped);
    UInt32 done = 7;
    EXPECT_EQ(fork.Write(pattern.data(), 100, &done), kBTreeErrLogicalSize);
    EXPECT_EQ(done, 0u);
  }
  volumeIO->Release();
  EXPECT_EQ(testsupport::Sha256(image), sha);
}

// A catalog record cut shorter than the file record's fields (the free
// space of its leaf node moved back into it): the fork is not opened, no
// byte past the record is read (the sanitizers watch), nothing is written.
TEST(HFSForkRecords, ARecordShorterThanAFileRecordOpensNothing) {
  testsupport::TempDir dir("qxshortrecord");
  const std::string image = dir / "short.img";
  ASSERT_TRUE(datatest::Hformat(image, 1 << 20, "Short"));
  testsupport::WriteFile(dir / "data", std::string(5000, 'd'));
  const auto hfs = [&](std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"env", "HOME=" + dir.path()});
    return testsupport::Run(argv);
  };
  ASSERT_EQ(hfs({"hmount", image}).exitCode, 0);
  ASSERT_EQ(hfs({"hcopy", "-r", dir / "data", ":zz"}).exitCode, 0);
  hfs({"humount"});
  {
    ZIO* io = datatest::FileStore(image, false);
    QXDiskLevelFileIO whole(io, kHFSRootFolderID, Name("zz"), false);
    EXPECT_EQ(whole.GetLength(), 5000u);
    io->Release();
  }
  // The key of "zz" in the root (after its length byte): reserved, parent
  // 2, the name.
  std::vector<uint8_t> bytes = testsupport::ReadFile(image);
  const uint8_t key[] = {0, 0, 0, 0, 2, 2, 'z', 'z'};
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(key), std::end(key));
  ASSERT_NE(at, bytes.end());
  const size_t record = size_t(at - bytes.begin()) - 1;
  const size_t keyBytes = (bytes[record] + 2u) & ~1u;
  const size_t node = record / 512 * 512;
  const UInt16 count = GetBE16(&bytes[node + 10]);
  ASSERT_EQ(node + GetBE16(&bytes[node + 512 - 2 * count]), record) << "the file is its leaf's last record";
  // Past the key, 20 bytes of the 102 a file record takes.
  PutBE16(&bytes[node + 512 - 2 * (count + 1)], UInt16(record - node + keyBytes + 20));
  testsupport::WriteFile(image, bytes);
  const std::string sha = testsupport::Sha256(image);
  ZIO* io = datatest::FileStore(image, true);
  EXPECT_THROW(QXDiskLevelFileIO(io, kHFSRootFolderID, Name("zz"), false), ToolboxException);
  EXPECT_THROW(QXDiskLevelFileIO(io, kHFSRootFolderID, Name("zz"), true), ToolboxException);
  io->Release();
  EXPECT_EQ(testsupport::Sha256(image), sha);
}

}  // namespace
