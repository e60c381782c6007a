// The volume probe and the catalog-hit fills on volumes that others wrote
// or read back: hfsutils for HFS, sleuthkit for HFS Plus, and the fixture
// Mac OS X wrote.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <sstream>
#include <string>

#include "blockeditor/base/ProbeVolumeOnIO.h"
#include "blockeditor/base/QXCatalogHit.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ZBTreeIterator.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZHandleIO.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfs/ZMacFsVolume.h"

namespace {


using testsupport::RunResult;

const std::string kNewfs = std::string(HALVIK_BINARY_DIR) + "/tools/newfs_hfs/newfs_hfs";

// Gives the rest of the line after the first place the label occurs, or an empty string when it is
// not there. On a last line without a newline, the oversized count makes substr stop at the end of
// the text.
std::string Field(const std::string& output, const std::string& label) {
  const size_t at = output.find(label);
  if (at == std::string::npos) return "";
  return output.substr(at + label.size(), output.find('\n', at) - at - label.size());
}

// The image opened read-only as the probe's I/O.
class ImageIO {
 public:
  // Read-only, so a probe cannot change the image it is compared on.
  explicit ImageIO(const std::string& path) : fIO(::open(path.c_str(), O_RDONLY | O_CLOEXEC), true) {}
  // Lends the pointer without giving it away; the ImageIO has to outlive the use of the probed
  // volume.
  ZIO* get() { return fIO.Get(); }

 private:
  ZBSDFileIORef fIO;
};

// The parts of a catalog hit that the outside tools can confirm. Kind is 1 for a folder and 0 for
// a file.
struct Hit {
  UInt32 id;
  UInt8 kind;
  UInt64 data;
  UInt64 resource;
  UInt32 parent;
};

// Every file and folder record of the probed volume's catalog, by name.
std::map<std::string, Hit> CatalogHits(const QXVolumeProbe& probe) {
  std::map<std::string, Hit> hits;
  // The iterator hands out each leaf record as one run of bytes, key first and data after it, so
  // the loop must work out where the key ends.
  ZBTreeIterator iterator(probe.catalogTree);
  UInt8* record = nullptr;
  UInt32 length = 0;
  while (iterator.Next(&record, &length)) {
    QXCatalogHit hit;
    size_t keyBytes = 0;
    bool filled = false;
    if (probe.isHFS) {
      // A key length of 11 makes 12 bytes with its length byte, already even; a length of 12 makes
      // 13, padded to 14.
      keyBytes = (size_t(record[0]) + 2) & ~size_t(1);  // the length byte, the key, padded to even
      // A record too short to hold its type after the key is passed over before that type is read.
      if (keyBytes + 1 > length) continue;
      const UInt8* data = record + keyBytes;
      const size_t dataLength = length - keyBytes;
      // HFS keeps the record type in the first data byte, while HFS Plus uses a 16-bit big-endian
      // number. Other types, such as thread records, are skipped in both.
      if (data[0] == kCatalogFolderRecord)
        filled = FillCatalogHitFromHFSFolder(&hit, record, keyBytes, data, dataLength);
      else if (data[0] == kCatalogFileRecord)
        filled = FillCatalogHitFromHFSFile(&hit, record, keyBytes, data, dataLength);
      else
        continue;
    } else {
      // The 16-bit key length does not count its own two bytes, hence the 2 added here.
      keyBytes = size_t(GetBE16(record)) + 2;
      if (keyBytes + 2 > length) continue;
      const UInt8* data = record + keyBytes;
      const size_t dataLength = length - keyBytes;
      const UInt16 type = GetBE16(data);
      if (type == kCatalogFolderRecord)
        filled = FillCatalogHitFromHFSPlusFolder(&hit, record, keyBytes, data, dataLength);
      else if (type == kCatalogFileRecord)
        filled = FillCatalogHitFromHFSPlusFile(&hit, record, keyBytes, data, dataLength);
      else
        continue;
    }
    EXPECT_TRUE(filled);
    // Names are the keys, so of two items with the same name in different folders the later one
    // stays. The test volumes are looked up by names that must therefore be unique.
    hits[std::string(reinterpret_cast<const char*>(hit.name + 1), hit.name[0])] =
        Hit{hit.itemID, hit.kind, hit.dataForkSize, hit.resourceForkSize, hit.parentID};
  }
  return hits;
}

TEST(ProbeVolume, HFSAgainstHfsutils) {
  testsupport::TempDir dir;
  const std::string image = dir / "hfs.img";
  testsupport::WriteFile(image, std::string(4 << 20, '\0'));
  // hfsutils remembers the mounted volume in a file in the home directory. A private HOME carries
  // it from one command to the next and keeps it apart from the user's own.
  const std::map<std::string, std::string> env = {{"HOME", dir.path()}};
  testsupport::WriteFile(dir / "note.txt", "twelve bytes");
  for (const std::vector<std::string>& step : std::vector<std::vector<std::string>>{
           {"hformat", "-l", "Probe", image}, {"hmkdir", ":Folder"}, {"hcopy", "-r", dir / "note.txt", ":Folder:Note"}}) {
    testsupport::RunResult r = testsupport::Run(step, "", env);
    ASSERT_EQ(r.exitCode, 0) << step[0] << ": " << r.err;
  }
  testsupport::RunResult vol = testsupport::Run({"hvol"}, "", env);
  testsupport::RunResult listing = testsupport::Run({"hls", "-ialR"}, "", env);
  // Unmounted before the probe reads the image, so the tools are done with it.
  testsupport::Run({"humount"}, "", env);
  const std::string freeText = Field(vol.out, "Volume has ");
  ASSERT_FALSE(freeText.empty()) << vol.out;

  ImageIO io(image);
  // Any position other than 0 would do; it lets the later check tell a restored position from a
  // rewound one.
  ASSERT_EQ(io.get()->SetPosition(5), noErr);
  QXVolumeProbe probe;
  ASSERT_EQ(ProbeVolumeOnIO(io.get(), &probe), noErr);
  EXPECT_EQ(io.get()->GetPosition(), 5u) << "the I/O's position comes back";
  EXPECT_TRUE(probe.isHFS);
  ASSERT_NE(probe.volume, nullptr);
  UInt32 blockSize = 0, total = 0, freeBlocks = 0;
  UInt64 first = 0;
  ASSERT_EQ(probe.volume->GetGeometry(&blockSize, &first, &total, &freeBlocks), noErr);
  // The probe counts in 512-byte sectors, the volume's geometry in bytes.
  EXPECT_EQ(probe.sectorsPerBlock * 512, blockSize);
  EXPECT_EQ(probe.firstBlockSector, first);
  EXPECT_EQ(probe.blockCount, total);
  // Multiplied in 64 bits, then put in the wording of hvol so that the two texts can be compared
  // directly.
  EXPECT_EQ(std::to_string(UInt64(freeBlocks) * blockSize) + " bytes free", freeText);
  // The last allocation block has to end inside the image, which is 4 MB or 8192 sectors.
  EXPECT_LE(probe.firstBlockSector + UInt64(probe.blockCount) * probe.sectorsPerBlock, (4u << 20) / 512);

  // The hits against hls: "ID type ... data-size date name".
  const auto hits = CatalogHits(probe);
  ASSERT_TRUE(hits.count("Folder") && hits.count("Note")) << listing.out;
  std::istringstream lines(listing.out);
  std::string line;
  int compared = 0;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    UInt32 id = 0;
    char kind = 0;
    // Lines that do not start with a number and a letter, such as folder headings and blank lines,
    // are not items.
    if (!(words >> id >> kind)) continue;
    // The name is taken from the last space on, so the names on this volume may not contain
    // spaces.
    const std::string name = line.substr(line.rfind(' ') + 1);
    ASSERT_TRUE(hits.count(name)) << line;
    EXPECT_EQ(hits.at(name).id, id) << line;
    EXPECT_EQ(hits.at(name).kind, kind == 'd' ? 1 : 0) << line;
    if (kind == 'f') {
      std::string typeCreator;
      UInt64 resource = 0, data = 0;
      // hls prints the resource fork's size before the data fork's.
      words >> typeCreator >> resource >> data;
      EXPECT_EQ(hits.at(name).data, data) << line;
      EXPECT_EQ(hits.at(name).resource, resource) << line;
    }
    ++compared;
  }
  // Folder and Note. Without this count, a listing that could not be parsed would pass with
  // nothing compared.
  EXPECT_EQ(compared, 2);
  EXPECT_EQ(hits.at("Note").parent, hits.at("Folder").id);
  // The probe hands out a reference to the volume, and the caller has to release it while the I/O
  // is still open.
  probe.volume->Release();
}

TEST(ProbeVolume, HFSPlusAndTheWrapperAgainstTheirReaders) {
  testsupport::TempDir dir;
  for (bool wrapper : {false, true}) {
    const std::string image = dir / (wrapper ? "wrapped.img" : "plus.img");
    testsupport::WriteFile(image, std::string(8 << 20, '\0'));
    std::vector<std::string> argv = {kNewfs, "-v", "Probe", image};
    // Goes in right after the program's name, ahead of the other options and the image.
    if (wrapper) argv.insert(argv.begin() + 1, "-w");
    testsupport::RunResult made = testsupport::Run(argv);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    ImageIO io(image);
    QXVolumeProbe probe;
    ASSERT_EQ(ProbeVolumeOnIO(io.get(), &probe), noErr);
    ASSERT_NE(probe.catalogTree, nullptr);
    ASSERT_NE(probe.extentsTree, nullptr);
    // The wrapper is an HFS volume with the HFS Plus volume embedded in it. The probe answers for
    // the outer one, so hfsutils is the reader to compare with here and sleuthkit in the other
    // case.
    EXPECT_EQ(bool(probe.isHFS), wrapper) << "a wrapper opens as HFS";
    if (wrapper) {
      // hfsutils reads the wrapper: the free bytes of its geometry.
      const std::map<std::string, std::string> env = {{"HOME", dir.path()}};
      testsupport::RunResult mount = testsupport::Run({"hmount", image}, "", env);
      testsupport::Run({"humount"}, "", env);
      UInt32 blockSize = 0, total = 0, freeBlocks = 0;
      UInt64 first = 0;
      ASSERT_EQ(probe.volume->GetGeometry(&blockSize, &first, &total, &freeBlocks), noErr);
      EXPECT_EQ(probe.sectorsPerBlock * 512, blockSize);
      EXPECT_EQ(probe.blockCount, total);
      EXPECT_EQ(Field(mount.out, "Volume has "), std::to_string(UInt64(freeBlocks) * blockSize) + " bytes free");
    } else {
      testsupport::RunResult fs = testsupport::Run({"fsstat", image});
      ASSERT_EQ(fs.exitCode, 0) << fs.err;
      EXPECT_EQ(std::to_string(probe.sectorsPerBlock * 512), Field(fs.out, "Block Size: "));
      // fsstat names the first and last block, so the last is one less than the count.
      EXPECT_EQ("0 - " + std::to_string(probe.blockCount - 1), Field(fs.out, "Block Range: "));
      // HFS Plus numbers its blocks from the start of the volume, so there is no offset as in HFS.
      EXPECT_EQ(probe.firstBlockSector, 0u);
    }
    probe.volume->Release();
  }
}

TEST(ProbeVolume, TheMacOSXFixtureAndItsCatalogAgainstIstat) {
  if (!testsupport::HaveSharedFixture("mac-hfsplus.raw")) GTEST_SKIP() << "no shared fixture";
  ImageIO io(testsupport::SharedFixture("mac-hfsplus.raw"));
  QXVolumeProbe probe;
  ASSERT_EQ(ProbeVolumeOnIO(io.get(), &probe), noErr);
  EXPECT_FALSE(probe.isHFS);
  // Eight sectors of 512 bytes make blocks of 4096 bytes.
  EXPECT_EQ(probe.sectorsPerBlock, 8u);
  EXPECT_EQ(probe.blockCount, 1014u);
  const auto hits = CatalogHits(probe);
  // istat takes the catalog ID as its file number. The name it reports then picks the hit, so ID
  // and name are checked against each other.
  for (UInt32 id : {18u, 19u, 20u, 21u, 25u}) {
    testsupport::RunResult stat = testsupport::Run({"istat", testsupport::SharedFixture("mac-hfsplus.raw"), std::to_string(id)});
    ASSERT_EQ(stat.exitCode, 0) << stat.err;
    const std::string name = Field(stat.out, "File Name: ");
    ASSERT_TRUE(hits.count(name)) << name;
    const Hit& hit = hits.at(name);
    EXPECT_EQ(hit.id, id) << name;
    EXPECT_EQ(hit.kind, Field(stat.out, "Type:\t") == "Folder" ? 1 : 0) << name;
    // Fork sizes are compared for files alone, as a folder has no forks.
    if (hit.kind == 0) {
      EXPECT_EQ(std::to_string(hit.data), Field(stat.out, "Size:\t")) << name;
      EXPECT_EQ(std::to_string(hit.resource), Field(stat.out, "Resource fork size:\t")) << name;
    }
  }
  EXPECT_EQ(hits.at("a_file").parent, 18u);
  probe.volume->Release();
}

// Damaged headers: the probe answers an error and hands out nothing; an
// unknown signature is the library's exception.
TEST(ProbeVolume, DamagedHeadersFailToOpen) {
  // Each case spoils one thing: a block size of 0, one that is no multiple of 512 (HFS) or no
  // power of two (HFS Plus), or more blocks than the I/O holds. For example, 60000 blocks of 512
  // bytes need about 30 MB, and the I/O has 1 MB.
  struct Case {
    const char* what;
    UInt16 signature;
    UInt32 blockSize;
    UInt32 blocks;
  } cases[] = {
      {"HFS block size 0", kHFSSigWord, 0, 10},
      {"HFS block size 700", kHFSSigWord, 700, 10},
      {"HFS blocks past the I/O", kHFSSigWord, 512, 60000},
      {"HFS Plus block size 0", kHFSPlusSigWord, 0, 10},
      {"HFS Plus block size 1000", kHFSPlusSigWord, 1000, 10},
      {"HFS Plus blocks past the I/O", kHFSPlusSigWord, 4096, 1000000},
  };
  for (const Case& c : cases) {
    ZHandleIO* io = new ZHandleIO(1 << 20);
    ASSERT_EQ(io->SetLength(1 << 20), noErr);
    // Fields not set below stay 0, so the header holds little beyond its signature and the numbers
    // of the case.
    UInt8 header[512] = {};
    PutBE16(header, c.signature);
    if (c.signature == kHFSSigWord) {
      PutBE32(header + kMDBAlBlkSiz, c.blockSize);
      // HFS counts its blocks in 16 bits, so a case for it can use at most 65535.
      PutBE16(header + kMDBNmAlBlks, UInt16(c.blocks));
    } else {
      PutBE32(header + kVHBlockSize, c.blockSize);
      PutBE32(header + kVHTotalBlocks, c.blocks);
    }
    UInt32 written = 0;
    // Both formats keep this header 1024 bytes into the volume.
    ASSERT_EQ(io->WriteAt(header, 1024, sizeof header, &written), noErr);
    QXVolumeProbe probe;
    EXPECT_NE(ProbeVolumeOnIO(io, &probe), noErr) << c.what;
    // After an error there is no volume to release, so a caller needs no cleanup on that path.
    EXPECT_EQ(probe.volume, nullptr) << c.what;
    EXPECT_EQ(probe.sectorsPerBlock, 0u) << c.what;
    io->Release();
  }
  ZHandleIO* blank = new ZHandleIO(1 << 20);
  ASSERT_EQ(blank->SetLength(1 << 20), noErr);
  QXVolumeProbe probe;
  // With all bytes zero there is no known signature, and this ends in an exception and not in an
  // error code. Callers have to be ready for both.
  EXPECT_THROW(ProbeVolumeOnIO(blank, &probe), ToolboxException);
  blank->Release();
}

}  // namespace
