// The block iterators, the match strategies and the block search over
// memory stores: stepping and marks, geometry past 32 bits and from damaged
// headers, matches against a plain scan, and Find / Find Again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "blockeditor/base/QXEditorUtilities.h"
#include "blockeditor/base/QXFoldTable.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/data/QXEditorIO.h"
#include "blockeditor/search/QXBlockIterator.h"
#include "blockeditor/search/QXBlockSearch.h"
#include "blockeditor/search/QXSearchStrategy.h"
#include "blockeditor/search/QXSearchable.h"
#include "formats/HFSFormat.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "storage/io/ZIO.h"

namespace {

// A store of any length that holds zeros but for the bytes put into it;
// reads of the sectors in `bad` fail. Read hints are noted with the lowest
// position read when they came.
class SparseIO : public ZIO {
 public:
  explicit SparseIO(UInt64 length) : fLength(length) {}
  void Put(UInt64 at, const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) fBytes[at + i] = UInt8(bytes[i]);
  }
  UInt64 GetLength() override { return fLength; }
  OSErr SetLength(UInt64) override { return kIOErrFixedLength; }
  OSErr Read(void* buffer, UInt32 count, UInt32* outCount) override {
    Report(outCount, 0);
    if (count == 0) return noErr;
    if (fPosition >= fLength) return eofErr;
    const UInt32 n = UInt32(std::min<UInt64>(count, fLength - fPosition));
    for (UInt64 s = fPosition / 512; s <= (fPosition + n - 1) / 512; ++s)
      if (bad.count(s)) return ioErr;
    lowestRead = std::min(lowestRead, fPosition);
    std::memset(buffer, 0, n);
    for (auto it = fBytes.lower_bound(fPosition); it != fBytes.end() && it->first < fPosition + n; ++it)
      static_cast<UInt8*>(buffer)[it->first - fPosition] = it->second;
    fPosition += n;
    Report(outCount, n);
    return n == count ? noErr : eofErr;
  }
  OSErr Write(const void*, UInt32, UInt32* outCount) override {
    Report(outCount, 0);
    return wPrErr;
  }
  void WillRead(UInt64 at, UInt64 n) override { hints.push_back({at, n, lowestRead}); }
  std::map<UInt64, UInt8> fBytes;
  std::map<UInt64, bool> bad;
  UInt64 lowestRead = UInt64(-1);
  std::vector<std::array<UInt64, 3>> hints;  // position, length, lowest read then

 protected:
  ZIO* NewCopy() override {
    auto* copy = new SparseIO(fLength);
    copy->fBytes = fBytes;
    copy->bad = bad;
    return copy;
  }

 private:
  UInt64 fLength;
};

struct IORef {
  explicit IORef(UInt64 length) : io(new SparseIO(length)) {}
  ~IORef() { io->Release(); }
  SparseIO* operator->() const { return io; }
  SparseIO* io;
};

// Walks with Next until it answers false: the blocks visited.
std::vector<UInt64> Walk(QXBlockIterator& it, size_t limit = 100) {
  std::vector<UInt64> blocks;
  while (blocks.size() < limit && it.Next()) blocks.push_back(it.GetCurrent());
  return blocks;
}

TEST(QXBlockIterator, SteppingFollowsTheThreeStates) {
  IORef io(4 * 512);
  {
    std::unique_ptr<QXIOBlockIterator> it(MakeIOBlockIterator(io.io, 0));
    EXPECT_EQ(Walk(*it), (std::vector<UInt64>{0, 1, 2, 3}));
    EXPECT_FALSE(it->Next()) << "a further Next stays false";
    EXPECT_TRUE(it->Previous());
    EXPECT_EQ(it->GetCurrent(), 3u);
  }
  {
    std::unique_ptr<QXIOBlockIterator> it(MakeIOBlockIterator(io.io, 0));
    ASSERT_TRUE(it->Next());
    EXPECT_FALSE(it->Previous()) << "from block 0 Previous goes before the first";
    EXPECT_TRUE(it->IsBeforeFirst());
    ASSERT_TRUE(it->Next());
    EXPECT_EQ(it->GetCurrent(), 0u);
  }
  {
    // Started at 2, then to the beginning: the pending first step is kept.
    std::unique_ptr<QXIOBlockIterator> it(MakeIOBlockIterator(io.io, 2));
    it->Seek(kQXSeekBeginning);
    ASSERT_TRUE(it->Next());
    EXPECT_EQ(it->GetCurrent(), 0u);
    ASSERT_TRUE(it->Next());
    EXPECT_EQ(it->GetCurrent(), 0u);
    EXPECT_EQ(Walk(*it), (std::vector<UInt64>{1, 2, 3}));
    // Marks put back block and flags; a null mark goes to the start block.
    it->Seek(kQXSeekMark, nullptr);
    std::unique_ptr<QXIteratorMark> mark(it->GetMark());
    EXPECT_EQ(Walk(*it), (std::vector<UInt64>{2, 3}));
    it->Seek(kQXSeekMark, mark.get());
    EXPECT_EQ(Walk(*it), (std::vector<UInt64>{2, 3}));
    QXIteratorMark foreign;
    EXPECT_THROW(it->Seek(kQXSeekMark, &foreign), ToolboxException);
  }
  IORef empty(0);
  std::unique_ptr<QXIOBlockIterator> none(MakeIOBlockIterator(empty.io, 0));
  EXPECT_FALSE(none->Next());
}

TEST(QXBlockIterator, TheReverseIteratorWalksBack) {
  IORef io(4 * 512);
  QXReverseDiskBlockIterator fresh(MakeIOBlockIterator(io.io, 0));
  EXPECT_EQ(Walk(fresh), (std::vector<UInt64>{3, 2, 1, 0}));
  EXPECT_TRUE(fresh.IsBeforeFirst() == false);
  QXReverseDiskBlockIterator fromTwo(MakeIOBlockIterator(io.io, 2));
  EXPECT_EQ(Walk(fromTwo), (std::vector<UInt64>{2, 1, 0}));
  QXReverseDiskBlockIterator fromCount(MakeIOBlockIterator(io.io, 4));
  EXPECT_EQ(Walk(fromCount), std::vector<UInt64>{}) << "a start at the count yields nothing";
  QXReverseDiskBlockIterator atEnd(MakeIOBlockIterator(io.io, 0));
  EXPECT_TRUE(atEnd.IsBeforeFirst()) << "the inner iterator stands at its end";
  // Not a volume: the allocation-block answers are the 512-byte ones.
  EXPECT_EQ(atEnd.GetAllocationBlockSize(), 512u);
  EXPECT_EQ(atEnd.GetSectorsPerAllocationBlock(), 1u);
  EXPECT_EQ(atEnd.GetCatalogTree(), nullptr);
}

// Devices of 2^32 sectors and more: every block is counted and reached.
TEST(QXBlockIterator, CountsAndSectorsPast32Bits) {
  const UInt64 sectors = (UInt64(1) << 32) + 1000;
  IORef io(sectors * 512);
  std::unique_ptr<QXIOBlockIterator> it(MakeIOBlockIterator(io.io, sectors - 2));
  EXPECT_EQ(it->GetCount(), sectors);
  EXPECT_EQ(Walk(*it), (std::vector<UInt64>{sectors - 2, sectors - 1}));
  EXPECT_EQ(it->BlockToSector(sectors - 1, 0), sectors - 1);
  UInt32 remainder = 7;
  EXPECT_EQ(it->SectorToBlock(sectors - 5, &remainder), sectors - 5);
  EXPECT_EQ(remainder, 0u);
}

// An iterator whose first sector lies where a damaged header says.
class OffsetIterator : public QXIOBlockIterator {
 public:
  OffsetIterator(ZIO* io, UInt64 first) : QXIOBlockIterator(io, 0), fFirst(first) {}
  UInt64 GetFirstSector() override { return fFirst; }
  UInt64 fFirst;
};

TEST(QXBlockIterator, DamagedGeometryGivesNoBlocks) {
  IORef io(100 * 512);
  OffsetIterator past(io.io, 5000);
  past.SetBlockSize(4096);
  EXPECT_EQ(past.GetCount(), 0u) << "the first block past the end must not wrap the count";
  OffsetIterator zero(io.io, 0);
  zero.SetBlockSize(0);
  EXPECT_EQ(zero.GetCount(), 0u);
  OffsetIterator fits(io.io, 4);
  fits.SetBlockSize(4096);
  EXPECT_EQ(fits.GetCount(), 12u);  // (100 - 4) x 512 / 4096
}

// An HFS header in memory: block size, first block sector, block count.
void PutMDB(SparseIO* io, UInt32 blockSize, UInt16 firstSector, UInt16 blocks) {
  std::string mdb(kMDBSize, '\0');
  auto* m = reinterpret_cast<UInt8*>(mdb.data());
  PutBE16(m + kMDBSigWord, kHFSSigWord);
  PutBE32(m + kMDBAlBlkSiz, blockSize);
  PutBE16(m + kMDBAlBlSt, firstSector);
  PutBE16(m + kMDBNmAlBlks, blocks);
  io->Put(kHFSHeaderOffset, mdb);
}

TEST(QXBlockIterator, AHeaderPastTheEndRefusesAllocationBlocksOnly) {
  InstallBlockIteratorMakers();
  for (auto [blockSize, first] : {std::pair<UInt32, UInt16>{4096, 60000}, {0, 3}, {100, 3}}) {
    SCOPED_TRACE(blockSize);
    IORef io(2048 * 512);
    PutMDB(io.io, blockSize, first, 10);
    QXLogicalDiskIO view(io.io);
    EXPECT_THROW(std::unique_ptr<QXBlockIterator>(view.NewBlockIterator(0)), ToolboxException);
    EXPECT_THROW(QXDiskAllocBlockIterator(io.io, 0), ToolboxException);
    std::unique_ptr<QXIOBlockIterator> sectors(MakeIOBlockIterator(&view, 0));
    EXPECT_EQ(sectors->GetCount(), 2048u) << "the 512-byte unit still works";
  }
}

// --- Strategies ------------------------------------------------------------------

// The first offset at or after `start` where the pattern matches.
long Naive(const std::string& buffer, const std::string& pattern, UInt32 start, bool exact) {
  auto key = [exact](char c) { return exact ? UInt8(c) : kQXFoldTable[UInt8(c)]; };
  if (pattern.empty() || pattern.size() > buffer.size()) return -1;
  for (size_t pos = start; pos + pattern.size() <= buffer.size(); ++pos) {
    size_t i = 0;
    while (i < pattern.size() && key(buffer[pos + i]) == key(pattern[i])) ++i;
    if (i == pattern.size()) return long(pos);
  }
  return -1;
}

long FoundAt(QXSearchStrategy& s, const std::string& buffer, UInt32 start) {
  UInt32 hit = 0;
  return s.Find(reinterpret_cast<const UInt8*>(buffer.data()), UInt32(buffer.size()), start, &hit) ? long(hit) : -1;
}

TEST(QXSearchStrategy, BoyerMooreFindsWhatAPlainScanFinds) {
  struct Case {
    std::string buffer, pattern;
    UInt32 start;
    bool exact;
    long expected;
  } cases[] = {
      {"xxabcabc", "abc", 0, true, 2},
      {"xxabcabc", "abc", 3, true, 5},
      {"xxabcabc", "ABC", 0, true, -1},
      {"xxabcabc", "ABC", 0, false, 2},
      {"caf\x8e!", "CAF\x83", 0, false, 0},  // e acute folds to E acute
      {"\xbf", "\xaf", 0, false, -1},         // o slash does not fold
      {"abc", "abcd", 0, true, -1},
      {"aaaa", "aa", 3, true, -1},
      {"abababx", "ababx", 0, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer + " / " + c.pattern);
    QXBoyerMooreSearchStrategy bm(c.exact);
    ASSERT_TRUE(bm.Prepare(c.pattern.data(), UInt32(c.pattern.size())));
    EXPECT_EQ(FoundAt(bm, c.buffer, c.start), c.expected);
    EXPECT_EQ(Naive(c.buffer, c.pattern, c.start, c.exact), c.expected);
  }
}

// Every match of every pattern length a block can hold (1 to 255 bytes)
// over a few letters and their capitals, so that each anchor meets near
// misses all the time: overlapping matches, matches at the first and the
// last offset, and starts anywhere, exact and through the fold table.
TEST(QXSearchStrategy, EveryPatternLengthFindsEveryMatchAPlainScanFinds) {
  std::mt19937 random(11);
  // a/A differ in one bit, e acute/E acute (0x8E/0x83) in three; o slash
  // (0xBF) does not fold to O slash (0xAF).
  const std::string alphabet("aAbB\x8e\x83\xbf\xaf\0", 9);
  for (UInt32 m = 1; m <= 255; ++m) {
    for (bool exact : {true, false}) {
      SCOPED_TRACE(testing::Message() << "length " << m << (exact ? " exact" : " folded"));
      std::string buffer(3 * m + 200 + random() % 300, '\0');
      for (char& c : buffer) c = alphabet[random() % alphabet.size()];
      // A pattern from the bytes, or one that repeats a short unit so that
      // two copies a unit apart overlap and both match.
      const std::string unit = buffer.substr(0, 1 + random() % 3);
      std::string pattern = buffer.substr(random() % (buffer.size() - m + 1), m);
      if (m % 3 == 0)
        for (UInt32 i = 0; i < m; ++i) pattern[i] = unit[i % unit.size()];
      // Two copies in the middle, a unit apart, and one at each end.
      const size_t middle = buffer.size() / 2 - m / 2;
      buffer.replace(middle, m, pattern);
      buffer.replace(middle + unit.size(), m, pattern);
      buffer.replace(0, m, pattern);
      buffer.replace(buffer.size() - m, m, pattern);
      if (!exact)
        for (char& c : pattern) c = c == 'a' ? 'A' : c == 'B' ? 'b' : c == '\x8e' ? '\x83' : c;
      QXBoyerMooreSearchStrategy bm(exact);
      ASSERT_TRUE(bm.Prepare(pattern.data(), m));
      std::vector<long> found, expected;
      for (long at = FoundAt(bm, buffer, 0); at >= 0; at = FoundAt(bm, buffer, UInt32(at + 1))) found.push_back(at);
      for (long at = Naive(buffer, pattern, 0, exact); at >= 0; at = Naive(buffer, pattern, UInt32(at + 1), exact))
        expected.push_back(at);
      EXPECT_EQ(found, expected);
      const UInt32 start = UInt32(random() % buffer.size());
      EXPECT_EQ(FoundAt(bm, buffer, start), Naive(buffer, pattern, start, exact)) << "from " << start;
      EXPECT_EQ(FoundAt(bm, buffer, UInt32(buffer.size())), -1);
    }
  }
}

// Blocks end to end as a cache holds them: a run answers what Find answers
// block by block in the walk's order, each block from its own start, and a
// match that runs into the next block is no match.
TEST(QXSearchStrategy, ARunFindsWhatFindFindsBlockByBlock) {
  const UInt32 size = 512, count = 9;
  std::string bytes(size * count, 'x');
  auto put = [&](UInt32 at, const std::string& what) { bytes.replace(at, what.size(), what); };
  put(10, "needle");                // block 0
  put(size - 3, "needle");          // across blocks 0 and 1
  put(3 * size, "NEEDLE");          // block 3, first byte
  put(4 * size - 6, "needle");      // block 3, last bytes
  put(4 * size + 100, "needle");    // block 4
  put(6 * size - 1, "needle");      // across 5 and 6
  put(8 * size + 200, "needleedle");  // block 8: overlapping candidates
  struct Case {
    bool exact, backwards;
    UInt32 firstStart, laterStart;
  } cases[] = {{false, false, 0, 0}, {true, false, 0, 0},   {false, true, 0, 0},
               {false, false, 11, 0}, {false, false, 0, 101}, {false, true, 201, 7},
               {false, false, 600, 0}, {true, true, 0, 507}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.exact << c.backwards << " " << c.firstStart << "/" << c.laterStart);
    QXBoyerMooreSearchStrategy run(c.exact), find(c.exact);
    ASSERT_TRUE(run.Prepare("needle", 6, size));
    ASSERT_TRUE(find.Prepare("needle", 6, size));
    // Find Again from block to block: every block of the run after the one
    // that matched, as a walk goes on.
    std::vector<std::pair<UInt32, UInt32>> got, want;
    UInt32 first = 0, last = count;  // the blocks left, [first, last)
    for (UInt32 start = c.firstStart; first < last; start = c.laterStart) {
      const UInt8* base = reinterpret_cast<const UInt8*>(bytes.data()) + first * size;
      UInt32 index = 0, hit = 0;
      if (!run.FindInRun({base, size, last - first, c.backwards, start, c.laterStart}, &index, &hit)) break;
      got.push_back({first + index, hit});
      if (c.backwards)
        last = first + index;
      else
        first += index + 1;
    }
    UInt32 start = c.firstStart;
    for (UInt32 k = 0; k < count; ++k, start = c.laterStart) {
      const UInt32 i = c.backwards ? count - 1 - k : k;
      UInt32 hit = 0;
      if (find.Find(reinterpret_cast<const UInt8*>(bytes.data()) + i * size, size, start, &hit))
        want.push_back({i, hit});
    }
    EXPECT_EQ(got, want);
  }
}

TEST(QXSearchStrategy, EmptyOrOverlongPatternsAreRefused) {
  QXBoyerMooreSearchStrategy bm(true);
  QXOffsetSearchStrategy offset(true, 0);
  for (QXSearchStrategy* s : {static_cast<QXSearchStrategy*>(&bm), static_cast<QXSearchStrategy*>(&offset)}) {
    EXPECT_FALSE(s->Prepare("", 0, 512)) << "an empty pattern would match every block";
    EXPECT_EQ(FoundAt(*s, std::string(512, 'a'), 0), -1);
    const std::string long513(513, 'a');
    EXPECT_FALSE(s->Prepare(long513.data(), 513, 512));
    EXPECT_TRUE(s->Prepare(long513.data(), 512, 512));
  }
}

TEST(QXSearchStrategy, OffsetMatchesAtItsOffsetOnly) {
  std::string block(512, '\0');
  std::memcpy(block.data() + 506, "abcdef", 6);
  QXOffsetSearchStrategy six(false, 506);
  ASSERT_TRUE(six.Prepare("ABCDEF", 6));
  EXPECT_EQ(FoundAt(six, block, 0), 506);
  EXPECT_EQ(FoundAt(six, block, 507), -1) << "the start lies past the offset";
  QXOffsetSearchStrategy seven(true, 506);
  ASSERT_TRUE(seven.Prepare("abcdefg", 7));
  EXPECT_EQ(FoundAt(seven, block, 0), -1) << "runs past the block";
}

TEST(QXSearchStrategy, SnapshotSignatures) {
  QXKWBlockSearchStrategy kw;
  ASSERT_TRUE(kw.Prepare("\0", 1));
  struct Case {
    const char* signature;
    UInt32 version;
    bool matches;
  } cases[] = {{"KW05", 0x5001, true}, {"KW05", 0x5FFF, true}, {"KW05", 0x6003, false},
               {"KW05", 0x5000, false}, {"KW04", 0x4000, true}, {"KW06", 0x5001, false}};
  for (const Case& c : cases) {
    std::string block(512, '\0');
    std::memcpy(block.data(), c.signature, 4);
    PutBE32(reinterpret_cast<UInt8*>(block.data()) + 4, c.version);
    EXPECT_EQ(FoundAt(kw, block, 0), c.matches ? 0 : -1) << c.signature << " " << c.version;
    EXPECT_EQ(FoundAt(kw, block, 1), -1);
  }
  EXPECT_EQ(FoundAt(kw, "KW05", 0), -1) << "shorter than a header";
}

// --- The block search --------------------------------------------------------------

class Window : public QXSearchable {
 public:
  void ShowFound(UInt64 sector, Boolean, UInt32 offset, UInt16 length) override {
    shown.push_back({sector, offset, length});
    current = sector;
  }
  UInt64 GetCurrentBlock() override { return current; }
  struct Shown {
    UInt64 sector;
    UInt32 offset;
    UInt16 length;
    bool operator==(const Shown& o) const { return sector == o.sector && offset == o.offset && length == o.length; }
  };
  std::vector<Shown> shown;
  UInt64 current = 0;
};

class BlockSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    fSession.UseResources(editortest::ProgramResourceText());
    fSession.MakeApplication();
    ResetYieldDeadline();
    SetModalDialogShownHook([this](DialogRef d) { alerts.push_back(DialogText(d)); });
  }
  void TearDown() override { SetModalDialogShownHook(nullptr); }

  std::unique_ptr<QXBlockSearch> Make(ZIO* io, QXSearchStrategy* s, QXIOBlockIterator* it) {
    return std::make_unique<QXBlockSearch>(io, &window, s, it, 0, 0, nullptr);
  }

  uitest::Session fSession;
  Window window;
  std::vector<std::string> alerts;
};

TEST_F(BlockSearch, FindAndFindAgainStepBlockByBlock) {
  IORef io(16 * 512);
  io->Put(2 * 512 + 10, "needle");
  io->Put(2 * 512 + 100, "needle");  // the same block: skipped by Find Again
  io->Put(5 * 512 - 3, "needle");    // across two blocks: never found
  io->Put(9 * 512 + 500, "NEEDLE");
  auto search = Make(io.io, new QXBoyerMooreSearchStrategy(false), MakeIOBlockIterator(io.io, 0));
  search->Search("needle", 6);
  search->Report();
  ASSERT_TRUE(search->HasResult()) << "asked once the window shows the hit, as the menu does";
  search->SearchAgain(false);
  search->Report();
  EXPECT_EQ(window.shown, (std::vector<Window::Shown>{{2, 10, 6}, {9, 500, 6}}));
  ASSERT_TRUE(search->HasResult());
  const UInt32 beeps = fSession.Beeps();
  search->SearchAgain(false);
  EXPECT_FALSE(search->HasResult());
  search->Report();
  EXPECT_EQ(fSession.Beeps(), beeps + 1);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("found nothing more"), std::string::npos) << alerts[0];

  // Continue in the block finds the second hit of block 2 (each Find
  // makes a new search, as the dialog does).
  window.shown.clear();
  search = Make(io.io, new QXBoyerMooreSearchStrategy(false), MakeIOBlockIterator(io.io, 0));
  search->Search("needle", 6);
  search->SearchAgain(true);
  search->Report();
  EXPECT_EQ(window.shown, (std::vector<Window::Shown>{{2, 100, 6}}));

  // The window moved: Find Again starts at its block, that block included.
  window.shown.clear();
  search = Make(io.io, new QXBoyerMooreSearchStrategy(false), MakeIOBlockIterator(io.io, 0));
  search->Search("needle", 6);
  search->Report();
  window.current = 9;
  EXPECT_TRUE(search->HasResult());
  search->SearchAgain(false);
  search->Report();
  EXPECT_EQ(window.shown, (std::vector<Window::Shown>{{2, 10, 6}, {9, 500, 6}}));
}

TEST_F(BlockSearch, BackwardsAndUnreadableBlocks) {
  IORef io(16 * 512);
  io->Put(3 * 512 + 4, "abc");
  io->Put(12 * 512, "abc");
  io->bad[12] = true;  // no match, and the search goes on
  auto search = Make(io.io, new QXBoyerMooreSearchStrategy(true),
                     new QXReverseDiskBlockIterator(MakeIOBlockIterator(io.io, 0)));
  search->Search("abc", 3);
  search->Report();
  EXPECT_EQ(window.shown, (std::vector<Window::Shown>{{3, 4, 3}}));
  EXPECT_EQ(io->GetPosition(), 0u) << "the store's position is kept";
}

TEST_F(BlockSearch, EmptyPatternSearchesNothing) {
  IORef io(4 * 512);
  auto search = Make(io.io, new QXBoyerMooreSearchStrategy(true), MakeIOBlockIterator(io.io, 0));
  search->Search("", 0);
  EXPECT_FALSE(search->HasResult());
  search->SearchAgain(false);
  EXPECT_FALSE(search->HasResult()) << "Find Again of a refused pattern finds nothing";
}

// A search reads many blocks at once: over several of its reads, forwards
// and backwards, every match is shown in turn as block-by-block Find Again
// shows it, a match across two blocks never is, and an unreadable sector
// hides only the blocks the cache cannot read around it.
TEST_F(BlockSearch, FindAgainOverManyReadsShowsEveryBlocksFirstMatch) {
  const UInt64 sectors = 1600;  // more than three reads' worth
  IORef io(sectors * 512);
  const std::vector<std::pair<UInt64, UInt32>> placed = {
      {0, 0},   {3, 506},   {511, 506}, {512, 0},   {600, 40},  {690, 8},   {710, 9},
      {1023, 500}, {1024, 8}, {1100, 77}, {1535, 506}, {1536, 0}, {1599, 506}};
  for (const auto& [sector, offset] : placed) io->Put(sector * 512 + offset, "marker");
  io->Put(1023 * 512 + 509, "marker");  // across 1023 and 1024: never found
  io->Put(1100 * 512 + 200, "marker");  // the same block's second match: skipped
  for (bool readable : {true, false}) {
    io->bad.clear();
    if (!readable) io->bad[700] = true;
    for (bool forwards : {true, false}) {
      SCOPED_TRACE(testing::Message() << (readable ? "readable" : "sector 700 unreadable")
                                      << (forwards ? ", forwards" : ", backwards"));
      std::vector<Window::Shown> want;
      for (const auto& [sector, offset] : placed) {
        // The cache reads 32 sectors at a time: those around 700 go with it.
        if (!readable && sector / 32 == 700 / 32) continue;
        want.push_back({sector, offset, 6});
      }
      if (!forwards) std::reverse(want.begin(), want.end());
      window.shown.clear();
      QXIOBlockIterator* it = MakeIOBlockIterator(io.io, 0);
      auto search = Make(io.io, new QXBoyerMooreSearchStrategy(true),
                         forwards ? it : new QXReverseDiskBlockIterator(it));
      search->Search("marker", 6);
      for (size_t shown = 0; shown <= placed.size(); ++shown) {
        search->Report();
        if (!search->HasResult()) break;
        search->SearchAgain(false);
      }
      EXPECT_EQ(window.shown, want);
    }
  }
}

// A marker in the last sectors of a device of more than 2^32 sectors,
// found from the end backwards and shown at its 64-bit sector.
TEST_F(BlockSearch, FindsPast32BitsOfSectors) {
  const UInt64 sectors = (UInt64(1) << 32) + 64;
  IORef io(sectors * 512);
  io->Put((sectors - 40) * 512 + 8, "marker");
  auto search = Make(io.io, new QXBoyerMooreSearchStrategy(true),
                     new QXReverseDiskBlockIterator(MakeIOBlockIterator(io.io, 0)));
  search->Search("marker", 6);
  search->Report();
  EXPECT_EQ(window.shown, (std::vector<Window::Shown>{{sectors - 40, 8, 6}}));
  EXPECT_EQ(search->GetLastResultSector(), sectors - 40);
}

// Backwards the system reads nothing ahead, so the search hints the bytes
// below what it reads, in 8 MiB pieces kept two or three pieces ahead,
// each before any of its bytes is read and none twice; forwards it leaves
// read-ahead to the system.
TEST_F(BlockSearch, BackwardsHintsTheBytesBelowItsReads) {
  const UInt64 sectors = 400000;  // 204.8 MB: 24 pieces and a part
  IORef io(sectors * 512);
  io->Put(5 * 512 + 7, "marker");
  auto search = Make(io.io, new QXBoyerMooreSearchStrategy(true),
                     new QXReverseDiskBlockIterator(MakeIOBlockIterator(io.io, 0)));
  search->Search("marker", 6);
  search->Report();
  EXPECT_EQ(window.shown, (std::vector<Window::Shown>{{5, 7, 6}}));
  const UInt64 piece = 8 << 20;
  ASSERT_FALSE(io->hints.empty());
  UInt64 below = io->hints[0][0] + io->hints[0][1];
  EXPECT_EQ(below % (256 << 10), 0u) << "the hints start under the first span read";
  for (const auto& [at, length, lowest] : io->hints) {
    SCOPED_TRACE(at);
    EXPECT_EQ(at + length, below) << "each hint goes on where the last one ended";
    EXPECT_LE(length, piece);
    EXPECT_LE(at + length, lowest) << "none of its bytes read yet";
    if (lowest != UInt64(-1)) {
      EXPECT_GE(at + 3 * piece, lowest) << "at most three pieces ahead";
    }
    below = at;
  }
  EXPECT_EQ(below, 0u) << "down to the store's start";

  IORef forwards(sectors * 512);
  forwards->Put((sectors - 1) * 512, "marker");
  search = Make(forwards.io, new QXBoyerMooreSearchStrategy(true), MakeIOBlockIterator(forwards.io, 0));
  search->Search("marker", 6);
  EXPECT_TRUE(search->HasResult());
  EXPECT_TRUE(forwards->hints.empty());
}

// Stop during Find Again keeps the found state, so Find Again stays enabled;
// the report shows nothing and clears the flag.
TEST_F(BlockSearch, StopKeepsTheFoundState) {
  IORef io(64 * 512);
  io->Put(1 * 512, "hit");
  auto search = Make(io.io, new QXBoyerMooreSearchStrategy(true), MakeIOBlockIterator(io.io, 0));
  search->Search("hit", 3);
  search->Report();
  search->SetCancelled(true);
  search->SearchAgain(false);
  EXPECT_TRUE(search->HasResult());
  const UInt32 beeps = fSession.Beeps();
  search->Report();
  EXPECT_FALSE(search->IsCancelled());
  EXPECT_EQ(fSession.Beeps(), beeps);
  EXPECT_EQ(window.shown.size(), 1u);
}

}  // namespace
