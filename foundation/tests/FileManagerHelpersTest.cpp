/*
 * Runs the file helpers on real files below a root folder that each test's fixture object holds.
 * The fixture turns paths relative to that root into FSRefs and FSSpecs, and the tests compare the
 * helpers' answers with what they wrote there. AliasFileTest adds a driven clock, so that times
 * set by the alias writer can be compared exactly. Several steps depend on their order, above all
 * in the rename test, where looking up a path changes what a later alias can find.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/AliasFileWriter.h"
#include "foundation/FileSpecsAndNames.h"
#include "foundation/FileTypesAndCreation.h"
#include "foundation/FolderScans.h"
#include "foundation/Forks.h"
#include "foundation/VolumeQueries.h"
#include "platform/resources/AliasFiles.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/toolbox/Clock.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// A Pascal string holds its length in byte 0 and has no terminator, so the text is built from
// pointer and length.
std::string NameText(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

class FileManagerHelpers : public ::testing::Test {
 protected:
  // Must stay declared before base, which is initialized from it.
  testsupport::ScopedPlatformRoot root;
  std::string base = root.path();

  // The relative path is appended as it is, so it starts with a slash, or is empty for the root
  // folder itself. The item must exist. A failure is recorded, but the FSRef is still returned,
  // since a function that returns a value cannot use ASSERT.
  FSRef Ref(const std::string& relative) {
    FSRef ref;
    std::string path = base + relative;
    EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr)) << path;
    return ref;
  }
  FSSpec Spec(const std::string& relative) {
    FSSpec spec{};
    FSRef ref = Ref(relative);
    EXPECT_EQ(noErr, FSRefToFSSpec(&ref, &spec));
    return spec;
  }
  // The FSSpec of a name (existing or not) in a folder.
  FSSpec SpecIn(const std::string& folder, const std::string& name) {
    // An FSSpec names a folder by its parent and name, so the folder's own node ID has to be
    // fetched before it can serve as the parent of the new spec.
    FSSpec dir = Spec(folder);
    UInt32 dirID = 0;
    EXPECT_EQ(noErr, GetFSSpecNodeID(&dir, &dirID));
    Str255 pascal;
    pascal[0] = UInt8(name.size());
    std::memcpy(pascal + 1, name.data(), name.size());
    FSSpec spec{};
    // fnfErr is accepted because FSMakeFSSpec fills in the spec for a missing file too; that is
    // how the tests name files they are about to create.
    OSErr err = FSMakeFSSpec(dir.vRefNum, SInt32(dirID), pascal, &spec);
    EXPECT_TRUE(err == noErr || err == fnfErr) << err;
    return spec;
  }
  std::string PathOf(const FSSpec& spec) {
    char buf[4096];
    // An empty string stands for failure and cannot equal an expected path.
    if (FSSpecToPath(&spec, buf, sizeof buf) != noErr) return std::string();
    return buf;
  }
};

TEST_F(FileManagerHelpers, MakeUniqueFSSpecStaysWithinThirtyOneCharacters) {
  const std::string n31 = "abcdefghijklmnopqrstuvwxyz01234";
  // 29 characters plus a space and one digit make 31, the longest name allowed here.
  const std::string n29 = n31.substr(0, 29);
  for (const std::string& name : {std::string("report"), n31, n29 + " 1", std::string("free")}) {
    if (name != "free") testsupport::WriteFile(base + "/" + name, std::string());
  }
  struct Case {
    std::string given, expected;
  } cases[] = {
      {"free", "free"},
      {"report", "report 1"},
      {n31, n29 + " 2"},  // n29 + " 1" is taken
  };
  for (const Case& c : cases) {
    FSSpec given = SpecIn("", c.given), unique;
    ASSERT_EQ(noErr, MakeUniqueFSSpec(&given, &unique));
    EXPECT_EQ(c.expected, NameText(unique.name));
    EXPECT_LE(unique.name[0], 31);
    // The helper picks a name without creating the file, so the name must still be free.
    EXPECT_FALSE(FSSpecExists(&unique));
  }
  // Many taken: ten needs two digits and still fits.
  testsupport::WriteFile(base + "/" + n29 + " 2", std::string());
  // With " 1" and " 2" already there, all one-digit suffixes are now taken. " 10" needs three
  // characters, so the stem shrinks to 28.
  for (int i = 3; i <= 9; ++i) testsupport::WriteFile(base + "/" + n29 + " " + std::to_string(i), std::string());
  FSSpec given = SpecIn("", n31), unique;
  ASSERT_EQ(noErr, MakeUniqueFSSpec(&given, &unique));
  EXPECT_EQ(n31.substr(0, 28) + " 10", NameText(unique.name));

  // Only "not found" makes a name free: a folder or volume that cannot be
  // looked in is answered as it is.
  FSSpec noFolder = given;
  noFolder.parID = 0x7FFFFFF0;
  EXPECT_EQ(dirNFErr, MakeUniqueFSSpec(&noFolder, &unique));
  FSSpec noVolume = given;
  noVolume.vRefNum = -32000;
  EXPECT_EQ(nsvErr, MakeUniqueFSSpec(&noVolume, &unique));
}

TEST_F(FileManagerHelpers, TransfersAtAnOffsetAlwaysPutTheMarkBack) {
  testsupport::WriteFile(base + "/data", std::string("0123456789"));
  FSIORefNum r = 0, w = 0;
  FSSpec spec = Spec("/data");
  ASSERT_EQ(noErr, OpenForkOfFSSpec(&spec, fsRdPerm, &r, false));
  // The mark starts at 4, a place none of the transfers below would leave it at by themselves.
  ASSERT_EQ(noErr, FSSetForkPosition(r, fsFromStart, 4));
  char buf[16] = {};
  // The file has 10 bytes: five from offset 8 yield two and eofErr, offset 40 yields none, and a
  // negative offset is refused with posErr.
  struct Case {
    SInt64 offset;
    UInt32 count;
    OSErr result;
    UInt32 done;
  } cases[] = {{1, 3, noErr, 3}, {8, 5, eofErr, 2}, {40, 2, eofErr, 0}, {-3, 2, posErr, 0}};
  for (const Case& c : cases) {
    // Holds the bytes wanted on entry and the bytes transferred on return, also when the call
    // fails.
    UInt32 count = c.count;
    EXPECT_EQ(c.result, ReadForkKeepingPosition(r, &count, buf, c.offset)) << c.offset;
    EXPECT_EQ(c.done, count);
    SInt64 mark = -1;
    FSGetForkPosition(r, &mark);
    EXPECT_EQ(4, mark) << c.offset;
  }
  UInt32 count = 2;
  // The fork was opened for reading only, so the write is refused.
  EXPECT_EQ(wrPermErr, WriteForkKeepingPosition(r, &count, "xy", 0));
  EXPECT_EQ(noErr, ReadForkKeepingPosition(r, nullptr, nullptr, 0));  // only the mark
  // Starts at a value that is neither of the expected answers, 0 for the data fork and 255 for the
  // resource fork.
  UInt8 kind = 7;
  EXPECT_EQ(noErr, GetForkKind(r, &kind));
  EXPECT_EQ(0, kind);
  FSSpec forkSpec;
  ASSERT_EQ(noErr, GetForkFSSpec(r, &forkSpec));
  EXPECT_EQ(NameText(spec.name), NameText(forkSpec.name));
  FSCloseFork(r);

  FSRef ref = Ref("/data");
  ASSERT_EQ(noErr, OpenResourceForkOfFSRef(&ref, fsRdWrPerm, &w));
  EXPECT_EQ(noErr, GetForkKind(w, &kind));
  EXPECT_EQ(255, kind);
  count = 3;
  EXPECT_EQ(noErr, WriteForkKeepingPosition(w, &count, "rsc", 0));
  SInt64 mark = -1;
  FSGetForkPosition(w, &mark);
  // A plain write of three bytes would have left the mark at 3.
  EXPECT_EQ(0, mark);
  FSCloseFork(w);
  char start[4] = {};
  // The write above went to the resource fork, so the data fork still begins with its old bytes.
  EXPECT_EQ(noErr, ReadDataForkStart(&spec, start, 4));
  EXPECT_EQ(0, std::memcmp(start, "0123", 4));
  EXPECT_EQ(eofErr, ReadDataForkStart(&spec, buf, 12));
}

TEST_F(FileManagerHelpers, FolderScansByTypeAndCreator) {
  testsupport::MakeDirs(base + "/scan");
  testsupport::MakeDirs(base + "/empty");
  FSRef folder = Ref("/scan");
  for (int i = 0; i < 5; ++i) {
    CFStringRef name = CFStringCreateWithCString(nullptr, ("doc" + std::to_string(i)).c_str(), kCFStringEncodingUTF8);
    // All five files share one creator, and doc3 alone has the type APPL. The searches below take
    // the creator first and then the type.
    ASSERT_EQ(noErr, CreateFileWithCFStringName(&folder, name, FourCC("ttxt"), i == 3 ? FourCC("APPL") : FourCC("TEXT"),
                                                nullptr, nullptr));
    CFRelease(name);
  }
  FSRef found;
  ASSERT_TRUE(FindItemInFolderRefByTypeCreator(&folder, FourCC("ttxt"), FourCC("APPL"), &found));
  HFSUniStr255 name;
  GetFSRefUnicodeName(&found, &name);
  EXPECT_EQ(u"doc3", std::u16string(name.unicode, name.unicode + name.length));
  // With both wildcards each file matches, and the scan must answer with doc0.
  ASSERT_TRUE(FindItemInFolderRefByTypeCreator(&folder, kAnyTypeOrCreator, kAnyTypeOrCreator, &found));
  GetFSRefUnicodeName(&found, &name);
  EXPECT_EQ(u"doc0", std::u16string(name.unicode, name.unicode + name.length));
  EXPECT_FALSE(FindItemInFolderRefByTypeCreator(&folder, FourCC("none"), kAnyTypeOrCreator, &found));
  FSRef empty = Ref("/empty");
  EXPECT_FALSE(FindItemInFolderRefByTypeCreator(&empty, kAnyTypeOrCreator, kAnyTypeOrCreator, &found));
  EXPECT_FALSE(FindItemInFolderByTypeCreator(0, 2, kAnyTypeOrCreator, kAnyTypeOrCreator, &found));

  FSRef items[5];
  // The count is the room in the array on entry and the number of items stored on return. Five
  // files match, but filling the array is no error.
  ItemCount count = 2;
  EXPECT_EQ(noErr, CollectItemsInFolderByTypeCreator(&folder, FourCC("ttxt"), kAnyTypeOrCreator, items, &count));
  EXPECT_EQ(2u, count);
  count = 5;
  EXPECT_EQ(noErr, CollectItemsInFolderByTypeCreator(&folder, FourCC("ttxt"), FourCC("TEXT"), items, &count));
  // doc3 has another type, which leaves doc0, doc1, doc2 and doc4.
  EXPECT_EQ(4u, count);
  count = 0;
  EXPECT_EQ(paramErr, CollectItemsInFolderByTypeCreator(&folder, FourCC("ttxt"), FourCC("TEXT"), items, &count));
  EXPECT_EQ(paramErr, CollectItemsInFolderByTypeCreator(&folder, FourCC("ttxt"), FourCC("TEXT"), nullptr, &count));

  OSType type = 0;
  FSSpec doc3 = Spec("/scan/doc3");
  ASSERT_EQ(noErr, GetFileType(&doc3, &type));
  EXPECT_EQ(FourCC("APPL"), type);
  ASSERT_EQ(noErr, SetFileCreator(&doc3, FourCC("Hvlk")));
  ASSERT_EQ(noErr, GetFileCreator(&doc3, &type));
  EXPECT_EQ(FourCC("Hvlk"), type);
  // Setting the creator must leave the type alone.
  EXPECT_TRUE(FileHasType(&doc3, FourCC("APPL")));
  EXPECT_TRUE(IsFileFSSpec(&doc3));
  EXPECT_FALSE(IsFolderFSSpec(&doc3));

  // One character more than an HFSUniStr255 can hold.
  std::vector<UniChar> tooLong(256, 'a');
  CFStringRef longName = CFStringCreateWithCharacters(nullptr, tooLong.data(), CFIndex(tooLong.size()));
  EXPECT_EQ(errFSNameTooLong, CreateFileWithCFStringName(&folder, longName, 0, 0, nullptr, nullptr));
  CFRelease(longName);
}

TEST_F(FileManagerHelpers, NamesAndDisplayPaths) {
  testsupport::MakeDirs(base + "/Dossier");
  testsupport::WriteFile(base + "/Dossier/caf\xc3\xa9", std::string());
  testsupport::WriteFile(base + "/Dossier/\xe4\xb8\xad", std::string());
  FSSpec cafe = Spec("/Dossier/caf\xc3\xa9");
  Str255 pascal;
  ASSERT_EQ(noErr, GetFSSpecPascalName(&cafe, pascal));
  // The two UTF-8 bytes of the accented letter become the single Mac Roman byte 0x8E.
  EXPECT_EQ("caf\x8e", NameText(pascal));
  FSRef cjk = Ref("/Dossier/\xe4\xb8\xad");
  // A marker length: the name has no Mac Roman form, and the failed call must not touch the
  // caller's buffer.
  pascal[0] = 3;
  EXPECT_NE(noErr, GetFSRefPascalName(&cjk, pascal));
  EXPECT_EQ(3, pascal[0]) << "left alone";

  FSSpec folder = Spec("/Dossier");
  UInt32 dirID = 0;
  ASSERT_EQ(noErr, GetFSSpecNodeID(&folder, &dirID));
  ASSERT_EQ(noErr, GetFolderNameByID(folder.vRefNum, SInt32(dirID), pascal));
  EXPECT_EQ("Dossier", NameText(pascal));
  FSSpec parent;
  ASSERT_EQ(noErr, GetParentFSSpec(&cafe, &parent));
  EXPECT_EQ("Dossier", NameText(parent.name));

  HFSUniStr255 unicode;
  ASSERT_EQ(noErr, GetVolumeUnicodeName(folder.vRefNum, &unicode));
  std::u16string volume(unicode.unicode, unicode.unicode + unicode.length);
  FSRef rootRef;
  // Directory 1 is the parent of a volume's root, so the volume's name looked up there gives the
  // root folder.
  ASSERT_EQ(noErr, MakeFSRefFromDirAndName(&unicode, 1, folder.vRefNum, &rootRef, 0));
  EXPECT_TRUE(IsFolderFSRef(&rootRef));
  UInt8 rootPath[4096];
  FSRefMakePath(&rootRef, rootPath, sizeof rootPath);
  std::string mount = reinterpret_cast<char*>(rootPath);

  CFMutableStringRef display = CFStringCreateMutable(nullptr, 0);
  // Text already in the string, which the helper must keep and append to.
  CFStringAppendCharacters(display, reinterpret_cast<const UniChar*>(u"> "), 2);
  ASSERT_EQ(noErr, AppendFSSpecPathToCFString(&folder, display));
  std::vector<UniChar> chars(size_t(CFStringGetLength(display)));
  CFStringGetCharacters(display, CFRangeMake(0, CFIndex(chars.size())), chars.data());
  CFRelease(display);
  // Cuts off the mount point and the slash after it. For the mount "/" that is one character:
  // "/tmp/x/Dossier" gives "tmp/x/Dossier". The display path puts the volume's name in front and,
  // for a folder, a slash at the end.
  std::string below = (base + "/Dossier").substr(mount == "/" ? 1 : mount.size() + 1);
  std::u16string expected = u"> " + volume + u"/" + std::u16string(below.begin(), below.end()) + u"/";
  EXPECT_EQ(expected, std::u16string(chars.begin(), chars.end()));

  CFStringRef cfName = nullptr;
  ASSERT_EQ(noErr, CopyFSSpecNameAsCFString(&folder, &cfName));
  EXPECT_EQ(7, CFStringGetLength(cfName));
  CFRelease(cfName);

  FSVolumeRefNum refNums[64];
  UInt16 found = 0;
  // With more slots than volumes the listing runs off the end and answers nsvErr, yet the count is
  // valid. With exactly as many slots it answers noErr.
  EXPECT_EQ(nsvErr, GetMountedVolumeRefNums(64, refNums, &found));
  EXPECT_GE(found, 1);
  EXPECT_EQ(noErr, GetMountedVolumeRefNums(found, refNums, &found));
}

class AliasFileTest : public FileManagerHelpers {
 protected:
  void SetUp() override {
    DriveClock(true);
    // A fixed time, so that the rename test can compare a folder's modification time exactly.
    SetDrivenDateTime(UnixToMacLocalTime(1500000000));
  }
  // The clock setting is not part of the fixture, so it has to be undone for the tests that
  // follow.
  void TearDown() override { DriveClock(false); }

  std::string ResolvedPath(const FSSpec& alias) {
    // ResolveAliasFile replaces the spec with that of the target, so it works on a copy and the
    // caller can resolve the same alias again.
    FSSpec spec = alias;
    Boolean isFolder = false, wasAliased = false;
    OSErr err = ResolveAliasFile(&spec, true, &isFolder, &wasAliased);
    // The error goes into the text, so one string comparison covers both success and an expected
    // failure.
    if (err) return "error " + std::to_string(err);
    EXPECT_TRUE(wasAliased);
    return PathOf(spec);
  }
};

TEST_F(AliasFileTest, ResolvesAfterTheFolderIsRenamedWhenTheRecordAllowsIt) {
  testsupport::MakeDirs(base + "/Tools");
  testsupport::MakeDirs(base + "/Elsewhere");
  testsupport::WriteFile(base + "/Tools/Utility", std::string("app"));
  FSSpec target = Spec("/Tools/Utility");
  FInfo finder{FourCC("APPL"), FourCC("Hvlk"), UInt16(kHasBundle | kIsInvisible), {0, 0}, 0};
  ASSERT_EQ(noErr, FSpSetFInfo(&target, &finder));

  FSSpec near = SpecIn("/Tools", "Utility alias");
  ASSERT_EQ(noErr, CreateAliasFile(&target, &near, FourCC("APPL"), FourCC("MACS"), true, &near));
  FSSpec far = SpecIn("/Elsewhere", "Utility alias");
  ASSERT_EQ(noErr, CreateAliasFile(&target, &far, FourCC("APPL"), FourCC("MACS"), false, &far));

  FInfo aliasInfo;
  ASSERT_EQ(noErr, FSpGetFInfo(&near, &aliasInfo));
  EXPECT_EQ(FourCC("APPL"), aliasInfo.fdType);
  EXPECT_EQ(FourCC("MACS"), aliasInfo.fdCreator);
  // The alias file takes over the target's invisible flag but not its bundle flag. The one made
  // with true also carries kHasBeenInited; the one made with false does not.
  EXPECT_EQ(kIsAlias | kIsInvisible | kHasBeenInited, aliasInfo.fdFlags);
  ASSERT_EQ(noErr, FSpGetFInfo(&far, &aliasInfo));
  EXPECT_EQ(kIsAlias | kIsInvisible, aliasInfo.fdFlags);
  struct stat st;
  ASSERT_EQ(0, ::stat((base + "/Elsewhere").c_str(), &st));
  EXPECT_EQ(1500000000, st.st_mtime) << "the folder of the alias file is touched";

  EXPECT_EQ(base + "/Tools/Utility", ResolvedPath(near));
  EXPECT_EQ(base + "/Tools/Utility", ResolvedPath(far));

  // Renamed by someone else: the other alias's record has no way to the
  // target, while the alias beside it finds it by its path relative to the
  // alias file.
  ASSERT_EQ(0, ::rename((base + "/Tools").c_str(), (base + "/Tools 2").c_str()));
  // Must run before the Spec call below: looking up the new path makes the folder known to this
  // process, and after that this alias resolves too.
  EXPECT_EQ("error " + std::to_string(fnfErr), ResolvedPath(far));
  FSSpec nearNow = Spec("/Tools 2/Utility alias");
  EXPECT_EQ(base + "/Tools 2/Utility", ResolvedPath(nearNow));
  // Now that this process has met the folder under its new name, the target's
  // node ID leads the other alias there too.
  EXPECT_EQ(base + "/Tools 2/Utility", ResolvedPath(far));
}

TEST_F(AliasFileTest, ReplacesTheRecordOfAnExistingAliasFile) {
  testsupport::WriteFile(base + "/one", std::string());
  testsupport::WriteFile(base + "/two", std::string());
  FSSpec one = Spec("/one"), two = Spec("/two");
  FSSpec alias = SpecIn("", "link");
  ASSERT_EQ(noErr, CreateAliasFile(&one, &alias, 0, 0, true, nullptr));
  struct stat before, after;
  ::stat((base + "/link").c_str(), &before);
  // Equal counts before and after show that replacing the record leaves no handle behind.
  long handles = LiveHandleCount();
  ASSERT_EQ(noErr, CreateAliasFile(&two, &alias, 0, 0, true, nullptr));
  EXPECT_EQ(handles, LiveHandleCount());
  ::stat((base + "/link").c_str(), &after);
  // The same inode means the file was rewritten in place, not deleted and created anew.
  EXPECT_EQ(before.st_ino, after.st_ino) << "the file is kept";
  EXPECT_EQ(base + "/two", ResolvedPath(alias));
  // FSpOpenResFile makes the opened file the current one, and Count1Resources looks at the current
  // file only. The earlier file is made current again at the end.
  SInt16 saved = CurResFile();
  SInt16 ref = FSpOpenResFile(&alias, fsRdPerm);
  ASSERT_NE(-1, ref);
  // One record shows that the old one was replaced; a second one beside it would make this 2.
  EXPECT_EQ(1, Count1Resources(FourCC("alis")));
  CloseResFile(ref);
  UseResFile(saved);
}

TEST_F(AliasFileTest, AFailedAliasFileIsRemoved) {
  // The spec is valid but names no file, so the call fails for want of a target, and no alias file
  // may remain.
  FSSpec missingTarget = SpecIn("", "nothing");
  FSSpec alias = SpecIn("", "broken");
  EXPECT_EQ(fnfErr, CreateAliasFile(&missingTarget, &alias, 0, 0, true, nullptr));
  EXPECT_FALSE(FSSpecExists(&alias));
}

}  // namespace
