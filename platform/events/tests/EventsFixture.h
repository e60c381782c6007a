// A clean event layer for each test: empty queue, no handlers or sources,
// the clock driven from tick 1000.
#pragma once

#include <gtest/gtest.h>

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/toolbox/Clock.h"

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
  }
  void TearDown() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }
};
