/*
 * Checks the errno conversions against fixed pairs in both directions, then makes real seam calls
 * fail and looks at the number left in errno.
 */
#include <errno.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/posix/PosixSeam.h"

TEST(DarwinErrno, NamesMapAcrossTheNumberingsThatDiffer) {
  // EAGAIN and EDEADLK trade places, 11 and 35 on Linux against 35 and 11 on Darwin, so a
  // conversion left out or done twice shows.
  struct Case {
    int linuxValue;
    int darwinValue;
  } cases[] = {
      {EAGAIN, 35}, {EDEADLK, 11}, {EINPROGRESS, 36}, {ENOTSUP, 45}, {ENOTEMPTY, 66},
      {ENAMETOOLONG, 63}, {ELOOP, 62}, {ENOENT, 2}, {EACCES, 13}, {ENOSPC, 28}, {0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DarwinErrnoFromLinux(c.linuxValue), c.darwinValue) << c.linuxValue;
    EXPECT_EQ(LinuxErrnoFromDarwin(c.darwinValue), c.linuxValue) << c.darwinValue;
  }
}

TEST(DarwinErrno, LinuxOnlyValuesLeaveTheDarwinRange) {
  // EKEYEXPIRED has no Darwin counterpart.
  EXPECT_GT(DarwinErrnoFromLinux(EKEYEXPIRED), 88);
}

TEST(PosixSeam, FailuresLeaveDarwinErrno) {
  EXPECT_EQ(seam::open("/nonexistent-dir-for-seam-test/x", O_RDONLY), -1);
  // ENOENT is 2 in both numberings; the ENOTEMPTY check below is the one that proves a
  // translation.
  EXPECT_EQ(errno, darwin::kENOENT);

  char dirTemplate[] = "/tmp/seamXXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  std::string dir = dirTemplate;
  std::string file = dir + "/f";
  int fd = seam::open(file.c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(seam::write(fd, "abc", 3), 3);
  // The fourth byte stays zero and ends the string for the comparison.
  char buf[4] = {};
  ASSERT_EQ(seam::pread(fd, buf, 3, 0), 3);
  EXPECT_STREQ(buf, "abc");
  seam::close(fd);
  // A folder that is not empty: ENOTEMPTY is 39 on Linux and 66 on Darwin.
  EXPECT_EQ(seam::rmdir(dir.c_str()), -1);
  EXPECT_EQ(errno, darwin::kENOTEMPTY);
  seam::unlink(file.c_str());
  EXPECT_EQ(seam::rmdir(dir.c_str()), 0);
}
