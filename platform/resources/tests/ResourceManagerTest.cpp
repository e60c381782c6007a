/*
 * Exercises the Resource Manager calls on small resource forks, kept either as files in a
 * temporary directory or as a shared byte vector behind a MemoryForkStore. The calls work on
 * global state: the chain of open files, the current file, the loading switch and the last error,
 * so ResError is read straight after the call it belongs to. A fixture compares that state and the
 * number of live handles before and after a test, which makes a forgotten close or dispose a
 * failure. Tests of write-back close or update the file first and then open or parse the resulting
 * bytes again.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/files/AppleDouble.h"
#include "platform/resources/MemoryForkStore.h"
#include "platform/resources/ResourceForkFormat.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/resources/tests/ResourceFixture.h"
#include "tests/fixtures/TestSupport.h"

using testsupport::TempDir;

namespace {

// Length-prefixed text for names.
struct P {
  // The first byte holds the length, so a name can have at most 255 characters. Bytes after the
  // text stay uninitialized; P("List") sets b[0] to 4 and fills b[1] to b[4].
  explicit P(const char* s) {
    b[0] = uint8_t(std::strlen(s));
    std::memcpy(b + 1, s, b[0]);
  }
  // Lets a temporary P be passed straight to a call that takes a length-prefixed name. The pointer
  // dies with the temporary at the end of the full expression, so it must not be stored.
  operator const unsigned char*() const { return b; }
  unsigned char b[256];
};

// Copies by handle size, so zero bytes inside the data survive. A null handle, a handle whose data
// is not loaded and an empty resource all give "", so tests that must tell these apart check the
// handle as well.
std::string Data(Handle h) {
  if (h == nullptr || *h == nullptr) return std::string();
  return std::string(*h, size_t(GetHandleSize(h)));
}

// The caller owns the handle until AddResource accepts it; after a refused add it must still be
// disposed of. The result of NewHandle is not checked, so call this while allocations can succeed.
Handle NewData(const std::string& s) {
  Handle h = NewHandle(Size(s.size()));
  std::memcpy(*h, s.data(), s.size());
  return h;
}

// A resource file with one 'TEST' resource per (id, text).
std::vector<uint8_t> ForkWith(std::initializer_list<std::pair<ResID, const char*>> resources) {
  rsrcfork::TypeData type;
  type.type = FourCC("TEST");
  for (auto& [id, text] : resources) {
    rsrcfork::ResourceData r;
    r.id = id;
    // The resource data points at the caller's text and is not copied here, so the text has to
    // live until Build has written the fork.
    r.data = reinterpret_cast<const uint8_t*>(text);
    // The terminating zero is not part of the resource: "A1" becomes 2 bytes.
    r.length = std::strlen(text);
    type.resources.push_back(r);
  }
  uint8_t reserved[rsrcfork::kReservedSize] = {};
  std::vector<uint8_t> out;
  rsrcfork::Build(reserved, 0, {type}, &out);
  return out;
}

// Gives a test its own directory and a handle count to compare against. A test must leave the
// chain holding just the system file, with that file current, and must have disposed of handles
// that no resource file took over.
class ResourceManagerTest : public ::testing::Test {
 protected:
  // Taken before the test body runs, so handles that already exist, such as those of the system
  // file, do not count as leaks.
  void SetUp() override { fHandles = LiveHandleCount(); }
  void TearDown() override {
    // Every test closes what it opens: only the system file is left.
    SInt16 top = 0;
    GetTopResourceFile(&top);
    EXPECT_EQ(top, kSystemResFile);
    EXPECT_EQ(CurResFile(), kSystemResFile);
    EXPECT_EQ(LiveHandleCount(), fHandles);
    // The loading switch is global. Setting it again here keeps a test that stopped at a failed
    // assertion from leaving it off for the next one.
    SetResLoad(true);
  }

  // Returns the full path, since the open calls take a path and not a name. The file goes away
  // with the fixture's temporary directory.
  std::string WriteFork(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = fDir / name;
    testsupport::WriteFile(path, bytes);
    return path;
  }

  TempDir fDir;
  long fHandles = 0;
};

}  // namespace

// Looks up the same resources by ID, by name and by index, and checks that the different routes
// agree on one handle. Indexes start at 1, and an index one past the last gives a zero type or a
// null handle.
TEST_F(ResourceManagerTest, ReadsTheIndependentFixtureThroughEveryGetter) {
  std::string path = WriteFork("fixture.rsrc", fixture::Fork());
  SInt16 ref = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(ref, 0) << ResError();
  EXPECT_EQ(CurResFile(), ref);

  Handle hello = GetResource(FourCC("STR "), 128);
  ASSERT_NE(hello, nullptr);
  // Six bytes: the length 5, then the text. The hex escape ends at 'H' because that is no hex
  // digit.
  EXPECT_EQ(Data(hello), "\x05Hello");
  EXPECT_EQ(Get1Resource(FourCC("STR "), 128), hello);  // one handle per resource
  // The handle's state byte marks it as belonging to a resource; RemoveResource clears the same
  // bit in a later test.
  EXPECT_TRUE(HGetState(hello) & (1 << kHandleIsResourceBit));
  EXPECT_EQ(HomeResFile(hello), ref);

  Handle list = GetNamedResource(FourCC("STR#"), P("lIsT"));  // names ignore case
  ASSERT_NE(list, nullptr);
  // A two-byte count of 2, then the strings "a" and "bc" with their length bytes: 2 + 2 + 3 = 7
  // bytes. The size is given because the first byte is zero and would otherwise end the string.
  EXPECT_EQ(Data(list), std::string("\0\2\1a\2bc", 7));
  ResID id = 0;
  ResType type = 0;
  Str255 name;
  GetResInfo(list, &id, &type, name);
  EXPECT_EQ(id, 200);
  EXPECT_EQ(type, FourCC("STR#"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "List");
  EXPECT_EQ(GetResAttrs(list), resPurgeable);
  EXPECT_EQ(GetResourceSizeOnDisk(list), 7);

  EXPECT_EQ(Count1Types(), 2);
  ResType t = 0;
  Get1IndType(&t, 2);
  EXPECT_EQ(t, FourCC("STR#"));
  // There are two types, so index 3 is one too far: the type is set to zero and the error tells
  // why.
  Get1IndType(&t, 3);
  EXPECT_EQ(t, 0u);
  EXPECT_EQ(ResError(), resNotFound);
  EXPECT_EQ(Count1Resources(FourCC("STR ")), 2);
  Handle second = Get1IndResource(FourCC("STR "), 2);
  EXPECT_EQ(Data(second), "\x02Hi");
  EXPECT_EQ(GetResAttrs(second), resProtected);
  EXPECT_EQ(Get1IndResource(FourCC("STR "), 3), nullptr);
  EXPECT_EQ(Get1NamedResource(FourCC("STR "), P("greeting")), second);

  EXPECT_EQ(GetResource(FourCC("STR "), 130), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
  // Closing also disposes of the handles read from this file, so none of the handles above may be
  // used after it.
  CloseResFile(ref);
  EXPECT_EQ(ResError(), noErr);
}

// Opens a and then b, which puts the chain in the order b, a, system file. ID 1 exists in both
// files, 2 just in a and 3 just in b, so the text that comes back shows which file answered.
TEST_F(ResourceManagerTest, ChainSearchOrderAndCurrentFile) {
  std::string pathA = WriteFork("a", ForkWith({{1, "A1"}, {2, "A2"}}));
  std::string pathB = WriteFork("b", ForkWith({{1, "B1"}, {3, "B3"}}));
  SInt16 a = OpenResFileAtPath(pathA.c_str(), kResFileDataFork, fsRdPerm);
  SInt16 b = OpenResFileAtPath(pathB.c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_NE(a, b);

  SInt16 top = 0, next = 0;
  GetTopResourceFile(&top);
  EXPECT_EQ(top, b);
  GetNextResourceFile(b, &next);
  EXPECT_EQ(next, a);
  GetNextResourceFile(a, &next);
  EXPECT_EQ(next, kSystemResFile);
  // The system file ends the chain, which is reported as 0, while an unknown reference number is
  // an error in the return value.
  GetNextResourceFile(kSystemResFile, &next);
  EXPECT_EQ(next, 0);
  EXPECT_EQ(GetNextResourceFile(999, &next), resFNotFound);

  const ResType kT = FourCC("TEST");
  EXPECT_EQ(Data(GetResource(kT, 1)), "B1");   // newest file first
  EXPECT_EQ(Data(GetResource(kT, 2)), "A2");   // then down the chain
  EXPECT_EQ(Get1Resource(kT, 2), nullptr);     // the current file only
  EXPECT_EQ(ResError(), resNotFound);

  // A search starts at the current file and goes down. From a, ID 1 now gives "A1" and ID 3, which
  // lives above in b, is not found.
  UseResFile(a);  // files above the current one are left out
  EXPECT_EQ(Data(GetResource(kT, 1)), "A1");
  EXPECT_EQ(GetResource(kT, 3), nullptr);
  // A bad reference number sets the error and leaves the current file as it was.
  UseResFile(12345);
  EXPECT_EQ(ResError(), resFNotFound);
  EXPECT_EQ(CurResFile(), a);
  UseResFile(0);  // the system file
  EXPECT_EQ(CurResFile(), kSystemResFile);
  // From the system file there is nothing further down, so neither a nor b is searched.
  EXPECT_EQ(GetResource(kT, 1), nullptr);

  UseResFile(b);
  CloseResFile(b);  // the file below the closed current one becomes current
  EXPECT_EQ(CurResFile(), a);
  // The reference number became invalid with the first close, so closing it again is an error and
  // does not disturb a.
  CloseResFile(b);
  EXPECT_EQ(ResError(), resFNotFound);
  CloseResFile(0);  // never closes the system file
  EXPECT_EQ(ResError(), noErr);
  CloseResFile(a);
}

// Two opens of one path share a reference number and need two closes. The first close leaves the
// file usable; the second makes the number unknown.
TEST_F(ResourceManagerTest, OpeningAnOpenFileCountsTheOpen) {
  std::string path = WriteFork("f", ForkWith({{1, "x"}}));
  SInt16 first = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(first, 0);
  // Makes another file current first, so that a switch made by the second open would show.
  UseResFile(kSystemResFile);
  SInt16 again = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdPerm);
  EXPECT_EQ(again, first);
  EXPECT_EQ(CurResFile(), kSystemResFile);  // a second open does not switch
  CloseResFile(again);
  UseResFile(first);
  EXPECT_EQ(CurResFile(), first);  // still open
  CloseResFile(first);
  UseResFile(first);
  EXPECT_EQ(ResError(), resFNotFound);
}

// A failed open returns -1 and leaves the cause in ResError. The cases separate a missing file, an
// empty fork, a damaged map, a directory and a refused permission.
TEST_F(ResourceManagerTest, OpenErrors) {
  EXPECT_EQ(OpenResFileAtPath((fDir / "missing").c_str(), kResFileDataFork, fsRdPerm), -1);
  EXPECT_EQ(ResError(), fnfErr);
  // Asking for the resource fork of a path that does not exist is still "file not found". An
  // existing file without a companion gives eofErr instead, as checked below.
  EXPECT_EQ(OpenResFileAtPath((fDir / "missing").c_str(), kResFileResourceFork, fsRdPerm), -1);
  EXPECT_EQ(ResError(), fnfErr);
  std::string plain = WriteFork("plain", {});
  EXPECT_EQ(OpenResFileAtPath(plain.c_str(), kResFileDataFork, fsRdPerm), -1);
  EXPECT_EQ(ResError(), eofErr);  // empty fork
  EXPECT_EQ(OpenResFileAtPath(plain.c_str(), kResFileResourceFork, fsRdWrPerm), -1);
  EXPECT_EQ(ResError(), eofErr);  // no companion: an empty resource fork
  std::vector<uint8_t> damaged = fixture::Fork();
  // The four bytes at offset 12 of a resource fork are the map's length. A wrong value there must
  // be caught when the map is read, before a reference number is given out.
  PutBE32(&damaged[12], 97);
  std::string bad = WriteFork("bad", damaged);
  EXPECT_EQ(OpenResFileAtPath(bad.c_str(), kResFileDataFork, fsRdPerm), -1);
  EXPECT_EQ(ResError(), mapReadErr);
  EXPECT_EQ(OpenResFileAtPath(fDir.path().c_str(), kResFileDataFork, fsRdPerm), -1);
  EXPECT_EQ(ResError(), notAFileErr);

  // Root may write to a file whatever its mode bits say, so the refusal below can be seen just as
  // an ordinary user.
  if (!testsupport::IsRoot()) {
    std::string locked = WriteFork("locked", ForkWith({{1, "x"}}));
    // Mode 0444 removes write permission, so fsRdWrPerm fails while fsCurPerm can settle for
    // reading.
    chmod(locked.c_str(), 0444);
    EXPECT_EQ(OpenResFileAtPath(locked.c_str(), kResFileDataFork, fsRdWrPerm), -1);
    EXPECT_EQ(ResError(), permErr);
    SInt16 ref = OpenResFileAtPath(locked.c_str(), kResFileDataFork, fsCurPerm);  // falls back to read-only
    EXPECT_GT(ref, 0);
    CloseResFile(ref);
  }
}

// Add, change, rename and remove resources in a file created empty, write
// back, and read the file again: for both forks.
TEST_F(ResourceManagerTest, ChangesSurviveWriteBackInBothForks) {
  // Both forks go through the same three rounds: fill an empty file, change it, then read it back.
  // The handles of one round end with its close, so the next round fetches them again.
  for (ResFileFork fork : {kResFileDataFork, kResFileResourceFork}) {
    SCOPED_TRACE(fork == kResFileDataFork ? "data fork" : "resource fork");
    std::string path = fDir / (fork == kResFileDataFork ? "prefs-data" : "prefs-rsrc");
    ASSERT_EQ(CreateResFileAtPath(path.c_str(), fork, FourCC("Hlvk"), FourCC("pref")), noErr);
    // Creating does not overwrite: a path that already has the fork gives dupFNErr. It is tried
    // once more after the first close, when the fork holds resources.
    EXPECT_EQ(CreateResFileAtPath(path.c_str(), fork, FourCC("Hlvk"), FourCC("pref")), dupFNErr);
    const ResType kT = FourCC("Wrct");

    SInt16 ref = OpenResFileAtPath(path.c_str(), fork, fsRdWrPerm);
    ASSERT_GT(ref, 0) << ResError();
    EXPECT_EQ(Count1Types(), 0);
    Handle one = NewData("first");
    AddResource(one, kT, 128, P("Main"));
    ASSERT_EQ(ResError(), noErr);
    EXPECT_EQ(GetResAttrs(one), resChanged);
    // The handle already belongs to resource 128. Adding it a second time would give one handle
    // two owners.
    AddResource(one, kT, 129, nullptr);  // already a resource
    EXPECT_EQ(ResError(), addResFailed);
    Handle two = NewData("second");
    AddResource(two, kT, 129, nullptr);
    Handle gone = NewData("gone");
    // The single resource of its type, so that removing it later must also make the type
    // disappear.
    AddResource(gone, FourCC("TMP "), 1, nullptr);
    // Releasing would lose data that exists nowhere else yet, so the call succeeds without freeing
    // the handle and the contents can still be read.
    ReleaseResource(one);  // changed and not written: kept
    EXPECT_EQ(ResError(), noErr);
    EXPECT_EQ(Data(one), "first");
    CloseResFile(ref);  // writes and disposes of the handles
    ASSERT_EQ(ResError(), noErr);
    EXPECT_EQ(CreateResFileAtPath(path.c_str(), fork, 0, 0), dupFNErr);

    ref = OpenResFileAtPath(path.c_str(), fork, fsRdWrPerm);
    ASSERT_GT(ref, 0) << ResError();
    EXPECT_EQ(Count1Types(), 2);
    one = Get1NamedResource(kT, P("main"));
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(Data(one), "first");
    // The new text is longer than the stored one, 12 bytes against 5, so the written fork has to
    // make room for it. The handle must grow before the copy.
    SetHandleSize(one, 12);
    std::memcpy(*one, "first longer", 12);
    ChangedResource(one);
    // Writes this resource and clears its resChanged attribute, which is why the attributes are 0
    // right after.
    WriteResource(one);
    EXPECT_EQ(GetResAttrs(one), 0);
    two = Get1Resource(kT, 129);
    // Changes the ID from 129 to 130 and gives the resource a name. Its data is left alone, so the
    // last round must find "second" under the new name and nothing under 129.
    SetResInfo(two, 130, P("Renamed"));
    SetResAttrs(two, resPurgeable | resPreload);
    gone = Get1Resource(FourCC("TMP "), 1);
    // Removing takes the resource out of the file but keeps the handle alive. It becomes an
    // ordinary handle that the caller must dispose of, or the count in TearDown would be off by
    // one.
    RemoveResource(gone);
    ASSERT_EQ(ResError(), noErr);
    EXPECT_FALSE(HGetState(gone) & (1 << kHandleIsResourceBit));
    EXPECT_EQ(Data(gone), "gone");  // now the caller's
    DisposeHandle(gone);
    // Writes the remaining changes while the file stays open, and the close that follows finds the
    // file already up to date.
    UpdateResFile(ref);
    ASSERT_EQ(ResError(), noErr);
    CloseResFile(ref);

    ref = OpenResFileAtPath(path.c_str(), fork, fsRdPerm);
    ASSERT_GT(ref, 0) << ResError();
    // 'TMP ' went with its single resource, so just kT is left.
    EXPECT_EQ(Count1Types(), 1);
    EXPECT_EQ(Data(Get1Resource(kT, 128)), "first longer");
    EXPECT_EQ(Get1Resource(kT, 129), nullptr);
    Handle renamed = Get1NamedResource(kT, P("Renamed"));
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(Data(renamed), "second");
    // The attributes set before the write come back without resChanged, which describes the state
    // in memory.
    EXPECT_EQ(GetResAttrs(renamed), resPurgeable | resPreload);
    EXPECT_EQ(HomeResFile(renamed), ref);
    CloseResFile(ref);

    // For the resource fork the data goes into an AppleDouble companion, which also carries the
    // Finder info. The file itself exists but has no bytes.
    if (fork == kResFileResourceFork) {
      appledouble::Info info;
      ASSERT_EQ(appledouble::Read(path, &info), 0);
      // The Finder info stores the type first and the creator at offset 4, the reverse of the
      // order in which CreateResFileAtPath takes them.
      EXPECT_EQ(GetBE32(info.finderInfo), FourCC("pref"));
      EXPECT_EQ(GetBE32(info.finderInfo + 4), FourCC("Hlvk"));
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(st.st_size, 0);  // the data fork stays empty
    }
  }
}

// Shrinks one resource and checks that the rest of the fork comes through the rewrite: the other
// resource of the type, the second type, names, attributes and the application bytes in the
// reserved area.
TEST_F(ResourceManagerTest, RewriteKeepsUntouchedResourcesAndTheReservedArea) {
  // Shared with the store, so the test can still read the bytes after the close has ended the
  // store's use of them.
  auto bytes = std::make_shared<std::vector<uint8_t>>(fixture::Fork());
  SInt16 ref = OpenResFileWithStore(std::make_unique<MemoryForkStore>(bytes, true), fsRdWrPerm);
  ASSERT_GT(ref, 0);
  Handle hello = Get1Resource(FourCC("STR "), 128);
  // From 6 bytes to 3. The data behind it may move, so the checks below go through the offsets of
  // the parsed map.
  SetHandleSize(hello, 3);
  std::memcpy(*hello, "\2Yo", 3);
  ChangedResource(hello);
  Handle protectedOne = Get1Resource(FourCC("STR "), 129);
  // resProtected blocks marking, removing and renaming. Each call reports it in its own way:
  // resAttrErr, rmvResFailed and resAttrErr.
  ChangedResource(protectedOne);
  EXPECT_EQ(ResError(), resAttrErr);
  RemoveResource(protectedOne);
  EXPECT_EQ(ResError(), rmvResFailed);
  SetResInfo(protectedOne, 5, nullptr);
  EXPECT_EQ(ResError(), resAttrErr);
  // The changed resource is written by the close; no UpdateResFile is needed before it.
  CloseResFile(ref);
  ASSERT_EQ(ResError(), noErr);

  rsrcfork::Fork fork;
  ASSERT_EQ(rsrcfork::Parse(bytes->data(), bytes->size(), &fork), noErr);
  EXPECT_EQ(std::memcmp(&(*bytes)[128], "application data", 16), 0);
  ASSERT_EQ(fork.types.size(), 2u);
  const auto& strs = fork.types[0].resources;
  ASSERT_EQ(strs.size(), 2u);
  // Here dataOffset counts from the start of the fork and points at the data itself, so it indexes
  // the byte vector directly.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&(*bytes)[strs[0].dataOffset]), strs[0].dataLength), "\2Yo");
  EXPECT_EQ(strs[1].name, "Greeting");
  EXPECT_EQ(strs[1].attributes, resProtected);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&(*bytes)[strs[1].dataOffset]), strs[1].dataLength), "\2Hi");
  EXPECT_EQ(fork.types[1].resources[0].name, "List");
}

// The permission given at the open decides, not the store: changes are refused and the close
// leaves the bytes as they were.
TEST_F(ResourceManagerTest, ReadOnlyFilesRefuseChanges) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(fixture::Fork());
  // A copy and not a second pointer, because the store works on the shared vector itself.
  const std::vector<uint8_t> before = *bytes;
  SInt16 ref = OpenResFileWithStore(std::make_unique<MemoryForkStore>(bytes, true), fsRdPerm);
  ASSERT_GT(ref, 0);
  Handle h = Get1Resource(FourCC("STR "), 128);
  ChangedResource(h);
  EXPECT_EQ(ResError(), wrPermErr);
  SetResAttrs(h, 0);
  EXPECT_EQ(ResError(), wrPermErr);
  RemoveResource(h);
  EXPECT_EQ(ResError(), rmvResFailed);
  Handle added = NewData("x");
  AddResource(added, FourCC("NEW "), 1, nullptr);
  EXPECT_EQ(ResError(), addResFailed);
  // A refused add leaves the handle with the caller, so it is disposed of here.
  DisposeHandle(added);
  CloseResFile(ref);
  EXPECT_EQ(ResError(), noErr);
  EXPECT_EQ(*bytes, before);
}

// Follows a handle through its states: known but not loaded, loaded, released, and detached from
// its file.
TEST_F(ResourceManagerTest, ReleaseDetachAndDeferredLoading) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(fixture::Fork());
  SInt16 ref = OpenResFileWithStore(std::make_unique<MemoryForkStore>(bytes, true), fsRdWrPerm);
  ASSERT_GT(ref, 0);
  const ResType kStr = FourCC("STR ");

  // With loading off, the lookup gives a handle whose master pointer is null. The size can still
  // be asked for, and LoadResource then fills the same handle.
  SetResLoad(false);
  Handle h = Get1Resource(kStr, 128);
  // Turned on again before the assertions, so the later lookups in this test load their data.
  SetResLoad(true);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(*h, nullptr);
  EXPECT_EQ(GetResourceSizeOnDisk(h), 6);
  LoadResource(h);
  EXPECT_EQ(Data(h), "\x05Hello");

  ReleaseResource(h);
  EXPECT_EQ(ResError(), noErr);
  ReleaseResource(h);  // no longer a resource handle
  EXPECT_EQ(ResError(), resNotFound);

  Handle detached = Get1Resource(kStr, 128);
  DetachResource(detached);
  EXPECT_EQ(ResError(), noErr);
  // A detached handle has no home file, which is reported as -1.
  EXPECT_EQ(HomeResFile(detached), -1);
  // The file no longer knows the detached handle, so the lookup reads the resource again into a
  // new one.
  Handle fresh = Get1Resource(kStr, 128);
  EXPECT_NE(fresh, detached);
  ChangedResource(fresh);
  DetachResource(fresh);
  EXPECT_EQ(ResError(), resAttrErr);  // changed data stays with the file
  CloseResFile(ref);
  EXPECT_EQ(Data(detached), "\x05Hello");  // survives the close
  // Detaching made this handle the caller's, so the close did not free it.
  DisposeHandle(detached);
}

// Takes 200 fresh IDs and then makes an allocation fail during a load. Neither may harm the file:
// the close must still write all 202 resources.
TEST_F(ResourceManagerTest, UniqueIDsAndMemoryFailures) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(ForkWith({{1, "a"}, {2, "b"}}));
  SInt16 ref = OpenResFileWithStore(std::make_unique<MemoryForkStore>(bytes, true), fsRdWrPerm);
  ASSERT_GT(ref, 0);
  for (int i = 0; i < 200; ++i) {
    ResID id = Unique1ID(FourCC("TEST"));
    EXPECT_NE(id, 1);
    EXPECT_NE(id, 2);
    Handle h = NewData("u");
    // Adding the resource before the next round makes its ID taken. Were it left out, Unique1ID
    // could hand out the same number again.
    AddResource(h, FourCC("TEST"), id, nullptr);
    ASSERT_EQ(ResError(), noErr);
  }
  EXPECT_EQ(Count1Resources(FourCC("TEST")), 202);

  // Resource 1 has not been loaded yet, so the lookup needs memory for its data. With the
  // countdown at 1 that fails with memFullErr; after it is set back to 0 the same lookup succeeds,
  // so the failure left no half-loaded entry behind.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(Get1Resource(FourCC("TEST"), 1), nullptr);
  EXPECT_EQ(ResError(), memFullErr);
  SetMemoryFailureCountdown(0);
  EXPECT_EQ(Data(Get1Resource(FourCC("TEST"), 1)), "a");
  CloseResFile(ref);
  ASSERT_EQ(ResError(), noErr);

  rsrcfork::Fork fork;
  ASSERT_EQ(rsrcfork::Parse(bytes->data(), bytes->size(), &fork), noErr);
  EXPECT_EQ(fork.types[0].resources.size(), 202u);
}

// A failed update must lose nothing: the fork keeps its old bytes and the added resource stays
// pending, so a second update can write it.
TEST_F(ResourceManagerTest, FailedWriteBackKeepsTheChanges) {
  auto bytes = std::make_shared<std::vector<uint8_t>>(fixture::Fork());
  // A store that refuses writes once, as a full disk would.
  class FlakyStore : public MemoryForkStore {
   public:
    using MemoryForkStore::MemoryForkStore;
    // Clears the flag before failing, so just the first write is refused. The base class is not
    // called then, which leaves the shared bytes untouched.
    OSErr WriteAll(const std::vector<uint8_t>& b) override {
      if (fFail) {
        fFail = false;
        return dskFulErr;
      }
      return MemoryForkStore::WriteAll(b);
    }
    bool fFail = true;
  };
  const std::vector<uint8_t> before = *bytes;
  SInt16 ref = OpenResFileWithStore(std::make_unique<FlakyStore>(bytes, true), fsRdWrPerm);
  ASSERT_GT(ref, 0);
  Handle h = NewData("new");
  AddResource(h, FourCC("NEW "), 7, nullptr);
  UpdateResFile(ref);
  EXPECT_EQ(ResError(), dskFulErr);
  EXPECT_EQ(*bytes, before);
  // Nothing is marked as changed again in between. This update succeeds because the first one left
  // its changes pending.
  UpdateResFile(ref);
  EXPECT_EQ(ResError(), noErr);
  CloseResFile(ref);
  rsrcfork::Fork fork;
  ASSERT_EQ(rsrcfork::Parse(bytes->data(), bytes->size(), &fork), noErr);
  // The two types of the fixture and the added 'NEW '.
  EXPECT_EQ(fork.types.size(), 3u);
}

// Reads strings by index from list 200, first intact and then with bytes overwritten in memory.
// Indexes start at 1, and a string that cannot be read comes back empty.
TEST_F(ResourceManagerTest, IndexedStringsOfAListAndItsDamage) {
  std::string path = WriteFork("fixture.rsrc", fixture::Fork());
  SInt16 ref = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(ref, 0) << ResError();
  Str255 s;
  auto text = [&](SInt16 index) {
    // A length of 9 beforehand shows whether the call really sets the string to empty; if it left
    // the buffer alone, the result would have 9 characters.
    s[0] = 9;
    GetIndString(s, 200, index);
    return std::string(reinterpret_cast<char*>(s + 1), s[0]);
  };
  EXPECT_EQ(text(1), "a");
  EXPECT_EQ(text(2), "bc");
  EXPECT_EQ(text(3), "");
  EXPECT_EQ(text(0), "");
  s[0] = 9;
  GetIndString(s, 201, 1);
  EXPECT_EQ(s[0], 0);

  // A count or a length that runs past the list gives an empty string.
  Handle list = GetResource(FourCC("STR#"), 200);
  ASSERT_NE(list, nullptr);
  (*list)[1] = 3;
  // The count now claims three strings, but the second ends at byte 7, which is the end of the
  // list. The damage is seen because GetIndString reads through the handle that was just changed.
  EXPECT_EQ(text(3), "");
  (*list)[4] = 40;
  // Byte 4 is the length of the second string. Forty characters would end at 5 + 40 = 45 in a list
  // of 7 bytes, while the first string in front of it can still be read.
  EXPECT_EQ(text(2), "");
  EXPECT_EQ(text(1), "a");
  CloseResFile(ref);
}
