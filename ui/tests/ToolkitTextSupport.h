// A headless session with a 320 x 200 port and a top view over it, the
// core's classes and the toolkit's text classes registered, and layouts
// compiled from rez text built into the top view.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/TextClasses.h"

namespace toolkittext {

class TopView : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllTextClasses();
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
    StopDrawLog();
    delete fTop;
    SetPort(ScreenPort());
    DisposePort(fPort);
    LCommander::SwitchTarget(nullptr);
  }
  // Builds 'PPob' 1 of the rez text (which may also hold text traits) into
  // the top view.
  SReanimated Build(const std::string& rez) {
    fSession.UseResources(rez);
    std::vector<UInt8> data = uitest::CompileResource(rez, FourCC("PPob"), 1);
    EXPECT_FALSE(data.empty());
    return UReanimator::ReadObjects(data.data(), data.size(), fTop, nullptr);
  }
  template <class T>
  T* Find(PaneIDT id) {
    T* p = dynamic_cast<T*>(fTop->FindPaneByID(id));
    EXPECT_NE(p, nullptr) << id;
    return p;
  }
  // Forgets what waits to be drawn.
  void Validate() {
    Rect all{-32768, -32768, 32767, 32767};
    fTop->ValidPortRect(&all);
  }
  bool UpdatePending() const {
    RgnHandle rgn = fTop->GetUpdateRgn();
    return rgn && !EmptyRgn(rgn);
  }
  static std::string Text(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }
  static std::string Descriptor(const LPane* pane) {
    Str255 s;
    pane->GetDescriptor(s);
    return Text(s);
  }
  static SDimension16 Size(const LPane* pane) { return pane->GetFrameSize(); }

  uitest::Session fSession;
  GrafPtr fPort = nullptr;
  LView* fTop = nullptr;
};

// A length-prefixed string from text (at most 255 bytes).
struct PStr {
  explicit PStr(const std::string& s) {
    bytes[0] = UInt8(std::min<size_t>(s.size(), 255));
    for (size_t i = 0; i < bytes[0]; ++i) bytes[i + 1] = UInt8(s[i]);
  }
  operator ConstStringPtr() const { return bytes; }
  Str255 bytes;
};

}  // namespace toolkittext
