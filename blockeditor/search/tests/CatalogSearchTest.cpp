// The catalog search over volumes other programs wrote: HFS by hfsutils,
// HFS Plus by xorriso, with the names and IDs those programs' readers list;
// and what the search does on a damaged tree, on Stop and when nothing is
// found.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "blockeditor/search/QXCatalogSearch.h"
#include "blockeditor/search/QXCatalogSearchStrategy.h"
#include "blockeditor/search/tests/SearchTestVolumes.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "storage/btree/ZIOBTree.h"
#include "storage/io/ZBSDFileIO.h"
#include "storage/io/ZIO.h"
#include "tests/fixtures/TestSupport.h"

#include <fcntl.h>

namespace {

// Runs catalog searches over volume images made in a temporary directory and checks the hits
// against fixed names and against IDs listed by other programs. A test opens an image through a
// Store, gives a strategy and a pattern to a TestSearch, and reads what a ResultsRecorder
// gathered. The recorder takes the place of the results window and TestSearch that of the alerts,
// so the outcome can be read as hits and counters. The Store is declared before the searches that
// read from it, so it is released after them.
struct Found {
  QXCatalogHit hit;
  QXCatalogPosition position;
};

// Keeps the hits in the order they arrive. BeginResults empties the list but not the counters, so
// one recorder can serve several searches while shown, selected and begun are totals over its
// life.
class ResultsRecorder : public QXCatalogResults {
 public:
  void BeginResults() override {
    hits.clear();
    ++begun;
  }
  void AddHit(const QXCatalogHit& hit, const QXCatalogPosition& position) override {
    hits.push_back({hit, position});
    // Called after the hit is stored, so a test that stops the search from here still finds that
    // hit in the list.
    if (onHit) onHit();
  }
  void SetVolume(ZMacFsVolume* volume, ZIOBTree* tree, Boolean hfs) override {
    this->volume = volume;
    this->tree = tree;
    isHFS = hfs;
  }
  void EnableOpen() override { open = 1; }
  void DisableOpen() override { open = 0; }
  void SelectFirstHit() override { ++selected; }
  void ShowResults() override { ++shown; }

  std::vector<Found> hits;
  std::function<void()> onHit;
  // Borrowed from the search: the tree belongs to the search's volume, so use it only while that
  // search is alive.
  ZMacFsVolume* volume = nullptr;
  ZIOBTree* tree = nullptr;
  Boolean isHFS = false;
  // open starts at -1 to tell "never set" from 0, which means DisableOpen was called.
  int begun = 0, open = -1, selected = 0, shown = 0;
};

// Counts the two alerts instead of showing them, so a test can tell a failed walk from one that
// found nothing.
class TestSearch : public QXCatalogSearch {
 public:
  using QXCatalogSearch::QXCatalogSearch;
  int failed = 0, nothing = 0;

 protected:
  void ShowSearchFailed() override { ++failed; }
  void ShowNothingFound() override { ++nothing; }
};

// Gives null when the file can't be opened. The descriptor is read-only, so a write through it
// would fail and not change the image.
ZIO* OpenStore(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? nullptr : new ZBSDFileIO(fd, true);
}

// Holds one reference to the ZIO and releases it at the end of the scope. Don't copy a Store: each
// copy would release the same reference again.
struct Store {
  explicit Store(const std::string& path) : io(OpenStore(path)) {}
  ~Store() {
    if (io) io->Release();
  }
  ZIO* io;
};

// Widens each char to one unit, which is right for ASCII only; the tests write other names as u""
// literals.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// (kind, name) of each hit, sorted; names as the hit holds them (Mac OS
// Roman bytes).
std::multiset<std::string> Names(const ResultsRecorder& results) {
  // A multiset, because the volume has two files named Letter and both must be counted. The first
  // byte of a hit's name is its length: a folder hit with the bytes 4, D, e, e, p becomes "d
  // Deep".
  std::multiset<std::string> names;
  for (const Found& f : results.hits)
    names.insert(std::string(f.hit.kind == 1 ? "d " : "f ") +
                 std::string(reinterpret_cast<const char*>(f.hit.name + 1), f.hit.name[0]));
  return names;
}

// hmount notes the current volume in a file under HOME, and hls reads it from there. Pointing HOME
// at the test's directory keeps the user's own state out of it.
std::string Hfs(const testsupport::TempDir& dir, const std::string& command) {
  return testsupport::Run({"env", "HOME=" + dir.path(), "sh", "-c", command}).out;
}

// hls -i: "ID name" of each item of a folder.
std::map<std::string, UInt32> HlsIDs(const testsupport::TempDir& dir, const std::string& volume,
                                     const std::string& folder) {
  // hls runs only if the mount succeeded, humount in either case. The output of hmount is dropped
  // so that it can't be taken for a listed item.
  const std::string out = Hfs(dir, "hmount " + volume + " >/dev/null && hls -i -a -1 '" + folder + "'; humount");
  std::map<std::string, UInt32> ids;
  std::regex line(R"(^\s*(\d+)\s+(.*)$)");
  std::smatch m;
  std::string rest = out;
  size_t at = 0;
  // Takes one line at a time and passes over those that don't match. For "  20 Letter" and a
  // newline, end is 11, the ID 20 is stored under "Letter", and at becomes 12, the size, which
  // ends the loop.
  while (at < out.size()) {
    const size_t end = out.find('\n', at);
    const std::string l = out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (std::regex_match(l, m, line)) ids[m[2]] = UInt32(std::stoul(m[1]));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return ids;
}

// The search is gone when this returns, so the failure count is copied out and results->tree must
// not be used afterwards. The length is in the strategy's own measure: UTF-16 units for names,
// bytes for IDs and codes.
void RunSearch(ZIO* io, QXCatalogSearchStrategy* strategy, const void* pattern, UInt32 length,
               ResultsRecorder* results, int* failed = nullptr) {
  TestSearch search(io, nullptr, strategy, results);
  search.Search(pattern, length);
  if (failed) *failed = search.failed;
}

// Kind 1 searches files, 2 folders and 3 both. Any other kind leaves the strategy null, and such a
// search finds nothing.
void NameSearch(ZIO* io, int kind, bool exact, UInt32 mode, const std::u16string& name, ResultsRecorder* results) {
  QXCatalogSearchStrategy* strategy = nullptr;
  if (kind == 1) strategy = new QXCatFileNameStrategy(exact, mode);
  if (kind == 2) strategy = new QXCatDirNameStrategy(exact, mode);
  if (kind == 3)
    strategy = new QXCatComboStrategy(new QXCatFileNameStrategy(exact, mode), new QXCatDirNameStrategy(exact, mode),
                                      false);
  RunSearch(io, strategy, name.data(), UInt32(name.size()), results);
}

}  // namespace

TEST(QXCatalogSearch, HfsVolumeByNameCodesFlagsAndIDs) {
  if (!testsupport::HaveProgram("hformat")) GTEST_SKIP() << "no hfsutils";
  testsupport::TempDir dir("qxcatsearch");
  const std::string volume = searchtest::MakeHfsVolume(dir);
  // Taken before the first search and compared after the last one.
  const std::string before = testsupport::Sha256(volume);
  Store store(volume);
  ASSERT_NE(store.io, nullptr);

  struct Case {
    int kind;
    // True means that case counts: "letter" as a whole name finds nothing exactly, but both Letter
    // files when case is ignored.
    bool exact;
    UInt32 mode;
    const char* name;
    std::multiset<std::string> expected;
  } cases[] = {
      {1, true, QXNameSearcher::kContains, "Letter", {"f Letter", "f Letter", "f Old Letter"}},
      {1, false, QXNameSearcher::kIs, "letter", {"f Letter", "f Letter"}},
      {1, true, QXNameSearcher::kIs, "letter", {}},
      {1, true, QXNameSearcher::kBeginsWith, "Old", {"f Old Letter"}},
      {1, true, QXNameSearcher::kEndsWith, "mo", {"f Memo"}},
      {2, false, QXNameSearcher::kContains, "letter", {"d Letters"}},
      {3, false, QXNameSearcher::kContains, "letter", {"f Letter", "f Letter", "f Old Letter", "d Letters"}},
      // The root folder carries the volume's name but is never listed.
      {2, true, QXNameSearcher::kIs, "Sample", {}},
      {3, false, QXNameSearcher::kContains, "e", {"f Letter", "f Letter", "f Old Letter", "d Letters", "f Memo",
                                                  "d Archive", "d Deep", "f \x8Et\x8E notes"}},
  };
  // Mac OS Roman names: the pattern in the volume's encoding, folded
  // through the editor's case table.
  struct Roman {
    std::u16string name;
    bool exact;
    // The one name concerned starts with 0x8E, t, 0x8E, and 0x8E is a small e with acute in Mac OS
    // Roman. Capitals find it only when case is ignored.
    size_t count;
  } roman[] = {{u"\u00C9T\u00C9", false, 1}, {u"\u00E9t\u00E9", true, 1}, {u"\u00C9t\u00C9", true, 0}};
  for (const Roman& r : roman) {
    ResultsRecorder results;
    NameSearch(store.io, 1, r.exact, QXNameSearcher::kBeginsWith, r.name, &results);
    EXPECT_EQ(results.hits.size(), r.count) << (r.exact ? "exact" : "ignoring case");
  }
  for (const Case& c : cases) {
    ResultsRecorder results;
    NameSearch(store.io, c.kind, c.exact, c.mode, Utf16(c.name), &results);
    EXPECT_EQ(Names(results), c.expected) << "kind " << c.kind << " mode " << c.mode << " " << c.name;
    EXPECT_TRUE(results.isHFS);
  }

  // Type and creator, with '****'.
  {
    ResultsRecorder results;
    // The creator comes first and the type second. Any type by this creator gives three files;
    // asking for TEXT below drops one of the two named Letter.
    const QXCreatorTypePattern ttxt{FourCC("ttxt"), FourCC("****")};
    RunSearch(store.io, new QXCatCreatorTypeStrategy, &ttxt, sizeof ttxt, &results);
    EXPECT_EQ(Names(results), (std::multiset<std::string>{"f Letter", "f Letter", "f Old Letter"}));
    const QXCreatorTypePattern text{FourCC("ttxt"), FourCC("TEXT")};
    RunSearch(store.io, new QXCatCreatorTypeStrategy, &text, sizeof text, &results);
    EXPECT_EQ(Names(results), (std::multiset<std::string>{"f Letter", "f Old Letter"}));
    const QXCreatorTypePattern snapshot{FourCC("RWkv"), FourCC("****")};
    RunSearch(store.io, new QXCatCreatorTypeStrategy, &snapshot, sizeof snapshot, &results);
    EXPECT_EQ(Names(results), (std::multiset<std::string>{"f Memo"}));
  }
  // The invisible flag.
  {
    ResultsRecorder results;
    const QXAttributePattern invisible{0x4000, 0};
    RunSearch(store.io, new QXCatAttributeStrategy, &invisible, sizeof invisible, &results);
    EXPECT_EQ(Names(results), (std::multiset<std::string>{"f Memo"}));
  }
  // IDs as hls lists them; the hits carry them and their parents.
  const std::map<std::string, UInt32> root = HlsIDs(dir, volume, ":");
  const std::map<std::string, UInt32> archive = HlsIDs(dir, volume, ":Archive");
  // Checked first because at() throws on a missing name, which would hide that the listing itself
  // had failed.
  ASSERT_TRUE(root.count("Letter") && root.count("Archive") && archive.count("Old Letter")) << "hls";
  {
    ResultsRecorder results;
    const UInt32 id = archive.at("Old Letter");
    // The search lives on: the tree is its volume's.
    TestSearch search(store.io, nullptr, new QXCatFileIDStrategy, &results);
    // 4 is the size of the ID in bytes.
    search.Search(&id, 4);
    ASSERT_EQ(results.hits.size(), 1u);
    EXPECT_EQ(Names(results), (std::multiset<std::string>{"f Old Letter"}));
    EXPECT_EQ(results.hits[0].hit.parentID, root.at("Archive"));
    EXPECT_EQ(results.hits[0].hit.fileType, FourCC("TEXT"));
    EXPECT_EQ(results.hits[0].hit.creator, FourCC("ttxt"));
    EXPECT_EQ(results.hits[0].hit.dataForkSize, 5u);
    // The position names the record in the tree.
    UInt8* record = nullptr;
    UInt32 length = 0;
    // Node and record number together make a tree position, and the record is read back through
    // the search's own tree.
    ASSERT_EQ(noErr, results.tree->GetRecord(MakeTreePosition(BTreeNodeNumber(UInt16(results.hits[0].position.node)),
                                                                results.hits[0].position.record),
                                             &record, &length, false));
    // An HFS catalog key has its length in byte 0, the parent ID in bytes 2 to 5, the name's
    // length in byte 6 and the name from byte 7. "Old Letter" is 10 characters long.
    EXPECT_EQ(record[6], 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 7), 10), "Old Letter");
    const UInt32 folder = root.at("Archive");
    // The same recorder serves again; the old hit has to be cleared for the single folder to
    // match.
    RunSearch(store.io, new QXCatDirIDStrategy, &folder, 4, &results);
    EXPECT_EQ(Names(results), (std::multiset<std::string>{"d Archive"}));
  }
  EXPECT_EQ(testsupport::Sha256(volume), before) << "a search writes nothing";
}

// xorriso's HFS Plus volume with non-ASCII names; IDs as sleuthkit lists
// them. Ignoring case folds characters, never the bytes of units.
TEST(QXCatalogSearch, HfsPlusVolumeWithUnicodeNames) {
  if (!testsupport::HaveProgram("xorriso")) GTEST_SKIP() << "no xorriso";
  testsupport::TempDir dir("qxcatplus");
  const std::string tree = dir / "tree";
  testsupport::MakeDirs(tree + "/Archive/Deep");
  // A hex escape takes in every hex digit that follows, so "\x86" and "ble" are separate literals;
  // joined, the b would become part of the escape.
  const std::vector<std::string> files = {
      "Letter", "Archive/Old Letter", "Archive/Letter", "\xC3\x86" "ble", "\xC3\xA6" "ble notes",
      "\xCF\x89mega", "x\xE4\x84\x80y" /* U+4100 */, "\xD0\x96uk"};
  for (const std::string& f : files) testsupport::WriteFile(tree + "/" + f, std::string("x"));
  const std::string volume = dir / "plus.vol";
  ASSERT_TRUE(searchtest::XorrisoVolume(dir, tree, volume));
  Store store(volume);
  ASSERT_NE(store.io, nullptr);

  struct Case {
    std::u16string name;
    bool exact;
    // U+4100 is the bytes 41 00. Folded byte by byte, 41 ('A') would become 61 ('a') and give
    // U+6100, so that case must count 0.
    size_t count;
  } cases[] = {
      {u"letter", false, 3},
      {u"Letter", true, 3},
      {u"LETTER", true, 0},
      {u"\u00E6", false, 2},    // Æble, æble notes
      {u"\u00C6", true, 1},
      {u"\u03A9", false, 1},    // ωmega
      {u"\u0436", false, 1},    // Жuk
      {u"\u6100", false, 0},    // byte-wise folding took U+4100 for it
      {u"\u4100", true, 1},
      {u"\u4179", true, 0},     // bytes 41 79 stand across two units of "x\u4100y"... never a hit
  };
  for (const Case& c : cases) {
    ResultsRecorder results;
    NameSearch(store.io, 1, c.exact, QXNameSearcher::kContains, c.name, &results);
    EXPECT_EQ(results.hits.size(), c.count) << "unit " << std::hex << unsigned(c.name[0]);
    EXPECT_FALSE(results.isHFS);
  }
  // Without fls only the ID checks are left out; the counts above have already been tested, so the
  // test passes and isn't marked as skipped.
  if (!testsupport::HaveProgram("fls")) return;
  // fls: "r/r 23:\tLetter" for each file.
  const std::string listed = testsupport::Run({"fls", "-r", "-p", volume}).out;
  std::map<std::string, UInt32> ids;
  // With -p fls prints whole paths, so Letter and Archive/Letter stay separate keys. The sample
  // line above stores 23 under "Letter".
  std::regex line(R"(^[rd]/[rd] (\d+):\t(.*)$)");
  size_t at = 0;
  while (at < listed.size()) {
    const size_t end = listed.find('\n', at);
    // On a last line without a newline end is npos, and npos - at still reaches past the text, so
    // substr takes the rest.
    const std::string l = listed.substr(at, end - at);
    std::smatch m;
    if (std::regex_match(l, m, line)) ids[m[2]] = UInt32(std::stoul(m[1]));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  ASSERT_TRUE(ids.count("Archive/Old Letter")) << listed;
  ResultsRecorder results;
  NameSearch(store.io, 3, false, QXNameSearcher::kContains, u"letter", &results);
  // Compared as sets, since the order of hits doesn't matter. A path fls didn't list would give 0
  // here, which is no catalog ID, and the comparison would fail.
  std::set<UInt32> found, expected = {ids["Letter"], ids["Archive/Old Letter"], ids["Archive/Letter"]};
  for (const Found& f : results.hits) found.insert(f.hit.itemID);
  EXPECT_EQ(found, expected);
  ResultsRecorder folders;
  NameSearch(store.io, 2, true, QXNameSearcher::kIs, u"Deep", &folders);
  ASSERT_EQ(folders.hits.size(), 1u);
  EXPECT_EQ(folders.hits[0].hit.itemID, ids["Archive/Deep"]);
  EXPECT_EQ(folders.hits[0].hit.parentID, ids["Archive"]);
}

// Goes through the ways a search can end: with hits, with none, stopped before or during the walk,
// without a strategy, and on data that is no volume. Each block has its own recorder, so its
// counters start afresh.
TEST(QXCatalogSearch, ReportStopAndDamage) {
  if (!testsupport::HaveProgram("hformat")) GTEST_SKIP() << "no hfsutils";
  testsupport::TempDir dir("qxcatreport");
  const std::string volume = searchtest::MakeHfsVolume(dir);
  Store store(volume);
  ASSERT_NE(store.io, nullptr);
  const std::u16string letter = u"Letter";

  // Found: the results are shown with the first hit selected, Open as the
  // kind allows.
  {
    ResultsRecorder results;
    TestSearch search(store.io, nullptr, new QXCatFileNameStrategy(true, QXNameSearcher::kContains), &results);
    search.Search(letter.data(), UInt32(letter.size()));
    EXPECT_TRUE(search.HasResult());
    search.Report();
    EXPECT_EQ(results.shown, 1);
    EXPECT_EQ(results.selected, 1);
    EXPECT_EQ(results.open, 1);
    // Find Again shows them again.
    search.SearchAgain(false);
    search.Report();
    // A total: one showing for each of the two reports.
    EXPECT_EQ(results.shown, 2);
    EXPECT_EQ(search.nothing, 0);
  }
  {
    ResultsRecorder results;
    const UInt32 id = 16;  // hformat's first folder after the root's
    TestSearch search(store.io, nullptr, new QXCatDirIDStrategy, &results);
    search.Search(&id, 4);
    // The image need not have a folder with this ID, so Open is checked only when one was found.
    if (search.HasResult()) {
      search.Report();
      EXPECT_EQ(results.open, 0) << "a folder ID search leaves Open off";
    }
  }
  // Nothing found: the note; stopped: silent, and the flag is cleared.
  {
    ResultsRecorder results;
    const std::u16string none = u"Nothing by this name";
    TestSearch search(store.io, nullptr, new QXCatFileNameStrategy(true, QXNameSearcher::kContains), &results);
    search.Search(none.data(), UInt32(none.size()));
    search.Report();
    EXPECT_EQ(search.nothing, 1);
    EXPECT_EQ(results.shown, 0);
    // Set before Search, so Search must not clear it on entry: it has to stop the walk before the
    // first hit. The count of notes stays at 1 from the search before.
    search.SetCancelled(true);
    search.Search(letter.data(), UInt32(letter.size()));
    search.Report();
    EXPECT_EQ(search.nothing, 1);
    EXPECT_FALSE(search.IsCancelled());
    EXPECT_TRUE(results.hits.empty());
  }
  // Stop after the first hit: the walk ends there and the hit stays.
  {
    ResultsRecorder results;
    TestSearch search(store.io, nullptr, new QXCatFileNameStrategy(true, QXNameSearcher::kContains), &results);
    // Runs inside AddHit, in the middle of the walk. Left alone, this search would find three
    // files.
    results.onHit = [&search] { search.SetCancelled(true); };
    search.Search(letter.data(), UInt32(letter.size()));
    EXPECT_EQ(results.hits.size(), 1u);
    search.Report();
    // A stopped search that has a hit is still shown; only one without hits stays silent.
    EXPECT_EQ(results.shown, 1);
  }
  // A null strategy finds nothing.
  {
    ResultsRecorder results;
    TestSearch search(store.io, nullptr, nullptr, &results);
    search.Search(letter.data(), UInt32(letter.size()));
    EXPECT_FALSE(search.HasResult());
  }
  // Not a volume: the constructor throws.
  {
    const std::string blank = dir / "blank.img";
    // One megabyte of zeros has no volume signature at offset 1024, so it fails before any search
    // is run.
    testsupport::WriteFile(blank, std::vector<uint8_t>(1u << 20, 0));
    Store other(blank);
    ResultsRecorder results;
    EXPECT_THROW(TestSearch(other.io, nullptr, nullptr, &results), ToolboxException);
  }
}

// A leaf node whose offsets are broken ends the walk with the stop alert;
// the hits found before it stay.
TEST(QXCatalogSearch, DamagedLeafEndsTheWalkWithTheAlert) {
  if (!testsupport::HaveProgram("hformat")) GTEST_SKIP() << "no hfsutils";
  testsupport::TempDir dir("qxcatdamage");
  const std::string volume = searchtest::MakeHfsVolume(dir);
  // Find the catalog's last leaf and break its offset table.
  std::vector<uint8_t> bytes = testsupport::ReadFile(volume);
  // The master directory block starts 1024 bytes into an HFS volume.
  const UInt8* mdb = bytes.data() + 1024;
  const UInt32 blockSize = GetBE32(mdb + kMDBAlBlkSiz);
  const UInt32 firstSector = GetBE16(mdb + kMDBAlBlSt);
  const UInt32 catalogStart = GetBE16(mdb + kMDBCTExtRec);
  // The first allocation block is counted in 512-byte sectors, the catalog's start in allocation
  // blocks. With sector 5, block 10 and blocks of 512 bytes it would be 2560 + 5120 = 7680.
  const UInt64 catalog = UInt64(firstSector) * 512 + UInt64(catalogStart) * blockSize;
  // Skips the 14-byte node descriptor of node 0; the offsets 10, 14 and 18 below count from the
  // header record.
  const UInt8* header = bytes.data() + catalog + 14;
  const UInt32 nodeSize = GetBE16(header + 18);
  const UInt32 lastLeaf = GetBE32(header + 14);
  const UInt32 firstLeaf = GetBE32(header + 10);
  // HFS catalog nodes are 512 bytes. Another value would mean the offsets above are wrong, and the
  // test stops before it writes anything.
  ASSERT_EQ(nodeSize, 512u);
  // With a single leaf no hit could come before the damage, and the last check would have nothing
  // to test.
  if (firstLeaf == lastLeaf) GTEST_SKIP() << "one leaf only";
  // Counts nodes straight on from the catalog's start, so it takes the file to lie in one piece up
  // to this leaf.
  UInt8* node = bytes.data() + catalog + UInt64(lastLeaf) * nodeSize;
  // Record offsets are stored backwards from the node's end, so record 0's is in the last two
  // bytes, 510 and 511.
  PutBE16(node + nodeSize - 2, 0xFFF0);  // record 0's offset past the node
  const std::string damaged = dir / "damaged.img";
  testsupport::WriteFile(damaged, bytes);
  Store store(damaged);
  ResultsRecorder results;
  // A letter found in eight of the volume's names, so that leaves before the last one give hits.
  const std::u16string any = u"e";
  int failed = 0;
  RunSearch(store.io, new QXCatComboStrategy(new QXCatFileNameStrategy(false, QXNameSearcher::kContains),
                                             new QXCatDirNameStrategy(false, QXNameSearcher::kContains), false),
            any.data(), 1, &results, &failed);
  // The alert comes from Search itself, and once: RunSearch never calls Report.
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(results.hits.empty()) << "hits before the damaged node stay";
}
