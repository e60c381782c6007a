#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/helper/HelperWire.h"
#include "platform/helper/SafePath.h"
#include "platform/posix/DarwinErrno.h"
#include "tests/fixtures/TestSupport.h"

namespace {

TEST(HelperWire, RequestsRoundTripBigEndian) {
  HelperWireRequest r;
  r.code = 16;
  r.deferred = true;
  r.arg1 = -1;
  r.arg2 = 20;
  r.arg3 = 0600;
  r.arg4 = 07700;
  r.path = "/Users/x/file";
  uint8_t buf[64];
  size_t n = EncodeHelperRequest(r, buf, sizeof buf);
  ASSERT_EQ(n, 16 + r.path.size());
  EXPECT_EQ(buf[0], 0x10);  // the deferred bit
  EXPECT_EQ(buf[3], 16);
  EXPECT_EQ(buf[4], 0xFF);
  EXPECT_EQ(buf[11], 20);
  EXPECT_EQ(buf[12], 0x01);  // 0600 = 0x0180
  EXPECT_EQ(buf[13], 0x80);
  HelperWireRequest back;
  ASSERT_EQ(ParseHelperRequest(buf, n, &back), 0);
  EXPECT_EQ(back.code, 16u);
  EXPECT_TRUE(back.deferred);
  EXPECT_EQ(back.arg1, -1);
  EXPECT_EQ(back.arg3, 0600);
  EXPECT_EQ(back.path, r.path);
  EXPECT_EQ(EncodeHelperRequest(r, buf, 20), 0u);  // no room
}

TEST(HelperWire, OpenFlagsTravelInDarwinNumbering) {
  int32_t darwinFlags = 0;
  ASSERT_TRUE(WireOpenFlagsFromHost(O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, &darwinFlags));
  EXPECT_EQ(darwinFlags, 0x2 | 0x200 | 0x800);
  ASSERT_TRUE(WireOpenFlagsFromHost(O_RDONLY | O_TRUNC, &darwinFlags));
  EXPECT_EQ(darwinFlags, 0x400);  // Linux's O_TRUNC is 0x200, Darwin's O_CREAT
  int host = 0;
  ASSERT_TRUE(HostOpenFlagsFromWire(0x0A02, &host));
  EXPECT_EQ(host, O_RDWR | O_CREAT | O_EXCL);
  EXPECT_FALSE(HostOpenFlagsFromWire(0x20, &host));  // an exclusive lock has no host flag
  EXPECT_FALSE(WireOpenFlagsFromHost(O_DIRECT, &darwinFlags));
}

TEST(SafePath, NoLinkAnywhereInThePath) {
  testsupport::TempDir dir;
  testsupport::MakeDirs(dir / "real");
  testsupport::WriteFile(dir / "real/f", "x");
  ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "linkdir").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "real/f").c_str(), (dir / "linkfile").c_str()), 0);
  int fd = -1;
  ASSERT_EQ(OpenWithoutLinks(dir / "real/f", O_RDONLY, &fd), 0);
  ::close(fd);
  EXPECT_EQ(OpenWithoutLinks(dir / "linkdir/f", O_RDONLY, &fd), ELOOP);
  EXPECT_EQ(OpenWithoutLinks(dir / "linkfile", O_RDONLY, &fd), ELOOP);
  EXPECT_EQ(OpenWithoutLinks(dir / "linkfile", O_PATH, &fd), ELOOP);
  EXPECT_EQ(OpenWithoutLinks(dir / "real/../real/f", O_RDONLY, &fd), EINVAL);
  EXPECT_EQ(OpenWithoutLinks("relative/f", O_RDONLY, &fd), EINVAL);
  EXPECT_EQ(OpenWithoutLinks(dir / "real/f/", O_RDONLY, &fd), ENOTDIR);
  EXPECT_EQ(fd, -1);
}

}  // namespace
