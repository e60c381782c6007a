// The POSIX service table: Darwin's flags and records translated, resource
// forks beside files, deletion that spares other links, range locks seen by
// another process, and temporary files made exclusively.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/PosixServiceTable.h"
#include "platform/posix/DarwinErrno.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Bound during static initialization, so gPosixServices must already point to its table by then.
// The tests below make their service calls through this reference.
const PosixServiceTable& T = *gPosixServices;

std::string FileContents(const std::string& path) {
  std::vector<uint8_t> b = testsupport::ReadFile(path);
  // Built from the byte range, so zero bytes inside a file are kept and compared.
  return std::string(b.begin(), b.end());
}

// Sets TMPDIR for the life of the object.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const std::string& value) {
    // The pointer from getenv may become invalid once setenv changes the variable, so the old
    // value is copied into fOld before that.
    const char* old = std::getenv("TMPDIR");
    // Remembers that the variable existed at all: an empty TMPDIR is put back as empty, and one
    // that was unset is unset again.
    fHad = old != nullptr;
    if (old) fOld = old;
    ::setenv("TMPDIR", value.c_str(), 1);
  }
  ~ScopedTmpDir() {
    if (fHad)
      ::setenv("TMPDIR", fOld.c_str(), 1);
    else
      ::unsetenv("TMPDIR");
  }

 private:
  bool fHad;
  std::string fOld;
};

TEST(PosixServiceTable, OpenTakesDarwinsFlags) {
  testsupport::TempDir dir;
  std::string path = dir / "new";
  int fd = T.open(path.c_str(), darwin::kO_RDWR | darwin::kO_CREAT | darwin::kO_EXCL);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(5, T.write(fd, "hello", 5));
  EXPECT_EQ(0, T.close(fd));
  errno = 0;
  // The file now exists, so creating it exclusively a second time must fail.
  EXPECT_EQ(-1, T.open(path.c_str(), darwin::kO_RDWR | darwin::kO_CREAT | darwin::kO_EXCL));
  EXPECT_EQ(darwin::kEEXIST, errno);
  errno = 0;
  // A flag that cannot be translated fails the whole open. Dropping it silently would hand the
  // caller a descriptor without the lock it asked for.
  EXPECT_EQ(-1, T.open(path.c_str(), darwin::kO_RDONLY | darwin::kO_SHLOCK));  // no counterpart here
  EXPECT_EQ(darwin::kEINVAL, errno);
  // Truncation is seen in the contents: the five bytes of "hello" are gone after the open.
  fd = T.open(path.c_str(), darwin::kO_WRONLY | darwin::kO_TRUNC);
  ASSERT_GE(fd, 0);
  T.close(fd);
  EXPECT_EQ("", FileContents(path));

  EXPECT_EQ(-1, T.createExclusively(path.c_str(), 0600));
  fd = T.createExclusively((dir / "excl").c_str(), 0640);
  ASSERT_GE(fd, 0);
  T.close(fd);
  UInt16 mode = 0;
  // The return value and the output both carry the file type together with the permission bits,
  // hence S_IFREG beside 0640.
  EXPECT_EQ(SInt32(S_IFREG | 0640), T.mode((dir / "excl").c_str(), &mode));
  EXPECT_EQ(S_IFREG | 0640, mode);
  EXPECT_EQ(0, T.setMode((dir / "excl").c_str(), 0604));
  // The output pointer may be null when only the returned mode is wanted. The mask removes the
  // file type before the comparison.
  EXPECT_EQ(0604u, T.mode((dir / "excl").c_str(), nullptr) & 07777u);
  EXPECT_EQ(-1, T.mode((dir / "missing").c_str(), &mode));
  errno = 0;
  EXPECT_EQ(-1, T.close(-5));
  EXPECT_EQ(darwin::kEBADF, errno);
}

TEST(PosixServiceTable, ResourceForkFallsBackToTheAppleDoubleFile) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "doc", std::string("data"));
  // The companion has the same name with "._" in front. Its contents differ from the file's own,
  // so the read below shows which of the two was opened.
  testsupport::WriteFile(dir / "._doc", std::string("companion"));
  int fd = T.openResourceFork((dir / "doc").c_str(), darwin::kO_RDONLY);
  ASSERT_GE(fd, 0);
  char buf[16] = {};
  // "companion" has 9 bytes. The buffer of 16 starts zeroed, so the text is terminated for the
  // string comparison.
  EXPECT_EQ(9, T.read(fd, buf, sizeof buf));
  EXPECT_STREQ("companion", buf);
  T.close(fd);
  errno = 0;
  // Neither "none" nor a companion exists here, so the fallback fails as well and ENOENT is
  // reported.
  EXPECT_EQ(-1, T.openResourceFork((dir / "none").c_str(), darwin::kO_RDONLY));
  EXPECT_EQ(darwin::kENOENT, errno);
}

TEST(PosixServiceTable, DeletingSparesTheDataOfOtherLinks) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "a", std::string("shared data"));
  // Both names now lead to one set of data. A deletion that emptied the file before unlinking it
  // would empty "b" too.
  ASSERT_EQ(0, ::link((dir / "a").c_str(), (dir / "b").c_str()));
  EXPECT_TRUE(T.deleteFile((dir / "a").c_str()));
  EXPECT_EQ("shared data", FileContents(dir / "b"));
  // A failed unlink leaves the file whole too.
  ASSERT_EQ(0, ::mkdir((dir / "sub").c_str(), 0755));
  testsupport::WriteFile(dir / "sub/c", std::string("keep"));
  // Root is not held back by folder permissions, so the failing unlink can be arranged only for an
  // ordinary user.
  if (!testsupport::IsRoot()) {
    // Removing a name needs write permission on its folder, not on the file, so taking that away
    // makes the unlink fail.
    ASSERT_EQ(0, ::chmod((dir / "sub").c_str(), 0555));
    EXPECT_FALSE(T.deleteFile((dir / "sub/c").c_str()));
    EXPECT_EQ("keep", FileContents(dir / "sub/c"));
  }
  EXPECT_FALSE(T.deleteFile((dir / "missing").c_str()));
}

TEST(PosixServiceTable, SeekLengthAndTruncateAreSixtyFourBit) {
  testsupport::TempDir dir;
  int fd = T.open((dir / "f").c_str(), darwin::kO_RDWR | darwin::kO_CREAT);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(10, T.write(fd, "0123456789", 10));
  EXPECT_EQ(3, T.seek(fd, 3, SEEK_SET));
  EXPECT_EQ(10, T.length(fd));
  EXPECT_EQ(3, T.seek(fd, 0, SEEK_CUR));  // the length left the position alone
  // This is 5368709127, beyond 32 bits. Cut to 32 bits it would become 1073741831, so a narrowed
  // size or offset shows in the checks.
  const SInt64 big = (5LL << 30) + 7;
  // A file system may refuse a file this long, and the large checks run only if it was accepted.
  if (T.truncate(fd, UInt64(big)) == 0) {
    EXPECT_EQ(big, T.length(fd));
    EXPECT_EQ(big - 1, T.seek(fd, -1, SEEK_END));
  }
  EXPECT_EQ(0, T.truncate(fd, 4));
  EXPECT_EQ(4, T.length(fd));
  EXPECT_EQ(-1, T.length(-5));
  T.close(fd);
}

TEST(PosixServiceTable, StatRecordsInDarwinsLayout) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "f", std::string("12345"));
  ASSERT_EQ(0, ::symlink("f", (dir / "l").c_str()));
  darwin::Stat* record = nullptr;
  // The table allocates the record and returns it through the pointer. One record serves both the
  // link and the descriptor below and goes back through T.free at the end.
  ASSERT_TRUE(T.allocateStat(&record));
  struct stat host {};
  ASSERT_EQ(0, ::lstat((dir / "l").c_str(), &host));
  // Describes the link itself, so its type and serial number match the host's lstat and not those
  // of "f".
  ASSERT_TRUE(T.statLink((dir / "l").c_str(), record));
  EXPECT_EQ(S_IFLNK, T.fileTypeOfStat(record));
  EXPECT_EQ(UInt64(host.st_ino), T.serialNumber(record));
  EXPECT_EQ(S_IFREG, T.fileType((dir / "l").c_str()));  // follows the link
  // Type 0 means that there is no answer, here for a missing path and further down for a null
  // record.
  EXPECT_EQ(0, T.fileType((dir / "missing").c_str()));
  int fd = T.open((dir / "f").c_str(), darwin::kO_RDONLY);
  ASSERT_TRUE(T.statDescriptor(fd, record));
  ASSERT_EQ(0, ::fstat(fd, &host));
  EXPECT_EQ(5, record->st_size);
  EXPECT_EQ(SInt64(host.st_mtime), T.modificationTime(record));
  EXPECT_EQ(SInt64(host.st_ctime), T.statusChangeTime(record));
  T.close(fd);
  EXPECT_EQ(0, T.fileTypeOfStat(nullptr));
  EXPECT_EQ(0, T.modificationTime(nullptr));
  // For a null record the serial number is all ones, while the type and the time give 0.
  EXPECT_EQ(~UInt64(0), T.serialNumber(nullptr));
  T.free(record);
}

TEST(PosixServiceTable, LeafNamesFitOrFail) {
  char* copy = nullptr;
  // With true the function allocates the copy itself and the size of 0 is not a limit. The caller
  // releases the copy with std::free.
  ASSERT_TRUE(T.leafName("/a/b/leaf.txt", &copy, true, 0));
  EXPECT_STREQ("leaf.txt", copy);
  std::free(copy);
  char small[5];
  char* into = small;
  // With false the name goes into the caller's buffer, and the size includes the terminator.
  // "toolong" needs 8 bytes and fails, while "four" needs exactly the 5 there are.
  EXPECT_FALSE(T.leafName("/a/toolong", &into, false, sizeof small));
  EXPECT_TRUE(T.leafName("/a/four", &into, false, sizeof small));
  EXPECT_STREQ("four", small);
  char six[6];
  into = six;
  EXPECT_TRUE(T.leafName("plain", &into, false, sizeof six));  // no slash: the whole path
  EXPECT_STREQ("plain", six);
  EXPECT_TRUE(T.duplicateString("dup", &copy));
  EXPECT_STREQ("dup", copy);
  // A string from duplicateString is given back through the table's free2, unlike the leaf name
  // above.
  T.free2(copy);
}

// The lock as another process sees it (locks of one's own never conflict).
short LockSeenByChild(const std::string& path, off_t start, off_t length) {
  int pipefd[2];
  if (::pipe(pipefd) != 0) return -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child opens the file itself. Had the parent opened and closed it for the probe, that
    // close would have dropped the parent's own locks on the file.
    int fd = ::open(path.c_str(), O_RDWR);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    // F_GETLK takes no lock: it overwrites the probe with a lock that would block it, or sets the
    // type to F_UNLCK if none would.
    short seen = ::fcntl(fd, F_GETLK, &probe) == 0 ? probe.l_type : -1;
    ssize_t n = ::write(pipefd[1], &seen, sizeof seen);
    ::_exit(n == sizeof seen ? 0 : 1);
  }
  // The parent closes its write end before reading, so a child that dies without answering causes
  // an end of file and the result -1 instead of a wait without end.
  short seen = -1;
  ::close(pipefd[1]);
  if (::read(pipefd[0], &seen, sizeof seen) != sizeof seen) seen = -1;
  ::close(pipefd[0]);
  ::waitpid(pid, nullptr, 0);
  return seen;
}

TEST(PosixServiceTable, RangeLocksAndTheirRelease) {
  testsupport::TempDir dir;
  std::string path = dir / "locked";
  testsupport::WriteFile(path, std::string(100, 'x'));
  int fd = T.open(path.c_str(), darwin::kO_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(T.lockRange(fd, 10, 20));
  // The lock starts at byte 10. A probe at 15 meets it and one at 40 does not, so the lock covers
  // a range and not the whole file.
  EXPECT_EQ(F_WRLCK, LockSeenByChild(path, 15, 1));
  EXPECT_EQ(F_UNLCK, LockSeenByChild(path, 40, 1));
  ASSERT_TRUE(T.unlockRange(fd, 10, 20));
  EXPECT_EQ(F_UNLCK, LockSeenByChild(path, 15, 1));
  EXPECT_FALSE(T.lockRange(-5, 0, 1));
  T.close(fd);
}

TEST(PosixServiceTable, TemporaryFilesNeedAWorldWritableFolder) {
  testsupport::TempDir dir;
  std::string closed = dir / "closed";
  ASSERT_EQ(0, ::mkdir(closed.c_str(), 0755));
  {
    // The inner block puts TMPDIR back before the second folder is tried, so each guard saves the
    // original value.
    ScopedTmpDir tmp(closed);
    char* path = nullptr;
    EXPECT_FALSE(T.temporaryName(&path));
    EXPECT_EQ(-1, T.temporaryFile(&path));
  }
  std::string open = dir / "open";
  ASSERT_EQ(0, ::mkdir(open.c_str(), 0755));
  // The umask cuts the mode given to mkdir, so the world-writable bits need a chmod of their own.
  ASSERT_EQ(0, ::chmod(open.c_str(), 01777));
  ScopedTmpDir tmp(open);
  char* name = nullptr;
  ASSERT_TRUE(T.temporaryName(&name));
  std::string first = name;
  std::free(name);
  // The returned name is built on the resolved folder, so the expected prefix must be resolved too
  // in case the temporary folder is reached through a link.
  char* real = ::realpath(open.c_str(), nullptr);
  // The last 10 characters vary from name to name, so only what comes before them is compared.
  EXPECT_EQ(std::string(real) + "/Vek.Unix.", first.substr(0, first.size() - 10));
  std::free(real);
  struct stat st {};
  ASSERT_EQ(0, ::lstat(first.c_str(), &st));  // the name is taken: made exclusively
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(0600u, st.st_mode & 07777);
  int fd = T.temporaryFile(&name);
  ASSERT_GE(fd, 0);
  // The first file still exists, so the second call has to find another name.
  EXPECT_NE(first, std::string(name));
  EXPECT_EQ(3, T.write(fd, "tmp", 3));
  T.close(fd);
  EXPECT_EQ("tmp", FileContents(name));
  std::free(name);
}

}  // namespace
