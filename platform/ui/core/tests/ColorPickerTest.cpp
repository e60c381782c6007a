#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/ColorPicker.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/Windows.h"

namespace {

class ColorPickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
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

// Keys as text: '\r' Return, '\x1b' Escape, '\t' Tab, '\b' Backspace, 'S'
// Shift-Tab, '.' Command-period, anything else typed as it is.
void PostPickerKeys(const std::string& keys) {
  for (char c : keys) {
    if (c == 'S')
      PostKeyDown('\t', 0x30, shiftKey);
    else if (c == '.')
      PostKeyDown('.', 0x2F, cmdKey);
    else
      PostKeyDown(UInt8(c), 0);
  }
}

// Content top-left of the dialog in these tests, and a part's centre there.
constexpr Point kOrigin{64, 96};
Point Centre(ColorPickerPart part) {
  const Rect r = ColorPickerPartRect(part);
  return Point{SInt16(kOrigin.v + (r.top + r.bottom) / 2), SInt16(kOrigin.h + (r.left + r.right) / 2)};
}

using ColorPickerKeys = ColorPickerTest;

// The dialog answered by keys; the start colour is (1000, 2000, 3000).
TEST_F(ColorPickerKeys, AnswersByKeys) {
  struct Case {
    const char* keys;
    bool ok;
    RGBColor result;
    UInt32 beeps;
  } cases[] = {
      {"\r", true, {1000, 2000, 3000}, 0},
      {"\x03", true, {1000, 2000, 3000}, 0},  // Enter
      {"\x1b", false, {1000, 2000, 3000}, 0},
      {".", false, {1000, 2000, 3000}, 0},
      {"", false, {1000, 2000, 3000}, 0},  // nobody answers: Cancel
      {"123\t0\t65535\r", true, {123, 0, 65535}, 0},
      {"65536\r", true, {6553, 2000, 3000}, 1},  // the digit that passes 65535 is refused
      {"\b\r", true, {100, 2000, 3000}, 0},
      {"S7\r", true, {1000, 2000, 7}, 0},
      {"\t\t\t4\r", true, {4, 2000, 3000}, 0},  // Tab wraps round
      {"12x\x1b", false, {1000, 2000, 3000}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.keys)));
    ResetEventQueue();
    PostPickerKeys(c.keys);
    const UInt32 beeps = SysBeepCount();
    const RGBColor start{1000, 2000, 3000};
    RGBColor out{1, 1, 1};
    EXPECT_EQ(c.ok, GetColor(kOrigin, nullptr, &start, &out));
    EXPECT_EQ(c.result.red, out.red);
    EXPECT_EQ(c.result.green, out.green);
    EXPECT_EQ(c.result.blue, out.blue);
    EXPECT_EQ(c.beeps, SysBeepCount() - beeps);
    EXPECT_EQ(nullptr, ColorPickerWindow());
  }
}

// A terminal that went while the dialog waits (nobody will answer) ends it
// as Cancel.
TEST_F(ColorPickerKeys, NobodyToAnswerEndsItAsCancel) {
  SetColorPickerFrontEnd(true);
  SetAnswererGone(true);
  const RGBColor start{1000, 2000, 3000};
  RGBColor out{1, 1, 1};
  EXPECT_FALSE(GetColor(kOrigin, nullptr, &start, &out));
  EXPECT_EQ(nullptr, ColorPickerWindow());
  SetAnswererGone(false);
  SetColorPickerFrontEnd(false);
}

// Clicks focus a field and press a button; a press let go off the button
// does nothing; clicks outside the dialog are refused.
TEST_F(ColorPickerKeys, AnswersByClicks) {
  struct Step {
    Point down, up;
  };
  const Point desk{700, 900};
  struct Case {
    const char* name;
    std::vector<Step> clicks;
    const char* keysAfter;
    bool ok;
    UInt16 green;
  } cases[] = {
      {"green field, then OK", {{Centre(kPickerGreen), Centre(kPickerGreen)}}, "9\r", true, 9},
      {"OK", {{Centre(kPickerOK), Centre(kPickerOK)}}, "", true, 2000},
      {"Cancel", {{Centre(kPickerCancel), Centre(kPickerCancel)}}, "", false, 2000},
      {"OK let go outside", {{Centre(kPickerOK), desk}}, "", false, 2000},
      {"the desk, then Return", {{desk, desk}}, "\r", true, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetEventQueue();
    for (const Step& s : c.clicks) {
      PostMouseDown(s.down);
      PostMouseUp(s.up);
    }
    PostPickerKeys(c.keysAfter);
    const RGBColor start{1000, 2000, 3000};
    RGBColor out{};
    EXPECT_EQ(c.ok, GetColor(kOrigin, nullptr, &start, &out));
    EXPECT_EQ(c.green, out.green);
  }
}

// PickColor: placed by the picker, other windows' updates handed to the
// event procedure, the prompt and fields drawn, the choice in the record.
// Updates come after keys, so the procedure types the keys when it has
// seen the update, as a person would after the dialog appeared.
struct Seen {
  std::string keys;
  int updates = 0;
  std::string text;
  Rect content{};
} seen;

Boolean EventProc(EventRecord* e) {
  if (e->what == updateEvt) {
    ++seen.updates;
    WindowRef picker = ColorPickerWindow();
    seen.text = GlyphTextInRect(GetWindowPort(picker), Rect{0, 0, 160, 320});
    GetWindowBounds(picker, kWindowContentRgn, &seen.content);
    PostPickerKeys(seen.keys);
  }
  return false;
}

TEST_F(ColorPickerKeys, PickColorRecord) {
  WindowRef other = nullptr;
  const Rect r{100, 40, 200, 240};
  ASSERT_EQ(noErr, CreateNewWindow(kDocumentWindowClass, 0, &r, &other));
  ShowWindow(other);
  seen = Seen{};
  ColorPickerInfo info{};
  info.theColor.color.rgb = CMRGBColor{0, 0xFFFF, 0};
  info.flags = kColorPickerDialogIsModal | kColorPickerInPickerDialog | kColorPickerDialogIsMoveable;
  info.placeWhere = kDeferToWindowOrigin;
  info.eventProc = NewUserEventUPP(EventProc);
  const std::string prompt = "Choose a colour:";
  info.prompt[0] = UInt8(prompt.size());
  prompt.copy(reinterpret_cast<char*>(info.prompt + 1), prompt.size());
  seen.keys = "\t\t5\r";
  EXPECT_EQ(noErr, PickColor(&info));
  EXPECT_TRUE(info.newColorChosen);
  EXPECT_EQ(0, info.theColor.color.rgb.red);
  EXPECT_EQ(0xFFFF, info.theColor.color.rgb.green);
  EXPECT_EQ(5, info.theColor.color.rgb.blue);
  EXPECT_EQ(1, seen.updates);  // once: an update left by the procedure is cleared
  for (const char* text : {"Choose a colour:", "Red:", "Green:", "Blue:", "65535", "Cancel", "OK"})
    EXPECT_NE(std::string::npos, seen.text.find(text)) << text << " in\n" << seen.text;
  // Centred across the 1024-pixel screen, on the grid.
  EXPECT_EQ(352, seen.content.left);
  EXPECT_EQ(0, seen.content.top % 16);

  info.newColorChosen = true;
  const Rect whole{0, 0, 100, 200};
  InvalWindowRect(other, &whole);
  seen.keys = "\x1b";
  EXPECT_EQ(noErr, PickColor(&info));
  EXPECT_FALSE(info.newColorChosen);
  EXPECT_EQ(2, seen.updates);
  EXPECT_EQ(paramErr, PickColor(nullptr));
}

}  // namespace
