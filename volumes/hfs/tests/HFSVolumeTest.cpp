// HFS volumes written by hfsutils, whole images and partitions of parted's
// Apple maps, read through ZHFSVolume and compared with what hfsutils
// reports; the volume bitmap written back and read by hfsutils; the master
// directory block's plausibility rules; HFS wrappers of HFS Plus volumes.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "devices/VolumeID.h"
#include "devices/ZBasicPartition.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/MemoryManager.h"
#include "storage/btree/ExtentLists.h"
#include "storage/btree/ExtentsLookups.h"
#include "storage/btree/ZIOBTree.h"
#include "volumes/hfs/HFSFormatter.h"
#include "volumes/hfs/tests/VolumeTestSupport.h"

namespace {

// One line of the listing. The id is what ties an item to its record in the catalog map, so names
// need not be compared across encodings.
struct HlsItem {
  UInt32 id = 0;
  bool folder = false;
  std::string path;  // hfsutils' form, ":Folder:File"
};

// Every item of the mounted volume, from `hls -i -l -R -a`.
std::vector<HlsItem> Items(const voltest::Hfsutils& hfs) {
  std::vector<HlsItem> items;
  std::istringstream in(hfs.Run({"hls", "-i", "-l", "-R", "-a"}).out);
  std::string folder = ":";
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    // A folder's heading, such as ":Folder:", becomes the prefix of the items listed below it
    // until the next heading. Items before any heading belong to the root, ":".
    if (line[0] == ':' && line.back() == ':') {
      folder = line;
      continue;
    }
    std::istringstream words(line);
    HlsItem item;
    std::string kind;
    // Lines that do not begin with a number and a kind are not items and are passed over.
    if (!(words >> item.id >> kind)) continue;
    item.folder = kind == "d";
    // The name is what follows the date and time columns ("Dec 13 15:51 Name").
    size_t colon = line.find(':', line.find(kind));
    // The first colon after the kind is the one in the time, and the next space ends that column.
    // In "Dec 13 15:51 My File" the name starts after "15:51 ", so spaces within it survive.
    size_t nameAt = line.find(' ', colon);
    // The heading ends in a colon, so ":Folder:" and "Big" join to ":Folder:Big", a path hcopy
    // takes as it is.
    item.path = folder + line.substr(nameAt + 1);
    items.push_back(item);
  }
  return items;
}

// Returns what follows the label up to the end of its line, or an empty string if the label is
// absent. When no newline follows, the count passed to substr is huge and is clamped to the rest
// of the text.
std::string LineAfter(const std::string& text, const std::string& label) {
  size_t at = text.find(label);
  if (at == std::string::npos) return std::string();
  at += label.size();
  return text.substr(at, text.find('\n', at) - at);
}

struct HvolFacts {
  std::string name;
  UInt64 freeBytes = 0;
};

// Asks about whichever volume hfsutils has mounted at the moment. If hvol prints nothing useful,
// the name stays empty and the free space 0, which the caller has to check.
HvolFacts Hvol(const voltest::Hfsutils& hfs) {
  std::string out = hfs.Run({"hvol"}).out;
  HvolFacts f;
  std::string name = LineAfter(out, "Volume name is \"");
  // The label already took the opening quote. Cutting at the last quote rather than the first
  // keeps quotes that are part of the name.
  f.name = name.substr(0, name.rfind('"'));
  std::string free = LineAfter(out, "Volume has ");
  // stoull stops at the first character that is not a digit, so the words after the number do no
  // harm.
  if (!free.empty()) f.freeBytes = std::stoull(free);
  return f;
}

// A few files and folders written by hfsutils onto a mounted volume.
void Populate(const voltest::Hfsutils& hfs, const std::string& scratch) {
  // Parents are made before what goes into them. A failed ASSERT returns from the enclosing
  // function, which is why helpers that use it return void.
  ASSERT_EQ(hfs.Run({"hmkdir", ":Folder"}).exitCode, 0);
  ASSERT_EQ(hfs.Run({"hmkdir", ":Folder:Inner"}).exitCode, 0);
  std::string text = "hello, volume\n";
  std::string big;
  // The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, byte 256 is 1 and byte
  // 512 is 2. Blocks read in the wrong order therefore show up as a difference.
  for (int i = 0; i < 70000; ++i) big += char(i * 7 + i / 251);
  testsupport::WriteFile(scratch + "/text", text);
  testsupport::WriteFile(scratch + "/big", big);
  // A file without data covers the fork that has no blocks at all.
  testsupport::WriteFile(scratch + "/empty", std::string());
  // With -r hcopy copies raw bytes; other modes may translate line ends, and the later byte
  // comparison would fail.
  ASSERT_EQ(hfs.Run({"hcopy", "-r", scratch + "/text", ":Text"}).exitCode, 0);
  ASSERT_EQ(hfs.Run({"hcopy", "-r", scratch + "/big", ":Folder:Big"}).exitCode, 0);
  ASSERT_EQ(hfs.Run({"hcopy", "-r", scratch + "/empty", ":Folder:Inner:Empty"}).exitCode, 0);
}

// Name, counts, free space and every file's bytes equal hfsutils' view of
// the volume (mounted by hfsutils at the time of the call).
void ExpectSameAsHfsutils(ZHFSVolume* volume, const voltest::Hfsutils& hfs, const std::string& scratch) {
  HvolFacts facts = Hvol(hfs);
  // Stops here if hfsutils has no volume mounted, since the comparisons below would have nothing
  // to compare with.
  ASSERT_FALSE(facts.name.empty()) << "hvol read nothing";
  Str255 name;
  ASSERT_EQ(volume->GetName(name), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), facts.name);
  UInt32 blockSize = 0, total = 0, free = 0;
  UInt64 first = 0;
  ASSERT_EQ(volume->GetGeometry(&blockSize, &first, &total, &free), noErr);
  // Widened before multiplying, as blocks times block size can exceed 32 bits.
  EXPECT_EQ(UInt64(free) * blockSize, facts.freeBytes);

  std::vector<HlsItem> items = Items(hfs);
  UInt32 files = 0, folders = 0;
  // The conditional yields the counter itself, so one increment serves both kinds.
  for (const HlsItem& item : items) (item.folder ? folders : files)++;
  UInt32 fileCount = 0, folderCount = 0;
  ASSERT_EQ(volume->GetFileCount(&fileCount), noErr);
  ASSERT_EQ(volume->GetFolderCount(&folderCount), noErr);
  EXPECT_EQ(fileCount, files);
  EXPECT_EQ(folderCount, folders);

  // Maps a file's catalog ID to the position of its record, from which its data fork is read.
  std::map<UInt32, TreePosition> catalog = voltest::CatalogFiles(volume);
  for (const HlsItem& item : items) {
    if (item.folder) continue;
    SCOPED_TRACE(item.path);
    // Checked before the lookup below, because operator[] would quietly add an empty position for
    // a missing ID.
    ASSERT_EQ(catalog.count(item.id), 1u);
    std::string copied = scratch + "/copied";
    // hfsutils copies the file out to the host, and those bytes are the reference for our own
    // reading of the fork. The same host file is overwritten for each item.
    ASSERT_EQ(hfs.Run({"hcopy", "-r", item.path, copied}).exitCode, 0);
    std::vector<uint8_t> theirs = testsupport::ReadFile(copied);
    std::string ours;
    ASSERT_TRUE(voltest::ReadHFSDataFork(volume, catalog[item.id], &ours));
    EXPECT_EQ(ours, std::string(theirs.begin(), theirs.end()));
  }
}

bool HaveHfsutils() {
  for (const char* p : {"hformat", "hmount", "humount", "hvol", "hls", "hcopy", "hmkdir"})
    if (!testsupport::HaveProgram(p)) return false;
  return true;
}

TEST(HFSVolume, WholeImageAsHfsutilsSeesIt) {
  if (!HaveHfsutils()) GTEST_SKIP() << "hfsutils missing";
  testsupport::TempDir dir;
  voltest::Hfsutils hfs;
  std::string img = dir / "whole.hfs";
  ASSERT_EQ(testsupport::Run({"truncate", "-s", "6M", img}).exitCode, 0);
  ASSERT_EQ(hfs.Run({"hformat", "-l", "Whole Disk", img}).exitCode, 0);
  // hformat leaves the new volume mounted for hfsutils, so Populate can write to it without an
  // hmount.
  Populate(hfs, dir.path());

  ZIORef store;
  store.Adopt(voltest::FileStore(img, false));
  ZHFSVolume* opened = nullptr;
  ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, store), noErr);
  ZHFSVolumeRef volume(opened);
  EXPECT_FALSE(volume->IsHFSPlus());
  EXPECT_FALSE(volume->IsMounted());
  EXPECT_EQ(volume->GetHeaderSector(true), 2u);
  // The alternate header lies in the second to last sector: 6 MiB is 6 * 2048 = 12288 sectors,
  // which gives 12286.
  EXPECT_EQ(volume->GetHeaderSector(false), 6u * 2048 - 2);
  // A volume opened on a plain store has no drive that could be mounted.
  EXPECT_EQ(volume->Mount(false, false, nullptr), nsDrvErr);
  ExpectSameAsHfsutils(volume, hfs, dir.path());

  // The class is chosen from what the store holds, and the result comes back as a bare pointer,
  // which is released by hand below.
  ZMacFsVolume* chosen = ZMacFsVolume::CreateForIO(store, true);
  ASSERT_NE(chosen, nullptr);
  EXPECT_FALSE(chosen->IsHFSPlus());
  chosen->Release();
  // Left until now because the comparison above runs hfsutils commands on the mounted volume.
  hfs.Run({"humount"});
}

// The extents file's runs in the master directory block come from the
// disk: one that reaches past the volume's blocks is refused, not read.
TEST(HFSVolume, ExtentsFileRunsPastTheVolumeAreRefused) {
  if (!HaveHfsutils()) GTEST_SKIP() << "hfsutils missing";
  testsupport::TempDir dir;
  voltest::Hfsutils hfs;
  std::string img = dir / "runs.hfs";
  ASSERT_EQ(testsupport::Run({"truncate", "-s", "2M", img}).exitCode, 0);
  ASSERT_EQ(hfs.Run({"hformat", "-l", "Runs", img}).exitCode, 0);
  // hfsutils lets go of the image before its bytes are read and patched directly.
  hfs.Run({"humount"});
  std::vector<uint8_t> bytes = testsupport::ReadFile(img);
  const UInt16 blocks = GetBE16(bytes.data() + 1024 + kMDBNmAlBlks);
  // The first start lies wholly outside; the second has one block inside and one outside. With 100
  // blocks, numbered 0 to 99, the runs would be 100+2 and 99+2, so checking the start alone would
  // miss the second.
  for (UInt32 start : {UInt32(blocks), UInt32(blocks - 1)}) {
    SCOPED_TRACE(start);
    std::vector<uint8_t> bad = bytes;
    // A second run of two blocks from `start`.
    PutBE16(bad.data() + 1024 + kMDBXTExtRec + 4, UInt16(start));
    // An extent descriptor is a 16-bit start followed by a 16-bit count, so offsets 4 and 6 are
    // the second descriptor's fields. The first keeps what hformat wrote.
    PutBE16(bad.data() + 1024 + kMDBXTExtRec + 6, 2);
    testsupport::WriteFile(img, bad);
    ZIORef store;
    store.Adopt(voltest::FileStore(img, false));
    ZHFSVolume* opened = nullptr;
    // Opening the volume still succeeds; the bad run comes to light when the extents file is
    // opened.
    ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, store), noErr);
    ZHFSVolumeRef volume(opened);
    ZIO* file = nullptr;
    EXPECT_EQ(volume->OpenExtentsFile(&file, false), badMDBErr);
    EXPECT_EQ(file, nullptr);
  }
}

// A suite of its own, since googletest does not let plain TESTs and fixture tests share a suite
// name.
class HFSOnDisks : public testsupport::ImageDiskTest {};

// The second HFS partition of parted's map, opened through the disk's driver.
TEST_F(HFSOnDisks, PartitionOfAnAppleMap) {
  if (!HaveHfsutils() || !testsupport::HaveProgram("parted")) GTEST_SKIP() << "tools missing";
  voltest::Hfsutils hfs;
  std::string img = dir / "mapped.img";
  ASSERT_EQ(testsupport::Run({"truncate", "-s", "12M", img}).exitCode, 0);
  ASSERT_EQ(testsupport::Run({"parted", "-s", img, "mklabel", "mac", "mkpart", "First", "hfs", "1MiB", "5MiB",
                              "mkpart", "Second", "hfs", "5MiB", "11MiB"})
                .exitCode,
            0);
  ASSERT_EQ(hfs.Run({"hformat", "-l", "First Vol", img, "1"}).exitCode, 0);
  // Formatted last, so this is the volume hfsutils has mounted when Populate and the comparison
  // run.
  ASSERT_EQ(hfs.Run({"hformat", "-l", "Second Vol", img, "2"}).exitCode, 0);
  Populate(hfs, dir.path());

  int n = Attach(img);
  ZBasicDevice* device = ImageDevice(n);
  ASSERT_NE(device, nullptr);
  ZSharedObjectRef deviceHolder(device, false);
  // The partition list is asked for after the map has been read from the disk.
  ASSERT_EQ(device->ReadPartitionMap(false), noErr);
  ASSERT_NE(device->GetPartitions(), nullptr);
  // An Apple map also has an entry for itself; the list is expected to hold just the two HFS
  // partitions.
  ASSERT_EQ(device->GetPartitions()->GetCount(), 2u);
  ZBasicPartition* record = device->GetPartitions()->ValueAt(1);
  ZHFSVolume* opened = nullptr;
  // The ID takes the partition's index in the map, not its position 1 in the list, because the two
  // need not agree.
  UInt32 id = MakeVolumeIDWord(kVolumeIDPartition, UInt8(record->GetMapIndex()), 0);
  ASSERT_EQ(ZHFSVolume::CreateOnDiskDriver(&opened, id, device->GetIOObject()), noErr);
  ZHFSVolumeRef volume(opened);
  EXPECT_NE(volume->GetPartitionDriver(), nullptr);
  EXPECT_FALSE(volume->IsMounted());
  ExpectSameAsHfsutils(volume, hfs, dir.path());
  // The first allocation-block sector as the device layer reads it.
  UInt32 blockSize = 0, total = 0;
  UInt64 first = 0;
  ASSERT_EQ(volume->CheckGeometry(&blockSize, &first, &total), noErr);
  std::vector<uint8_t> bytes = testsupport::ReadFile(img);
  // The start is counted in sectors from the beginning of the partition, not of the disk. It has
  // to equal the raw field of the header that lies 1024 bytes into the partition at 5 MiB.
  EXPECT_EQ(first, GetBE16(bytes.data() + 5 * 1024 * 1024 + kHFSHeaderOffset + kMDBAlBlSt));
  hfs.Run({"humount"});
}

// A bitmap changed and written back is the one hfsutils allocates from.
TEST(HFSVolume, BitmapWrittenBackIsTheOneHfsutilsUses) {
  if (!HaveHfsutils()) GTEST_SKIP() << "hfsutils missing";
  testsupport::TempDir dir;
  voltest::Hfsutils hfs;
  std::string img = dir / "bitmap.hfs";
  ASSERT_EQ(testsupport::Run({"truncate", "-s", "4M", img}).exitCode, 0);
  ASSERT_EQ(hfs.Run({"hformat", "-l", "Bitmap", img}).exitCode, 0);
  // Unmounted before the snapshot, so the bytes compared later are the finished state of the
  // image.
  ASSERT_EQ(hfs.Run({"humount"}).exitCode, 0);
  const std::vector<uint8_t> before = testsupport::ReadFile(img);
  UInt32 blockSize = 0, firstFree = 0;
  UInt64 freeBefore = 0;
  {
    // The inner scope drops the volume and its store before hfsutils opens the image again.
    ZIORef store;
    store.Adopt(voltest::FileStore(img, true));
    ZHFSVolume* opened = nullptr;
    ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, store), noErr);
    ZHFSVolumeRef volume(opened);
    UInt32 total = 0, free = 0;
    UInt64 first = 0;
    ASSERT_EQ(volume->GetGeometry(&blockSize, &first, &total, &free), noErr);
    freeBefore = free;
    // A caller asks only for what it needs.
    UInt32 onlyFree = 0;
    EXPECT_EQ(volume->GetGeometry(nullptr, nullptr, nullptr, &onlyFree), noErr);
    EXPECT_EQ(onlyFree, free);
    // Unchanged, the write-back leaves every byte as it was.
    ASSERT_EQ(volume->LoadAllocationBitmap(), noErr);
    ASSERT_EQ(volume->DisposeAllocationBitmap(true), noErr);
    ASSERT_EQ(testsupport::ReadFile(img), before);

    while (volume->IsBlockUsed(firstFree)) ++firstFree;
    // The blocks are taken at the first free one, where a new file would be likely to land. If the
    // changed bitmap did not reach the disk, the file copied below could overlap them.
    ASSERT_EQ(volume->MarkBlocksUsed(firstFree, 40), noErr);
    ASSERT_EQ(volume->WriteAllocationBitmap(false), noErr);
    UInt8 mdb[512];
    ASSERT_EQ(volume->ReadMasterDirectoryBlock(mdb, false), noErr);
    // The header keeps its own free count apart from the bitmap, so it is lowered by the same 40
    // blocks; hvol's figure is checked against it below.
    PutBE16(mdb + kMDBFreeBks, UInt16(free - 40));
    ASSERT_EQ(volume->WriteMasterDirectoryBlock(mdb, false), noErr);
  }
  ASSERT_EQ(hfs.Run({"hmount", img}).exitCode, 0);
  // freeBefore is 64 bits wide, so the product cannot wrap. With 1000 blocks of 512 bytes free,
  // the expected figure would be 960 * 512 = 491520.
  EXPECT_EQ(Hvol(hfs).freeBytes, (freeBefore - 40) * blockSize);
  std::string data(30000, 'x');
  testsupport::WriteFile(dir / "new", data);
  ASSERT_EQ(hfs.Run({"hcopy", "-r", dir / "new", ":New"}).exitCode, 0);
  std::vector<HlsItem> items = Items(hfs);
  // The new file is the volume's one item, which is what lets items[0] stand for it below.
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(hfs.Run({"humount"}).exitCode, 0);

  ZIORef store;
  store.Adopt(voltest::FileStore(img, false));
  ZHFSVolume* opened = nullptr;
  ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, store), noErr);
  ZHFSVolumeRef volume(opened);
  std::map<UInt32, TreePosition> catalog = voltest::CatalogFiles(volume);
  ASSERT_EQ(catalog.count(items[0].id), 1u);
  ZIOBTree* catalogTree = nullptr;
  ZIOBTree* extentsTree = nullptr;
  ASSERT_EQ(volume->GetCatalogTree(&catalogTree, nullptr), noErr);
  ASSERT_EQ(volume->GetExtentsTree(&extentsTree, nullptr), noErr);
  Handle list = nullptr;
  // The list starts out empty, is filled with the runs of the data fork, and belongs to this test
  // until DisposeHandle.
  ASSERT_EQ(NewSmallExtentList(&list, 0), noErr);
  ASSERT_EQ(GetSmallForkExtentsAt(catalogTree, extentsTree, catalog[items[0].id], kDataForkType, list, true,
                                  blockSize),
            noErr);
  // Without at least one run the loop below would pass without testing anything.
  ASSERT_GT(GetSmallExtentCount(list), 0);
  for (UInt16 i = 0; i < GetSmallExtentCount(list); ++i) {
    SmallExtentPair run = GetSmallExtents(list)[i];
    // A run is clear if it starts after the marked blocks or ends before them. With firstFree at
    // 20 the marked blocks are 20 to 59: 60+5 and 15+5 are clear, 58+4 is not.
    bool clear = run.startBlock >= firstFree + 40 || run.startBlock + run.blockCount <= firstFree;
    EXPECT_TRUE(clear) << "run " << run.startBlock << "+" << run.blockCount << " in the blocks marked used";
  }
  DisposeHandle(list);
  std::string ours;
  ASSERT_TRUE(voltest::ReadHFSDataFork(volume, catalog[items[0].id], &ours));
  EXPECT_EQ(ours, data);
}

// The master directory block's plausibility rules and its name.
TEST(HFSVolume, MasterDirectoryBlockRules) {
  // Formatted once and then copied for each case, so that a patched field never carries over into
  // the next.
  std::vector<UInt8> image;
  {
    ZHandleIORef store(0);
    store->SetLength(2 << 20);
    HFSFormatOptions options;
    options.kind = HFSVolumeKind::kHFS;
    options.name = "Rules";
    HFSFormatter formatter(options);
    ASSERT_EQ(formatter.Format(store, 0, 2 << 20), noErr);
    image = voltest::StoreBytes(store);
  }
  struct Case {
    const char* what;
    UInt16 allocationStart;
    OSErr check;
  };
  UInt16 real = GetBE16(image.data() + kHFSHeaderOffset + kMDBAlBlSt);
  // Tests both ends of the accepted starts, 3 and 20, and the values just outside. Sector 2 holds
  // the master directory block itself, so allocation blocks cannot begin there.
  for (Case c : {Case{"as formatted", real, noErr}, {"at 2", 2, volOffLinErr}, {"at 3", 3, noErr},
                 {"at 20", 20, noErr}, {"at 21", 21, volOffLinErr}}) {
    SCOPED_TRACE(c.what);
    std::vector<UInt8> bytes = image;
    PutBE16(bytes.data() + kHFSHeaderOffset + kMDBAlBlSt, c.allocationStart);
    ZIORef store;
    store.Adopt(voltest::MemoryStore(bytes));
    ZHFSVolume* opened = nullptr;
    // Creation succeeds even with a start that is refused; the rule is applied when the geometry
    // or the blocks are asked for.
    ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, store), noErr);
    ZHFSVolumeRef volume(opened);
    UInt32 blockSize = 0, total = 0;
    UInt64 first = 0;
    EXPECT_EQ(volume->CheckGeometry(&blockSize, &first, &total), c.check);
    ZIO* blocks = nullptr;
    // Has to give the same answer as CheckGeometry, so that no blocks are handed out on a geometry
    // that was refused.
    EXPECT_EQ(volume->GetAllocationBlockIO(&blocks, true), c.check);
  }

  // A block size that is no multiple of 512.
  std::vector<UInt8> bytes = image;
  PutBE32(bytes.data() + kHFSHeaderOffset + kMDBAlBlkSiz, 1000);
  ZIORef store;
  store.Adopt(voltest::MemoryStore(bytes));
  ZHFSVolume* opened = nullptr;
  ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, store), noErr);
  ZHFSVolumeRef odd(opened);
  UInt32 blockSize = 0, total = 0;
  UInt64 first = 0;
  EXPECT_EQ(odd->CheckGeometry(&blockSize, &first, &total), volOffLinErr);

  // The name's length byte is kept within the field.
  bytes = image;
  // The field has room for 27 characters after the length byte. All 27 are filled, so a length of
  // 200 has to come back as exactly 27 and nothing beyond the field may appear in the name.
  bytes[kHFSHeaderOffset + kMDBVN] = 200;
  std::memset(bytes.data() + kHFSHeaderOffset + kMDBVN + 1, 'N', 27);
  ZIORef named;
  named.Adopt(voltest::MemoryStore(bytes));
  ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, named), noErr);
  ZHFSVolumeRef volume(opened);
  Str255 name;
  ASSERT_EQ(volume->GetName(name), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), std::string(27, 'N'));
  // The Unicode and CFString forms have to keep to the same limit as the Pascal form.
  HFSUniStr255 unicode;
  ASSERT_EQ(volume->GetUnicodeName(&unicode), noErr);
  EXPECT_EQ(unicode.length, 27);
  CFStringRef string = nullptr;
  ASSERT_EQ(volume->CopyNameString(&string), noErr);
  EXPECT_EQ(CFStringGetLength(string), 27);
  // By the Core Foundation naming rule the caller owns what a Copy function returns.
  CFRelease(string);
}

// The HFS wrapper of an HFS Plus volume, and the way between the two.
TEST(HFSVolume, WrapperOfAnHFSPlusVolume) {
  ZHandleIORef store(0);
  store->SetLength(8 << 20);
  HFSFormatOptions options;
  options.kind = HFSVolumeKind::kHFSPlusWrapped;
  options.name = "Wrapped";
  HFSFormatter formatter(options);
  ASSERT_EQ(formatter.Format(store, 0, 8 << 20), noErr);
  ZHFSVolume* opened = nullptr;
  ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, store), noErr);
  ZHFSVolumeRef wrapper(opened);
  // The wrapper is itself an HFS volume whose header names the signature of the volume it embeds.
  EXPECT_EQ(wrapper->GetEmbeddedSignature(), kHFSPlusSigWord);
  EXPECT_FALSE(wrapper->IsMounted());
  ZHFSPlusVolume* inside = nullptr;
  ASSERT_EQ(ZHFSPlusVolume::CreateFromWrapper(&inside, wrapper), noErr);
  ZHFSPlusVolumeRef embedded(inside);
  // The volume start is in sectors and the formatter's offset in bytes, hence the factor 512.
  EXPECT_EQ(embedded->GetVolumeStart() * 512, formatter.GetResult().embeddedOffset);
  ZHFSVolume* outside = nullptr;
  // Goes back from the embedded volume to its wrapper, which has to show the same embedded
  // signature as the one opened first.
  ASSERT_EQ(ZHFSVolume::CreateWrapperOf(&outside, embedded), noErr);
  ZHFSVolumeRef again(outside);
  EXPECT_EQ(again->GetEmbeddedSignature(), kHFSPlusSigWord);

  // A plain HFS Plus volume has no wrapper, and an HFS volume embeds nothing.
  ZHandleIORef plain(0);
  plain->SetLength(4 << 20);
  options.kind = HFSVolumeKind::kHFSPlus;
  HFSFormatter plainFormatter(options);
  ASSERT_EQ(plainFormatter.Format(plain, 0, 4 << 20), noErr);
  // The bare pointers are reused as out parameters from here on; the earlier volumes stay held by
  // embedded and again.
  ASSERT_EQ(ZHFSPlusVolume::CreateOnIO(&inside, plain), noErr);
  ZHFSPlusVolumeRef plainVolume(inside);
  EXPECT_EQ(ZHFSVolume::CreateWrapperOf(&outside, plainVolume), paramErr);
  ZHandleIORef hfs(0);
  hfs->SetLength(2 << 20);
  options.kind = HFSVolumeKind::kHFS;
  HFSFormatter hfsFormatter(options);
  ASSERT_EQ(hfsFormatter.Format(hfs, 0, 2 << 20), noErr);
  ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, hfs), noErr);
  ZHFSVolumeRef hfsVolume(opened);
  EXPECT_EQ(ZHFSPlusVolume::CreateFromWrapper(&inside, hfsVolume), paramErr);
}

// A volume that can claim to be mounted and refuses to unmount with fBsyErr. It counts the calls,
// so a test can see what the write path attempted without a real mount.
class StuckHFSVolume : public ZHFSVolume {
 public:
  bool IsMounted() override { return mounted; }
  OSErr Unmount(bool, bool, MountWaitCallback, bool) override {
    ++unmounts;
    return fBsyErr;
  }
  OSErr Mount(bool, bool, MountWaitCallback) override {
    ++mounts;
    return noErr;
  }
  bool mounted = false;
  int unmounts = 0, mounts = 0;
};

TEST(HFSVolume, NoBitmapWrittenWhenTheVolumeCannotBeUnmounted) {
  ZHandleIORef store(0);
  store->SetLength(2 << 20);
  HFSFormatOptions options;
  options.kind = HFSVolumeKind::kHFS;
  HFSFormatter formatter(options);
  ASSERT_EQ(formatter.Format(store, 0, 2 << 20), noErr);
  std::vector<UInt8> image = voltest::StoreBytes(store);
  // Built with new and opened by OpenOnIO, as CreateOnIO hands back a plain ZHFSVolume and the
  // overrides would be lost.
  auto* volume = new StuckHFSVolume;
  ZHFSVolumeRef holder(volume);
  ASSERT_EQ(volume->OpenOnIO(store, nullptr), noErr);
  ASSERT_EQ(volume->LoadAllocationBitmap(), noErr);
  ASSERT_EQ(volume->MarkBlocksUsed(100, 30), noErr);
  // Set after the bitmap is loaded and changed, so that the write is the first step to meet a
  // mounted volume.
  volume->mounted = true;
  EXPECT_EQ(volume->WriteAllocationBitmap(false), fBsyErr);
  // Nothing was unmounted, so nothing may be mounted again afterwards.
  EXPECT_EQ(volume->mounts, 0);
  // The marks on blocks 100 to 129 exist in memory alone; the store still equals the snapshot
  // taken before.
  EXPECT_EQ(voltest::StoreBytes(store), image);
}

}  // namespace

namespace {

// An HFS wrapper at the start of a 4 GiB partition: its byte count does
// not fit 32 bits, and the geometry checks must not wrap around.
TEST(HFSVolume, GeometryOfAFourGigabytePartition) {
  ZHandleIORef volume(0);
  volume->SetLength(2 << 20);
  HFSFormatOptions options;
  options.kind = HFSVolumeKind::kHFS;
  HFSFormatter formatter(options);
  ASSERT_EQ(formatter.Format(volume, 0, 2 << 20), noErr);
  // 4 GiB is 2^32 bytes, which would become 0 in a 32-bit count. The sparse store reports that
  // length while the formatted 2 MiB volume shows through a window at its start.
  auto* sparse = new voltest::SparseIO(4ull << 30);
  ZIORef store(sparse, false);
  sparse->AddWindow(0, volume);
  ZHFSVolume* opened = nullptr;
  ASSERT_EQ(ZHFSVolume::CreateOnIO(&opened, store), noErr);
  ZHFSVolumeRef hfs(opened);
  // 2^32 / 512 = 8388608 sectors, and the alternate header is expected two before the end, at
  // 8388606.
  EXPECT_EQ(hfs->GetSectorCount(), 8ull << 20);
  EXPECT_EQ(hfs->GetHeaderSector(false), (8ull << 20) - 2);
  UInt32 blockSize = 0, total = 0;
  UInt64 first = 0;
  // The volume's blocks fill a small part of the partition, so the check passes as long as the
  // length is not cut to 32 bits.
  EXPECT_EQ(hfs->CheckGeometry(&blockSize, &first, &total), noErr);
}

}  // namespace
