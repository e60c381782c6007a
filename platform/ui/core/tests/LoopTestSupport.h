// Helpers of the window and event loop tests: a clean window manager and
// event layer, and a resource file compiled from rez text made current.
#pragma once

#include <gtest/gtest.h>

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
#include "tests/fixtures/TestSupport.h"

namespace looptest {

class LoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    ResetScreens();
    ResetWindows();
    URegistrar::DisposeClassTable();
    RegisterModelClasses();
  }
  void TearDown() override {
    LCommander::SwitchTarget(nullptr);
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
    URegistrar::DisposeClassTable();
    if (fFile > 0) {
      UseResFile(fSaved);
      CloseResFile(fFile);
    }
  }

  // Compiles `text` to a resource file and puts it first in the chain.
  void UseResources(const std::string& text) {
    RezCompiler rez;
    rez.AddSource("loop.r", text);
    std::vector<uint8_t> fork;
    ASSERT_EQ(noErr, rez.BuildFork(&fork));
    testsupport::WriteFile(fDir / "loop.rsrc", fork);
    fSaved = CurResFile();
    fFile = OpenResFileAtPath((fDir / "loop.rsrc").c_str(), kResFileDataFork, fsRdPerm);
    ASSERT_GT(fFile, 0);
    UseResFile(fFile);
  }

  testsupport::TempDir fDir;
  SInt16 fSaved = 0;
  SInt16 fFile = 0;
};

// A commander that logs the commands and keys it handles as "name:command".
class SpyCommander : public LCommander {
 public:
  SpyCommander(const char* name, LCommander* super, std::vector<std::string>* log)
      : LCommander(super), fName(name), fLog(log) {}
  Boolean ObeyCommand(CommandT command, void* ioParam) override {
    if (command == fCommand) {
      fLog->push_back(fName + ":" + std::to_string(command));
      return true;
    }
    return LCommander::ObeyCommand(command, ioParam);
  }
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override {
    if (command == fCommand) {
      outEnabled = true;
      outUsesMark = fMark != 0;
      outMark = fMark;
      return;
    }
    LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
  Boolean HandleKeyPress(const EventRecord& e) override {
    if (fKeys) {
      fLog->push_back(fName + ":key" + std::string(1, char(e.message & charCodeMask)));
      return true;
    }
    return LCommander::HandleKeyPress(e);
  }
  std::string fName;
  std::vector<std::string>* fLog;
  CommandT fCommand = 0;
  UInt16 fMark = 0;
  bool fKeys = false;
};

}  // namespace looptest
