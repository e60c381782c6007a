// Helpers of the object model's tests: a top view with a port, layouts
// compiled from rez text, and panes and commanders that log what they do.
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

namespace modeltest {

inline std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

// The bytes of resource `type` `id` compiled from rez text.
inline std::vector<UInt8> Compile(const std::string& text, ResType type = FourCC("PPob"), ResID id = 1) {
  RezCompiler rez;
  rez.AddSource("test.r", text);
  for (const RezResource& r : rez.Resources())
    if (r.type == type && r.id == id) return r.data;
  ADD_FAILURE() << "no such resource in the source";
  return {};
}

inline std::string R(const Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// A pane that logs drawing, clicks and creation as "what:ID".
class SpyPane : public LPane {
 public:
  explicit SpyPane(const SPaneInfo& info) : LPane(info) {}
  explicit SpyPane(LStream* stream) : LPane(stream) {}
  void DrawSelf() override { Log().push_back("draw:" + std::to_string(GetPaneID())); }
  void ClickSelf(const SMouseDownEvent&) override {
    Log().push_back("click:" + std::to_string(GetPaneID()) + "x" + std::to_string(GetClickCount()));
  }
  void FinishCreateSelf() override { Log().push_back("finish:" + std::to_string(GetPaneID())); }
};

class SpyView : public LView {
 public:
  SpyView(const SPaneInfo& p, const SViewInfo& v) : LView(p, v) {}
  explicit SpyView(LStream* stream) : LView(stream) {}
  void DrawSelf() override { Log().push_back("draw:" + std::to_string(GetPaneID())); }
  void FinishCreateSelf() override { Log().push_back("finish:" + std::to_string(GetPaneID())); }
};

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
