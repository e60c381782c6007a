// The Find factory over volumes hformat wrote, checked against grep's byte
// offsets: direction, case, offset and unit as a table; the structure
// presets and the rule that enables Find.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/data/tests/DataTestSupport.h"
#include "blockeditor/search/QXBlockIterator.h"
#include "blockeditor/search/QXBlockSearch.h"
#include "blockeditor/search/QXSearchFactory.h"
#include "blockeditor/search/QXSearchable.h"
#include "blockeditor/search/tests/SearchHitWindow.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/tests/support/UiTestSession.h"

namespace {

using searchtest::HitWindow;

// Byte offsets where grep finds the text (ignoring case with -i).
std::vector<UInt64> Grep(const std::string& image, const std::string& text, bool ignoreCase) {
  // With -o and -b grep prints one line for each match, starting with that match's own byte offset
  // and a colon; -U and -a make it read the volume image as plain bytes, and -F takes the text
  // literally.
  std::vector<std::string> argv{"grep", "-obUaF"};
  if (ignoreCase) argv.push_back("-i");
  argv.insert(argv.end(), {text, image});
  std::istringstream lines(testsupport::Run(argv).out);
  std::vector<UInt64> offsets;
  // Only the digits before the first colon are converted, so "153640:these bytes live" gives
  // 153640. No output gives an empty list.
  for (std::string line; std::getline(lines, line);) offsets.push_back(std::stoull(line.substr(0, line.find(':'))));
  return offsets;
}

// Stores the text as a Pascal string: the length goes in byte 0, the characters follow, and there
// is no terminator. The text must fit in the 255 characters a length byte can count.
void SetSpecText(QXSearchSpec& spec, const std::string& text) {
  spec.text[0] = UInt8(text.size());
  std::memcpy(spec.text + 1, text.data(), text.size());
}

// Formats a fresh HFS volume for each test and plants five known texts in it, so that the offsets
// the search reports can be compared with the places written here.
class SearchFactory : public ::testing::Test {
 protected:
  void SetUp() override {
    fSession.UseResources(editortest::ProgramResourceText());
    fSession.MakeApplication();
    InstallBlockIteratorMakers();
    ResetYieldDeadline();
    fImage = fDir / "hfs";
    // 4 MiB is 8192 sectors, which leaves room for the highest planted text in sector 5000.
    ASSERT_TRUE(datatest::Hformat(fImage, 4 << 20, "Search"));
    std::vector<uint8_t> bytes = testsupport::ReadFile(fImage);
    // Two hits in one allocation block, one across a sector boundary, one
    // in capitals, one at byte 100 of a later sector.
    auto put = [&](size_t at, const char* text) { std::memcpy(bytes.data() + at, text, std::strlen(text)); };
    put(300 * 512 + 40, "these bytes live");
    put(300 * 512 + 400, "these bytes live");
    // 500 + 16 is 516, so the last four characters fall into sector 302.
    put(301 * 512 + 500, "these bytes live");
    put(2000 * 512 + 7, "THESE BYTES LIVE");
    put(5000 * 512 + 100, "these bytes live");
    testsupport::WriteFile(fImage, bytes);
    fStore = datatest::FileStore(fImage, false);
    ASSERT_NE(fStore, nullptr);
    fView = std::make_unique<QXLogicalDiskIO>(fStore);
  }
  void TearDown() override {
    // The view is built on the store, so it goes before the store's reference is given up. fStore
    // is still null if SetUp stopped early.
    fView.reset();
    if (fStore) fStore->Release();
  }

  // Find, then Find Again until nothing more: the hits as byte offsets.
  std::vector<UInt64> FindAll(const QXSearchSpec& spec, UInt64 current = 0) {
    // A new window for each call starts with an empty hit list; its current block is where a
    // search from the current block begins.
    HitWindow window;
    window.current = current;
    QXBuiltSearch built = QXMakeSearch(spec, fView.get(), &window, nullptr, nullptr, nullptr);
    window.SetSearch(built.search);
    built.search->Search(built.pattern.data(), UInt32(built.pattern.size()));
    built.search->Report();
    // The limit of 20 ends the loop even if the search never runs out of results.
    for (int i = 0; i < 20 && built.search->HasResult(); ++i) {
      built.search->SearchAgain(false);
      built.search->Report();
    }
    std::vector<UInt64> offsets;
    // Only the offset's place within its sector is kept, so sector 5000 with offset 100 or 612
    // gives byte 2560100 either way.
    for (auto [sector, offset] : window.hits) offsets.push_back(sector * 512 + offset % 512);
    return offsets;
  }

  uitest::Session fSession;
  testsupport::TempDir fDir{"qxsearch"};
  std::string fImage;
  ZIO* fStore = nullptr;
  std::unique_ptr<QXLogicalDiskIO> fView;
};

TEST_F(SearchFactory, BytesStopWhereGrepFindsThem) {
  const std::string text = "these bytes live";
  std::vector<UInt64> exact = Grep(fImage, text, false);
  std::vector<UInt64> folded = Grep(fImage, text, true);
  // Respecting case leaves out the capitals in sector 2000. Both counts still include the text
  // that crosses a sector boundary.
  ASSERT_EQ(exact.size(), 4u);
  ASSERT_EQ(folded.size(), 5u);
  // Blocks are matched alone: the hit across sectors 301 and 302 is not found.
  auto withinSector = [](std::vector<UInt64> offsets, size_t length) {
    // A 16-byte text at 40 ends at 56 and stays; the one at 500 would end at 516 and is dropped.
    std::vector<UInt64> kept;
    for (UInt64 o : offsets)
      if (o % 512 + length <= 512) kept.push_back(o);
    return kept;
  };
  // Two hits of one sector: Find Again goes on with the next sector, and
  // backwards too the first hit of a sector is the one shown.
  auto firstPerSector = [](std::vector<UInt64> v) {
    // Comparing with the last kept offset is enough because grep lists offsets in ascending order.
    // In sector 300 the hit at 40 stays and the one at 400 goes.
    std::vector<UInt64> kept;
    for (UInt64 o : v)
      if (kept.empty() || kept.back() / 512 != o / 512) kept.push_back(o);
    return kept;
  };
  const std::vector<UInt64> forwards = firstPerSector(withinSector(exact, text.size()));
  const std::vector<UInt64> forwardsFolded = firstPerSector(withinSector(folded, text.size()));

  // Flags of 0 mean backwards, from the end and with case respected. Forwards from 1000, sector
  // 300 is already behind and sector 2000 holds capitals, so only sector 5000 is left. Backwards
  // from 4000 ignoring case, sector 5000 is out of reach and 2000 comes before 300.
  struct Case {
    const char* name;
    UInt8 flags;
    UInt64 current;
    std::vector<UInt64> expected;
  } cases[] = {
      {"forwards from the start", kQXSpecForwards, 0, forwards},
      {"ignoring case", kQXSpecForwards | kQXSpecIgnoreCase, 0, forwardsFolded},
      {"forwards from the current block", kQXSpecForwards | kQXSpecFromCurrent, 1000, {5000 * 512 + 100}},
      {"backwards from the end", 0, 0, {5000 * 512 + 100, 300 * 512 + 40}},
      {"backwards from the current block", kQXSpecFromCurrent | kQXSpecIgnoreCase, 4000,
       {2000 * 512 + 7, 300 * 512 + 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QXSearchSpec spec;
    SetSpecText(spec, text);
    spec.flags = c.flags;
    EXPECT_EQ(FindAll(spec, c.current), c.expected);
  }
}

TEST_F(SearchFactory, AtAnOffsetBySectorAndByAllocationBlock) {
  QXSearchSpec spec;
  SetSpecText(spec, "these bytes live");
  spec.flags = kQXSpecForwards | kQXSpecAtOffset;
  // The other planted texts start at 40, 400, 500 and 7 in their sectors, so only the one in
  // sector 5000 matches.
  spec.offset = 100;
  EXPECT_EQ(FindAll(spec), (std::vector<UInt64>{5000 * 512 + 100}));
  // In allocation blocks the offset counts from the block's start.
  const UInt32 blockSize = fView->GetAllocationBlockSize();
  const UInt64 first = fView->GetFirstBlockSector();
  ASSERT_GT(blockSize, 0u);
  // The start of the first allocation block is subtracted before the remainder is taken, since
  // blocks are not counted from the volume's start. With 1024-byte blocks starting at sector 9,
  // for example, the offset would be 612, not 100.
  const UInt64 byte = 5000 * 512 + 100 - first * 512;
  spec.flags |= kQXSpecAllocationBlocks;
  spec.offset = UInt32(byte % blockSize);
  EXPECT_EQ(FindAll(spec), (std::vector<UInt64>{5000 * 512 + 100}));
}

TEST_F(SearchFactory, PresetTwoFindsTheAlternateHeader) {
  QXSearchSpec spec;
  spec.kind = kQXFindPreset;
  ASSERT_TRUE(QXApplyPreset(spec, 2, nullptr, true));
  // The preset delivers its pattern as hex digits in a Pascal string; 4244 is "BD", the HFS
  // signature.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(spec.hexText + 1), spec.hexText[0]), "4244");
  const UInt64 sectors = fStore->GetLength() / 512;
  std::vector<UInt64> hits = FindAll(spec);
  ASSERT_FALSE(hits.empty());
  // The alternate header is in the second to last sector: with 8192 sectors that is 8190, byte
  // 4193280.
  EXPECT_EQ(hits.front(), (sectors - 2) * 512) << "the alternate header, found first from the end";
  QXApplyPreset(spec, 1, nullptr, true);
  // The main header carries the same signature in sector 2, so the search has to run forwards to
  // meet it first, at byte 1024.
  spec.flags |= kQXSpecForwards;
  hits = FindAll(spec);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits.front(), 2u * 512);
}

TEST(QXSpecCanFind, EmptyPresetsAndFlagBoxesKeepFindDisabled) {
  QXSearchSpec spec;
  spec.kind = kQXFindPreset;
  const UInt8 empty[1] = {0};
  // The hex escape ends at the S, which is no hex digit, so the first byte is the length 6.
  const UInt8 name[] = "\x06Search";
  // A valid name is passed here, so the refusal comes from the item and not from a missing name.
  for (SInt16 item : {5, 10, 18, 0, 22}) EXPECT_FALSE(QXSpecCanFind(spec, item, name, true)) << item;
  EXPECT_FALSE(QXSpecCanFind(spec, kQXPresetVolumeName, empty, true)) << "an empty name is no pattern";
  EXPECT_TRUE(QXSpecCanFind(spec, kQXPresetVolumeName, name, true));
  // This preset brings its own pattern and needs no volume name.
  EXPECT_TRUE(QXSpecCanFind(spec, 12, nullptr, true));
  QXSpecCanFind(spec, 5, nullptr, true);
  EXPECT_FALSE(QXApplyPreset(spec, 5, nullptr, true));
  // The same spec went through the QXSpecCanFind calls above, so the empty text also shows that
  // asking did not fill in the volume name.
  EXPECT_EQ(spec.text[0], 0) << "a preset without a pattern changes nothing";

  spec.kind = kQXFindFinderFlags;
  EXPECT_FALSE(QXSpecCanFind(spec, 0, nullptr, false));
  spec.extraFlags = 0x20;  // the third extra box
  EXPECT_TRUE(QXSpecCanFind(spec, 0, nullptr, false));
  // The extra flag is still set from the step before; it does not count for a byte search, which
  // has no text yet.
  spec.kind = kQXFindBytes;
  EXPECT_FALSE(QXSpecCanFind(spec, 0, nullptr, false));
  // This kind needs no pattern, so Find is enabled with the text still empty.
  spec.kind = kQXFindSnapshotFiles;
  EXPECT_TRUE(QXSpecCanFind(spec, 0, nullptr, false));
}

TEST(QXApplyPreset, TheVolumeNamePreset) {
  const UInt8 name[] = "\x06Search";
  QXSearchSpec hfs;
  // The last argument picks the volume format: true gives the HFS form of the name, false the
  // Unicode form checked below, at a different offset.
  ASSERT_TRUE(QXApplyPreset(hfs, kQXPresetVolumeName, name, true));
  EXPECT_EQ(hfs.offset, 21u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(hfs.text + 1), hfs.text[0]), "Search");
  EXPECT_TRUE(hfs.flags & kQXSpecIgnoreCase);
  EXPECT_FALSE(hfs.flags & kQXSpecUnicode);
  QXSearchSpec plus;
  ASSERT_TRUE(QXApplyPreset(plus, kQXPresetVolumeName, name, false));
  EXPECT_EQ(plus.offset, 22u);
  EXPECT_TRUE(plus.flags & kQXSpecUnicode);
  // The length counts UTF-16 units, not bytes: six letters take 12 bytes, or 24 hex digits.
  EXPECT_EQ(plus.unicodeLength, 6u);
  // Each unit is written high byte first, so S (0x53) becomes 0053.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(plus.hexText + 1), plus.hexText[0]), "005300650061007200630068");
}

}  // namespace
