// Helpers of the object model's tests: a top view with a port, layouts
// compiled from rez text, and the spies of the test support library.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/rez/RezCompiler.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiSpies.h"
#include "platform/ui/core/tests/support/UiTestSession.h"

namespace modeltest {

using uitest::Log;
using uitest::SpyPane;
using uitest::SpyView;

// The bytes of resource `type` `id` compiled from rez text.
inline std::vector<UInt8> Compile(const std::string& text, ResType type = FourCC("PPob"), ResID id = 1) {
  std::vector<UInt8> data = uitest::CompileResource(text, type, id);
  if (data.empty()) ADD_FAILURE() << "no such resource in the source";
  return data;
}

inline std::string R(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// A port of 320 x 200 pixels with a top view over it.
class TopViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log().clear();
    fPort = CreateNewPort();
    ASSERT_TRUE(SetPortCanvasSize(fPort, 320, 200));
    SPaneInfo info;
    info.paneID = 1;
    info.width = 320;
    info.height = 200;
    fTop = new LView(info, SViewInfo{{320, 200}, {0, 0}, {1, 1}, false});
    fTop->SetMacPort(fPort);
  }
  void TearDown() override {
    delete fTop;
    SetPort(ScreenPort());
    DisposePort(fPort);
    URegistrar::DisposeClassTable();
    LCommander::SwitchTarget(nullptr);
  }
  static SPaneInfo Info(PaneIDT id, SInt32 left, SInt32 top, SInt16 width, SInt16 height, LView* super,
                        SBooleanRect bind = {false, false, false, false}) {
    SPaneInfo info;
    info.paneID = id;
    info.left = left;
    info.top = top;
    info.width = width;
    info.height = height;
    info.superView = super;
    info.bindings = bind;
    return info;
  }
  Rect PortFrame(PaneIDT id) {
    Rect r{0, 0, 0, 0};
    if (LPane* p = fTop->FindPaneByID(id)) p->CalcPortFrameRect(r);
    return r;
  }

  GrafPtr fPort = nullptr;
  LView* fTop = nullptr;
};

}  // namespace modeltest
