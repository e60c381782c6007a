/*
 * Checks the general preferences class against real files under a private platform root: making,
 * reopening, updating, recreating and falling back. Most tests write through one object and read
 * through another or after a Close, so that the answer comes from the file and not from memory.
 * Items live in the resource fork, which is stored in a "._" companion beside the data file, and
 * its bytes, times and owner are inspected directly. The tests of ownership run in child
 * processes, since a process that has given up its user IDs could not carry on with the other
 * tests.
 */
#include "appframework/ZPreferences.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/Folders.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "tests/fixtures/TestSupport.h"

namespace {

constexpr OSType kCreator = 0x52576876;  // 'RWhv'
constexpr OSType kPrefType = 0x50726566;  // 'Pref'
constexpr ResType kItem = 0x54657374;     // 'Test'
const char* const kFolder = "Halvik Utilities Preferences";
const char* const kFile = "Tester Prefs";

// Nothing is cut here, so the string must not exceed the 63 characters that a Str63 holds.
void SetP(Str63 out, const std::string& s) {
  out[0] = UInt8(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

std::vector<unsigned char> P(const std::string& s) {
  std::vector<unsigned char> p(1, UInt8(s.size()));
  p.insert(p.end(), s.begin(), s.end());
  return p;
}

// The folder name, the answer of IsValid and a count of Load calls are open to the tests, so they
// can steer the opening and see what it did.
class TestPrefs : public ZPreferences {
 public:
  explicit TestPrefs(std::string folder = kFolder) : ZPreferences(kCreator, kPrefType), fFolder(std::move(folder)) {}
  void GetFileName(Str63 fileName, Str63 folderName) override {
    SetP(fileName, kFile);
    SetP(folderName, fFolder);
  }
  Boolean IsValid() override { return fValid; }
  OSErr Load() override {
    ++fLoads;
    return noErr;
  }
  bool fValid = true;
  int fLoads = 0;
  std::string fFolder;
};

std::string HomeOf(uid_t uid) {
  struct passwd* pw = ::getpwuid(uid);
  return pw && pw->pw_dir ? pw->pw_dir : "/";
}

// lstat describes a link itself and not its target. On failure the test is marked as failed and
// the zeroed structure is returned.
struct stat StatOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(0, ::lstat(path.c_str(), &st)) << path;
  return st;
}

class FrameworkPrefs : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
  // These initializers run in the order of declaration: root has to come first, and folder before
  // the two paths built from it.
  std::string folder = root.path() + HomeOf(::getuid()) + "/Library/Preferences/" + kFolder;
  std::string file = folder + "/" + kFile;
  std::string companion = folder + "/._" + kFile;

  // A test that stops at a failed ASSERT may leave the countdown running, and it would then hit
  // the next test.
  void TearDown() override { SetMemoryFailureCountdown(0); }

  static std::string ReadItem(ZPreferences& prefs, ResType type, ResID id) {
    char buffer[256];
    Size size = 0;
    if (!prefs.ReadData(type, id, buffer, sizeof buffer, &size)) return "<none>";
    // The size is that of the whole item, so it is limited to the buffer before the copy.
    return std::string(buffer, size_t(size < Size(sizeof buffer) ? size : Size(sizeof buffer)));
  }
  static OSErr Write(ZPreferences& prefs, ResID id, const std::string& bytes, const char* name = nullptr) {
    // The Pascal name is kept in a local variable so that its bytes stay valid during the call;
    // without a name, null is passed.
    auto p = name ? P(name) : std::vector<unsigned char>();
    return prefs.WriteData(kItem, id, bytes.data(), Size(bytes.size()), name ? p.data() : nullptr);
  }
};

TEST_F(FrameworkPrefs, CreatesTheFileAndKeepsItemsAcrossClose) {
  {
    TestPrefs prefs;
    // Before it is opened nothing is opened or made: writes do nothing and
    // answer 0, as for a file that cannot be used; reads find nothing.
    EXPECT_EQ(noErr, prefs.OpenFile(fsRdWrPerm));
    EXPECT_FALSE(prefs.CanWrite());
    EXPECT_EQ(noErr, Write(prefs, 128, "early"));
    EXPECT_EQ(noErr, prefs.WriteNamedData(kItem, P("named").data(), "x", 1));
    Handle early = NewHandle(1);
    EXPECT_EQ(noErr, prefs.WriteResource(kItem, 130, early, nullptr));
    EXPECT_EQ("<none>", ReadItem(prefs, kItem, 128));
    EXPECT_EQ(ZPreferences::kNotOpened, prefs.GetState());
    EXPECT_EQ(0, prefs.GetRefNum());
    EXPECT_NE(0, ::access(folder.c_str(), F_OK));
    ASSERT_EQ(noErr, prefs.Open());
    EXPECT_EQ(ZPreferences::kReadWrite, prefs.GetState());
    EXPECT_EQ(1, prefs.fLoads);
    EXPECT_EQ(0, ::access(file.c_str(), F_OK));
    EXPECT_EQ(0, ::access(companion.c_str(), F_OK));
    FInfo info{};
    FSSpec spec;
    prefs.GetFileSpec(&spec);
    ASSERT_EQ(noErr, FSpGetFInfo(&spec, &info));
    EXPECT_EQ(kPrefType, info.fdType);
    EXPECT_EQ(kCreator, info.fdCreator);

    EXPECT_EQ("<none>", ReadItem(prefs, kItem, 128));  // nothing was kept from before
    ASSERT_EQ(noErr, Write(prefs, 128, "alpha"));
    prefs.Close();  // the next access reopens
    EXPECT_EQ(0, prefs.GetRefNum());
    EXPECT_EQ("alpha", ReadItem(prefs, kItem, 128));
    ASSERT_EQ(noErr, Write(prefs, 128, "longer alpha"));
    char small[3];
    Size size = 0;
    ASSERT_TRUE(prefs.ReadData(kItem, 128, small, sizeof small, &size));
    // The size reports the whole item, 12 bytes for "longer alpha", though only the 3 that fit are
    // copied. A caller learns from it that its buffer was too small.
    EXPECT_EQ(12, size);
    EXPECT_EQ(0, std::memcmp(small, "lon", 3));
    EXPECT_FALSE(prefs.ReadData(kItem, 129, small, sizeof small, &size));
  }
  TestPrefs again;
  ASSERT_EQ(noErr, again.Open());
  EXPECT_EQ("longer alpha", ReadItem(again, kItem, 128));
}

// Three named writes use two names, so they leave two resources, and the nameless handle adds the
// third. Had "Window A" been added again instead of updated, the count would be 4.
TEST_F(FrameworkPrefs, NamedItemsAreUpdatedByNameAndAddedWithAPositiveID) {
  TestPrefs prefs;
  ASSERT_EQ(noErr, prefs.Open());
  ASSERT_EQ(noErr, Write(prefs, ZPreferences::kNamedItemID, "one", "Window A"));
  ASSERT_EQ(noErr, Write(prefs, ZPreferences::kNamedItemID, "two", "Window B"));
  ASSERT_EQ(noErr, Write(prefs, ZPreferences::kNamedItemID, "three", "Window A"));
  // A handle write with bit 15 set and no name gets a fresh ID too.
  Handle h = NewHandle(4);
  std::memcpy(*h, "four", 4);
  ASSERT_EQ(noErr, prefs.WriteResource(kItem, ResID(-5), h));

  SInt16 saved = CurResFile();
  // The Count1 and Get1 calls work on the current file only, so the preferences file is made
  // current for the check and the former one is put back after it.
  UseResFile(prefs.GetRefNum());
  EXPECT_EQ(3, Count1Resources(kItem));
  for (SInt16 i = 1; i <= Count1Resources(kItem); ++i) {
    Handle r = Get1IndResource(kItem, i);
    ResID id = 0;
    ResType type = 0;
    Str255 name;
    GetResInfo(r, &id, &type, name);
    // Also holds for the handle written under -5: that ID itself must not be used.
    EXPECT_GE(id, 0);
  }
  UseResFile(saved);
  char buffer[16];
  Size size = 0;
  auto a = P("Window A");
  ASSERT_TRUE(prefs.ReadNamedData(kItem, a.data(), buffer, sizeof buffer, &size));
  EXPECT_EQ("three", std::string(buffer, size_t(size)));
}

TEST_F(FrameworkPrefs, UnchangedBytesLeaveTheFileAlone) {
  TestPrefs prefs;
  ASSERT_EQ(noErr, prefs.Open());
  ASSERT_EQ(noErr, Write(prefs, 128, "same"));
  Handle h = NewHandle(5);
  std::memcpy(*h, "named", 5);
  ASSERT_EQ(noErr, prefs.WriteNamedResource(kItem, P("N").data(), h));
  // Everything pending has to be on disk before the time is set back, or a late write would change
  // the time again.
  prefs.Close();
  struct timeval old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(0, ::utimes(companion.c_str(), old));

  // The write reopens the file and finds equal bytes. Opening, comparing and closing must all
  // leave the file unwritten, which the old time proves.
  ASSERT_EQ(noErr, Write(prefs, 128, "same"));
  h = NewHandle(5);
  std::memcpy(*h, "named", 5);
  ASSERT_EQ(noErr, prefs.WriteNamedResource(kItem, P("N").data(), h));
  prefs.Close();
  EXPECT_EQ(1000000000, StatOf(companion).st_mtime);

  // The counter-check: a real change does move the time, so the equality above is not due to a
  // time that never changes.
  ASSERT_EQ(noErr, Write(prefs, 128, "diff"));
  prefs.Close();
  EXPECT_NE(1000000000, StatOf(companion).st_mtime);
}

// The file's damage decides: a missing, empty or damaged file is made anew,
// a stale one is reset, and nothing else in the folder is touched.
TEST_F(FrameworkPrefs, DamagedOrStaleFileIsRecreated) {
  struct Case {
    const char* what;
    std::vector<uint8_t> forkBytes;       // written into the resource fork
    std::vector<uint8_t> companionBytes;  // or over the whole companion
    bool valid;
  };
  std::vector<uint8_t> garbage(600, 0xA5);
  std::vector<uint8_t> truncated(30, 0);
  truncated[0] = 0x00, truncated[1] = 0x05, truncated[2] = 0x16, truncated[3] = 0x07;
  // Each case spoils one thing only: the resource fork, the whole companion, or the answer of
  // IsValid for a file that is otherwise sound.
  const Case cases[] = {
      {"garbage map", garbage, {}, true},
      {"truncated companion", {}, truncated, true},
      {"stale contents", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // This object ends with its block, so the file is closed before it is damaged from outside.
      TestPrefs prefs;
      ASSERT_EQ(noErr, prefs.Open());
      ASSERT_EQ(noErr, Write(prefs, 128, "old"));
    }
    testsupport::WriteFile(folder + "/neighbour", std::string("keep me"));
    if (!c.companionBytes.empty()) testsupport::WriteFile(companion, c.companionBytes);
    if (!c.forkBytes.empty()) {
      // Used only for its file spec; Locate finds the file without opening it as a resource file.
      TestPrefs locator;
      ASSERT_EQ(noErr, locator.Locate(kOnSystemDisk));
      FSSpec spec;
      locator.GetFileSpec(&spec);
      FSIORefNum ref = 0;
      ASSERT_EQ(noErr, FSpOpenRF(&spec, fsRdWrPerm, &ref));
      SInt32 count = SInt32(c.forkBytes.size());
      // Emptied first, so that the fork holds nothing but the new bytes and no rest of the old
      // map.
      ASSERT_EQ(noErr, SetEOF(ref, 0));
      ASSERT_EQ(noErr, FSWrite(ref, &count, c.forkBytes.data()));
      ASSERT_EQ(noErr, FSClose(ref));
    }
    TestPrefs prefs;
    prefs.fValid = c.valid;
    ASSERT_EQ(noErr, prefs.Open());
    EXPECT_EQ(ZPreferences::kReadWrite, prefs.GetState());
    // The old item must be gone in each case, even for the stale file, whose resources could still
    // have been read.
    EXPECT_EQ("<none>", ReadItem(prefs, kItem, 128));
    ASSERT_EQ(noErr, Write(prefs, 128, "new"));
    EXPECT_EQ("new", ReadItem(prefs, kItem, 128));
    prefs.Close();
    EXPECT_EQ(std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}), testsupport::ReadFile(folder + "/neighbour"));
  }
}

// Out of memory says nothing about the file: whichever allocation fails, the
// stored settings survive.
TEST_F(FrameworkPrefs, OutOfMemoryNeverCostsTheSettings) {
  {
    TestPrefs prefs;
    ASSERT_EQ(noErr, prefs.Open());
    ASSERT_EQ(noErr, Write(prefs, 128, "precious"));
  }
  int memFailures = 0;
  // The n-th allocation fails in run n, so the failure moves step by step through the opening.
  // Runs with n beyond the last allocation open normally.
  for (long n = 1; n <= 30; ++n) {
    SCOPED_TRACE(n);
    TestPrefs prefs;
    // Done before the countdown starts, so that it counts the allocations of OpenFile alone.
    ASSERT_EQ(noErr, prefs.Locate(kOnSystemDisk));
    SetMemoryFailureCountdown(n);
    OSErr err = prefs.OpenFile(fsCurPerm);
    SetMemoryFailureCountdown(0);
    if (err == memFullErr) ++memFailures;
    // A run that succeeds must show the item at once; one that failed is judged by the fresh
    // object below, without any failure set.
    if (err == noErr) {
      EXPECT_EQ("precious", ReadItem(prefs, kItem, 128));
    }
    prefs.Close();
    TestPrefs check;
    ASSERT_EQ(noErr, check.Open());
    EXPECT_EQ("precious", ReadItem(check, kItem, 128));
  }
  // Makes sure that the failures really reached the opening; otherwise the loop would prove
  // nothing.
  EXPECT_GT(memFailures, 0);
}

// A subfolder name taken by a file leaves the preferences unavailable: reads
// come from the program's own resources, writes do nothing.
TEST_F(FrameworkPrefs, UnavailablePreferencesFallThroughToTheProgram) {
  std::string prefsFolder = root.path() + HomeOf(::getuid()) + "/Library/Preferences";
  testsupport::MakeDirs(prefsFolder);
  testsupport::WriteFile(prefsFolder + "/Taken", std::string("a file"));
  std::string program = root.path() + "/program.rsrc";
  ASSERT_EQ(noErr, CreateResFileAtPath(program.c_str(), kResFileDataFork, 0, 0));
  SInt16 saved = CurResFile();
  SInt16 programRef = OpenResFileAtPath(program.c_str(), kResFileDataFork, fsRdWrPerm);
  ASSERT_GT(programRef, 0);
  Handle h = NewHandle(7);
  std::memcpy(*h, "program", 7);
  // From here on the handle belongs to the program's resource file and is released when that file
  // is closed.
  AddResource(h, kItem, 128, P("").data());
  ASSERT_EQ(noErr, ResError());

  {
    TestPrefs prefs("Taken");
    // Locate reports the problem, while Open below answers noErr and only sets the state, so a
    // program can go on without its preferences.
    EXPECT_EQ(dirNFErr, prefs.Locate(kOnSystemDisk));
    ASSERT_EQ(noErr, prefs.Open());
    EXPECT_EQ(ZPreferences::kUnavailable, prefs.GetState());
    // ReadData is not confined to the preferences file: with none open, the search reaches the
    // program's file, which is the current one.
    EXPECT_EQ("program", ReadItem(prefs, kItem, 128));
    EXPECT_EQ(noErr, Write(prefs, 129, "lost"));
    EXPECT_EQ("<none>", ReadItem(prefs, kItem, 129));
    EXPECT_FALSE(prefs.CanWrite());
    EXPECT_EQ(programRef, CurResFile());
  }
  CloseResFile(programRef);
  UseResFile(saved);
}

// Runs `body` in a child process and answers its exit status (0 when it
// passed; the body returns a line number of the failed check).
int InChild(int (*body)(const std::string&), const std::string& arg) {
  pid_t pid = ::fork();
  // _exit skips the handlers and buffers copied from the parent, so the child neither repeats its
  // output nor runs its cleanup.
  if (pid == 0) ::_exit(body(arg));
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child ended by a signal has no exit status and is reported as 200, so it does not pass for
  // success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

#define CHILD_CHECK(cond) \
  if (!(cond)) return __LINE__ % 200 + 1

int OpenAsNobodyWithRootPrivileges(const std::string&) {
  struct passwd* pw = ::getpwnam("nobody");
  CHILD_CHECK(pw);
  // The real user becomes nobody while the effective and saved IDs stay root, as in a program
  // started by a user but running with root's rights.
  CHILD_CHECK(::setresuid(pw->pw_uid, 0, 0) == 0);
  TestPrefs prefs;
  CHILD_CHECK(prefs.Open() == noErr);
  CHILD_CHECK(prefs.GetState() == ZPreferences::kReadWrite);
  // Whatever Open does to make files for the real user, the program must have its effective rights
  // back afterwards.
  CHILD_CHECK(::geteuid() == 0);
  std::string bytes = "settings";
  CHILD_CHECK(prefs.WriteData(kItem, 128, bytes.data(), Size(bytes.size())) == noErr);
  prefs.Close();
  return 0;
}

int WriteToAReadOnlyFile(const std::string& companion) {
  struct passwd* pw = ::getpwnam("nobody");
  CHILD_CHECK(pw);
  // All three IDs are given up here, because a remaining root ID would let writes through whatever
  // the file's mode says.
  CHILD_CHECK(::setresuid(pw->pw_uid, pw->pw_uid, pw->pw_uid) == 0);
  TestPrefs prefs;
  CHILD_CHECK(prefs.Open() == noErr);
  CHILD_CHECK(prefs.GetState() == ZPreferences::kReadOnly);
  auto before = testsupport::ReadFile(companion);
  std::string bytes = "changed";
  CHILD_CHECK(prefs.WriteData(kItem, 128, bytes.data(), Size(bytes.size())) == noErr);
  // An existing item and a new one are both tried, since changing and adding are different
  // operations; both answer 0 and change nothing.
  CHILD_CHECK(prefs.WriteData(kItem, 300, bytes.data(), Size(bytes.size())) == noErr);
  CHILD_CHECK(prefs.GetState() == ZPreferences::kReadOnly);
  CHILD_CHECK(!prefs.CanWrite());
  char buffer[16];
  Size size = 0;
  // The size must be 8, the length of "settings" as stored by the other child, and not 7 as for
  // "changed".
  CHILD_CHECK(prefs.ReadData(kItem, 128, buffer, sizeof buffer, &size) && size == 8);
  CHILD_CHECK(std::memcmp(buffer, "settings", 8) == 0);
  prefs.Close();
  CHILD_CHECK(testsupport::ReadFile(companion) == before);
  return 0;
}

TEST_F(FrameworkPrefs, RealUserOwnsWhatAPrivilegedProgramCreates) {
  if (!testsupport::IsRoot()) GTEST_SKIP() << "needs root to switch users";
  struct passwd* pw = ::getpwnam("nobody");
  if (!pw) GTEST_SKIP() << "no user nobody";
  uid_t uid = pw->pw_uid;
  gid_t gid = pw->pw_gid;
  std::string home = root.path() + pw->pw_dir;
  testsupport::MakeDirs(home);
  ASSERT_EQ(0, ::chown(home.c_str(), uid, gid));
  // The other user has to be able to pass through the root folder to reach the home inside it.
  ASSERT_EQ(0, ::chmod(root.path().c_str(), 0755));
  std::string nFolder = home + "/Library/Preferences/" + kFolder;
  std::string nFile = nFolder + "/" + kFile;
  std::string nCompanion = nFolder + "/._" + kFile;

  ASSERT_EQ(0, InChild(OpenAsNobodyWithRootPrivileges, ""));
  struct Expect {
    std::string path;
    mode_t mode;
  };
  for (const Expect& e : {Expect{home + "/Library/Preferences", 0755}, Expect{nFolder, 0755},
                          Expect{nFile, 0644}, Expect{nCompanion, 0644}}) {
    SCOPED_TRACE(e.path);
    struct stat st = StatOf(e.path);
    EXPECT_EQ(uid, st.st_uid);
    // The mask removes the file type and keeps the permission and special bits, so a stray setuid
    // or sticky bit would fail here too.
    EXPECT_EQ(e.mode, st.st_mode & 07777);
  }

  // Handed to root, the file is read-only to its user.
  for (const std::string& path : {nFile, nCompanion}) {
    // Both halves change owner, as the items are in the companion. With mode 0644 the user can
    // still read them but no longer write.
    ASSERT_EQ(0, ::chown(path.c_str(), 0, 0));
    ASSERT_EQ(0, ::chmod(path.c_str(), 0644));
  }
  EXPECT_EQ(0, InChild(WriteToAReadOnlyFile, nCompanion));
}

}  // namespace
