// Modal loops at a terminal: clicks whose press and release come in one
// read reach the dialog's and the alert's controls, also after a click on
// the menu bar or F10 while the dialog is up (it never opens a menu, so the
// front end must not go into menu mode and take the next click for a
// choice).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/events/Events.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/DialogAlerts.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/terminal/TerminalFrontEnd.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Dialog 128: content (64, 96)-(224, 416); OK, Cancel, a check box.
const char* const kSource =
    "data 'DLOG' 128 { hex \"0040 0060 00E0 01A0 0001 0100 0000 0000 0007 0080 0446 696E 64\" }\n"
    "resource 'DITL' 128 {\n"
    "  button { bounds { 128, 232, 144, 296 } text \"OK\" }\n"
    "  button { bounds { 128, 152, 144, 216 } text \"Cancel\" }\n"
    "  checkBox { bounds { 96, 16, 112, 160 } text \"Whole words\" }\n"
    "}\n";

// A click as the terminal reports it, press and release together, at a
// global point's cell.
std::string Click(Point at) {
  const std::string cell = std::to_string(at.h / 8 + 1) + ";" + std::to_string(at.v / 16 + 1);
  return "\x1b[<0;" + cell + "M\x1b[<0;" + cell + "m";
}

// Where an item of a dialog is, global: its left end's cell (the box of a
// check box), or its centre.
Point ItemAt(DialogRef d, DialogItemIndex item, bool leftEnd) {
  DialogItemType type = 0;
  Handle h = nullptr;
  Rect r{};
  GetDialogItem(d, item, &type, &h, &r);
  Rect content{};
  GetWindowBounds(GetDialogWindow(d), kWindowContentRgn, &content);
  const SInt16 v = SInt16(content.top + (r.top + r.bottom) / 2);
  return Point{v, SInt16(content.left + (leftEnd ? r.left + 4 : (r.left + r.right) / 2))};
}

class TerminalModal : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    ResetScreens();
    ResetWindows();
    RezCompiler rez;
    rez.AddSource("modal.r", kSource);
    std::vector<uint8_t> fork;
    ASSERT_EQ(noErr, rez.BuildFork(&fork));
    testsupport::WriteFile(dir_ / "modal.rsrc", fork);
    saved_ = CurResFile();
    file_ = OpenResFileAtPath((dir_ / "modal.rsrc").c_str(), kResFileDataFork, fsRdPerm);
    ASSERT_GT(file_, 0);
    UseResFile(file_);
    Str255 text = "\x04" "File";
    menu_ = NewMenu(128, text);
    Str255 item = "\x04" "Open";
    AppendMenu(menu_, item);
    InsertMenu(menu_, 0);
    DrawMenuBar();
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(0, grantpt(master_));
    ASSERT_EQ(0, unlockpt(master_));
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    // The screen's bytes are drained so that the front end's writes never block.
    drain_ = std::thread([this] {
      char buffer[65536];
      while (!stop_) {
        struct pollfd p = {master_, POLLIN, 0};
        if (poll(&p, 1, 20) > 0 && read(master_, buffer, sizeof buffer) <= 0) break;
      }
    });
    ASSERT_TRUE(fFront.Start(slave_, slave_));
  }
  void TearDown() override {
    fFront.Stop();
    stop_ = true;
    if (drain_.joinable()) drain_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    DeleteMenu(128);
    DisposeMenu(menu_);
    if (file_ > 0) {
      CloseResFile(file_);
      UseResFile(saved_);
    }
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
  }
  void Send(const std::string& bytes) { ASSERT_EQ(ssize_t(bytes.size()), write(master_, bytes.data(), bytes.size())); }
  // The choice of the menu tracking that the press the keys played starts,
  // as the program's loop runs it; 0 when none starts.
  static SInt32 MenuChoiceFromKeys() {
    for (int i = 0; i < 50; ++i) {
      EventRecord e;
      if (!WaitNextEvent(everyEvent, &e, 6, nullptr) || e.what != mouseDown) continue;
      const SInt32 choice = MenuSelect(e.where);
      HiliteMenu(0);
      return choice;
    }
    return 0;
  }

  // ModalDialog as callers run it, turning the check box on each hit, to
  // OK or Cancel.
  static std::vector<int> Run(DialogRef d) {
    std::vector<int> items;
    for (int i = 0; i < 8; ++i) {
      DialogItemIndex item = 0;
      ModalDialog(nullptr, &item);
      items.push_back(item);
      ControlRef box = nullptr;
      if (item == 3 && GetDialogItemAsControl(d, 3, &box) == noErr) SetControlValue(box, !GetControlValue(box));
      if (item == 1 || item == 2) break;
    }
    return items;
  }

  testsupport::TempDir dir_;
  SInt16 file_ = 0, saved_ = 0;
  MenuRef menu_ = nullptr;
  int master_ = -1, slave_ = -1;
  std::atomic<bool> stop_{false};
  std::thread drain_;
  terminal::TerminalFrontEnd fFront;
};

const Point kTitle{8, 28};   // "File"
const Point kOpenItem{40, 36};

// Everything typed comes in one read, before the dialog looks at it.
TEST_F(TerminalModal, OneReadClicksReachTheDialogsCheckBox) {
  const struct Case {
    const char* name;
    std::string before;  // what comes first, in the same read
  } cases[] = {
      {"clicks alone", ""},
      {"after a click on the menu bar", Click(kTitle)},
      {"after F10", "\x1b[21~"},
      {"after a press on the bar and a drag off it", "\x1b[<0;4;1M\x1b[<32;4;6M\x1b[<0;4;6m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogRef d = GetNewDialog(128, nullptr, kFirstWindowOfClass);
    ASSERT_NE(nullptr, d);
    Send(c.before + Click(ItemAt(d, 3, true)) + Click(ItemAt(d, 1, false)));
    EXPECT_EQ((std::vector<int>{3, 1}), Run(d));
    ControlRef box = nullptr;
    ASSERT_EQ(noErr, GetDialogItemAsControl(d, 3, &box));
    EXPECT_EQ(1, GetControlValue(box));
    EXPECT_FALSE(fFront.IsInMenuMode());
    EXPECT_FALSE(Button()) << "the button follows the clicks";
    DisposeDialog(d);
  }
}

// A program's loop opens the dialog from its menu, chosen by clicks; all of
// it, the dialog's clicks too, in one read. A click on a title still leaves
// its menu open for the next click.
TEST_F(TerminalModal, DialogChosenFromTheMenuByClicks) {
  Send(Click(kTitle) + Click(kOpenItem) + Click(Point{168, 116}) + Click(Point{200, 360}));
  std::vector<int> items;
  SInt32 choice = 0;
  for (int i = 0; i < 50 && items.empty(); ++i) {
    EventRecord e;
    if (!WaitNextEvent(everyEvent, &e, 6, nullptr) || e.what != mouseDown) continue;
    choice = MenuSelect(e.where);
    HiliteMenu(0);
    if (choice == 0) continue;
    DialogRef d = GetNewDialog(128, nullptr, kFirstWindowOfClass);
    ASSERT_NE(nullptr, d);
    items = Run(d);
    DisposeDialog(d);
  }
  EXPECT_EQ((128 << 16) | 1, choice);
  EXPECT_EQ((std::vector<int>{3, 1}), items);
  EXPECT_FALSE(fFront.IsInMenuMode());
}

// A command that opens a dialog lights its menu's title until it returns:
// behind the dialog the title shows dark.
TEST_F(TerminalModal, NoMenuTitleStaysLitBehindADialog) {
  Send(Click(kTitle) + Click(kOpenItem));
  SInt32 choice = 0;
  for (int i = 0; i < 50 && choice == 0; ++i) {
    EventRecord e;
    if (WaitNextEvent(everyEvent, &e, 6, nullptr) && e.what == mouseDown) choice = MenuSelect(e.where);
  }
  ASSERT_EQ((128 << 16) | 1, choice);
  ASSERT_EQ(128, GetHilitedMenu());
  DialogRef d = GetNewDialog(128, nullptr, kFirstWindowOfClass);
  ASSERT_NE(nullptr, d);
  fFront.Redraw();
  EXPECT_EQ(0, GetHilitedMenu());
  const terminal::TerminalFrame frame = terminal::ComposeScreen(80, 24);
  const UInt32 bar = frame.at(0, 0).background;  // the bar's own colour, left of the titles
  for (int col = 0; col < 40; ++col) {
    const terminal::TerminalCell& cell = frame.at(col, 0);
    EXPECT_FALSE(cell.attributes & terminal::kCellReverse) << col;
    EXPECT_EQ(bar, cell.background) << col;
  }
  DisposeDialog(d);
}

// The alert's check box and its button, both clicked in one read.
TEST_F(TerminalModal, OneReadClicksReachTheAlertsCheckBox) {
  CFStringRef message = CFStringCreateWithCString(nullptr, "Newer system", kCFStringEncodingMacRoman);
  CFStringRef title = CFStringCreateWithCString(nullptr, "Don't show this alert again", kCFStringEncodingMacRoman);
  for (const std::string& before : {std::string(), Click(kTitle)}) {
    SCOPED_TRACE(before.empty() ? "alone" : "after a click on the menu bar");
    DialogRef alert = nullptr;
    ASSERT_EQ(noErr, CreateStandardAlertWithCheckBox(kAlertCautionAlert, message, nullptr, title, nullptr, &alert));
    Send(before + Click(ItemAt(alert, CountDITL(alert), true)) + Click(ItemAt(alert, 1, false)));
    DialogItemIndex item = 0;
    Boolean checked = false;
    ASSERT_EQ(noErr, RunStandardAlertWithCheckBox(alert, nullptr, &item, &checked));
    EXPECT_EQ(1, item);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(fFront.IsInMenuMode());
  }
  CFRelease(message);
  CFRelease(title);
}

// A menu with more items than a 24-row terminal shows: Up from the title
// walks round to its last item, which the menu scrolls to show, and Return
// chooses it.
TEST_F(TerminalModal, KeysReachItemsOfAMenuTallerThanTheTerminal) {
  Str255 title = "\x04" "Long";
  MenuRef longMenu = NewMenu(130, title);
  for (int i = 1; i <= 30; ++i) {
    const std::string text = "Item " + std::to_string(i);
    Str255 item;
    item[0] = UInt8(text.size());
    std::copy(text.begin(), text.end(), item + 1);
    AppendMenu(longMenu, item);
  }
  InsertMenu(longMenu, 0);
  DrawMenuBar();
  Send("\x1b[21~");
  for (int i = 0; i < 3; ++i) fFront.Poll(20);
  Send("\x1b[C\x1b[A\r\x1b");  // Right to Long, Up, Return; Escape should they go astray
  const SInt32 choice = MenuChoiceFromKeys();
  EXPECT_EQ((130 << 16) | 30, choice);
  DeleteMenu(130);
  DisposeMenu(longMenu);
}

}  // namespace

// F10 while the program is busy: the front end's loop waits (its hooks run
// before the program reads its events) must not take a press still queued
// for a program that does not track the menu bar. Right, Down and Return
// then reach the menu the program opens.
TEST_F(TerminalModal, KeysAfterF10WaitForABusyProgramsMenu) {
  Str255 title = "\x04" "Edit";
  MenuRef edit = NewMenu(129, title);
  Str255 copy = "\x04" "Copy";
  AppendMenu(edit, copy);
  InsertMenu(edit, 0);
  DrawMenuBar();
  Send("\x1b[21~");
  for (int i = 0; i < 3; ++i) fFront.Poll(20);  // F10 read, the press played; the loop waits again
  // Right, Down, Return; a last Escape ends the tracking should the keys
  // have gone astray.
  Send("\x1b[C\x1b[B\r\x1b");
  const SInt32 choice = MenuChoiceFromKeys();
  EXPECT_EQ((129 << 16) | 1, choice);
  EXPECT_FALSE(fFront.IsInMenuMode());
  DeleteMenu(129);
  DisposeMenu(edit);
}
