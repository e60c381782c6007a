// Darwin's open flags, fcntl commands, lock records and stat records against
// Linux's, and the file flags and modification times of descriptors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/posix/DarwinErrno.h"
#include "platform/posix/DarwinFiles.h"
#include "tests/fixtures/TestSupport.h"

namespace {

TEST(DarwinFiles, OpenFlagsTranslateBothWays) {
  const std::pair<int32_t, int> cases[] = {
      {darwin::kO_RDONLY, O_RDONLY},
      {darwin::kO_WRONLY | darwin::kO_APPEND, O_WRONLY | O_APPEND},
      {darwin::kO_RDWR | darwin::kO_CREAT | darwin::kO_EXCL, O_RDWR | O_CREAT | O_EXCL},  // 0xA02
      {darwin::kO_RDWR | darwin::kO_TRUNC | darwin::kO_NOFOLLOW | darwin::kO_CLOEXEC,
       O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC},
      {darwin::kO_RDONLY | darwin::kO_NONBLOCK | darwin::kO_NOCTTY | darwin::kO_DIRECTORY,
       O_RDONLY | O_NONBLOCK | O_NOCTTY | O_DIRECTORY},
      {darwin::kO_WRONLY | darwin::kO_FSYNC, O_WRONLY | O_SYNC},
      {darwin::kO_WRONLY | darwin::kO_DSYNC, O_WRONLY | O_DSYNC},
  };
  // On Linux O_SYNC contains the bit of O_DSYNC, so the last two rows also prove that the way back
  // tells them apart: O_SYNC must come out as kO_FSYNC alone.
  for (const auto& [d, h] : cases) {
    // Starting at -1, which no row expects, shows a conversion that answers true without writing
    // its result.
    int host = -1;
    ASSERT_TRUE(HostOpenFlagsFromDarwin(d, &host)) << std::hex << d;
    EXPECT_EQ(h, host) << std::hex << d;
    int32_t back = -1;
    ASSERT_TRUE(DarwinOpenFlagsFromHost(h, &back)) << std::hex << h;
    EXPECT_EQ(d, back) << std::hex << h;
  }
  int host = 0;
  int32_t darwinFlags = 0;
  // Flags without a match are refused, not dropped: an open that silently lost kO_EXLOCK would
  // leave the caller believing it holds a lock. kO_ACCMODE has both access bits set, which is none
  // of the three access modes.
  EXPECT_FALSE(HostOpenFlagsFromDarwin(darwin::kO_EXLOCK, &host));
  EXPECT_FALSE(HostOpenFlagsFromDarwin(darwin::kO_SYMLINK, &host));
  EXPECT_FALSE(HostOpenFlagsFromDarwin(darwin::kO_ACCMODE, &host));
  EXPECT_FALSE(HostOpenFlagsFromDarwin(0x40000000, &host));
  EXPECT_FALSE(DarwinOpenFlagsFromHost(O_PATH, &darwinFlags));
}

TEST(DarwinFiles, FcntlCommandsAndLockRecords) {
  int command = 0;
  ASSERT_TRUE(HostFcntlCommandFromDarwin(darwin::kF_SETLK, &command));
  EXPECT_EQ(F_SETLK, command);
  ASSERT_TRUE(HostFcntlCommandFromDarwin(darwin::kF_GETLK, &command));
  EXPECT_EQ(F_GETLK, command);
  ASSERT_TRUE(HostFcntlCommandFromDarwin(darwin::kF_SETFD, &command));
  EXPECT_EQ(F_SETFD, command);
  EXPECT_FALSE(HostFcntlCommandFromDarwin(42, &command));

  // Darwin's record starts with the offset and Linux's with the lock type, and the type values
  // differ too (a write lock is 3 on Darwin and 1 on Linux), so each field has to be converted by
  // itself.
  darwin::Flock lock{100, 50, 0, darwin::kF_WRLCK, SEEK_SET};
  struct flock host {};
  ASSERT_TRUE(HostFlockFromDarwin(lock, &host));
  EXPECT_EQ(F_WRLCK, host.l_type);
  EXPECT_EQ(100, host.l_start);
  EXPECT_EQ(50, host.l_len);
  // F_GETLK answers in the same record, so the type and the holder's pid must survive the way
  // back.
  host.l_type = F_UNLCK;
  host.l_pid = 77;
  darwin::Flock back{};
  ASSERT_TRUE(DarwinFlockFromHost(host, &back));
  EXPECT_EQ(darwin::kF_UNLCK, back.l_type);
  EXPECT_EQ(77, back.l_pid);
  lock.l_type = 9;
  EXPECT_FALSE(HostFlockFromDarwin(lock, &host));

  // The lock applies to the file.
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "f", std::string(10, 'x'));
  // Linux grants a write lock only on a descriptor open for writing, hence O_RDWR.
  int fd = ::open((dir / "f").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  lock = darwin::Flock{0, 4, 0, darwin::kF_WRLCK, SEEK_SET};
  ASSERT_TRUE(HostFlockFromDarwin(lock, &host));
  EXPECT_EQ(0, ::fcntl(fd, F_SETLK, &host));
  ::close(fd);
}

TEST(DarwinFiles, StatRecordsKeepTheFieldsWide) {
  EXPECT_EQ(144u, sizeof(darwin::Stat));
  struct stat host {};
  // The inode, size and seconds need more than 32 bits. Cut to 32, 0x123456789 would become
  // 0x23456789, and both 5 << 32 and 0x100000000 would become 0.
  host.st_ino = 0x123456789ULL;
  host.st_mode = S_IFREG | 0640;
  host.st_nlink = 3;
  host.st_uid = 1000;
  host.st_size = 5LL << 32;
  host.st_mtim.tv_sec = 0x100000000LL;
  host.st_mtim.tv_nsec = 5;
  darwin::Stat d{};
  DarwinStatFromHost(host, &d);
  EXPECT_EQ(0x123456789ULL, d.st_ino);
  EXPECT_EQ(S_IFREG | 0640, d.st_mode);
  EXPECT_EQ(3, d.st_nlink);
  EXPECT_EQ(1000u, d.st_uid);
  EXPECT_EQ(5LL << 32, d.st_size);
  EXPECT_EQ(0x100000000LL, d.st_mtimespec.tv_sec);
  EXPECT_EQ(5, d.st_mtimespec.tv_nsec);
  // Linux's struct stat has no such file flags, so the field stays 0 here; the flags are read
  // through a descriptor instead.
  EXPECT_EQ(0u, d.st_flags);
}

TEST(DarwinFiles, FileFlagsOfADescriptor) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "f", std::string("x"));
  int fd = ::open((dir / "f").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  uint32_t flags = 99;
  if (GetDarwinFileFlags(fd, &flags) != 0) {
    EXPECT_EQ(darwin::kENOTSUP, errno);
    ::close(fd);
    GTEST_SKIP() << "no file flags on this file system";
  }
  EXPECT_EQ(0u, flags);
  ASSERT_EQ(0, SetDarwinFileFlags(fd, darwin::kUF_NODUMP));
  ASSERT_EQ(0, GetDarwinFileFlags(fd, &flags));
  EXPECT_EQ(darwin::kUF_NODUMP, flags);
  // Linux lets only a privileged process set the append-only flag.
  if (testsupport::IsRoot()) {
    // Linux has one append-only flag: the system's reads back as the user's.
    ASSERT_EQ(0, SetDarwinFileFlags(fd, darwin::kSF_APPEND));
    ASSERT_EQ(0, GetDarwinFileFlags(fd, &flags));
    EXPECT_EQ(darwin::kUF_APPEND, flags);
  }
  errno = 0;
  EXPECT_EQ(-1, SetDarwinFileFlags(fd, 0x8000));  // no Linux counterpart
  EXPECT_EQ(darwin::kENOTSUP, errno);
  // The flags must be cleared before the folder goes away: Linux refuses to unlink an append-only
  // file, so the temporary folder could not be removed.
  EXPECT_EQ(0, SetDarwinFileFlags(fd, 0));
  ::close(fd);
}

TEST(DarwinFiles, ModificationTimeThroughAPathDescriptor) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "f", std::string("x"));
  // futimens refuses an O_PATH descriptor, so this case needs another way to the file. The result
  // is read back by path, independently of the descriptor.
  int fd = ::open((dir / "f").c_str(), O_PATH | O_NOFOLLOW);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(0, SetDescriptorModificationTime(fd, 1234567890, 0));
  struct stat st {};
  ASSERT_EQ(0, ::stat((dir / "f").c_str(), &st));
  EXPECT_EQ(1234567890, st.st_mtime);
  ::close(fd);
}

}  // namespace
