#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/toolbox/Clock.h"
#include "recovery/engine/JMCompare.h"
#include "recovery/engine/JmCatalogRebuild.h"
#include "recovery/engine/tests/support/TestRecoveryHost.h"
#include "volumes/hfsmount/tests/support/HFSTestSupport.h"
#include "volumes/hfsmount/tests/support/LargeCatalogs.h"

namespace {

using hfstest::U;

constexpr UInt64 kVolumeBytes = 8 * 1024 * 1024;

// A tree written as paths: "x/" a folder, "x/y" a file in it.
using Tree = std::vector<std::u16string>;

struct Found {
  UInt8 kind;
  int side;  // 1 or 2
  std::u16string path;
  bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f) {
  std::string narrow;
  for (char16_t c : f.path) narrow += c < 0x80 ? char(c) : '?';
  return out << "{" << int(f.kind) << ", side " << f.side << ", " << narrow << "}";
}

class VolumeCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int side : {0, 1}) {
      images[side] = dir / (side ? "second.img" : "first.img");
      const std::string& image = images[side];
      ASSERT_TRUE(hfstest::MakeImage(image, HFSVolumeKind::kHFSPlus, kVolumeBytes, side ? "Second" : "First"));
      volumes[side] = std::make_unique<hfstest::MountedImage>(image);
      ASSERT_TRUE(volumes[side]->ok());
    }
  }

  // Makes the tree in a new folder of the side's volume; answers the folder.
  FSRef Build(int side, const std::u16string& folder, const Tree& tree) {
    std::map<std::u16string, FSRef> made;
    made[u""] = hfstest::MakeFolder(volumes[side]->root, folder);
    for (const std::u16string& path : tree) {
      const bool isFolder = path.back() == u'/';
      const std::u16string item = isFolder ? path.substr(0, path.size() - 1) : path;
      const size_t slash = item.rfind(u'/');
      const std::u16string parent = slash == std::u16string::npos ? u"" : item.substr(0, slash);
      const std::u16string name = slash == std::u16string::npos ? item : item.substr(slash + 1);
      made[item] = isFolder ? hfstest::MakeFolder(made[parent], name) : hfstest::MakeFile(made[parent], name, "x");
    }
    return made[u""];
  }

  // The differences as paths below the two compared folders.
  std::vector<Found> Results(const JMCompare& compare, const FSRef roots[2]) {
    std::vector<Found> out;
    for (UInt32 i = 0; i < compare.CountResults(); ++i) {
      CompareDifference d{};
      EXPECT_TRUE(compare.GetResult(i, &d));
      EXPECT_EQ(0, d.reserved);
      Found f{d.kind, d.item.vRefNum == volumes[0]->vRefNum ? 1 : d.item.vRefNum == volumes[1]->vRefNum ? 2 : 0, u""};
      FSRef ref;
      EXPECT_EQ(noErr, FSpMakeFSRef(&d.item, &ref));
      // Climb to the compared folder, collecting names.
      FSRef at = ref;
      for (int depth = 0; depth < 16 && f.side; ++depth) {
        if (FSCompareFSRefs(&at, &roots[f.side - 1]) == noErr) break;
        HFSUniStr255 name;
        FSRef parent;
        if (FSGetCatalogInfo(&at, kFSCatInfoNone, nullptr, &name, nullptr, &parent) != noErr) break;
        std::u16string part(reinterpret_cast<const char16_t*>(name.unicode), name.length);
        f.path = f.path.empty() ? part : part + u"/" + f.path;
        at = parent;
      }
      out.push_back(f);
    }
    return out;
  }

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"compare"};
  std::string images[2];
  std::unique_ptr<hfstest::MountedImage> volumes[2];
  TestRecoveryHost host;
};

TEST_F(VolumeCompare, ListsWhatDiffersInTheWalksOrder) {
  const std::u16string longName(255, u'n');
  struct Case {
    const char* what;
    Tree first, second;
    std::vector<Found> expected;
  } cases[] = {
      {"identical trees", {u"a/", u"a/x", u"a/y/", u"a/y/z", u"b"}, {u"a/", u"a/x", u"a/y/", u"a/y/z", u"b"}, {}},
      {"a folder against a file of its name, not entered", {u"A/", u"A/inner"}, {u"A"}, {{2, 1, u"A"}}},
      {"a file against a folder of its name", {u"A"}, {u"A/", u"A/inner"}, {{3, 1, u"A"}}},
      {"b and c against a", {u"b", u"c"}, {u"a"}, {{1, 2, u"a"}, {1, 1, u"b"}, {1, 1, u"c"}}},
      {"a level before the folders on both sides",
       {u"x/", u"x/only1", u"y/", u"y/sub/", u"z/"},
       {u"x/", u"y/", u"y/only2", u"w"},
       {{1, 2, u"w"}, {0, 1, u"z"}, {1, 1, u"x/only1"}, {1, 2, u"y/only2"}, {0, 1, u"y/sub"}}},
      {"empty against full", {}, {u"p/", u"p/q", u"r"}, {{0, 2, u"p"}, {1, 2, u"r"}}},
      {"names of any units",
       {u"\uFFFF", u"\u00E9", longName, u"\u0001"},
       {u"\u00E9", longName + u"/"},
       {{1, 1, u"\u0001"}, {3, 1, longName}, {1, 1, u"\uFFFF"}}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string folder = U("case" + std::to_string(n++));
    const FSRef roots[2] = {Build(0, folder, c.first), Build(1, folder, c.second)};
    host.calls.clear();
    JMCompare compare;
    compare.SetFirstRoot(roots[0]);
    compare.SetSecondRoot(roots[1]);
    EXPECT_EQ(noErr, compare.Run());
    EXPECT_EQ(Results(compare, roots), c.expected);
    EXPECT_TRUE(host.Called("OpenVerifyingWindow"));
    EXPECT_TRUE(host.Called("CloseVerifyingWindow 0"));
  }
}

TEST_F(VolumeCompare, ACancelKeepsWhatWasFoundAndProgressIsSpacedOut) {
  Tree many;
  for (int i = 0; i < 40; ++i) many.push_back(U("f" + std::to_string(100 + i)));
  const FSRef roots[2] = {Build(0, u"many", many), Build(1, u"many", {})};

  DriveClock(true);
  SetDrivenTicks(1000);
  host.ticksPerVerifyingCheck = 7;
  JMCompare whole;
  whole.SetFirstRoot(roots[0]);
  whole.SetSecondRoot(roots[1]);
  EXPECT_EQ(noErr, whole.Run());
  const std::vector<Found> all = Results(whole, roots);
  EXPECT_EQ(all.size(), many.size());
  ASSERT_GE(host.verifyingProgressTicks.size(), 2u);
  for (size_t i = 1; i < host.verifyingProgressTicks.size(); ++i)
    EXPECT_GT(host.verifyingProgressTicks[i] - host.verifyingProgressTicks[i - 1], JMCompare::kProgressTicks);

  host.verifyingChecks = 0;
  host.cancelVerifyingAtCheck = 11;
  JMCompare cancelled;
  cancelled.SetFirstRoot(roots[0]);
  cancelled.SetSecondRoot(roots[1]);
  EXPECT_EQ(noErr, cancelled.Run());
  const std::vector<Found> kept = Results(cancelled, roots);
  EXPECT_EQ(kept.size(), 10u);
  EXPECT_EQ(kept, std::vector<Found>(all.begin(), all.begin() + kept.size()));
  DriveClock(false);
}

TEST_F(VolumeCompare, AFailingListingEndsThatSideOnly) {
  const FSRef roots[2] = {Build(0, u"fail", {u"a", u"b/"}), Build(1, u"fail", {u"a"})};
  FSIterator first = nullptr, second = nullptr;
  ASSERT_EQ(noErr, FSOpenIterator(&roots[0], kFSIterateFlat, &first));
  ASSERT_EQ(noErr, FSOpenIterator(&roots[1], kFSIterateFlat, &second));
  ASSERT_EQ(noErr, FSCloseIterator(second));  // every listing call on it now fails
  JMCompare compare;
  EXPECT_EQ(noErr, compare.CompareFolders(first, second));
  EXPECT_EQ(Results(compare, roots), (std::vector<Found>{{1, 1, u"a"}, {0, 1, u"b"}}));
}

// A side that lists nothing (a volume that does not mount, a root the
// damage made unreadable) leaves every item of the other side on one side;
// items on both sides are counted, those below a shared folder too.
TEST_F(VolumeCompare, ARootThatListsNothingLeavesTheOtherSideWhole) {
  const FSRef second = Build(1, u"whole", {u"a", u"b/", u"b/c"});
  const FSRef unset{};
  struct Case {
    const char* what;
    FSRef first;
    std::vector<Found> found;
    UInt64 onBoth;
  } cases[] = {
      {"no first root", unset, {{1, 2, u"a"}, {0, 2, u"b"}}, 0},
      {"the same tree", Build(0, u"whole", {u"a", u"b/", u"b/c"}), {}, 3},
      {"a shared folder", Build(0, u"half", {u"b/"}), {{1, 2, u"a"}, {1, 2, u"b/c"}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JMCompare compare;
    compare.SetFirstRoot(c.first);
    compare.SetSecondRoot(second);
    EXPECT_EQ(noErr, compare.Run());
    const FSRef roots[2] = {c.first, second};
    EXPECT_EQ(Results(compare, roots), c.found);
    EXPECT_EQ(compare.GetItemsOnBothSides(), c.onBoth);
  }
}

// A damaged catalog can make a folder list itself: its folder record
// carries its parent's ID, so the File Manager lists the parent's items
// again inside it. The walk does not enter a folder already being walked.
TEST_F(VolumeCompare, AFolderListedInsideItselfIsNotEnteredAgain) {
  FSRef roots[2];
  for (int side : {0, 1}) {
    roots[side] = Build(side, u"Loop", {u"Inner/", u"Inner/deep", u"file"});
    volumes[side]->Unmount(true);
    // The folder record of "Inner": key length, parent ID, name length,
    // the name, then type, flags, valence and the folder's own ID.
    std::vector<uint8_t> bytes = testsupport::ReadFile(images[side]);
    const std::u16string name = u"Inner";
    std::vector<uint8_t> pattern = {0, uint8_t(name.size())};
    for (char16_t c : name) pattern.insert(pattern.end(), {uint8_t(c >> 8), uint8_t(c)});
    int patched = 0;
    for (auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()); at != bytes.end();
         at = std::search(at + 1, bytes.end(), pattern.begin(), pattern.end())) {
      const size_t key = size_t(at - bytes.begin()) - 6;
      const size_t record = key + 8 + 2 * name.size();
      if (record + 16 > bytes.size() || bytes[record] != 0 || bytes[record + 1] != 1) continue;  // a folder record
      std::copy(bytes.begin() + key + 2, bytes.begin() + key + 6, bytes.begin() + record + 8);
      ++patched;
    }
    ASSERT_EQ(patched, 1);
    testsupport::WriteFile(images[side], bytes);
    volumes[side] = std::make_unique<hfstest::MountedImage>(images[side]);
    ASSERT_TRUE(volumes[side]->ok());
    const std::u16string loop = u"Loop";
    ASSERT_EQ(FSMakeFSRefUnicode(&volumes[side]->root, loop.size(), reinterpret_cast<const UniChar*>(loop.data()), 0,
                                 &roots[side]),
              noErr);
  }
  JMCompare compare;
  compare.SetFirstRoot(roots[0]);
  compare.SetSecondRoot(roots[1]);
  EXPECT_EQ(noErr, compare.Run());
  EXPECT_EQ(compare.CountResults(), 0u);
}

// Folders 65,535 deep, as a volume may hold them: the walk keeps its own
// stack (a call per level ran out of the thread's), reaches the last
// folder on both sides and finds them alike.
TEST(VolumeCompareDeep, AChainOfFoldersAsDeepAsAVolumeHolds) {
  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"compare-deep"};
  constexpr UInt32 kDepth = 65535;
  std::string problem;
  const std::string first = dir / "first.img", second = dir / "second.img";
  ASSERT_TRUE(hfstest::MakeFolderChainImage(first, kDepth, 64 << 20, &problem)) << problem;
  testsupport::WriteFile(second, testsupport::ReadFile(first));
  hfstest::MountedImage one(first), two(second);
  ASSERT_TRUE(one.ok() && two.ok());
  TestRecoveryHost host;
  JMCompare compare;
  compare.SetFirstRoot(one.root);
  compare.SetSecondRoot(two.root);
  EXPECT_EQ(noErr, compare.Run());
  EXPECT_EQ(compare.CountResults(), 0u);
  EXPECT_EQ(compare.GetItemsRead(), kDepth);
}

}  // namespace

// Files the rebuild cut short are differences of the preview too.
TEST(VolumeCompareIncomplete, EveryIncompleteFileIsListed) {
  JmIncompleteFile cut;
  cut.fileID = 0x1234;
  cut.parentID = 40;
  const std::u16string name = u"Budget 2024";
  cut.name.length = UInt16(name.size());
  std::copy(name.begin(), name.end(), cut.name.unicode);
  cut.kept[0] = 4096;
  cut.expected[0] = 9000;
  cut.expected[1] = 12;
  JmIncompleteFile longName = cut;
  longName.name.length = 40;
  std::fill(longName.name.unicode, longName.name.unicode + 40, u'x');
  JMCompare compare;
  compare.NoteIncompleteFiles(-7, {cut, longName});
  ASSERT_EQ(compare.CountResults(), 2u);
  CompareDifference d;
  ASSERT_TRUE(compare.GetResult(0, &d));
  EXPECT_EQ(d.kind, CompareDifference::kFileIncomplete);
  EXPECT_EQ(d.item.vRefNum, -7);
  EXPECT_EQ(d.item.parID, 40);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.item.name + 1), d.item.name[0]), "Budget 2024");
  // with what each fork kept and was to hold.
  EXPECT_EQ(d.kept[0], 4096u);
  EXPECT_EQ(d.expected[0], 9000u);
  EXPECT_EQ(d.kept[1], 0u);
  EXPECT_EQ(d.expected[1], 12u);
  // Too long for an FSSpec: cut to 31 bytes, ending in the file's ID.
  ASSERT_TRUE(compare.GetResult(1, &d));
  const std::string shortName(reinterpret_cast<const char*>(d.item.name + 1), d.item.name[0]);
  EXPECT_LE(shortName.size(), 31u);
  EXPECT_NE(shortName.find("#1234"), std::string::npos) << shortName;
}
