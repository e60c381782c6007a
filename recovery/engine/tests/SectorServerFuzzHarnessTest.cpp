// The sector server's fuzz harness under a timer like libFuzzer's: a
// signal without SA_RESTART interrupts its blocking socket calls often, and
// it must take that as a reason to try again, never as a failure (it aborts
// on failures). Run in a child process: the harness keeps its server and
// platform root for the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

volatile sig_atomic_t gTicks = 0;
void Tick(int) { gTicks = gTicks + 1; }

void RunUnderTheTimer() {
  // The server's thread starts with the timer's signal blocked, so that
  // every tick lands on this thread, in the harness's calls.
  sigset_t alarm;
  sigemptyset(&alarm);
  sigaddset(&alarm, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm, nullptr);
  const uint8_t first[] = {0, 0, 0, 0, 0, 0, 0, 0, 2};
  LLVMFuzzerTestOneInput(first, sizeof first);
  struct sigaction action {};
  action.sa_handler = Tick;
  sigaction(SIGALRM, &action, nullptr);  // no SA_RESTART
  pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
  itimerval every{{0, 50}, {0, 50}};
  setitimer(ITIMER_REAL, &every, nullptr);

  std::mt19937 random(46);
  for (int round = 0; round < 40; ++round) {
    std::vector<uint8_t> input(1 + 8 * 200 + round % 8);
    for (uint8_t& b : input) b = uint8_t(random());
    // Sectors 0 to 255: the store's and the zeros past them.
    for (size_t at = 1; at + 8 <= input.size(); at += 8) std::fill_n(input.begin() + long(at), 7, 0);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  itimerval off{};
  setitimer(ITIMER_REAL, &off, nullptr);
  std::exit(gTicks > 0 ? 0 : 2);
}

TEST(SectorServerFuzzHarness, TriesAgainWhenATimerInterruptsIt) {
  EXPECT_EXIT(RunUnderTheTimer(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
