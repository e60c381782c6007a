// Folder-tree snapshots and compare reports over the sample disk attached
// and mounted: the snapshot's items against what the sleuthkit reads from
// the image, reports after changes made through the File Manager, fork
// runs, folders found on one side only, damaged snapshots and full disks.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blockeditor/base/QXAppPrefs.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/browser/QXSnapshotCommands.h"
#include "blockeditor/browser/QXSnapshotCompare.h"
#include "blockeditor/browser/QXSnapshotFile.h"
#include "foundation/FileSpecsAndNames.h"
#include "platform/files/Files.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/LargeCatalogs.h"

namespace snapshottest {
namespace {

const std::string kMakeSample = std::string(HALVIK_BINARY_DIR) + "/tools/sampledisk/make-sample-disk";
const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";
constexpr UInt32 kMacToUnix = 2082844800u;  // seconds from 1904 to 1970

struct Item {
  std::string name;
  QXSnapshotRecord record;
};

// The items of a snapshot file; every marker must be 'xxxx'.
std::vector<Item> ParseSnapshot(const std::vector<uint8_t>& bytes) {
  std::vector<Item> items;
  size_t at = 0;
  while (at < bytes.size()) {
    EXPECT_LE(at + 2, bytes.size());
    const UInt16 length = GetBE16(&bytes[at]);
    EXPECT_LE(at + 2 + 2 * length + 56, bytes.size());
    if (at + 2 + 2 * length + 56 > bytes.size()) break;
    Item item;
    for (UInt16 i = 0; i < length; ++i) item.name += char(GetBE16(&bytes[at + 2 + 2 * i]));
    at += 2 + 2 * length;
    item.record = QXSnapshotRecord::Decode(&bytes[at]);
    EXPECT_EQ(GetBE32(&bytes[at + 52]), kQXSnapshotMarker) << item.name;
    at += 56;
    items.push_back(item);
  }
  return items;
}

// The report as written: a text for Linux, whose lines end in LF alone.
std::string Unix(const std::string& report) {
  EXPECT_EQ(report.find('\r'), std::string::npos) << "a line ends in CR:\n" << report;
  return report;
}

// make-sample-disk fills its volumes through mounted volumes: the disk is
// made once a process and every test attaches a copy of its own.
const std::string& PristineSampleDisk() {
  static testsupport::TempDir folder("qxsnapshot-sample");
  static std::string made;
  if (made.empty()) {
    const std::string image = folder / "sample.img";
    const testsupport::RunResult r = testsupport::Run({kMakeSample, image});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    if (r.exitCode == 0) made = image;
  }
  return made;
}

class SnapshotCompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fRoot = std::make_unique<testsupport::ScopedPlatformRoot>();
    fSession.UseResources(editortest::ProgramResourceText());
    fImage = fDir / "sample.img";
    const std::string& sample = PristineSampleDisk();
    ASSERT_FALSE(sample.empty());
    ASSERT_EQ(testsupport::Run({"cp", "--sparse=always", sample, fImage}).exitCode, 0);
    const testsupport::RunResult attached = testsupport::Run({kHdiutil, "attach", fImage});
    ASSERT_EQ(attached.exitCode, 0) << attached.out << attached.err;
    fDisks.push_back(attached.out.substr(0, attached.out.find('\t')));
    std::istringstream lines(attached.out);
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.rfind('\t');
      if (line.find("Apple_HFS") == std::string::npos || tab + 1 >= line.size()) continue;
      fVolume = SInt16(hfstest::VolumeAt(line.substr(tab + 1)));
      break;  // the HFS Plus volume comes first
    }
    ASSERT_NE(fVolume, 0) << attached.out;
    fOut = fDir / "out";
    ASSERT_EQ(mkdir(fOut.c_str(), 0755), 0);
    FSSpec folder{};
    ASSERT_EQ(PathToFSSpec(fOut.c_str(), &folder, nullptr), noErr) << fOut;
    ASSERT_EQ(GetFSSpecNodeID(&folder, &fOutFolderID), noErr);
    fOutVolume = folder.vRefNum;
  }
  void TearDown() override {
    for (const std::string& disk : fDisks) testsupport::Run({kHdiutil, "detach", disk});
  }

  // An item of the sample HFS Plus volume by its path below the root ("" the root).
  FSSpec Spec(const std::string& path) const {
    FSSpec spec{};
    const std::string partial = path.empty() ? "Sample HFS+" : ":" + path;
    Str255 name;
    name[0] = UInt8(partial.size());
    std::copy(partial.begin(), partial.end(), name + 1);
    const OSErr err = FSMakeFSSpec(fVolume, path.empty() ? fsRtParID : fsRtDirID, name, &spec);
    EXPECT_TRUE(err == noErr || err == fnfErr) << path << " " << err;
    return spec;
  }
  FSSpec OutSpec(const std::string& name, FSVolumeRefNum volume = 0, UInt32 folder = 0) const {
    FSSpec spec{};
    Str255 text;
    text[0] = UInt8(name.size());
    std::copy(name.begin(), name.end(), text + 1);
    FSMakeFSSpec(volume ? volume : fOutVolume, SInt32(folder ? folder : fOutFolderID), text, &spec);
    return spec;
  }
  // A new file, open for reading and writing, as the save dialog leaves it.
  FSIORefNum Create(const FSSpec& spec, OSType creator, OSType type) const {
    EXPECT_EQ(FSpCreate(&spec, creator, type, 0), noErr);
    FSIORefNum refNum = 0;
    EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &refNum), noErr);
    return refNum;
  }
  std::string Snapshot(const std::string& path, const std::string& file = "snap") {
    const FSSpec item = Spec(path);
    EXPECT_EQ(SaveSnapshotToOpenFile(Create(OutSpec(file), kQXSnapshotCreator, kQXSnapshotFileType), &item), 14);
    return fOut + "/" + file;
  }
  // The report of a compare of the item with the snapshot file (or with a
  // second item); *result the note.
  std::string Compare(const FSSpec& first, const FSSpec* second, const std::string& snapshot, UInt16 options,
                      SInt16* result = nullptr) {
    FSIORefNum snap = 0;
    if (!snapshot.empty()) {
      FSSpec spec{};
      EXPECT_EQ(PathToFSSpec(snapshot.c_str(), &spec, nullptr), noErr);
      EXPECT_TRUE(IsSnapshotFile(&spec)) << snapshot;
      EXPECT_EQ(FSpOpenDF(&spec, fsRdPerm, &snap), noErr);
    }
    const std::string name = "report" + std::to_string(++fReports);
    QXSnapshotCompare compare(Create(OutSpec(name), FourCC("ttxt"), FourCC("TEXT")), options, snap);
    const SInt16 note = compare.Run(&first, second);
    if (result) *result = note;
    else EXPECT_EQ(note, kQXCompareWritten);
    const std::vector<uint8_t> bytes = testsupport::ReadFile(fOut + "/" + name);
    return Unix(std::string(bytes.begin(), bytes.end()));
  }
  // A host file of these bytes with the type and creator of a snapshot.
  static void WriteSnapshotBytes(const std::string& path, const std::vector<uint8_t>& bytes, FSSpec* out = nullptr) {
    testsupport::WriteFile(path, bytes);
    FSSpec spec{};
    ASSERT_EQ(PathToFSSpec(path.c_str(), &spec, nullptr), noErr);
    FInfo info{};
    ASSERT_EQ(FSpGetFInfo(&spec, &info), noErr);
    info.fdType = kQXSnapshotFileType;
    info.fdCreator = kQXSnapshotCreator;
    ASSERT_EQ(FSpSetFInfo(&spec, &info), noErr);
    if (out) *out = spec;
  }
  FSCatalogInfo Info(const std::string& path) const {
    FSCatalogInfo info{};
    const FSSpec spec = Spec(path);
    EXPECT_EQ(GetFSSpecCatalogInfo(&spec, &info, kQXSnapshotCatalogBits, nullptr, nullptr, nullptr), noErr) << path;
    return info;
  }
  void WriteFork(const std::string& path, const std::vector<uint8_t>& bytes) const {
    const FSSpec spec = Spec(path);
    OSErr err = FSpCreate(&spec, FourCC("Smpl"), FourCC("TEXT"), 0);
    ASSERT_TRUE(err == noErr || err == dupFNErr) << err;
    FSIORefNum refNum = 0;
    ASSERT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &refNum), noErr);
    SInt32 count = SInt32(bytes.size());
    ASSERT_EQ(SetEOF(refNum, 0), noErr);
    ASSERT_EQ(FSWrite(refNum, &count, bytes.data()), noErr);
    ASSERT_EQ(FSClose(refNum), noErr);
  }
  void Delete(const std::string& path) const {
    const FSSpec spec = Spec(path);
    ASSERT_EQ(FSpDelete(&spec), noErr) << path;
  }
  static std::string Header(const std::string& first, const std::string& second, const std::string& compared) {
    return "Compare of\n    " + first + "\n" + second + "\n\nCompared:" + compared + "\n";
  }

  testsupport::TempDir fDir{"qxsnapshot"};
  std::unique_ptr<testsupport::ScopedPlatformRoot> fRoot;
  uitest::Session fSession;
  std::string fImage, fOut;
  std::vector<std::string> fDisks;
  SInt16 fVolume = 0;
  FSVolumeRefNum fOutVolume = 0;
  UInt32 fOutFolderID = 0;
  int fReports = 0;
};

// The sleuthkit's reading of the HFS Plus partition: names in pre-order with
// their IDs, then each item's fields from istat.
struct FlsItem {
  std::string name;
  UInt32 id = 0, parent = 0;
  bool folder = false;
  UInt32 children = 0;
};

std::vector<FlsItem> FlsTree(const std::string& image, const std::string& offset) {
  std::vector<FlsItem> items{{"Sample HFS+", 2, 1, true, 0}};
  std::vector<size_t> open{0};  // the folder at each depth
  std::istringstream lines(testsupport::Run({"fls", "-r", "-o", offset, image}).out);
  for (std::string line; std::getline(lines, line);) {
    size_t depth = 0;
    while (depth < line.size() && line[depth] == '+') ++depth;
    const size_t colon = line.find(':'), tab = line.find('\t');
    if (colon == std::string::npos || tab == std::string::npos) continue;
    FlsItem item;
    item.name = line.substr(tab + 1);
    if (item.name[0] == '$') continue;  // the volume's own files
    item.folder = line.find("d/d") != std::string::npos;
    // "++ r/r 21:<TAB>Old Letter"
    const size_t id = line.find(' ', line.find('/')) + 1;
    item.id = UInt32(std::stoul(line.substr(id, colon - id)));
    open.resize(depth + 1);
    item.parent = items[open[depth]].id;
    ++items[open[depth]].children;
    items.push_back(item);
    if (item.folder) open.push_back(items.size() - 1);
  }
  return items;
}

std::map<std::string, std::string> Istat(const std::string& image, const std::string& offset, UInt32 id) {
  std::map<std::string, std::string> fields;
  std::istringstream lines(
      testsupport::Run({"env", "TZ=UTC", "istat", "-o", offset, image, std::to_string(id)}).out);
  for (std::string line; std::getline(lines, line);) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t value = colon + 1;
    while (value < line.size() && (line[value] == ' ' || line[value] == '\t')) ++value;
    fields.emplace(line.substr(0, colon), line.substr(value));
  }
  return fields;
}

UInt32 MacSeconds(const std::string& utc) {
  std::tm tm{};
  std::istringstream(utc) >> std::get_time(&tm, "%Y-%m-%d %H:%M:%S");
  return UInt32(timegm(&tm)) + kMacToUnix;
}

std::string ModeText(bool folder, UInt16 mode) {
  std::string text = folder ? "d" : "r";
  const char* letters = "rwxrwxrwx";
  for (int bit = 8; bit >= 0; --bit) text += (mode >> bit) & 1 ? letters[8 - bit] : '-';
  return text;
}

// Every item of the volume, field by field, as fls and istat read them.
TEST_F(SnapshotCompareTest, SnapshotOfTheVolumeMatchesTheSleuthkit) {
  const std::vector<Item> items = ParseSnapshot(testsupport::ReadFile(Snapshot("")));
  // A file alone is one item.
  const std::vector<Item> single = ParseSnapshot(testsupport::ReadFile(Snapshot("Documents:Notes", "single")));
  for (const std::string& disk : fDisks) ASSERT_EQ(testsupport::Run({kHdiutil, "detach", disk}).exitCode, 0);
  fDisks.clear();
  const std::string offset = "64";  // the HFS Plus partition's first sector (mmls)
  const std::vector<FlsItem> fls = FlsTree(fImage, offset);
  ASSERT_EQ(items.size(), fls.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const QXSnapshotRecord& r = items[i].record;
    const FlsItem& expected = fls[i];
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(items[i].name, expected.name);
    EXPECT_EQ(r.kind, expected.folder ? kQXSnapshotFolderKind : kQXSnapshotFileKind);
    EXPECT_EQ(r.nodeID, expected.id);
    EXPECT_EQ(r.parentID, expected.parent);
    std::map<std::string, std::string> stat = Istat(fImage, offset, expected.id);
    EXPECT_EQ(r.createDate, MacSeconds(stat["Created"]));
    EXPECT_EQ(r.modDate, MacSeconds(stat["Content Modified"]));
    EXPECT_EQ(std::to_string(r.owner) + " / " + std::to_string(r.group), stat["uid / gid"]);
    EXPECT_EQ(ModeText(expected.folder, r.mode), stat["Mode"]);
    EXPECT_EQ(r.nodeFlags & kFSNodeIsDirectoryMask, expected.folder ? kFSNodeIsDirectoryMask : 0);
    if (expected.folder) {
      EXPECT_EQ(r.dataSize, expected.children) << "the valence";
      EXPECT_EQ(r.rsrcSize, 0u);
    } else {
      EXPECT_EQ(std::to_string(r.dataSize), stat["Size"]);
      EXPECT_EQ(std::to_string(r.rsrcSize), stat.count("Resource fork size") ? stat["Resource fork size"] : "0");
    }
  }
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].name, "Notes");
  const auto notes = std::find_if(fls.begin(), fls.end(), [](const FlsItem& f) { return f.name == "Notes"; });
  ASSERT_NE(notes, fls.end());
  EXPECT_EQ(single[0].record.nodeID, notes->id);
}


// A file grown by one byte, one added and one deleted through the File
// Manager: with sizes and dates the report names exactly those three.
TEST_F(SnapshotCompareTest, GrownAddedAndDeletedFilesAgainstTheSnapshot) {
  const std::string snapshot = Snapshot("");
  const FSCatalogInfo before = Info("Documents:Letter");
  const FSCatalogInfo folderBefore = Info("Documents");
  // A modification date of its own. The sample was dated by the real
  // clock; the session's driven clock may stand behind it: both move past
  // the letter's date.
  if (IsClockDriven()) {
    UInt32 utc = 0;
    ASSERT_EQ(ConvertLocalTimeToUTC(CurrentDateTime1904(), &utc), noErr);
    if (utc <= before.contentModDate.lowSeconds) AdvanceTicks((before.contentModDate.lowSeconds - utc + 1) * 60);
  }
  for (const time_t start = time(nullptr); time(nullptr) <= start;) usleep(50 * 1000);
  {
    const FSSpec letter = Spec("Documents:Letter");
    FSIORefNum refNum = 0;
    ASSERT_EQ(FSpOpenDF(&letter, fsRdWrPerm, &refNum), noErr);
    ASSERT_EQ(SetFPos(refNum, fsFromStart, SInt32(before.dataLogicalSize)), noErr);
    SInt32 one = 1;
    ASSERT_EQ(FSWrite(refNum, &one, "!"), noErr);
    ASSERT_EQ(FSClose(refNum), noErr);
  }
  WriteFork("Documents:Memo", {'m'});
  Delete("Documents:Notes");
  // The folder's own date moved with the add and the delete; put it back so
  // that the report shows the three items alone.
  FSCatalogInfo dates = folderBefore;
  const FSSpec documents = Spec("Documents");
  ASSERT_EQ(SetFSSpecCatalogInfo(&documents, &dates, kFSCatInfoContentMod), noErr);
  const FSCatalogInfo after = Info("Documents:Letter");
  ASSERT_NE(after.contentModDate.lowSeconds, before.contentModDate.lowSeconds) << "the write dated the letter";

  const std::string report = Compare(Spec(""), nullptr, snapshot, kQXCompareSizes | kQXCompareDates);
  EXPECT_EQ(report, Header("Sample HFS+:", "with the snapshot of\n    Sample HFS+:", " sizes dates") +
                        "\nAttributes differ:\n    Sample HFS+:Documents:Letter\n"
                        "        Modified: " + QXReportDateText(after.contentModDate.lowSeconds) + " vs. " +
                        QXReportDateText(before.contentModDate.lowSeconds) + "\n"
                        "        Data fork size: " + std::to_string(after.dataLogicalSize) + " vs. " +
                        std::to_string(before.dataLogicalSize) + "\n"
                        "Only on one side: Sample HFS+:Documents:Memo\n"
                        "Only on one side: in the snapshot, Sample HFS+:Documents:Notes\n");
}

// Two live files that differ in bytes 10-19 and in the last three bytes of
// the first 4096-byte chunk: one line per run; equal resource forks add
// nothing.
TEST_F(SnapshotCompareTest, ForkRunsOfTwoLiveFiles) {
  std::vector<uint8_t> bytes(8192 + 100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7);
  WriteFork("Run A", bytes);
  for (size_t i = 10; i < 20; ++i) bytes[i] ^= 0xFF;
  for (size_t i = 4093; i < 4096; ++i) bytes[i] ^= 0x01;
  WriteFork("Run B", bytes);
  const FSSpec b = Spec("Run B");
  EXPECT_EQ(Compare(Spec("Run A"), &b, "", kQXCompareContents),
            Header("Sample HFS+:Run A", "    Sample HFS+:Run B", " contents") +
                "\nData forks differ:\n    Sample HFS+:Run A\n    Sample HFS+:Run B\n"
                "        10 bytes differ at offset 10\n"
                "        3 bytes differ at offset 4093\n\n");

  // Lengths that differ are said without reading; a file against itself
  // and the sizes of the one-byte-longer file.
  WriteFork("Run C", std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));
  const FSSpec c = Spec("Run C");
  EXPECT_EQ(Compare(Spec("Run B"), &c, "", kQXCompareContents | kQXCompareSizes),
            Header("Sample HFS+:Run B", "    Sample HFS+:Run C", " sizes contents") +
                "\nData forks differ:\n    Sample HFS+:Run B\n    Sample HFS+:Run C\n"
                "        The lengths differ.\n\n"
                "\nAttributes differ:\n    Sample HFS+:Run B\n    Sample HFS+:Run C\n"
                "        Data fork size: 8292 vs. 8291\n");
  EXPECT_EQ(Compare(Spec("Run B"), &b, "", 0x1FF),
            Header("Sample HFS+:Run B", "    Sample HFS+:Run B",
                   " owners permissions sizes contents dates node IDs Finder flags locks"));
}

// Identical trees give the header alone, with every option, against a
// snapshot and live against live; a ".DS_Store" on one side is no line.
TEST_F(SnapshotCompareTest, IdenticalTreesAndDSStoreGiveTheHeaderOnly) {
  const std::string snapshot = Snapshot("");
  const std::string all = " owners permissions sizes contents dates node IDs Finder flags locks";
  EXPECT_EQ(Compare(Spec(""), nullptr, snapshot, 0x1FF),
            Header("Sample HFS+:", "with the snapshot of\n    Sample HFS+:", all));
  const FSSpec documents = Spec("Documents");
  EXPECT_EQ(Compare(documents, &documents, "", 0x1FF),
            Header("Sample HFS+:Documents:", "    Sample HFS+:Documents:", all));

  WriteFork("Documents:.DS_Store", {1, 2, 3});
  // The folder's valence and date do change: compare what they do not touch.
  const UInt16 others = kQXCompareOwners | kQXComparePermissions | kQXCompareNodeIDs | kQXCompareFinderFlags |
                        kQXCompareNodeFlags;
  EXPECT_EQ(Compare(Spec(""), nullptr, snapshot, others),
            Header("Sample HFS+:", "with the snapshot of\n    Sample HFS+:",
                   " owners permissions node IDs Finder flags locks"));
  const std::string withStore = Snapshot("", "with store");
  Delete("Documents:.DS_Store");
  EXPECT_EQ(Compare(Spec(""), nullptr, withStore, others),
            Header("Sample HFS+:", "with the snapshot of\n    Sample HFS+:",
                   " owners permissions node IDs Finder flags locks"));
}

// A folder only in the snapshot, and one whose live namesake is now a file:
// each is said once, their contents are passed over, and the siblings after
// them are still compared with their own records.
TEST_F(SnapshotCompareTest, SnapshotOnlyFoldersAreSaidOnceAndTheirSiblingsCompared) {
  const std::string snapshot = Snapshot("");
  Delete("Documents:Archive:Old Letter");
  Delete("Documents:Archive");
  Delete("Applications:Sample Tool");
  Delete("Applications");
  WriteFork("Applications", {'a'});
  WriteFork("Documents:Notes", std::vector<uint8_t>(13, 'n'));
  const std::string report = Compare(Spec(""), nullptr, snapshot, kQXCompareSizes | kQXCompareNodeIDs);
  const FSCatalogInfo applications = Info("Applications");
  EXPECT_EQ(report, Header("Sample HFS+:", "with the snapshot of\n    Sample HFS+:", " sizes node IDs") +
                        "\nAttributes differ:\n    Sample HFS+:Applications\n"
                        "        Node ID: " + std::to_string(applications.nodeID) + " vs. 22\n"
                        "\nAttributes differ:\n    Sample HFS+:Documents:\n"
                        "        Items in the folder: 2 vs. 3\n"
                        "Only on one side: in the snapshot, Sample HFS+:Documents:Archive\n"
                        "\nAttributes differ:\n    Sample HFS+:Documents:Notes\n"
                        "        Data fork size: 13 vs. 12\n");
}

// Snapshots cut anywhere or with a bad length or marker stop the compare
// with the damaged-snapshot caution; the report so far is kept.
TEST_F(SnapshotCompareTest, DamagedSnapshotsGiveTheCaution) {
  const std::vector<uint8_t> whole = testsupport::ReadFile(Snapshot(""));
  const size_t first = 2 + 2 * 11 + 56;  // "Sample HFS+"
  ASSERT_GT(whole.size(), first + 40);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  auto cut = [&](size_t length) { return std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)); };
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> bytes = whole;
    bytes[at] = value;
    return bytes;
  };
  std::vector<uint8_t> trailing = whole;
  trailing.push_back(0);
  const std::vector<Case> cases = {
      {"empty", {}},
      {"one byte", cut(1)},
      {"inside the first name", cut(10)},
      {"inside the first record", cut(2 + 22 + 20)},
      {"inside the first marker", cut(first - 2)},
      {"inside the next name", cut(first + 3)},
      {"inside the next record", cut(first + 2 + 2 * 12 + 6)},
      {"inside the last marker", cut(whole.size() - 1)},
      {"a byte after the last item", trailing},
      {"a name length above 255", changed(first, 0x01)},
      {"a name length of 0xFFFF", [&] { auto b = changed(first, 0xFF); b[first + 1] = 0xFF; return b; }()},
      {"the first marker", changed(first - 1, 'y')},
      {"the last marker", changed(whole.size() - 4, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = fOut + "/damaged";
    FSSpec spec{};
    ASSERT_NO_FATAL_FAILURE(WriteSnapshotBytes(path, c.bytes, &spec));
    SInt16 note = 0;
    const std::string report = Compare(Spec(""), nullptr, path, 0x1FF, &note);
    EXPECT_EQ(note, kQXCompareDamagedSnapshot);
    EXPECT_EQ(report.rfind("Compare of\n    Sample HFS+:\n", 0), 0u) << report;
    FSpDelete(&spec);
  }
}

// A full disk: the snapshot and the report that could not be written are
// deleted and the failure note answers.
TEST_F(SnapshotCompareTest, WriteErrorsDeleteThePartialFile) {
  const std::string small = fDir / "small.img";
  ASSERT_TRUE(hfstest::MakeImage(small, HFSVolumeKind::kHFSPlus, 1 << 20, "Small"));
  const testsupport::RunResult attached = testsupport::Run({kHdiutil, "attach", small});
  ASSERT_EQ(attached.exitCode, 0) << attached.out << attached.err;
  fDisks.push_back(attached.out.substr(0, attached.out.find('\t')));
  const FSVolumeRefNum full = hfstest::VolumeAt(testsupport::FirstMountPoint(attached.out));
  ASSERT_NE(full, 0) << attached.out;
  // Fill it up.
  const FSSpec filler = OutSpec("filler", full, fsRtDirID);
  FSIORefNum refNum = Create(filler, FourCC("Smpl"), FourCC("BINA"));
  std::vector<uint8_t> block(4096, 0xEE);
  for (int i = 0; i < 1024; ++i) {
    SInt32 count = SInt32(block.size());
    if (FSWrite(refNum, &count, block.data()) != noErr) break;
  }
  ASSERT_EQ(FSClose(refNum), noErr);

  const FSSpec root = Spec("");
  const FSSpec snapshot = OutSpec("snap", full, fsRtDirID);
  EXPECT_EQ(SaveSnapshotToOpenFile(Create(snapshot, kQXSnapshotCreator, kQXSnapshotFileType), &root), 15);
  EXPECT_FALSE(FSSpecExists(&snapshot)) << "the partial snapshot was kept";

  const FSSpec report = OutSpec("report", full, fsRtDirID);
  QXSnapshotCompare compare(Create(report, FourCC("ttxt"), FourCC("TEXT")), 0x1FF, 0);
  EXPECT_EQ(compare.Run(&root, &root), kQXCompareNotWritten);
  EXPECT_FALSE(FSSpecExists(&report)) << "the partial report was kept";
}

// Every field of a file's record changed in its snapshot: the ownership
// and attribute lines in full, sizes of 2 GiB and more as unsigned 64-bit
// numbers, Finder flags in four hex digits, the lock in words.
TEST_F(SnapshotCompareTest, EveryChangedFieldHasItsLine) {
  std::vector<uint8_t> bytes = testsupport::ReadFile(Snapshot("Read Me"));
  const size_t record = 2 + 2 * 7;
  ASSERT_EQ(bytes.size(), record + 56);
  PutBE16(&bytes[record + 2], UInt16(GetBE16(&bytes[record + 2]) | kFSNodeLockedMask));
  PutBE32(&bytes[record + 8], 999);
  PutBE32(&bytes[record + 12], 86400);
  PutBE32(&bytes[record + 20], 501);
  PutBE32(&bytes[record + 24], 20);
  PutBE16(&bytes[record + 30], 0100600);
  PutBE64(&bytes[record + 32], 5ull << 30);
  PutBE64(&bytes[record + 40], (1ull << 32) + 7);
  PutBE16(&bytes[record + 48], 0x0100);
  const std::string path = fOut + "/changed";
  ASSERT_NO_FATAL_FAILURE(WriteSnapshotBytes(path, bytes));

  const QXSnapshotRecord live = QXSnapshotRecord::FromCatalogInfo(Info("Read Me"));
  ASSERT_EQ(live.nodeFlags & kFSNodeLockedMask, 0);
  char permissions[16], flags[8];
  std::snprintf(permissions, sizeof permissions, "%o", unsigned(live.Permissions()));
  std::snprintf(flags, sizeof flags, "%04X", unsigned(live.finderFlags));
  const UInt16 all = UInt16(0x1FF & ~kQXCompareContents);
  EXPECT_EQ(Compare(Spec("Read Me"), nullptr, path, all),
            Header("Sample HFS+:Read Me", "with the snapshot of\n    Read Me:",
                   " owners permissions sizes dates node IDs Finder flags locks") +
                "\nOwner or permissions differ:\n    Sample HFS+:Read Me\n"
                "        Owner: " + std::to_string(live.owner) + " vs. 501\n"
                "        Group: " + std::to_string(live.group) + " vs. 20\n"
                "        Permissions: " + permissions + " vs. 100600\n"
                "\nAttributes differ:\n    Sample HFS+:Read Me\n"
                "        Created: " + QXReportDateText(live.createDate) + " vs. " + QXReportDateText(86400) + "\n"
                "        Node ID: " + std::to_string(live.nodeID) + " vs. 999\n"
                "        Data fork size: " + std::to_string(live.dataSize) + " vs. 5368709120\n"
                "        Resource fork size: " + std::to_string(live.rsrcSize) + " vs. 4294967303\n"
                "        Finder flags: " + flags + " vs. 0100\n"
                "        Lock: unlocked vs. locked\n");
  // Each option alone shows only its own lines.
  EXPECT_EQ(Compare(Spec("Read Me"), nullptr, path, kQXCompareFinderFlags),
            Header("Sample HFS+:Read Me", "with the snapshot of\n    Read Me:", " Finder flags") +
                "\nAttributes differ:\n    Sample HFS+:Read Me\n        Finder flags: " + flags + " vs. 0100\n");
  EXPECT_EQ(Compare(Spec("Read Me"), nullptr, path, kQXComparePermissions),
            Header("Sample HFS+:Read Me", "with the snapshot of\n    Read Me:", " permissions") +
                "\nOwner or permissions differ:\n    Sample HFS+:Read Me\n        Permissions: " + permissions +
                " vs. 100600\n");
}

// The commands from a selection to the closing note, with dialogs that
// answer from a script: what each case asks, shows and writes.
TEST_F(SnapshotCompareTest, CommandsAskAndTellAsTheSelectionRequires) {
  const std::string snapshot = Snapshot("Documents");
  FSSpec snapshotSpec{};
  ASSERT_EQ(PathToFSSpec(snapshot.c_str(), &snapshotSpec, nullptr), noErr);
  const FSSpec documents = Spec("Documents"), readMe = Spec("Read Me"), missing = Spec("No Such File");
  FSSpec documentsByID{};  // a folder given by its own ID
  documentsByID.vRefNum = fVolume;
  documentsByID.parID = SInt32(Info("Documents").nodeID);

  struct Case {
    const char* what;
    bool snapshotCommand;
    std::vector<FSSpec> selection;
    UInt16 options;
    std::vector<FSSpec> chosen;  // answers to the open dialog; cancelled after them
    bool noOutput;
    std::vector<SInt16> asked, alerts;
    std::string header;  // the written file's first lines
  };
  const std::vector<Case> cases = {
      {"no option", false, {documents}, 0, {}, false, {}, {1}, ""},
      {"first item cancelled", false, {}, 0x1FF, {}, false, {3}, {7}, ""},
      {"second item cancelled", false, {documents}, 0x1FF, {}, false, {2}, {7}, ""},
      {"a file with a folder", false, {readMe, documents}, 0x1FF, {}, false, {}, {11}, ""},
      {"three items", false, {documents, documents, readMe}, kQXCompareSizes, {}, false, {}, {12, 6},
       "Compare of\n    Sample HFS+:Documents:\n    Sample HFS+:Documents:\n"},
      {"no report file", false, {documents, documents}, 0x1FF, {}, true, {}, {7}, ""},
      {"an unreadable file is asked again, then a snapshot", false, {documents}, kQXCompareSizes,
       {missing, snapshotSpec}, false, {2, 2}, {6},
       "Compare of\n    Sample HFS+:Documents:\nwith the snapshot of\n    Documents:\n"},
      {"both chosen, the first by its folder ID", false, {}, kQXCompareSizes, {documentsByID, snapshotSpec}, false,
       {3, 4}, {6}, "Compare of\n    Sample HFS+:Documents:\nwith the snapshot of\n    Documents:\n"},
      {"snapshot of two items", true, {readMe, documents}, 0, {}, false, {}, {13, 14}, ""},
      {"snapshot cancelled", true, {}, 0, {}, false, {5}, {}, ""},
      {"snapshot of a chosen folder", true, {}, 0, {documentsByID}, false, {5}, {14}, ""},
      {"no snapshot file", true, {readMe}, 0, {}, true, {}, {15}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SInt16> asked, alerts;
    size_t answers = 0;
    std::string written;
    QXSnapshotDialogs dialogs;
    dialogs.chooseItem = [&](FSSpec* chosen, SInt16 message) {
      asked.push_back(message);
      if (answers == c.chosen.size()) return false;
      *chosen = c.chosen[answers++];
      return true;
    };
    dialogs.createOutput = [&](ConstStr255Param, SInt16, SInt16, OSType creator, OSType type) -> FSIORefNum {
      if (c.noOutput) return 0;
      written = "out" + std::to_string(++fReports);
      return Create(OutSpec(written), creator, type);
    };
    dialogs.alert = [&](SInt16 item) { alerts.push_back(item); };
    if (c.snapshotCommand) QXSaveSnapshot(c.selection, dialogs);
    else QXCompareWithSnapshot(c.selection, c.options, dialogs);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(alerts, c.alerts);
    if (!c.header.empty()) {
      ASSERT_FALSE(written.empty());
      const std::vector<uint8_t> bytes = testsupport::ReadFile(fOut + "/" + written);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()).rfind(c.header, 0), 0u);
    }
    if (c.snapshotCommand && !written.empty()) {
      const std::vector<Item> items = ParseSnapshot(testsupport::ReadFile(fOut + "/" + written));
      ASSERT_FALSE(items.empty());
      EXPECT_EQ(items[0].name, c.selection.empty() ? "Documents" : "Read Me");
      EXPECT_EQ(items.size(), c.selection.empty() ? 5u : 1u);
    }
  }
}

// Names whose case puts them in another order than their code units: the
// volume lists "apple" before "Banana", and one item added between them is
// the only line.
TEST_F(SnapshotCompareTest, MixedCaseNamesPairUpWhateverTheirOrder) {
  WriteFork("Documents:Banana", {'b'});
  WriteFork("Documents:cherry", {'c'});
  const std::string snapshot = Snapshot("Documents");
  WriteFork("Documents:apple", {'a'});
  WriteFork("Documents:Zebra", {'z'});
  Delete("Documents:Letter");
  EXPECT_EQ(Compare(Spec("Documents"), nullptr, snapshot, kQXCompareNodeIDs),
            Header("Sample HFS+:Documents:", "with the snapshot of\n    Documents:", " node IDs") +
                "Only on one side: Sample HFS+:Documents:apple\n"
                "Only on one side: in the snapshot, Sample HFS+:Documents:Letter\n"
                "Only on one side: Sample HFS+:Documents:Zebra\n");
}

// A chain of 200 nested folders: every level is recorded in pre-order, an
// unchanged tree gives the header alone and a file at the bottom is found.
TEST_F(SnapshotCompareTest, DeepTreesAreWalkedToTheBottom) {
  SInt32 folder = fsRtDirID;
  for (int depth = 0; depth < 200; ++depth) {
    const FSSpec spec = OutSpec("Deep", fVolume, UInt32(folder));
    ASSERT_EQ(FSpDirCreate(&spec, 0, &folder), noErr) << depth;
  }
  const std::string snapshot = Snapshot("Deep", "deep");
  const std::vector<Item> items = ParseSnapshot(testsupport::ReadFile(snapshot));
  ASSERT_EQ(items.size(), 200u);
  for (size_t i = 1; i < items.size(); ++i) EXPECT_EQ(items[i].record.parentID, items[i - 1].record.nodeID);
  EXPECT_EQ(Compare(Spec("Deep"), nullptr, snapshot, 0x1FF),
            Header("Sample HFS+:Deep:", "with the snapshot of\n    Deep:",
                   " owners permissions sizes contents dates node IDs Finder flags locks"));
  const FSSpec bottom = OutSpec("Last", fVolume, UInt32(folder));
  ASSERT_EQ(FSpCreate(&bottom, FourCC("Smpl"), FourCC("TEXT"), 0), noErr);
  const std::string report = Compare(Spec("Deep"), nullptr, snapshot, kQXCompareNodeIDs);
  EXPECT_NE(report.find("Only on one side: "), std::string::npos) << report;
  EXPECT_EQ(report.find("Only on one side: "), report.rfind("Only on one side: ")) << report;
}

// Folders nested far deeper than a call per level could go (16,384): the
// snapshot holds every level in pre-order, the compare with it finds the
// trees alike and, once a file is added at the bottom, that file alone.
TEST_F(SnapshotCompareTest, AChainOfFoldersDeeperThanAStackHolds) {
  constexpr UInt32 kDepth = 16384;
  const std::string image = fDir / "chain.img";
  std::string problem;
  ASSERT_TRUE(hfstest::MakeFolderChainImage(image, kDepth, 64 << 20, &problem)) << problem;
  hfstest::MountedImage chain(image);
  ASSERT_TRUE(chain.ok());
  FSSpec top{};
  const unsigned char kD[] = {1, 'd'};
  ASSERT_EQ(FSMakeFSSpec(chain.vRefNum, fsRtDirID, kD, &top), noErr);
  ASSERT_EQ(SaveSnapshotToOpenFile(Create(OutSpec("chain"), kQXSnapshotCreator, kQXSnapshotFileType), &top), 14);
  const std::string snapshot = fOut + "/chain";
  const std::vector<Item> items = ParseSnapshot(testsupport::ReadFile(snapshot));
  ASSERT_EQ(items.size(), kDepth);
  for (size_t i = 1; i < items.size(); ++i) ASSERT_EQ(items[i].record.parentID, items[i - 1].record.nodeID) << i;
  EXPECT_EQ(Compare(top, nullptr, snapshot, kQXCompareNodeIDs),
            Header("Chain:d:", "with the snapshot of\n    d:", " node IDs"));
  const FSSpec bottom = OutSpec("Last", chain.vRefNum, items.back().record.nodeID);
  ASSERT_EQ(FSpCreate(&bottom, FourCC("Smpl"), FourCC("TEXT"), 0), noErr);
  const std::string report = Compare(top, nullptr, snapshot, kQXCompareNodeIDs);
  EXPECT_NE(report.find("Only on one side: Last\n"), std::string::npos) << report.substr(0, 400);
  EXPECT_EQ(report.find("Only on one side: "), report.rfind("Only on one side: "));
}

// Each of the eight switches of the preferences is its own option; without
// preferences nothing is compared.
TEST_F(SnapshotCompareTest, OptionsComeFromTheEightSwitches) {
  ASSERT_EQ(gQXPreferences, nullptr);
  EXPECT_EQ(QXCompareOptionsFromPreferences(), 0);
  const std::pair<QXPrefBit, UInt16> switches[] = {
      {kQXPrefCompareOwners, kQXCompareOwners},         {kQXPrefComparePermissions, kQXComparePermissions},
      {kQXPrefCompareSizes, kQXCompareSizes},           {kQXPrefCompareContents, kQXCompareContents},
      {kQXPrefCompareDates, kQXCompareDates},           {kQXPrefCompareNodeIDs, kQXCompareNodeIDs},
      {kQXPrefCompareFinderFlags, kQXCompareFinderFlags}, {kQXPrefCompareNodeFlags, kQXCompareNodeFlags},
  };
  QXAppPrefs prefs;
  gQXPreferences = &prefs;
  for (const auto& [bit, option] : switches) {
    prefs.Set(bit, true);
    EXPECT_EQ(QXCompareOptionsFromPreferences(), option);
    prefs.Set(bit, false);
  }
  prefs.Set(kQXPrefSmoothingAdvisory, true);
  prefs.Set(kQXPrefStartWithPicker, true);
  EXPECT_EQ(QXCompareOptionsFromPreferences(), 0) << "another switch counted as an option";
  gQXPreferences = nullptr;
}

}  // namespace
}  // namespace snapshottest
