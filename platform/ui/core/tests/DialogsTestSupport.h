// Shared by the dialog and alert tests: a resource file compiled from text
// and put on the chain, the event and window state reset, and keys by name.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/core/tests/RectCompare.h"
#include "tests/fixtures/TestSupport.h"

// Rectangles compare and print as "top,left,bottom,right".
namespace dialogs_test {

class DialogsFixture : public ::testing::Test {
 protected:
  // `source` in the resource compiler's language.
  void UseResources(const std::string& source) {
    RezCompiler rez;
    rez.AddSource("dialogs.r", source);
    std::vector<uint8_t> fork;
    ASSERT_EQ(noErr, rez.BuildFork(&fork));
    testsupport::WriteFile(dir_ / "dialogs.rsrc", fork);
    saved_ = CurResFile();
    file_ = OpenResFileAtPath((dir_ / "dialogs.rsrc").c_str(), kResFileDataFork, fsRdPerm);
    ASSERT_GT(file_, 0);
    UseResFile(file_);
  }
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    ResetScreens();
    ResetWindows();
    SetDialogHeadlessAnswers(false);
    SetDialogsEchoToStandardError(false);
    ParamText(nullptr, nullptr, nullptr, nullptr);
  }
  void TearDown() override {
    SetModalDialogShownHook(nullptr);
    SetDialogHeadlessAnswers(true);
    SetDialogsEchoToStandardError(true);
    EXPECT_EQ(0, LiveDialogs()) << "a dialog left undisposed";
    if (file_ > 0) {
      CloseResFile(file_);
      UseResFile(saved_);
    }
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }

  testsupport::TempDir dir_;
  SInt16 file_ = 0;
  SInt16 saved_ = 0;
};

// Keys as text: '\r' Return, '\x03' Enter, '\x1b' Escape, '\t' Tab,
// '.' Command-period, 'E' Shift-Escape, anything else typed as it is.
inline void PostKeys(const std::string& keys) {
  for (char c : keys) {
    if (c == '.') PostKeyDown('.', 0x2F, cmdKey);
    else if (c == '\x1b') PostKeyDown(0x1B, 0x35);
    else if (c == 'E') PostKeyDown(0x1B, 0x35, shiftKey);
    else if (c == '\r') PostKeyDown('\r', 0x24);
    else PostKeyDown(UInt8(c), 0);
  }
}

inline std::string Text(const Str255 s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

inline std::string ItemText(DialogRef d, DialogItemIndex item) {
  DialogItemType type = 0;
  Handle h = nullptr;
  Rect r;
  GetDialogItem(d, item, &type, &h, &r);
  Str255 text;
  GetDialogItemText(h, text);
  return Text(text);
}

inline Rect ItemRect(DialogRef d, DialogItemIndex item) {
  DialogItemType type = 0;
  Handle h = nullptr;
  Rect r{};
  GetDialogItem(d, item, &type, &h, &r);
  return r;
}

// The global centre of an item.
inline Point ItemCentre(DialogRef d, DialogItemIndex item) {
  const Rect r = ItemRect(d, item);
  Rect content{};
  GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &content);
  return Point{SInt16(content.top + (r.top + r.bottom) / 2), SInt16(content.left + (r.left + r.right) / 2)};
}

inline void Click(Point where) {
  PostMouseDown(where);
  PostMouseUp(where);
}

}  // namespace dialogs_test
