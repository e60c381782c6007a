/*
 * Checks the file utilities against real files under a temporary platform root, and the
 * write-and-compare logic against a store in memory. Most tests share a fixture that turns host
 * paths into FSSpecs, call a utility on the spec, then look at the outcome through the host's own
 * directory and file reads or a second File Manager call. Outputs are often preset to a wrong
 * value first, so that a call which leaves them alone on failure is noticed. The in-memory store
 * is reached through a table of functions and one global pointer, which must be set before the
 * call and outlive it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <unistd.h>

#include "appframework/FileUtilities.h"
#include "foundation/FileSpecsAndNames.h"
#include "platform/files/Folders.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// The first byte is the length and no terminator is relied on.
std::string PlainText(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// The caller must supply room for the length byte and the whole of s. Only the length is narrowed
// to a byte, the copy is not cut, so s must fit the destination: 255 bytes for a Str255, 63 for a
// spec's name.
void SetPascalName(unsigned char* out, const std::string& s) {
  out[0] = UInt8(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

// Gives an empty set for a folder that cannot be opened, so a missing folder and an empty one look
// alike. Names starting with "._" are AppleDouble companions of other files and are left out, so
// the set can be compared with the items a test made.
std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != ".." && n.rfind("._", 0) != 0) names.insert(n);
    }
    ::closedir(d);
  }
  return names;
}

class FrameworkFiles : public ::testing::Test {
 protected:
  // Must stay above base: members are set up in the order they are declared, and base reads the
  // path from root.
  testsupport::ScopedPlatformRoot root;
  std::string base = root.path();

  // The path must exist, since an FSRef cannot name a missing item. A failure is recorded but does
  // not stop the test, and the caller then gets a zeroed spec.
  FSSpec SpecOf(const std::string& path) {
    FSRef ref;
    Boolean isDir = false;
    EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, &isDir)) << path;
    FSSpec spec{};
    EXPECT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
    return spec;
  }
  // A spec for `name` in the folder at `folder` (which must exist).
  FSSpec Child(const std::string& folder, const std::string& name) {
    // The spec of a folder holds the ID of its parent, not its own, so the catalog is asked for
    // the folder's ID before the child's spec can be made.
    FSSpec dir = SpecOf(folder);
    CInfoPBRec pb;
    EXPECT_EQ(noErr, GetCatalogInfo(&dir, &pb));
    Str255 n;
    SetPascalName(n, name);
    FSSpec spec{};
    // The result is not checked because the child may not exist yet; tests use such a spec to
    // create the file.
    FSMakeFSSpec(dir.vRefNum, pb.dirInfo.ioDrDirID, n, &spec);
    return spec;
  }
  // Takes the type before the creator, the reverse of FSpCreate. The ASSERT inside leaves only
  // this helper, so a test goes on after a failed create.
  void Create(const FSSpec& spec, OSType type = 'TEXT', OSType creator = 'ttxt') {
    ASSERT_EQ(noErr, FSpCreate(&spec, creator, type, 0));
  }
};

// The answer may have at most 31 bytes, so the name is cut to make room for the space and number.
// 31 letters lose two for " 1" and 30 lose one. 29 letters fit with " 1" to " 9" exactly, but once
// those are taken " 10" leaves room for 28.
TEST_F(FrameworkFiles, MakeUniqueNameKeepsEveryAnswerWithinAnFSSpecName) {
  const std::string n31(31, 'a'), n30(30, 'b'), n29(29, 'c');
  struct Case {
    std::string name;
    std::vector<std::string> existing;
    std::string expected;
  } cases[] = {
      {"Report", {}, "Report"},
      {"Report", {"Report"}, "Report 1"},
      {"Report", {"Report", "Report 1", "Report 2"}, "Report 3"},
      {n31, {n31}, std::string(29, 'a') + " 1"},
      {n30, {n30}, std::string(29, 'b') + " 1"},
      // Ten needs two digits: the name loses one more byte.
      {n29,
       {n29, n29 + " 1", n29 + " 2", n29 + " 3", n29 + " 4", n29 + " 5", n29 + " 6", n29 + " 7", n29 + " 8",
        n29 + " 9"},
       std::string(28, 'c') + " 10"},
  };
  int i = 0;
  for (const Case& c : cases) {
    // Each case has a folder of its own, so names left by one case cannot push up the number in
    // the next.
    std::string dir = base + "/u" + std::to_string(i++);
    testsupport::MakeDirs(dir);
    for (const std::string& e : c.existing) testsupport::WriteFile(dir + "/" + e, std::string("x"));
    FSSpec spec = Child(dir, c.name);
    FSSpec unique{};
    ASSERT_EQ(noErr, MakeUniqueName(&spec, &unique)) << c.name;
    EXPECT_EQ(c.expected, PlainText(unique.name)) << c.name;
    EXPECT_LE(unique.name[0], 31);
    EXPECT_EQ(spec.vRefNum, unique.vRefNum);
    EXPECT_EQ(spec.parID, unique.parID);
    // The name is only proposed: MakeUniqueName does not create the item, so the spec must still
    // be free.
    EXPECT_FALSE(FSSpecExists(&unique));
  }
}

TEST_F(FrameworkFiles, MoveToTrashRenamesTheOneAlreadyThere) {
  testsupport::MakeDirs(base + "/Documents");
  FSSpec report = Child(base + "/Documents", "Report");
  // Both rounds use the same path and spec. The second move finds "Report" taken in the Trash,
  // renames that older item to "Report 1" and lets the new one keep its name.
  for (const char* text : {"first", "second"}) {
    testsupport::WriteFile(base + "/Documents/Report", std::string(text));
    ASSERT_EQ(noErr, MoveToTrash(&report));
  }
  FSVolumeRefNum v = 0;
  SInt32 trashID = 0;
  // Looks the Trash up without creating it, so this succeeds only if the folder is there after the
  // moves.
  ASSERT_EQ(noErr, FindFolder(report.vRefNum, kTrashFolderType, kDontCreateFolder, &v, &trashID));
  FSSpec trash;
  // With no name, the spec made is that of the folder whose ID is given.
  ASSERT_EQ(noErr, FSMakeFSSpec(v, trashID, nullptr, &trash));
  FSRef trashRef;
  ASSERT_EQ(noErr, FSpMakeFSRef(&trash, &trashRef));
  UInt8 path[4096];
  ASSERT_EQ(noErr, FSRefMakePath(&trashRef, path, sizeof path));
  std::string trashPath = reinterpret_cast<char*>(path);
  EXPECT_EQ("/.Trash", trashPath.substr(trashPath.size() - 7));
  EXPECT_EQ((std::set<std::string>{"Report", "Report 1"}), Entries(trashPath));
  auto text = [](const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); };
  EXPECT_EQ("second", text(testsupport::ReadFile(trashPath + "/Report")));
  EXPECT_EQ("first", text(testsupport::ReadFile(trashPath + "/Report 1")));

  // An item already in the Trash is not moved again; one gone is fnfErr too.
  FSSpec inTrash = Child(trashPath, "Report");
  EXPECT_EQ(fnfErr, MoveToTrash(&inTrash));
  // The spec still names the place in Documents, which has been empty since the second move.
  EXPECT_EQ(fnfErr, DeleteOrMoveToTrash(&report));
  EXPECT_EQ((std::set<std::string>{"Report", "Report 1"}), Entries(trashPath));

  // A locked item in the way is unlocked and renamed.
  HParamBlockRec lock{};
  lock.fileParam.ioNamePtr = inTrash.name;
  lock.fileParam.ioVRefNum = inTrash.vRefNum;
  lock.fileParam.ioDirID = inTrash.parID;
  ASSERT_EQ(noErr, PBHSetFLockSync(&lock));
  Str255 renamed;
  SetPascalName(renamed, "Elsewhere");
  // Shows that the lock really blocks a plain rename. Without this, the move below could pass
  // without any unlocking.
  ASSERT_EQ(fLckdErr, FSpRename(&inTrash, renamed));
  testsupport::WriteFile(base + "/Documents/Report", std::string("third"));
  ASSERT_EQ(noErr, MoveToTrash(&report));
  // "Report 1" is taken, so the locked "Report" holding "second" goes on to "Report 2", and
  // "third" takes over the plain name.
  EXPECT_EQ((std::set<std::string>{"Report", "Report 1", "Report 2"}), Entries(trashPath));
  EXPECT_EQ("third", text(testsupport::ReadFile(trashPath + "/Report")));
  EXPECT_EQ("second", text(testsupport::ReadFile(trashPath + "/Report 2")));

  // A folder that cannot be deleted (it holds something) goes to the Trash;
  // an empty one is deleted.
  testsupport::MakeDirs(base + "/Documents/Full");
  testsupport::MakeDirs(base + "/Documents/Empty");
  testsupport::WriteFile(base + "/Documents/Full/inside", std::string("x"));
  FSSpec full = Child(base + "/Documents", "Full"), empty = Child(base + "/Documents", "Empty");
  EXPECT_EQ(noErr, DeleteOrMoveToTrash(&full));
  EXPECT_EQ(noErr, DeleteOrMoveToTrash(&empty));
  // "Empty" is missing here because it was deleted outright, while "Full" was moved with its
  // content.
  EXPECT_EQ((std::set<std::string>{"Report", "Report 1", "Report 2", "Full"}), Entries(trashPath));
  EXPECT_TRUE(Entries(base + "/Documents").empty());
}

TEST_F(FrameworkFiles, LookupsOnSpecs) {
  testsupport::MakeDirs(base + "/Disk/Folder");
  FSSpec notes = Child(base + "/Disk/Folder", "Notes");
  Create(notes, 'TEXT', 'ttxt');
  FSSpec app = Child(base + "/Disk/Folder", "App");
  Create(app, 'APPL', 'Hqvb');
  FSSpec folder = SpecOf(base + "/Disk/Folder");

  EXPECT_TRUE(IsFile(&notes));
  EXPECT_FALSE(IsFolder(&notes));
  EXPECT_TRUE(IsFolder(&folder));
  EXPECT_TRUE(IsOfFileType(&notes, 'TEXT'));
  EXPECT_FALSE(IsOfFileType(&notes, 'fold'));
  EXPECT_TRUE(IsOfFileType(&folder, 'fold'));
  EXPECT_FALSE(IsVolumeRoot(&folder));

  // '****' matches any type or creator. With both wild the answer is "App", although "Notes" was
  // created first. The last case pairs a type and a creator that each exist, but on different
  // files, so nothing matches.
  struct Case {
    OSType type, creator;
    const char* found;  // nullptr: none
  } cases[] = {
      {'****', 'Hqvb', "App"}, {'TEXT', '****', "Notes"}, {'****', '****', "App"}, {'APPL', 'ttxt', nullptr}};
  for (const Case& c : cases) {
    Str63 name;
    Boolean found = FindFileByTypeAndCreator(notes.vRefNum, notes.parID, c.type, c.creator, name);
    EXPECT_EQ(c.found != nullptr, found);
    if (c.found) {
      EXPECT_EQ(c.found, PlainText(name));
    }
  }

  // Path texts: the folders from the volume down.
  Str255 text;
  ASSERT_EQ(noErr, GetFolderPathText(&notes, true, text));
  std::string colon = PlainText(text);
  // The text starts with the volume's name, which depends on the host, so only the last 18
  // characters are compared.
  EXPECT_EQ(":Disk:Folder:Notes", colon.substr(colon.size() - 18));
  ASSERT_EQ(noErr, GetFolderPathText(&notes, false, text));
  // Without the item's name the text ends in the colon after its folder, so just the five letters
  // of "Notes" are dropped.
  EXPECT_EQ(colon.substr(0, colon.size() - 5), PlainText(text));
  ASSERT_EQ(noErr, GetSlashPathText(&folder, true, text));
  std::string slash = PlainText(text);
  EXPECT_EQ("/Disk/Folder/", slash.substr(slash.size() - 13));

  SInt32 parent = 0;
  CInfoPBRec pb;
  ASSERT_EQ(noErr, GetCatalogInfo(&folder, &pb));
  SInt32 folderID = pb.dirInfo.ioDrDirID;

  // The texts of many items of one walk are those of one item at a time,
  // past 255 bytes too.
  FSSpec deep = folder;
  SInt32 deepID = folderID;
  // Each name takes 31 bytes with its colon. Even without the ninth, the text needs 8 * 31 = 248
  // bytes plus at least the 13 of ":Disk:Folder:", which is 261 and too long for a Str255 in both
  // forms.
  for (int i = 0; i < 9; ++i) {
    Str255 name;
    SetPascalName(name, std::string(30, char('a' + i)));
    // fnfErr is the expected answer for a new name and still fills in the spec, which the next
    // call uses to create the folder. That call replaces deepID, so the next round nests one level
    // deeper.
    ASSERT_EQ(fnfErr, FSMakeFSSpec(deep.vRefNum, deepID, name, &deep));
    ASSERT_EQ(noErr, FSpDirCreate(&deep, 0, &deepID));
  }
  // One object serves all the lookups, so whatever it keeps from one must not change the next.
  FolderPathTexts texts;
  for (const FSSpec* spec : {&notes, &folder, &deep})
    for (Boolean withName : {true, false}) {
      // Both start as empty strings so that they can be compared after a failure too.
      Str255 one = {0}, many = {0};
      const OSErr alone = GetFolderPathText(spec, withName, one);
      EXPECT_EQ(alone, texts.Get(spec, withName, many));
      EXPECT_EQ(PlainText(one), PlainText(many));
      if (spec == &deep) {
        EXPECT_EQ(alone, bdNamErr);
      }
    }
  ASSERT_EQ(noErr, GetParentFolderID(folder.vRefNum, folderID, &parent));
  EXPECT_EQ(folder.parID, parent);
  Str63 name;
  ASSERT_EQ(noErr, GetFolderName(folder.vRefNum, folderID, name));
  EXPECT_EQ("Folder", PlainText(name));
  // The outer folder's ID comes first, then the item's. Swapping them must turn the answer to
  // false.
  EXPECT_TRUE(IsInsideFolder(folder.vRefNum, parent, folderID));
  EXPECT_FALSE(IsInsideFolder(folder.vRefNum, folderID, parent));

  // Names compare without regard to case, but a name that is only the start of the other is not
  // equal.
  FSSpec same = notes, other = notes;
  SetPascalName(same.name, "NOTES");
  SetPascalName(other.name, "Note");
  EXPECT_TRUE(EqualFSSpec(&notes, &same));
  EXPECT_FALSE(EqualFSSpec(&notes, &other));
}

TEST_F(FrameworkFiles, ItemsInSpecialFolders) {
  FSVolumeRefNum v = 0;
  SInt32 prefs = 0;
  // Asks for the folder to be created, so the rest does not depend on what a new platform root
  // contains.
  ASSERT_EQ(noErr, FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &v, &prefs));
  FSSpec folder;
  ASSERT_EQ(noErr, FSMakeFSSpec(v, prefs, nullptr, &folder));
  FSRef ref;
  ASSERT_EQ(noErr, FSpMakeFSRef(&folder, &ref));
  UInt8 path[4096];
  ASSERT_EQ(noErr, FSRefMakePath(&ref, path, sizeof path));
  std::string prefsPath = reinterpret_cast<char*>(path);
  testsupport::MakeDirs(prefsPath + "/Sub");
  testsupport::WriteFile(prefsPath + "/File", std::string("x"));
  // An item that exists but is not the folder asked for gives dirNFErr, while a missing one gives
  // fnfErr, so callers can tell the two apart.
  struct Case {
    const char* name;
    Boolean mustBeFolder;
    OSErr err;
  } cases[] = {
      {"Sub", true, noErr}, {"File", false, noErr}, {"File", true, dirNFErr}, {"Missing", false, fnfErr}};
  for (const Case& c : cases) {
    Str255 n;
    SetPascalName(n, c.name);
    FSSpec spec{};
    EXPECT_EQ(c.err, GetItemInSpecialFolder(n, kPreferencesFolderType, c.mustBeFolder, &spec)) << c.name;
    if (c.err == noErr) {
      EXPECT_EQ(prefs, spec.parID);
      EXPECT_EQ(c.name, PlainText(spec.name));
    }
  }
  SInt32 ids[kSpecialFolderCount];
  GetSpecialFolderIDs(v, ids);
  // Callers pick folders out of this array by position, and position 9 is the preferences folder.
  // Reordering the table would break this check.
  EXPECT_EQ(prefs, ids[9]);
  // Preset to -1 so that 0 shows the failed lookup cleared it.
  SInt32 id = -1;
  EXPECT_NE(noErr, FindFolderOnVolume(v, 'amnu', &id));
  EXPECT_EQ(0, id);
}

TEST_F(FrameworkFiles, VolumesByName) {
  FSSpec here = SpecOf(base);
  Str255 name;
  ASSERT_EQ(noErr, GetVolumeName(here.vRefNum, name));
  ASSERT_GT(name[0], 0);
  std::string volume = PlainText(name);
  FSVolumeRefNum v = 0;
  // One trailing colon is accepted, as in "Disk:". The long names lie on both sides of the 63-byte
  // limit of a Str63 and well past it, and all must fail in the same way.
  struct Case {
    std::string name;
    OSErr err;
  } cases[] = {
      {volume, noErr},
      {volume + ":", noErr},
      {std::string(63, 'q'), nsvErr},
      {std::string(64, 'q'), nsvErr},
      {std::string(200, 'q'), nsvErr},
  };
  for (const Case& c : cases) {
    Str255 n;
    SetPascalName(n, c.name);
    v = 0;
    EXPECT_EQ(c.err, GetVolumeRefNumByName(n, &v)) << c.name;
    // On failure the reference number must be 0. It is reset before each call, so a number from an
    // earlier case cannot be mistaken for this one's.
    EXPECT_EQ(c.err ? 0 : here.vRefNum, v) << c.name;
  }
  // A volume named with 64 characters is never looked up, even when it would match.
  Str255 longName;
  SetPascalName(longName, volume + std::string(64, ':'));
  EXPECT_EQ(nsvErr, GetVolumeRefNumByName(longName, &v));

  FSVolumeRefNum volumes[64];
  UInt16 count = 0;
  // nsvErr means here that the volumes ran out before the array did, so the list is complete. When
  // the array fills up first the result is noErr, as the call with room for one shows.
  EXPECT_EQ(nsvErr, ListVolumes(64, volumes, &count));
  ASSERT_GT(count, 0);
  EXPECT_NE(volumes + count, std::find(volumes, volumes + count, here.vRefNum));
  EXPECT_EQ(noErr, ListVolumes(1, volumes, &count));
  EXPECT_EQ(1, count);
}

TEST_F(FrameworkFiles, DenyModesHoldAmongTheForksOfThisProcess) {
  FSSpec spec = Child(base, "Shared");
  Create(spec);
  // An open is refused when it asks for access that an earlier open denies, or denies access that
  // an earlier one holds. So R | DW then W fails on the first ground, and R then R | DR on the
  // second. Two opens that deny nothing get along, even when both write.
  const SInt8 R = fsRdAccessPerm, W = fsWrAccessPerm, DR = fsRdDenyPerm, DW = fsWrDenyPerm;
  constexpr SInt8 kPlain = 0x40;  // the second open is FSpOpenDF with the permission below
  struct Case {
    SInt8 first, second;
    OSErr err;
  } cases[] = {
      {R, R, noErr},
      {R | DW, R, noErr},
      {R | DW, W, afpDenyConflict},
      {R | DR, R, afpDenyConflict},
      {R, R | DR, afpDenyConflict},
      {R | W, R | DW, afpDenyConflict},
      {R | W | DW, R | W, afpDenyConflict},
      {R | W, R | W, noErr},
      {R | DW, SInt8(kPlain | fsRdWrPerm), afpDenyConflict},
      {R | DW, SInt8(kPlain | fsRdPerm), noErr},
      {R | DR | DW, SInt8(kPlain | fsRdPerm), afpDenyConflict},
      {SInt8(0x80), R, paramErr},  // unknown bits
  };
  for (const Case& c : cases) {
    FSIORefNum a = 0, b = 0;
    OSErr first = OpenForkDenyModes(&spec, c.first, &a, false);
    // An unknown bit is refused before anything is opened, so there is no second open to try and
    // nothing to close.
    if (c.first & 0x80) {
      EXPECT_EQ(paramErr, first);
      EXPECT_EQ(0, a);
      continue;
    }
    ASSERT_EQ(noErr, first) << int(c.first);
    // The marker bit only picks the call and is taken off before the rest is passed as a
    // permission.
    OSErr second = (c.second & kPlain) ? FSpOpenDF(&spec, SInt8(c.second & ~kPlain), &b)
                                       : OpenForkDenyModes(&spec, c.second, &b, false);
    EXPECT_EQ(c.err, second) << int(c.first) << " then " << int(c.second);
    // The other fork of the same file is free.
    FSIORefNum rf = 0;
    // Asks for all access and denies all of it while the data fork is open, which could not
    // succeed if denials were kept for the file as a whole.
    EXPECT_EQ(noErr, OpenForkDenyModes(&spec, SInt8(R | W | DR | DW), &rf, true));
    FSClose(rf);
    // Forks left open would still count against the next case, which uses the same file. The
    // second is closed only if it was opened.
    if (second == noErr) FSClose(b);
    FSClose(a);
  }
  // A plain exclusive writer refuses a deny-mode writer.
  FSIORefNum plain = 0, deny = 0;
  // Two deny-mode opens with R | W coexist in the table above, but an open through FSpOpenDF for
  // reading and writing shuts out a second writer, though neither states a denial.
  ASSERT_EQ(noErr, FSpOpenDF(&spec, fsRdWrPerm, &plain));
  EXPECT_EQ(afpDenyConflict, OpenForkDenyModes(&spec, SInt8(R | W), &deny, false));
  EXPECT_EQ(0, deny);
  FSClose(plain);
}

// ---- WriteVerified over a store that can spoil what it gives back ----------

struct FaultyStore {
  std::vector<UInt8> bytes;
  // Reads and writes share this one position and both move it on, so written data can be read back
  // only after the mark is set back.
  SInt32 mark = 0;
  bool resourceFork = false;
  SInt32 spoilAt = -1;           // this byte reads back changed
  std::vector<SInt32> readBack;  // the offsets read back
};
// The functions in the table are lambdas without captures and cannot carry a store, so they find
// it here.
FaultyStore* gStore = nullptr;

// The entries are matched to the fields of ForkTransfers by position, so their order must follow
// that type.
const ForkTransfers kFaulty = {
    [](FSIORefNum, SInt32* count, const void* buffer) -> OSErr {
      FaultyStore& s = *gStore;
      // The store grows to fit a write and never shrinks, so a write within it leaves the bytes
      // behind it alone.
      if (size_t(s.mark + *count) > s.bytes.size()) s.bytes.resize(size_t(s.mark + *count));
      std::memcpy(s.bytes.data() + s.mark, buffer, size_t(*count));
      s.mark += *count;
      return noErr;
    },
    [](FSIORefNum, SInt32* count, void* buffer) -> OSErr {
      FaultyStore& s = *gStore;
      // A read that reaches past the end is cut short: with 300 bytes, the mark at 256 and 64
      // asked for, it gives 44.
      SInt32 n = std::min<SInt32>(*count, SInt32(s.bytes.size()) - s.mark);
      UInt8* out = static_cast<UInt8*>(buffer);
      for (SInt32 i = 0; i < n; ++i) {
        SInt32 at = s.mark + i;
        s.readBack.push_back(at);
        // Any byte XORed with 0x5A comes out different, so a spoiled byte is sure to fail the
        // comparison. The stored byte itself stays as written.
        out[i] = UInt8(s.bytes[size_t(at)] ^ (at == s.spoilAt ? 0x5A : 0));
      }
      s.mark += n;
      *count = n;
      return n < 0 ? eofErr : noErr;
    },
    [](FSIORefNum) -> OSErr { return noErr; },
    [](FSIORefNum, SInt32* mark) -> OSErr {
      *mark = gStore->mark;
      return noErr;
    },
    [](FSIORefNum, SInt32 mark) -> OSErr {
      gStore->mark = mark;
      return noErr;
    },
    [](FSIORefNum, Boolean* isResourceFork) -> OSErr {
      *isResourceFork = gStore->resourceFork;
      return noErr;
    },
};

// In a resource fork the first 256 bytes are written but not compared. Writing 20 bytes at 250
// covers 250 to 269 and is read back from 256 on, so a spoiled 257 is caught. Writing 256 bytes at
// 0 lies wholly in the header, so nothing is read and a spoiled byte 10 goes unnoticed.
TEST(FrameworkFilesVerify, WriteVerifiedComparesAllButAResourceForksHeader) {
  struct Case {
    bool resourceFork;
    // The scratch size sets how much is compared at a time. 300 bytes through 64 take four full
    // pieces and one of 44, so a spoiled byte 299 is found only in the last piece.
    SInt32 offset, count, spoilAt, scratch;
    OSErr err;
    SInt32 firstRead, lastRead;  // -1: nothing read back
  } cases[] = {
      {false, 0, 300, -1, 64, noErr, 0, 299},
      {false, 0, 300, 299, 64, dataVerErr, 0, 299},
      {false, 100, 50, 120, 1000, dataVerErr, 100, 149},
      {true, 0, 200, -1, 64, noErr, -1, -1},
      {true, 0, 256, 10, 64, noErr, -1, -1},
      {true, 0, 300, -1, 64, noErr, 256, 299},
      {true, 0, 300, 100, 64, noErr, 256, 299},
      {true, 0, 300, 280, 64, dataVerErr, 256, 280},
      {true, 250, 20, 257, 64, dataVerErr, 256, 257},
      {true, 400, 10, -1, 3, noErr, 400, 409},
  };
  for (const Case& c : cases) {
    FaultyStore store;
    // Fills the fork up to the offset, so the write begins right at its end.
    store.bytes.assign(size_t(c.offset), 0xEE);
    store.mark = c.offset;
    store.resourceFork = c.resourceFork;
    store.spoilAt = c.spoilAt;
    gStore = &store;
    std::vector<UInt8> data(size_t(c.count));
    // Neighbouring bytes differ, so data compared at a shifted position would not match.
    for (size_t i = 0; i < data.size(); ++i) data[i] = UInt8(i * 7 + 1);
    std::vector<UInt8> scratch(size_t(c.scratch));
    SCOPED_TRACE(testing::Message() << "rsrc " << c.resourceFork << " at " << c.offset << " count " << c.count);
    EXPECT_EQ(c.err, WriteVerifiedThrough(kFaulty, 1, c.count, data.data(), scratch.data(), c.scratch));
    if (c.firstRead < 0) {
      EXPECT_TRUE(store.readBack.empty());
    } else {
      ASSERT_FALSE(store.readBack.empty());
      EXPECT_EQ(c.firstRead, store.readBack.front());
      // The last read is only a lower bound because a mismatch is found after a whole piece has
      // been read: with 280 spoiled, the piece from 256 is read to 299. The next check holds reads
      // within the bytes just written, even when the scratch is larger.
      EXPECT_GE(store.readBack.back(), c.lastRead);
      EXPECT_LE(store.readBack.back(), c.offset + c.count - 1);
    }
    // Holds for the failing cases too, since a mismatch is reported only after the data has been
    // written.
    EXPECT_TRUE(std::equal(data.begin(), data.end(), store.bytes.begin() + c.offset));
    // The store ends with this round, so the pointer must not outlast it.
    gStore = nullptr;
  }
  // Without scratch the write is all.
  FaultyStore store;
  // Byte 0 would fail a comparison, so noErr shows that none was made.
  store.spoilAt = 0;
  gStore = &store;
  UInt8 byte = 1;
  EXPECT_EQ(noErr, WriteVerifiedThrough(kFaulty, 1, 1, &byte, nullptr, 0));
  EXPECT_TRUE(store.readBack.empty());
  gStore = nullptr;
}

TEST_F(FrameworkFiles, ForksThroughTheFileManager) {
  FSSpec spec = Child(base, "Data");
  Create(spec);
  // Both forks go through the same steps, so the resource fork's different treatment in
  // WriteVerified is also met on a real file.
  for (Boolean rsrc : {Boolean(false), Boolean(true)}) {
    FSIORefNum ref = 0;
    ASSERT_EQ(noErr, OpenFork(&spec, fsRdWrPerm, &ref, rsrc));
    std::vector<UInt8> data(700);
    for (size_t i = 0; i < data.size(); ++i) data[i] = UInt8(i);
    UInt8 scratch[100];
    // The 700 bytes are larger than the scratch buffer, so the comparison has to work in several
    // pieces.
    EXPECT_EQ(noErr, WriteVerified(ref, SInt32(data.size()), data.data(), scratch, sizeof scratch));
    EXPECT_EQ(noErr, FlushFork(ref));
    FSSpec back;
    ASSERT_EQ(noErr, GetForkSpec(ref, &back));
    EXPECT_TRUE(EqualFSSpec(&spec, &back));
    // The mark is at the end after the write. From offset 10 the first byte read must be 10, since
    // each byte below 256 holds its own index.
    ASSERT_EQ(noErr, SetFPos(ref, fsFromStart, 10));
    SInt32 count = 5;
    UInt8 got[5];
    ASSERT_EQ(noErr, ReadUncached(ref, &count, got));
    EXPECT_EQ(5, count);
    EXPECT_EQ(10, got[0]);
    EXPECT_EQ(noErr, FSClose(ref));
  }
  FSSpec none{};
  EXPECT_NE(noErr, GetForkSpec(-1, &none));
  EXPECT_EQ(0, none.vRefNum);
  EXPECT_EQ(0u, UInt32(none.parID));
}

// ---- Aliases ---------------------------------------------------------------

TEST_F(FrameworkFiles, AliasPathTextAndDamagedRecords) {
  testsupport::MakeDirs(base + "/Outer/Inner");
  FSSpec target = Child(base + "/Outer/Inner", "Notes");
  Create(target);
  AliasHandle alias = nullptr;
  ASSERT_EQ(noErr, NewAlias(nullptr, &target, &alias));

  Str63 s;
  ASSERT_EQ(noErr, GetAliasInfo(alias, asiZoneName, s));
  EXPECT_EQ(0, s[0]);
  ASSERT_EQ(noErr, GetAliasInfo(alias, asiAliasName, s));
  EXPECT_EQ("Notes", PlainText(s));
  ASSERT_EQ(noErr, GetAliasInfo(alias, asiParentName, s));
  EXPECT_EQ("Inner", PlainText(s));
  // Indexes above asiParentName climb one folder at a time: "Inner", then "Outer". An index past
  // the topmost folder is not an error and gives an empty name.
  ASSERT_EQ(noErr, GetAliasInfo(alias, asiParentName + 1, s));
  EXPECT_EQ("Outer", PlainText(s));
  ASSERT_EQ(noErr, GetAliasInfo(alias, 200, s));
  EXPECT_EQ(0, s[0]);

  Handle text = nullptr;
  Boolean fromServer = true;
  ASSERT_EQ(noErr, GetAliasPathText(alias, true, &text, &fromServer));
  ASSERT_NE(nullptr, text);
  // The text in the handle has no length byte or terminator; its length is the size of the handle.
  std::string t(*text, size_t(GetHandleSize(text)));
  EXPECT_EQ(":Outer:Inner:Notes", t.substr(t.size() - 18));
  EXPECT_FALSE(fromServer);
  Str63 volume;
  ASSERT_EQ(noErr, GetAliasInfo(alias, asiVolumeName, volume));
  EXPECT_EQ(PlainText(volume) + ":", t.substr(0, volume[0] + 1u));
  DisposeHandle(text);
  ASSERT_EQ(noErr, GetAliasPathText(alias, false, &text, &fromServer));
  // As with the folder path texts, leaving out the name keeps the colon before it.
  EXPECT_EQ(t.substr(0, t.size() - 5), std::string(*text, size_t(GetHandleSize(text))));
  DisposeHandle(text);

  // Goes in as the number of matches there is room for and comes back as the number found.
  SInt16 count = 1;
  FSSpec match{};
  Boolean needsUpdate = true;
  ASSERT_EQ(noErr, MatchAlias(nullptr, kARMNoUI | kARMSearch, alias, &count, &match, &needsUpdate, nullptr, nullptr));
  EXPECT_EQ(1, count);
  EXPECT_TRUE(EqualFSSpec(&target, &match));
  EXPECT_FALSE(needsUpdate);

  // Damaged records: short, a size past the handle, a field past the size.
  Size size = GetHandleSize(reinterpret_cast<Handle>(alias));
  // Copies the record out before its handle is disposed, so that each damaged version starts from
  // the same good bytes.
  std::vector<UInt8> good(reinterpret_cast<UInt8*>(*reinterpret_cast<Handle>(alias)),
                          reinterpret_cast<UInt8*>(*reinterpret_cast<Handle>(alias)) + size);
  DisposeHandle(reinterpret_cast<Handle>(alias));
  auto damaged = [&](int kind) {
    std::vector<UInt8> b = good;
    if (kind == 0) b.resize(20);
    if (kind == 1) b[4] = 0xFF, b[5] = 0xFF;
    if (kind == 2) b[32] = 0xFF, b[33] = 0xF0;  // the first field's length
    // The last kind, all zeros, keeps the full length, so a check of the handle's size alone would
    // let it through.
    if (kind == 3) b.assign(b.size(), 0);
    return b;
  };
  for (int kind = 0; kind < 4; ++kind) {
    std::vector<UInt8> b = damaged(kind);
    Handle h = nullptr;
    ASSERT_EQ(noErr, PtrToHand(b.data(), &h, long(b.size())));
    // Starts as a pointer that is not null and must never be used, so that nullptr shows the
    // failed call cleared it.
    Handle out = reinterpret_cast<Handle>(1);
    EXPECT_NE(noErr, GetAliasPathText(reinterpret_cast<AliasHandle>(h), true, &out, &fromServer)) << kind;
    EXPECT_EQ(nullptr, out) << kind;
    // Set again in each round, because the failed match before it left 0.
    count = 1;
    EXPECT_NE(noErr, MatchAlias(nullptr, kARMNoUI | kARMSearch, reinterpret_cast<AliasHandle>(h), &count, &match,
                                nullptr, nullptr, nullptr))
        << kind;
    EXPECT_EQ(0, count);
    DisposeHandle(h);
  }
}

// Bits 7 and 15 each lock the volume alone. 0x7F7F has every bit but those two and must read as
// unlocked, so no other bit may count.
TEST(FrameworkVolumeLock, EitherLockBitLocks) {
  struct Case {
    UInt16 attributes;
    bool locked;
  } cases[] = {{0, false}, {0x0080, true}, {0x8000, true}, {0x8080, true}, {0x7F7F, false}, {0xFFFF, true}};
  for (const Case& c : cases) {
    HVolumeParam pb{};
    // The field is signed, so 0x8000 is stored as a negative number and the test of the bit has to
    // hold for that too.
    pb.ioVAtrb = SInt16(c.attributes);
    EXPECT_EQ(bool(IsVolumeParamLocked(&pb)), c.locked) << std::hex << c.attributes;
  }
  // A null parameter block counts as not locked.
  EXPECT_FALSE(IsVolumeParamLocked(nullptr));
}

}  // namespace
