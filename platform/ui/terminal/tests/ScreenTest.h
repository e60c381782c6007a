// A fixture for tests that compose the core's screen: the event queue and
// loop emptied, the clock driven, the screens and windows reset, and all of
// it put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/Windows.h"

namespace screentest {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    ResetScreens();
    ResetWindows();
  }
  void TearDown() override {
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }
};

}  // namespace screentest
