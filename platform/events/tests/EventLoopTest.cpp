// The poll() loop: descriptors, timers on the driven and the real clock,
// signals through the self-pipe, child exits, wake-ups from other threads.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/events/tests/EventsFixture.h"

namespace {

using EventLoopTest = EventsTest;

TEST_F(EventLoopTest, DescriptorsCallBackWhenReady) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EventLoop& loop = EventLoop::Main();
  std::vector<char> got;
  EventLoop::SourceID id = loop.AddDescriptor(fds[0], POLLIN, [&](int fd, short revents) {
    char c;
    if ((revents & POLLIN) && ::read(fd, &c, 1) == 1) got.push_back(c);
  });
  EXPECT_FALSE(loop.RunOnce(0));
  ASSERT_EQ(::write(fds[1], "ab", 2), 2);
  loop.RunUntilIdle();
  EXPECT_EQ(got, (std::vector<char>{'a', 'b'}));
  loop.RemoveDescriptor(id);
  ASSERT_EQ(::write(fds[1], "c", 1), 1);
  loop.RunUntilIdle();
  EXPECT_EQ(got.size(), 2u);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST_F(EventLoopTest, TimersRepeatAndMayRemoveThemselves) {
  EventLoop& loop = EventLoop::Main();
  std::vector<UInt32> ticks;
  EventLoop::SourceID repeating = 0;
  repeating = loop.AddTimer(10, 20, [&] {
    ticks.push_back(TickCount());
    if (ticks.size() == 3) loop.RemoveTimer(repeating);
  });
  int once = 0;
  loop.AddTimer(15, 0, [&] { ++once; });
  for (int i = 0; i < 10; ++i) loop.RunOnce(100);
  EXPECT_EQ(ticks, (std::vector<UInt32>{1010, 1030, 1050}));
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(loop.HasSources());
  // With nothing left to wait for, a wait without end comes back at once.
  EXPECT_FALSE(loop.RunOnce(EventLoop::kWaitForever));
}

TEST_F(EventLoopTest, RealClockWaitsAndWakesFromAnotherThread) {
  DriveClock(false);
  EventLoop& loop = EventLoop::Main();
  bool fired = false;
  loop.AddTimer(1, 0, [&] { fired = true; });
  while (!fired) loop.RunOnce(EventLoop::kWaitForever);
  // A post from another thread ends a long wait.
  std::thread poster([] { PostKeyDown('w', 13); });
  EventRecord e;
  EXPECT_TRUE(WaitNextEvent(everyEvent, &e, 60 * 60, nullptr));
  poster.join();
  EXPECT_EQ(e.what, keyDown);
}

TEST_F(EventLoopTest, SignalsArriveThroughTheSelfPipe) {
  EventLoop& loop = EventLoop::Main();
  struct sigaction before {};
  ::sigaction(SIGUSR1, nullptr, &before);
  int seen = 0;
  EventLoop::SourceID id = loop.WatchSignal(SIGUSR1, [&](int signo) { seen += signo == SIGUSR1; });
  ASSERT_NE(id, 0u);
  ::raise(SIGUSR1);
  loop.RunUntilIdle();
  EXPECT_EQ(seen, 1);
  loop.UnwatchSignal(id);
  struct sigaction after {};
  ::sigaction(SIGUSR1, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(EventLoopTest, ChildExitsAreReported) {
  EventLoop& loop = EventLoop::Main();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(3);
  pid_t ended = 0;
  int status = -1;
  loop.WatchChild(child, [&](pid_t pid, int st) {
    ended = pid;
    status = st;
  });
  // The driven clock does not matter: the exit is a signal, not a time.
  for (int i = 0; i < 1000 && ended == 0; ++i) loop.RunOnce(EventLoop::kWaitForever);
  EXPECT_EQ(ended, child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_FALSE(loop.HasSources());
}

}  // namespace
