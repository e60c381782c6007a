#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "devices/privileged/HelperClient.h"
#include "devices/privileged/tests/HelperTestSupport.h"
#include "platform/posix/DarwinErrno.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// The client against the scripted stand-in.
class FakeHelper : public ::testing::Test {
 protected:
  // Shutting down first keeps a tool left by an earlier test, with its old environment, from
  // serving this one.
  void SetUp() override {
    HelperShutdown();
    helpertest::InstallTool(root.path(), helpertest::FakeHelperBinary());
    log = root.path() + "/fake.log";
    setenv("FAKE_HELPER_LOG", log.c_str(), 1);
  }
  // The environment belongs to the whole process, so a mode left set would leak into later tests.
  void TearDown() override {
    HelperShutdown();
    unsetenv("FAKE_HELPER_LOG");
    unsetenv("FAKE_HELPER_MODE");
  }
  void Mode(const char* mode) { setenv("FAKE_HELPER_MODE", mode, 1); }
  // A log that was never written reads as no lines, which is how a tool that never started shows
  // up.
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }
  int Count(const std::string& prefix) {
    int n = 0;
    for (const std::string& l : Log())
      if (l.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
  }
  testsupport::ScopedPlatformRoot root;
  std::string log;
};

// Each refusal must come from the client itself: the status is EINVAL, no tool process exists and
// the log stays empty.
TEST_F(FakeHelper, ChecksRefuseBeforeAnythingStarts) {
  struct Case {
    HelperRequest r;
    bool deferred;
  } cases[] = {
      {{0, 0, 0, 0, 0, nullptr}, false},          {{8, 0, 0, 0, 0, nullptr}, false},
      {{26, 0, 0, 0, 0, nullptr}, false},         {{-1, 0, 0, 0, 0, nullptr}, false},
      {{9, 4, 0, 0, 0, "/dev/disk1s2"}, false},   {{9, 4, 0, 0, 0, ""}, false},
      {{11, 0, 0, 0, 0, nullptr}, false},         {{16, -1, -1, 0644, 0600, "/x"}, false},
      {{17, 0x200, 0, 0, 0, "/dev/rdisk1"}, false}, {{17, 0x800, 0, 0, 0, "/dev/rdisk1"}, false},
      {{17, 0x20, 0, 0, 0, "/dev/rdisk1"}, false}, {{19, 0, 0, 0, 0, "relative"}, false},
      {{5, 1, 0, 0, 0, nullptr}, true},           {{6, 1, 0, 0, 0, nullptr}, true},
      {{7, 0, 0, 0, 0, nullptr}, true},           {{17, 0, 0, 0, 0, "/dev/rdisk1"}, true},
  };
  for (Case& c : cases) {
    SInt32 status = c.deferred ? HelperSendDeferredRequest(&c.r) : HelperSendRequest(&c.r);
    EXPECT_EQ(status, darwin::kEINVAL) << c.r.code;
  }
  EXPECT_EQ(HelperToolPid(), -1);
  EXPECT_TRUE(Log().empty());

  // The refused request 16 above carries 0600 in its fifth field; with 07700 or 0 there it passes.
  // These two are only checked, not sent.
  HelperRequest accepted[] = {{16, -1, -1, 0600, 07700, "/x"}, {16, -1, -1, 0644, 0, "/x"}};
  for (HelperRequest& r : accepted) EXPECT_EQ(HelperCheckRequest(&r), 0);
}

// Two starts and no request show exactly one retry, with nothing sent to a tool that did not start
// up properly.
TEST_F(FakeHelper, AShortStartUpStatusIsTriedOnceMoreThenReported) {
  Mode("short-startup");
  EXPECT_EQ(HelperRequestCode7(), kHelperShortMessage);
  EXPECT_EQ(Count("start"), 2);
  EXPECT_EQ(Count("request"), 0);
  EXPECT_EQ(HelperToolPid(), -1);

  // Short once: the second start serves the request.
  HelperShutdown();
  // Removing the log makes the counts below begin at zero again.
  std::remove(log.c_str());
  Mode("short-startup-once");
  EXPECT_EQ(HelperRequestCode7(), 0);
  EXPECT_EQ(Count("start"), 2);
  EXPECT_EQ(Count("request"), 1);
}

TEST_F(FakeHelper, AnOpenWithoutADescriptorIs24AndAFourByteReplyGivesValue0) {
  Mode("no-fd");
  // The 5 is there to be overwritten: the failed open must leave -1, not a stale number that might
  // be taken for a descriptor.
  int fd = 5;
  EXPECT_EQ(HelperOpenFile("/dev/rdisk1", O_RDONLY, &fd), darwin::kEMFILE);
  EXPECT_EQ(fd, -1);
  SInt32 token = -1;
  EXPECT_EQ(HelperDeferMountDisk("disk1s2", &token), 0);
  EXPECT_EQ(token, 7);  // the stand-in's value

  HelperShutdown();
  Mode("four-byte");
  // Set back to -1 so that the 0 expected below is known to come from the call.
  token = -1;
  EXPECT_EQ(HelperDeferMountDisk("disk1s2", &token), 0);
  EXPECT_EQ(token, 0);
}

TEST_F(FakeHelper, AToolThatDiedBetweenRequestsIsReplacedWithoutAZombie) {
  Mode("die-after-one");
  EXPECT_EQ(HelperRequestCode7(), 0);
  int first = HelperToolPid();
  ASSERT_GT(first, 0);
  // Wait until it has exited (it is a zombie until reaped).
  for (int i = 0; i < 200; ++i) {
    // Polls for at most 200 times 10 ms, about 2 seconds. In this file the state letter follows
    // the command name's closing parenthesis, so ") Z" means a zombie; empty text means that the
    // process is already gone.
    std::ifstream stat("/proc/" + std::to_string(first) + "/stat");
    std::string text;
    std::getline(stat, text);
    if (text.empty() || text.find(") Z") != std::string::npos) break;
    usleep(10000);
  }
  EXPECT_EQ(HelperRequestCode7(), 0);
  int second = HelperToolPid();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  struct stat st;
  // A zombie still has its /proc folder, so a failing stat proves that the client waited for the
  // dead tool.
  EXPECT_NE(::stat(("/proc/" + std::to_string(first)).c_str(), &st), 0);  // reaped
  EXPECT_EQ(Count("request"), 2);
}

// Unlike a failed start-up, a lost reply leaves open whether the request was carried out, so a
// repeat could do it twice.
TEST_F(FakeHelper, ARequestThatWentOutIsNeverSentTwice) {
  Mode("vanish");
  EXPECT_EQ(HelperRestartComputer(), kHelperShortMessage);
  EXPECT_EQ(Count("request"), 1);  // not repeated on a new tool
  EXPECT_EQ(Count("start"), 1);
  EXPECT_EQ(HelperToolPid(), -1);
}

TEST_F(FakeHelper, AToolThatCannotRunReportsItsErrnoAndIsTriedAgainNextTime) {
  // With no tool to run, the errno comes back negated, unlike the positive EINVAL of a refused
  // request. The failure is not remembered: once the tool is installed again, the next call
  // succeeds.
  std::remove(helpertest::ToolPath(root.path()).c_str());
  EXPECT_EQ(HelperRequestCode7(), -darwin::kENOENT);
  EXPECT_EQ(HelperToolPid(), -1);
  helpertest::InstallTool(root.path(), helpertest::FakeHelperBinary());
  EXPECT_EQ(HelperRequestCode7(), 0);
}

}  // namespace
