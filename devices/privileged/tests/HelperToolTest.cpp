/*
 * Runs the real helper tool in two ways and checks what it does and what it refuses. The
 * RealHelper tests go through the client functions, which talk to the tool installed under a
 * temporary platform root. RawTool starts the tool binary itself and writes packets by hand, so
 * requests can be sent that are too short, forbidden or badly formed. Effects are checked on the
 * real file system or in the disk records, not just by the returned status.
 */
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/privileged/HelperClient.h"
#include "devices/privileged/tests/HelperTestSupport.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/helper/HelperWire.h"
#include "platform/posix/DarwinErrno.h"
#include "platform/posix/PosixSeam.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using testsupport::ScopedPlatformRoot;
using testsupport::TempDir;
using helpertest::MakeVolumeImage;

// The real tool driven without the client's checks: one packet in, one out.
class RawTool {
 public:
  // Forks the tool, sends an eight-byte start-up message and keeps the four-byte answer. A nonzero
  // proofDelta spoils the proof word. The start-up status stays -999 when no whole answer arrives,
  // which keeps it apart from the statuses the tests expect.
  explicit RawTool(uint32_t proofDelta = 0) {
    int pair[2];
    // A SOCK_SEQPACKET socket keeps message boundaries, so one receive gives one message and a
    // short answer shows as a short count.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return;
    std::string tool = helpertest::RealHelperBinary();
    fPid = ::fork();
    if (fPid == 0) {
      ::dup2(pair[1], 3);
      char argv0[] = "VekHelper";
      char* argv[] = {argv0, nullptr};
      ::execv(tool.c_str(), argv);
      ::_exit(127);
    }
    ::close(pair[1]);
    fSock = pair[0];
    uint8_t startup[8];
    // The proof is made from both process IDs, so it can be computed only after the fork, here in
    // the parent.
    PutBE32(startup, HelperProofWord(uint32_t(::getpid()), uint32_t(fPid)) + proofDelta);
    PutBE32(startup + 4, 1);
    ::send(fSock, startup, 8, MSG_NOSIGNAL);
    uint8_t status[4];
    fStartup = ::recv(fSock, status, 4, 0) == 4 ? GetBES32(status) : -999;
  }
  ~RawTool() {
    // The socket closes before the wait. A tool still waiting for a request sees the end of its
    // input that way; waiting first could block for ever.
    if (fSock >= 0) ::close(fSock);
    if (fPid > 0) ::waitpid(fPid, nullptr, 0);
  }
  int32_t startup() const { return fStartup; }

  // Sends one message (with a descriptor when passFd >= 0); the status.
  int32_t Send(const std::vector<uint8_t>& message, int passFd = -1) {
    struct iovec iov = {const_cast<uint8_t*>(message.data()), message.size()};
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    // A cmsghdr is written into this buffer, so it needs that type's alignment, and CMSG_SPACE
    // counts the padding as well as the descriptor.
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (passFd >= 0) {
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      struct cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &passFd, sizeof(int));
    }
    // Failures of the exchange itself are kept away from the tool's own statuses: a failed send
    // gives -1000 less errno, so EPIPE (32 on Linux) gives -1032, and a reply too short for a
    // status gives -2000.
    if (::sendmsg(fSock, &msg, MSG_NOSIGNAL) < 0) return -1000 - errno;
    uint8_t reply[8];
    alignas(struct cmsghdr) char rcontrol[CMSG_SPACE(sizeof(int))];
    struct iovec riov = {reply, sizeof reply};
    struct msghdr rmsg = {};
    rmsg.msg_iov = &riov;
    rmsg.msg_iovlen = 1;
    rmsg.msg_control = rcontrol;
    rmsg.msg_controllen = sizeof rcontrol;
    ssize_t n = ::recvmsg(fSock, &rmsg, MSG_CMSG_CLOEXEC);
    if (n < 4) return -2000;
    // Descriptors that came with the reply belong to this process now. They are closed here
    // because callers look at the status alone.
    for (struct cmsghdr* c = CMSG_FIRSTHDR(&rmsg); c; c = CMSG_NXTHDR(&rmsg, c)) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
      ::close(fd);
    }
    return GetBES32(reply);
  }

  // Builds a request: a 16-byte big-endian header, then the path without a closing zero, so the
  // path's length follows from the message's size. "/etc/shadow" has 11 characters and makes a
  // message of 27 bytes.
  static std::vector<uint8_t> Request(uint32_t code, int32_t arg1, int32_t arg2, uint16_t arg3, uint16_t arg4,
                                      const std::string& path) {
    std::vector<uint8_t> m(16 + path.size());
    PutBE32(m.data(), code);
    PutBE32(m.data() + 4, uint32_t(arg1));
    PutBE32(m.data() + 8, uint32_t(arg2));
    PutBE16(m.data() + 12, arg3);
    PutBE16(m.data() + 14, arg4);
    std::memcpy(m.data() + 16, path.data(), path.size());
    return m;
  }

 private:
  pid_t fPid = -1;
  int fSock = -1;
  int32_t fStartup = -999;
};

// Gives a test its own platform root with the real tool installed, and a scratch folder. Both are
// removed after TearDown, when the client has already let go of its tool.
class RealHelper : public ::testing::Test {
 protected:
  void SetUp() override {
    // The client keeps its tool process between calls, so one left from an earlier test would
    // still be in use if it were not shut down here.
    HelperShutdown();
    helpertest::InstallTool(root.path(), helpertest::RealHelperBinary());
  }
  void TearDown() override { HelperShutdown(); }
  ScopedPlatformRoot root;
  TempDir dir;
};

TEST_F(RealHelper, PassedDescriptorsReadThroughTheirNodesWindow) {
  std::string img = dir / "vol.img";
  if (!MakeVolumeImage(img)) GTEST_SKIP() << "parted or hfsutils missing";
  int n = 0;
  ASSERT_EQ(DiskNamespace::AttachImage(img, false, 512, getuid(), &n), 0);
  std::string node = "/dev/rdisk" + std::to_string(n) + "s2";
  // This copy of the image is the reference for the reads through the node and later through the
  // private folder.
  std::vector<uint8_t> image = testsupport::ReadFile(img);

  int fd = -1;
  ASSERT_EQ(HelperOpenFile(node.c_str(), O_RDONLY, &fd), 0);
  ASSERT_GE(fd, 0);
  uint8_t buf[512];
  ASSERT_EQ(seam::pread(fd, buf, sizeof buf, 1024), 512);
  // The partition starts at 1 MiB, which is block 2048, so offset 1024 in the node is byte 2048 *
  // 512 + 1024 = 1049600 of the image. An HFS volume has its master directory block there, and its
  // signature starts with 'B'.
  EXPECT_EQ(0, std::memcmp(buf, image.data() + 2048 * 512 + 1024, 512));
  EXPECT_EQ(buf[0], 'B');
  // A raw node moves whole blocks, so 100 bytes are refused even at offset 0. The error is a
  // Darwin number, as the seam reports it.
  EXPECT_EQ(seam::pread(fd, buf, 100, 0), -1);  // still a raw node
  EXPECT_EQ(errno, darwin::kEINVAL);
  struct stat st;
  ASSERT_EQ(seam::fstat(fd, &st), 0);
  EXPECT_EQ(uint32_t(st.st_rdev), DiskNamespace::DeviceNumber(n, 2));
  seam::close(fd);

  // The private folder: load, mount the volume, open its whole file.
  HelperRequest load = {1, 0, 0, 0, 0, nullptr};
  ASSERT_EQ(HelperSendRequest(&load), 0);
  ASSERT_EQ(HelperMountDisk(("disk" + std::to_string(n) + "s2").c_str()), 0);
  ASSERT_EQ(HelperOpenFile("/.com_calverin_vekfs_private/Vol/whole", O_RDONLY, &fd), 0);
  // The same partition bytes are read again, this time through a file of the mounted volume
  // instead of the device node.
  ASSERT_EQ(seam::pread(fd, buf, 512, 1024), 512);
  EXPECT_EQ(0, std::memcmp(buf, image.data() + 2048 * 512 + 1024, 512));
  ASSERT_EQ(seam::fstat(fd, &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The partition runs from 1 MiB to 3 MiB, so the file is 2 MiB long: 4096 blocks of 512 bytes.
  EXPECT_EQ(st.st_size, 4096 * 512);
  seam::close(fd);
  EXPECT_EQ(HelperOpenFile("/.com_calverin_vekfs_private/Vol/whole", O_RDWR, &fd), darwin::kEROFS);
  EXPECT_EQ(HelperUnmountAndEjectDisk(("disk" + std::to_string(n) + "s2").c_str(), 4), 0);
  // Ejecting took the whole disk away, so the node opened at the start no longer exists.
  EXPECT_EQ(HelperOpenFile(node.c_str(), O_RDONLY, &fd), darwin::kENOENT);
}

TEST_F(RealHelper, DeferredRequestsRunNewestFirstWhenTheClientGoes) {
  std::string file = dir / "f";
  testsupport::WriteFile(file, "x");
  ::chmod(file.c_str(), 0644);
  SInt32 first = 0, second = 0, third = 0;
  // The three requests differ only in the mode they set, so the file's mode tells which one ran
  // last. None of them runs yet.
  ASSERT_EQ(HelperDeferSetOwnerAndMode(file.c_str(), -1, -1, 0600, 0, &first), 0);
  ASSERT_EQ(HelperDeferSetOwnerAndMode(file.c_str(), -1, -1, 0640, 0, &second), 0);
  ASSERT_EQ(HelperDeferSetOwnerAndMode(file.c_str(), -1, -1, 0604, 0, &third), 0);
  EXPECT_NE(first, 0);
  EXPECT_NE(first, second);
  // Compared again after the refused tokens below, to show that an error does not make the client
  // start another tool process.
  int pid = HelperToolPid();

  // Running one by its token removes it; unknown tokens are 22.
  EXPECT_EQ(HelperRunDeferred(third), 0);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(HelperRunDeferred(third), darwin::kEINVAL);
  EXPECT_EQ(HelperRunDeferred(12345), darwin::kEINVAL);
  EXPECT_EQ(HelperRunDeferred(0), darwin::kEINVAL);
  EXPECT_EQ(HelperToolPid(), pid);

  HelperShutdown();  // as when the program exits: "second", then "first"
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // With "third" used up, newest first means 0640 and then 0600. The opposite order would leave
  // 0640.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(RealHelper, MalformedAndForbiddenRequestsAreRefused) {
  RawTool tool;
  ASSERT_EQ(tool.startup(), 0);
  std::string own = dir / "own";
  testsupport::WriteFile(own, "x");
  std::string link = dir / "link";
  ASSERT_EQ(::symlink(own.c_str(), link.c_str()), 0);
  // 1101 characters, for the row that expects a path to be refused for its length.
  std::string longPath = "/" + std::string(1100, 'a');

  // One row for a message and the status it must get; "what" names the row when it fails. The
  // first argument of an open holds Darwin flag numbers, so 0x402 is truncate (0x400) with read
  // and write (2). An unused code gets ENOTSUP by itself but EINVAL with the deferred bit. The
  // zero-byte row gives its length, 13, because a plain literal would end at the zero.
  struct Case {
    const char* what;
    std::vector<uint8_t> message;
    int32_t status;
  } cases[] = {
      {"short header", std::vector<uint8_t>(10, 0), darwin::kEINVAL},
      {"code 0", RawTool::Request(0, 0, 0, 0, 0, ""), darwin::kEINVAL},
      {"code 8", RawTool::Request(8, 0, 0, 0, 0, ""), darwin::kEINVAL},
      {"code 26", RawTool::Request(26, 0, 0, 0, 0, ""), darwin::kEINVAL},
      {"unused code 3", RawTool::Request(3, 0, 0, 0, 0, ""), darwin::kENOTSUP},
      {"unused code 6", RawTool::Request(6, 0, 0, 0, 0, ""), darwin::kENOTSUP},
      {"unused code 7", RawTool::Request(7, 0, 0, 0, 0, ""), darwin::kENOTSUP},
      {"unused code 13", RawTool::Request(13, 0, 0, 0, 0, "disk1"), darwin::kENOTSUP},
      {"unused code 18", RawTool::Request(18, 0, 0, 0, 0, own), darwin::kENOTSUP},
      {"unused code 20", RawTool::Request(20, 0, 0, 0, 0, own), darwin::kENOTSUP},
      {"unused code 21", RawTool::Request(21, 0, 0, 0, 0, own), darwin::kENOTSUP},
      {"unused code 22", RawTool::Request(22, 0, 0, 0, 0, own), darwin::kENOTSUP},
      {"deferred unused code 3", RawTool::Request(3 | kHelperDeferredBit, 0, 0, 0, 0, ""), darwin::kEINVAL},
      {"deferred unused code 18", RawTool::Request(18 | kHelperDeferredBit, 0, 0, 0, 0, own), darwin::kEINVAL},
      {"path on code 1", RawTool::Request(1, 0, 0, 0, 0, "/x"), darwin::kEINVAL},
      {"no path on 17", RawTool::Request(17, 0, 0, 0, 0, ""), darwin::kEINVAL},
      {"slash in a BSD name", RawTool::Request(9, 4, 0, 0, 0, "/dev/disk1"), darwin::kEINVAL},
      {"unknown disk", RawTool::Request(9, 4, 0, 0, 0, "disk77"), darwin::kENOENT},
      {"open creating", RawTool::Request(17, 0x200, 0, 0, 0, "/dev/rdisk1"), darwin::kEINVAL},
      {"open truncating", RawTool::Request(17, 0x402, 0, 0, 0, "/dev/rdisk1"), darwin::kEINVAL},
      {"open appending", RawTool::Request(17, 0x8, 0, 0, 0, "/dev/rdisk1"), darwin::kEINVAL},
      {"open locking", RawTool::Request(17, 0x20, 0, 0, 0, "/dev/rdisk1"), darwin::kEINVAL},
      {"open an ordinary file", RawTool::Request(17, 0, 0, 0, 0, own), darwin::kEPERM},
      {"open /etc/shadow", RawTool::Request(17, 0, 0, 0, 0, "/etc/shadow"), darwin::kEPERM},
      {"zero byte in a path", RawTool::Request(17, 0, 0, 0, 0, std::string("/dev/rdisk1\0x", 13)),
       darwin::kEINVAL},
      {"path too long", RawTool::Request(17, 0, 0, 0, 0, longPath), darwin::kEINVAL},
      {"set-uid bit", RawTool::Request(16, -1, -1, 04755, 0, own), darwin::kEPERM},
      {"through a link", RawTool::Request(16, -1, -1, 0600, 0, link), darwin::kELOOP},
      {"dot-dot", RawTool::Request(16, -1, -1, 0600, 0, dir.path() + "/../x"), darwin::kEINVAL},
      {"a device node", RawTool::Request(16, -1, -1, 0666, 0, "/dev/null"), darwin::kEPERM},
      {"deferred open", RawTool::Request(17 | kHelperDeferredBit, 0, 0, 0, 0, "/dev/rdisk1"), darwin::kEINVAL},
      {"deferred run", RawTool::Request(5 | kHelperDeferredBit, 1, 0, 0, 0, ""), darwin::kEINVAL},
      {"token 0", RawTool::Request(5, 0, 0, 0, 0, ""), darwin::kEINVAL},
      {"unknown flags", RawTool::Request(24, 0x100000, 0, 0, 0, own), darwin::kENOTSUP},
  };
  // The rows go to one tool process in turn, so a refusal must also leave it ready for the next
  // request.
  for (const Case& c : cases) EXPECT_EQ(tool.Send(c.message), c.status) << c.what;

  // A request carrying a descriptor is refused and the descriptor dropped.
  int passed = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Code 7 without a descriptor gets ENOTSUP in the table above. EINVAL here therefore comes from
  // the descriptor and not from the code.
  EXPECT_EQ(tool.Send(RawTool::Request(7, 0, 0, 0, 0, ""), passed), darwin::kEINVAL);
  ::close(passed);
  // Still serving after all of that.
  EXPECT_EQ(tool.Send(RawTool::Request(16, -1, -1, 0600, 0, own)), 0);
  struct stat st;
  ASSERT_EQ(::stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(RealHelper, AWrongProofIsRefusedAtStartUp) {
  RawTool tool(1);
  // Start-up failures come back as negative errno values, unlike the positive statuses of
  // requests.
  EXPECT_EQ(tool.startup(), -darwin::kEPERM);
}

}  // namespace

namespace {

TEST_F(RealHelper, DatesFileFlagsFinderFlagsAndAttachingImages) {
  std::string file = dir / "f";
  testsupport::WriteFile(file, "x");
  // 2001-01-01 00:00:00 UTC in seconds since 1904.
  const UInt32 date = 3061152000u;
  ASSERT_EQ(HelperSetModificationDate(file.c_str(), date), 0);
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The two epochs are 2082844800 seconds apart, and 3061152000 less that is 978307200 in Unix
  // time.
  EXPECT_EQ(st.st_mtime, time_t(978307200));

  SInt32 token = 0;
  SInt32 flagged = HelperSetFileFlags(file.c_str(), kDarwinUF_NODUMP);
  bool lsattr = testsupport::HaveProgram("lsattr");
  if (flagged != darwin::kENOTSUP && lsattr) {  // file systems without file flags
    EXPECT_EQ(flagged, 0);
    EXPECT_NE(testsupport::Run({"lsattr", "-d", file}).out.find('d'), std::string::npos);
    // The deferred request carries the flag. The direct call after it clears the flag, so running
    // the token must bring it back.
    ASSERT_EQ(HelperDeferSetFileFlags(file.c_str(), kDarwinUF_NODUMP, &token), 0);
    ASSERT_EQ(HelperSetFileFlags(file.c_str(), 0), 0);
    ASSERT_EQ(HelperRunDeferred(token), 0);  // restored
    EXPECT_NE(testsupport::Run({"lsattr", "-d", file}).out.find('d'), std::string::npos);
    ASSERT_EQ(HelperSetFileFlags(file.c_str(), 0), 0);
  }

  std::string folder = dir / "folder";
  testsupport::MakeDirs(folder);
  ASSERT_EQ(HelperSetFinderFlags(folder.c_str(), 0x4000), 0);
  // The Finder flags of a folder are kept in a companion file beside it, named with "._" before
  // the folder's name.
  std::vector<uint8_t> companion = testsupport::ReadFile(dir / "._folder");
  ASSERT_GT(companion.size(), 0u);
  // The call is for folders; an ordinary file is refused with ENOTDIR.
  EXPECT_EQ(HelperSetFinderFlags(file.c_str(), 0x4000), darwin::kENOTDIR);

  std::string img = dir / "vol.img";
  // The image checks come last because a skip ends the test here, after the date and flag checks
  // have run.
  if (!MakeVolumeImage(img)) GTEST_SKIP() << "parted or hfsutils missing";
  ASSERT_EQ(HelperAttachDiskImage(img.c_str()), 0);
  std::vector<DiskRecord> disks = DiskNamespace::Disks();
  // The size is asserted, not just expected, because the next lines use disks[0].
  ASSERT_EQ(disks.size(), 1u);
  EXPECT_TRUE(disks[0].readOnly);
  EXPECT_EQ(disks[0].backing, img);
  // Partition 0 gives the name of the whole disk, which is what an eject takes.
  EXPECT_EQ(HelperEjectDiskImage(DiskNamespace::BSDName(disks[0].number, 0).c_str()), 0);
  EXPECT_TRUE(DiskNamespace::Disks().empty());
  EXPECT_EQ(HelperAttachDiskImage((dir / "none.img").c_str()), darwin::kENOENT);
}

}  // namespace
