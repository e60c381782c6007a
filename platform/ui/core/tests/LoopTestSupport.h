// Helpers of the window and event loop tests: a headless session (a clean
// window manager and event layer, a resource file compiled from rez text
// made current) and the commander spy of the test support library.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/core/tests/support/UiSpies.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"

namespace looptest {

// Each test in a headless session of the test support library.
class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override { fSession = std::make_unique<uitest::Session>(); }
  void TearDown() override { fSession.reset(); }

  // Compiles `text` to a resource file and puts it first in the chain.
  void UseResources(const std::string& text) { fSession->UseResources(text); }

  std::unique_ptr<uitest::Session> fSession;
};

using uitest::SpyCommander;

}  // namespace looptest
