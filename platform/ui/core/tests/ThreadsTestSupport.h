// Cooperative threads for the thread tests: a body from a lambda, a count of
// the objects deleted, and a driven clock from tick 1000.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LThread.h"

class FuncThread : public LThread {
 public:
  explicit FuncThread(std::function<void()> body) : fBody(std::move(body)) {}
  static int sDeleted;

 protected:
  ~FuncThread() override { ++sDeleted; }
  void Run() override { fBody(); }

 private:
  std::function<void()> fBody;
};
inline int FuncThread::sDeleted = 0;

// Counts its destructions: shows that a stack was unwound.
struct CountingGuard {
  static int sDestroyed;
  ~CountingGuard() { ++sDestroyed; }
};
inline int CountingGuard::sDestroyed = 0;

class ThreadsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    DriveClock(true);
    SetDrivenTicks(1000);
    FuncThread::sDeleted = 0;
    CountingGuard::sDestroyed = 0;
  }
  void TearDown() override { DriveClock(false); }
  // Lets every other thread run until all are blocked or done.
  static void RunOthers() {
    while (LThread::Yield()) {
    }
  }
};
