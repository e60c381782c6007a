// The recursive copy engine on every kind of volume: whole trees compare
// equal with their source, names that exist already, copies into the
// source itself, drop boxes, the filter callback and depth limits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "devices/CopyObjectTree.h"
#include "devices/tests/TestVolumes.h"

namespace {

using testvolumes::Child;
using testvolumes::Exists;
using testvolumes::ExpectSameTree;
using testvolumes::FileSpec;
using testvolumes::List;
using testvolumes::MakeFile;
using testvolumes::MakeFolder;
using testvolumes::Narrow;
using testvolumes::OnEveryVolume;
using testvolumes::Plain;
using testvolumes::ReadFork;

// Byte i is the low 8 bits of i*131 + seed*7 + i/512. The i*131 part alone repeats every 256
// bytes, so the last term is what makes neighbouring 512-byte blocks differ: with seed 2, byte 0
// is 14 and byte 512 is 15. A block written one place off therefore shows up in a comparison.
std::string Pattern(size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; i++) s[i] = char((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
  return s;
}

// The three dates differ from one another, so a copy that mixes them up is noticed, and the drop
// box test compares with the creation and modification values given here. Fields not set here,
// such as locked, keep what Plain gave them; tests change them before calling MakeFile.
FileSpec Rich(std::u16string name, std::string data, std::string rsrc, OSType type, OSType creator) {
  FileSpec s = Plain(std::move(name), std::move(data));
  s.rsrc = std::move(rsrc);
  s.type = type;
  s.creator = creator;
  s.finderFlags = kHasBundle;
  s.location = Point{40, 80};
  s.created = 1000000000;
  s.modified = 1100000000;
  s.backedUp = 1050000000;
  return s;
}

// Replaces the low 12 bits of permissions[2] and keeps those above, so 0100644 set to 0444 becomes
// 0100444. The current value is read first because the whole permissions field is written back.
// The mode is or'ed in unmasked and has to fit in 07777.
void SetMode(const FSRef& item, UInt32 mode) {
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&item, kFSCatInfoPermissions, &info, nullptr, nullptr, nullptr));
  info.permissions[2] = (info.permissions[2] & ~0xFFFu) | mode;
  ASSERT_EQ(noErr, FSSetCatalogInfo(&item, kFSCatInfoPermissions, &info));
}

// Source/
//   Report.txt        data and resource forks, Finder information, dates
//   big               600 KB + 1000 bytes: several buffers, a partial block
//   odd               1000 bytes
//   empty
//   locked            locked
//   link              'slnk'/'rhap'
//   Docs/             dates and Finder flags, set after its contents
//     inner           resource fork only
//     Deep/Deeper/leaf
//   ReadOnly/         mode 0555, with a file
TEST_P(OnEveryVolume, CopiedTreeComparesEqualWithItsSource) {
  FSRef source = MakeFolder(fVolume->folder, u"Source");
  MakeFile(source, Rich(u"Report.txt", "report text", Pattern(700, 1), 'TEXT', 'ttxt'));
  // 615400 bytes: with a 256 KB buffer that is two full buffers and 91112 bytes more, and the last
  // 512-byte block holds just 488 bytes.
  MakeFile(source, Rich(u"big", Pattern(600 * 1024 + 1000, 2), "", 'BINA', 'hDmp'));
  MakeFile(source, Plain(u"odd", Pattern(1000, 3)));
  MakeFile(source, Plain(u"empty"));
  FileSpec locked = Rich(u"locked", "keep me", "", 'TEXT', 'ttxt');
  locked.locked = true;
  MakeFile(source, locked);
  MakeFile(source, Rich(u"link", "/somewhere/else", "", 'slnk', 'rhap'));
  FSRef docs = MakeFolder(source, u"Docs");
  MakeFile(docs, Rich(u"inner", "", Pattern(5000, 4), 'rsrc', 'RSED'));
  FSRef deep = MakeFolder(docs, u"Deep");
  FSRef deeper = MakeFolder(deep, u"Deeper");
  MakeFile(deeper, Plain(u"leaf", "leaf"));
  // Folder information waits until the folders have their contents, because creating an item in a
  // folder changes that folder's modification date. The values differ per folder, so information
  // put on the wrong level is noticed.
  testvolumes::SetFolderInfo(deeper, 0, 900000000, 950000000);
  testvolumes::SetFolderInfo(deep, kIsInvisible, 900000001, 950000001);
  testvolumes::SetFolderInfo(docs, kHasCustomIcon, 900000002, 950000002);
  FSRef readOnly = MakeFolder(source, u"ReadOnly");
  MakeFile(readOnly, Plain(u"kept", "inside a read-only folder"));
  testvolumes::SetFolderInfo(readOnly, 0, 0, 960000000);
  // The mode goes on after the file is made: at 0555 an ordinary user can no longer create
  // anything in the folder. A copy of the folder has to be filled before it is closed in the same
  // way.
  SetMode(readOnly, 0555);
  // The top folder comes last of all, since each MakeFile and MakeFolder in it above has touched
  // its modification date.
  testvolumes::SetFolderInfo(source, 0, 900000003, 970000000);
  // A fatal assertion inside a helper returns from that helper alone, so the test has to stop
  // itself before it copies a half-made tree.
  if (HasFailure()) return;

  FSRef dest = MakeFolder(fVolume->folder, u"Dest");
  FSRef copy{};
  ASSERT_EQ(noErr, CopyObjectTree(&source, &dest, 0x3FFFF, 100, kDupeActionRename, false, false, nullptr, nullptr,
                                  &copy));
  std::vector<testvolumes::Item> top = List(dest);
  ASSERT_EQ(1u, top.size());
  EXPECT_EQ(u"Source", top[0].name);
  // The returned reference has to name the very item found in the destination, not merely one with
  // the same name.
  EXPECT_EQ(noErr, FSCompareFSRefs(&copy, &top[0].ref));
  // The top folder itself, then everything inside it.
  FSCatalogInfo a{}, b{};
  FSGetCatalogInfo(&source, kFSCatInfoAllDates | kFSCatInfoFinderInfo, &a, nullptr, nullptr, nullptr);
  FSGetCatalogInfo(&copy, kFSCatInfoAllDates | kFSCatInfoFinderInfo, &b, nullptr, nullptr, nullptr);
  EXPECT_EQ(UTCDateTimeToUnix(a.createDate), UTCDateTimeToUnix(b.createDate));
  EXPECT_EQ(UTCDateTimeToUnix(a.contentModDate), UTCDateTimeToUnix(b.contentModDate));
  ExpectSameTree(source, copy, "Source");

  // Independently of the File Manager: the data of every file, by Linux.
  if (!fVolume->hostPath.empty() && testsupport::HaveProgram("diff")) {
    // diff -r exits with 0 only if both sides hold the same names and the same bytes. The "._*"
    // names are left out because they are AppleDouble companions, which carry forks and Finder
    // information rather than file data.
    auto r = testsupport::Run({"diff", "-r", "-x", "._*", fVolume->hostPath + "/Source",
                               fVolume->hostPath + "/Dest/Source"});
    EXPECT_EQ(0, r.exitCode) << r.out << r.err;
  }
  fVolume->ExpectReadersSeeSameTrees(source, copy);
}

TEST_P(OnEveryVolume, CopiesLoseTheInitedFlagAndGetOwnerAccess) {
  if (!fVolume->keepsPermissions) GTEST_SKIP() << "the volume keeps no modes";
  FSRef source = MakeFolder(fVolume->folder, u"S");
  FileSpec inited = Rich(u"f", "x", "", 'TEXT', 'ttxt');
  // This replaces the flags from Rich: one flag that the copy must drop and one that it must keep.
  inited.finderFlags = kHasBeenInited | kIsStationery;
  FSRef file = MakeFile(source, inited);
  SetMode(file, 0444);
  testvolumes::SetFolderInfo(source, kHasBeenInited, 0, 0);
  FSRef dest = MakeFolder(fVolume->folder, u"D");
  FSRef copy{};
  ASSERT_EQ(noErr, CopyObjectTree(&source, &dest, 0, 0, kDupeActionRename, false, false, nullptr, nullptr, &copy));
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&copy, kFSCatInfoFinderInfo, &info, nullptr, nullptr, nullptr));
  DInfo folderInfo;
  UnpackDInfo(info.finderInfo, &folderInfo);
  EXPECT_EQ(0, folderInfo.frFlags & kHasBeenInited);
  FSRef copied = Child(copy, u"f");
  ASSERT_EQ(noErr, FSGetCatalogInfo(&copied, kFSCatInfoFinderInfo | kFSCatInfoPermissions, &info, nullptr, nullptr,
                                    nullptr));
  FInfo fileInfo;
  UnpackFInfo(info.finderInfo, &fileInfo);
  // The flag word is compared whole, so this shows both that the inited flag is gone and that the
  // stationery flag survived.
  EXPECT_EQ(kIsStationery, fileInfo.fdFlags);
  EXPECT_EQ(OSType('TEXT'), fileInfo.fdType);  // the busy type is gone again
  // In an ordinary folder the copy ends with exactly the source's mode, although its data had to
  // be written first. The drop box test expects a different result from the same 0444.
  EXPECT_EQ(0444u, info.permissions[2] & 07777);
}

// One conflict: the names already in the destination, the name being copied, and the name that the
// copy should get. The source's own name has to be among the existing ones, or there is no
// conflict to resolve.
struct DuplicateCase {
  std::vector<std::u16string> existing;
  std::u16string source;
  std::u16string expected;  // empty: the copy fails
};

// The number goes before the last dot, so a.b.c becomes "a.b 1.c", while a dot at the very start,
// as in .profile, begins no extension. Numbers run from 1 to 9; once they are taken, the copy
// fails with dupFNErr instead of going on to 10.
TEST_P(OnEveryVolume, ExistingNamesGetADigitBeforeTheExtension) {
  const std::u16string longStem(251, u'a');
  const std::u16string longName = longStem + u".txt";        // 255 units
  // 252 units, a surrogate pair of two and a final b make 255. Making room for " 1" by cutting to
  // 253 units would keep the first half of the pair.
  std::u16string pair = std::u16string(252, u'b') + u"\U0001F600" + u"b";  // the cut falls inside the pair
  const DuplicateCase cases[] = {
      {{u"Report.txt"}, u"Report.txt", u"Report 1.txt"},
      {{u"Report.txt", u"Report 1.txt"}, u"Report.txt", u"Report 2.txt"},
      {{u"README"}, u"README", u"README 1"},
      {{u".profile"}, u".profile", u".profile 1"},
      {{u"a.b.c"}, u"a.b.c", u"a.b 1.c"},
      {{u"x", u"x 1", u"x 2", u"x 3", u"x 4", u"x 5", u"x 6", u"x 7", u"x 8", u"x 9"}, u"x", u""},
  };
  int n = 0;
  for (const DuplicateCase& c : cases) {
    SCOPED_TRACE(Narrow(c.source));
    // Each case works in a folder of its own, case0, case1 and so on, so names left by one case
    // can't disturb the next. The single digit allows for at most ten cases.
    FSRef place = MakeFolder(fVolume->folder, u"case" + std::u16string(1, char16_t(u'0' + n++)));
    FSRef from = MakeFolder(place, u"from");
    FSRef to = MakeFolder(place, u"to");
    FSRef source = MakeFile(from, Plain(c.source, "new"));
    // The contents "old" and "new" tell the files apart later, when the new name must hold the
    // copied data.
    for (const std::u16string& e : c.existing) MakeFile(to, Plain(e, "old"));
    if (HasFailure()) return;
    FSRef copy{};
    OSErr err = CopyObjectTree(&source, &to, 0, 0, kDupeActionRename, false, false, nullptr, nullptr, &copy);
    if (c.expected.empty()) {
      EXPECT_EQ(dupFNErr, err);
      // The failed copy must leave no partial item behind: the ten existing names are still the
      // only ones.
      EXPECT_EQ(c.existing.size(), List(to).size());
      continue;
    }
    ASSERT_EQ(noErr, err);
    ASSERT_TRUE(Exists(to, c.expected));
    EXPECT_EQ("new", ReadFork(Child(to, c.expected), false));
    EXPECT_EQ(c.existing.size() + 1, List(to).size());
  }

  // Names that leave no room for two more units lose units at the end of
  // their stem, never half a surrogate pair. (Host volumes keep names of at
  // most 253 bytes, so only the new names are made here.)
  const std::pair<std::u16string, std::u16string> longCases[] = {
      {longName, std::u16string(249, u'a') + u" 1.txt"},
      {std::u16string(255, u'n'), std::u16string(253, u'n') + u" 1"},
      {pair, std::u16string(252, u'b') + u" 1"},
      {u"x." + std::u16string(253, u'e'), u"x." + std::u16string(251, u'e') + u" 1"},
  };
  // The total stays within 255 units: 251 + 4 becomes 249 + 2 + 4 for the .txt name. The pair is
  // dropped whole, giving 252 + 2 = 254. In the "x." name the 253 units after the dot are not kept
  // as an extension, so the cut and the number go at the very end.
  for (const auto& [before, after] : longCases) {
    HFSUniStr255 name{};
    name.length = UInt16(before.size());
    std::copy(before.begin(), before.end(), name.unicode);
    // The name is changed in place. This test never creates these names in the folder, yet each
    // comes back with " 1": the function numbers the name without first trying it as it stands.
    ASSERT_EQ(noErr, MakeUniqueCopyName(&fVolume->folder, &name)) << Narrow(before);
    EXPECT_EQ(after, std::u16string(reinterpret_cast<const char16_t*>(name.unicode), name.length));
  }
}

TEST_P(OnEveryVolume, ReplaceAndFailActions) {
  FSRef from = MakeFolder(fVolume->folder, u"from");
  FSRef to = MakeFolder(fVolume->folder, u"to");
  FSRef source = MakeFile(from, Plain(u"doc", "new"));
  // The item in the way is a folder while the source is a file, so replacing has to work across
  // kinds and remove a whole tree.
  FSRef old = MakeFolder(to, u"doc");
  MakeFile(old, Plain(u"inside", "old"));
  FileSpec lockedOld = Plain(u"locked");
  lockedOld.locked = true;
  MakeFile(old, lockedOld);
  FSRef copy{};
  EXPECT_EQ(dupFNErr, CopyObjectTree(&source, &to, 0, 0, kDupeActionFail, false, false, nullptr, nullptr, &copy));
  // The failing action has to report the conflict before it touches anything.
  EXPECT_TRUE(Exists(Child(to, u"doc"), u"inside"));
  // Replacing deletes the old folder with its (locked) contents.
  ASSERT_EQ(noErr, CopyObjectTree(&source, &to, 0, 0, kDupeActionReplace, false, false, nullptr, nullptr, &copy));
  EXPECT_EQ("new", ReadFork(Child(to, u"doc"), false));
  EXPECT_EQ(1u, List(to).size());

  // An item that is the source, or holds it, is never deleted to make room.
  EXPECT_EQ(dupFNErr, CopyObjectTree(&source, &from, 0, 0, kDupeActionReplace, false, false, nullptr, nullptr, &copy));
  EXPECT_EQ("new", ReadFork(Child(from, u"doc"), false));
  FSRef outer = MakeFolder(fVolume->folder, u"S");
  FSRef inner = MakeFolder(outer, u"S");
  MakeFile(inner, Plain(u"precious", "data"));
  // Here the conflicting item is the outer S, the parent of the source. Deleting it would take the
  // inner S along, so the call must refuse even though the two are different folders.
  EXPECT_EQ(dupFNErr,
            CopyObjectTree(&inner, &fVolume->folder, 0, 0, kDupeActionReplace, false, false, nullptr, nullptr, &copy));
  EXPECT_EQ("data", ReadFork(Child(inner, u"precious"), false));
}

TEST_P(OnEveryVolume, CopyingAFolderIntoItselfCreatesNothing) {
  FSRef top = MakeFolder(fVolume->folder, u"top");
  FSRef sub = MakeFolder(top, u"sub");
  FSRef subsub = MakeFolder(sub, u"subsub");
  FSRef copy{};
  // The destination is the source itself, its child and its grandchild, so a check of the direct
  // parent alone would not be enough.
  for (const FSRef* dest : {&top, &sub, &subsub}) {
    EXPECT_EQ(kCopyIntoItselfErr,
              CopyObjectTree(&top, dest, 0, 0, kDupeActionRename, false, false, nullptr, nullptr, &copy));
  }
  // The counts are those from before the calls, so the refusal came before any folder was created.
  EXPECT_EQ(1u, List(top).size());
  EXPECT_EQ(1u, List(sub).size());
  EXPECT_EQ(0u, List(subsub).size());
  FSRef file = MakeFile(top, Plain(u"f"));
  // This file also lies inside the source, yet the answer is errFSNotAFolder: the kind of the
  // destination is reported ahead of the copy into itself.
  EXPECT_EQ(errFSNotAFolder, CopyObjectTree(&top, &file, 0, 0, kDupeActionRename, false, false, nullptr, nullptr,
                                            &copy));
  EXPECT_EQ(paramErr, CopyObjectTree(nullptr, &top, 0, 0, 0, false, false, nullptr, nullptr, nullptr));
}

TEST_P(OnEveryVolume, DropBoxesGetNoBusyStateAndNothingPutBack) {
  if (!fVolume->keepsPermissions) GTEST_SKIP() << "the volume keeps no modes, so no folder is a drop box";
  FSRef from = MakeFolder(fVolume->folder, u"from");
  FileSpec spec = Rich(u"note", "into the box", "r", 'TEXT', 'ttxt');
  spec.locked = true;
  FSRef source = MakeFile(from, spec);
  SetMode(source, 0444);
  FSRef box = MakeFolder(fVolume->folder, u"box");
  // 0773 lets others write and search but not read, so they can put items in without being able to
  // list them.
  SetMode(box, 0773);
  FSRef copy{};
  ASSERT_EQ(noErr, CopyObjectTree(&source, &box, 0, 0, kDupeActionRename, false, false, nullptr, nullptr, &copy));
  FSCatalogInfo info{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&copy, kFSCatInfoNodeFlags | kFSCatInfoPermissions | kFSCatInfoAllDates |
                                               kFSCatInfoFinderInfo,
                                    &info, nullptr, nullptr, nullptr));
  FInfo finder;
  UnpackFInfo(info.finderInfo, &finder);
  EXPECT_EQ(OSType('TEXT'), finder.fdType);                     // created with it, never busy
  EXPECT_EQ(1000000000, UTCDateTimeToUnix(info.createDate));    // the source's from the start
  EXPECT_EQ(0, info.nodeFlags & kFSNodeLockedMask);             // not put back
  // 0444 with the owner bits 0700 added is 0744.
  EXPECT_EQ(0744u, info.permissions[2] & 07777);                // owner access added, not taken back
  EXPECT_NE(1100000000, UTCDateTimeToUnix(info.contentModDate));  // the time of writing
  EXPECT_EQ("into the box", ReadFork(copy, false));
  EXPECT_EQ("r", ReadFork(copy, true));
}

// Record of the filter's calls, handed over as its data pointer. names and levels run in parallel,
// one entry per call; the maps are keyed by name, so the tree under test needs distinct names.
struct Seen {
  std::vector<std::string> names;
  std::vector<UInt32> levels;
  std::map<std::string, OSErr> errors;
  std::map<std::string, FSSpec> specs;
  FSRef conflictFolder{};
  bool planted = false;
};

// Called once an item has been created, or has failed to be. ref is the new copy and level counts
// from 0 at the top folder. Returning true for a folder keeps its contents from being copied.
Boolean Filter(Boolean, UInt32 level, OSErr error, const FSCatalogInfo* info, const FSRef* ref, const FSSpec* spec,
               const HFSUniStr255* name, void* data) {
  auto* seen = static_cast<Seen*>(data);
  std::string n = name ? Narrow(std::u16string(reinterpret_cast<const char16_t*>(name->unicode), name->length)) : "?";
  seen->names.push_back(n);
  seen->levels.push_back(level);
  seen->errors[n] = error;
  if (spec) seen->specs[n] = *spec;
  if (error == noErr) {
    EXPECT_NE(0u, info->nodeID) << "asked-for information beyond the copy's own";
  }
  // Plant a conflict in the new "mid" folder before its contents are copied.
  if (n == "mid" && !seen->planted) {
    seen->planted = true;
    // The new folder is still empty at this call, so "clash" is in place before the engine gets to
    // the source's file of that name. With kDupeActionFail that copy then fails instead of being
    // renamed.
    MakeFile(*ref, Plain(u"clash", "planted"));
  }
  return n == "skipped";
}

TEST_P(OnEveryVolume, FilterSeesEveryItemAndMaySkipFolders) {
  FSRef source = MakeFolder(fVolume->folder, u"top");
  MakeFile(source, Plain(u"a", "a"));
  FSRef mid = MakeFolder(source, u"mid");
  MakeFile(mid, Plain(u"clash", "mine"));
  MakeFile(mid, Plain(u"fine", "fine"));
  FSRef skipped = MakeFolder(source, u"skipped");
  MakeFile(skipped, Plain(u"never", "never"));
  FSRef dest = MakeFolder(fVolume->folder, u"dest");
  Seen seen;
  FSRef copy{};
  ASSERT_EQ(noErr, CopyObjectTree(&source, &dest, 0, kFSCatInfoNodeID, kDupeActionFail, true, true, Filter, &seen,
                                  &copy));
  // Collected by name because the order of siblings depends on the volume. "never" must be missing
  // from the result, which shows that the contents of the skipped folder were not visited.
  std::map<std::string, UInt32> levelOf;
  for (size_t i = 0; i < seen.names.size(); i++) levelOf[seen.names[i]] = seen.levels[i];
  EXPECT_EQ((std::map<std::string, UInt32>{{"top", 0}, {"a", 1}, {"mid", 1}, {"skipped", 1}, {"clash", 2},
                                           {"fine", 2}}),
            levelOf);
  // A file's failure goes to the filter and the copy goes on.
  EXPECT_EQ(dupFNErr, seen.errors["clash"]);
  EXPECT_EQ("planted", ReadFork(Child(Child(copy, u"mid"), u"clash"), false));
  EXPECT_EQ("fine", ReadFork(Child(Child(copy, u"mid"), u"fine"), false));
  // A skipped folder is created but not filled.
  EXPECT_EQ(0u, List(Child(copy, u"skipped")).size());
  // The FSSpecs name the copies.
  FSSpec a = seen.specs["a"];
  FSRef viaSpec{};
  ASSERT_EQ(noErr, FSpMakeFSRef(&a, &viaSpec));
  FSRef copiedA = Child(copy, u"a");
  EXPECT_EQ(noErr, FSCompareFSRefs(&viaSpec, &copiedA));
}

TEST_P(OnEveryVolume, DepthLimitStopsDescending) {
  FSRef source = MakeFolder(fVolume->folder, u"top");
  FSRef one = MakeFolder(source, u"one");
  MakeFile(one, Plain(u"two", "2"));
  MakeFile(source, Plain(u"f", "1"));
  FSRef dest = MakeFolder(fVolume->folder, u"dest");
  FSRef copy{};
  // With a limit of 1 the top folder gets its direct items, f and one, but "one" stays empty. The
  // other tests pass 0 to copy without this limit.
  ASSERT_EQ(noErr, CopyObjectTree(&source, &dest, 1, 0, kDupeActionRename, false, false, nullptr, nullptr, &copy));
  EXPECT_EQ(2u, List(copy).size());
  EXPECT_EQ(0u, List(Child(copy, u"one")).size());
}

TEST_P(OnEveryVolume, BufferSizeComesFromTheVolume) {
  // Accepted sizes are whole 512-byte blocks from 1 KB to 2 MB; the default for Host is 256 KB.
  UInt32 size = PreferredCopyBufferSize(fVolume->vRefNum);
  EXPECT_EQ(0u, size % 512);
  EXPECT_GE(size, 1024u);
  EXPECT_LE(size, 0x200000u);
  if (GetParam() == "Host") {
    EXPECT_EQ(0x40000u, size);  // no volume grade: the default
  }
}

// Runs each test above once per kind of volume. The kind's string becomes the end of the test
// name, so it has to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Volumes, OnEveryVolume, ::testing::ValuesIn(testvolumes::Kinds()),
                         [](const auto& info) { return info.param; });

}  // namespace
