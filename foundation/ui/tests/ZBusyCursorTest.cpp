#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/ZBusyCursorHost.h"
#include "foundation/ui/ZBusyCursor.h"
#include "foundation/ui/ZBusyCursorProgress.h"
#include "foundation/ui/ZSuspendBusyCursor.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/Clock.h"
#include "platform/events/Mouse.h"
#include "platform/ui/WindowHitModel.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// A shown window of the Window Manager with its content at `content`.
WindowRef Shown(WindowClass windowClass, WindowAttributes attributes, const Rect& content) {
  WindowRef w = nullptr;
  EXPECT_EQ(noErr, CreateNewWindow(windowClass, attributes, &content, &w));
  ShowWindow(w);
  return w;
}

constexpr ResType kAcur = 0x61637572;
constexpr ResType kCurs = 0x43555253;

Handle AcurData(const std::vector<SInt16>& ids, UInt16 claimedCount) {
  Handle h = NewHandleClear(Size(4 + 4 * ids.size()));
  PutBE16(*h, claimedCount);
  for (size_t i = 0; i < ids.size(); ++i) PutBE16(*h + 4 + 4 * i, UInt16(ids[i]));
  return h;
}

class BusyCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    DriveClock(true);
    SetDrivenTicks(5000);
    ResetWindows();
    WindowHitModel::Reset();
    SetGlobalMousePosition({500, 500});
    saved = CurResFile();
    std::string path = dir / "cursors.rsrc";
    ASSERT_EQ(noErr, CreateResFileAtPath(path.c_str(), kResFileDataFork, 0, 0));
    file = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdWrPerm);
    ASSERT_NE(-1, file);
    UseResFile(file);
    for (SInt16 id : {SInt16(1000), SInt16(1001), SInt16(1002), SInt16(1003), ZBusyCursorBase::kLiveCursorID}) {
      AddResource(NewHandleClear(68), kCurs, id, nullptr);
    }
    AddResource(AcurData({1000, 1001, 1002, 1001}, 4), kAcur, 128, nullptr);
    AddResource(AcurData({1003, 1000}, 2), kAcur, 22800, nullptr);
    AddResource(AcurData({1000, 1001}, 40), kAcur, 300, nullptr);  // claims more frames than it holds
    UpdateResFile(file);
    ASSERT_EQ(noErr, ResError());
    // Start from unloaded resources, so handle counts show what the cursors load and release.
    CloseResFile(file);
    file = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdPerm);
    UseResFile(file);
    baseline = LiveHandleCount();
  }
  void TearDown() override {
    CloseResFile(file);
    UseResFile(saved);
    WindowHitModel::Reset();
    ResetWindows();
    ZBusyCursor::SetContentHitCallback(nullptr);
    DriveClock(false);
  }

  // The cursor resource a frame shows (its data, as SetCursor receives it).
  const Cursor* Curs(SInt16 id) {
    Handle h = GetResource(kCurs, id);
    return h ? reinterpret_cast<const Cursor*>(*h) : nullptr;
  }

  // Spins at every tick for `ticks` ticks and lists the changes of cursor.
  std::vector<const Cursor*> SpinFor(UInt32 ticks) {
    std::vector<const Cursor*> shown;
    for (UInt32 i = 0; i < ticks; ++i) {
      UInt32 before = CursorChangeCount();
      ZBusyCursor::Spin();
      if (CursorChangeCount() != before) shown.push_back(ShownCursor());
      AdvanceTicks(1);
    }
    return shown;
  }

  testsupport::TempDir dir;
  SInt16 saved = 0;
  SInt16 file = -1;
  long baseline = 0;
};

TEST_F(BusyCursor, WaitsTheStartDelayThenShowsOneFramePerInterval) {
  {
    ZBusyCursor busy(128, false, 12);
    EXPECT_TRUE(SpinFor(60).empty());  // ticks T .. T+59
    std::vector<const Cursor*> frames = SpinFor(12 * 5);
    std::vector<const Cursor*> expected = {Curs(1000), Curs(1001), Curs(1002), Curs(1001), Curs(1000)};
    EXPECT_EQ(expected, frames);
  }
  EXPECT_EQ(nullptr, ShownCursor()) << "the last entry shows the arrow";
  EXPECT_EQ(baseline, LiveHandleCount()) << "frames, cursors and the live cursor released";
}

TEST_F(BusyCursor, NestedEntriesShareFramesAndPassThemInward) {
  auto outer = std::make_unique<ZBusyCursor>(128, false, 10);
  SpinFor(60);
  UInt32 before = CursorChangeCount();
  auto inner = std::make_unique<ZBusyCursor>(128, false, 10);
  // No new start delay for the inner entry: it spins at once and goes on
  // from the shared frame counter.
  EXPECT_EQ(before + 1, CursorChangeCount());
  EXPECT_EQ(Curs(1000), ShownCursor());
  std::vector<const Cursor*> frames = SpinFor(21);
  std::vector<const Cursor*> expected = {Curs(1001), Curs(1002)};
  EXPECT_EQ(expected, frames);
  outer.reset();  // the outer entry goes first: the inner one takes the frames
  frames = SpinFor(20);
  expected = {Curs(1001), Curs(1000)};
  EXPECT_EQ(expected, frames);
  inner.reset();
  EXPECT_EQ(baseline, LiveHandleCount());
}

TEST_F(BusyCursor, AnimationsThatShareACursorLeaveItToTheLastUser) {
  // 'acur' 128 and 22800 both show cursor 1000.
  for (bool outerFirst : {false, true}) {
    auto outer = std::make_unique<ZBusyCursor>(128, false, 10);
    auto inner = std::make_unique<ZBusyCursor>(22800, false, 10, true, true);
    SpinFor(80);
    if (outerFirst) {
      outer.reset();
      std::vector<const Cursor*> frames = SpinFor(40);
      EXPECT_EQ(4u, frames.size());
    } else {
      inner.reset();
      std::vector<const Cursor*> frames = SpinFor(40);
      EXPECT_EQ(4u, frames.size());
    }
    outer.reset();
    inner.reset();
    EXPECT_EQ(baseline, LiveHandleCount()) << outerFirst;
  }
}

TEST_F(BusyCursor, DetachedFramesAreDisposedAsPlainHandles) {
  {
    ZBusyCursor busy(22800, false, 5, true, true);
    SpinFor(70);
    EXPECT_TRUE(ZBusyCursor::IsSpinning());
  }
  EXPECT_EQ(baseline, LiveHandleCount());
}

TEST_F(BusyCursor, PauseSuspendAndResume) {
  ZBusyCursor busy(128, false, 12);
  SpinFor(60);
  ZBusyCursor::PauseSpinning();
  EXPECT_FALSE(ZBusyCursor::IsSpinning());
  EXPECT_EQ(nullptr, ShownCursor());
  EXPECT_TRUE(SpinFor(50).empty());
  {
    ZBusyCursor again(22800, false, 12);
    EXPECT_TRUE(ZBusyCursor::IsSpinning());
  }
  SpinFor(60);
  {
    ZSuspendBusyCursor suspended;
    EXPECT_EQ(nullptr, ShownCursor());
    EXPECT_TRUE(SpinFor(100).empty());
  }
  EXPECT_TRUE(SpinFor(60).empty()) << "another start delay after the suspension";
  EXPECT_EQ(1u, SpinFor(1).size());
}

TEST_F(BusyCursor, LiveCursorOverAButtonOfTheActiveWindow) {
  WindowRef w = Shown(kDocumentWindowClass, kWindowCloseBoxAttribute, {120, 100, 300, 400});
  ASSERT_TRUE(IsWindowHilited(w));
  WindowHitModel::AddControl(w, {10, 10, 30, 90}, kControlButtonPart);
  SetGlobalMousePosition({140, 150});  // (20, 50) in the content: on the button
  ZBusyCursor busy(128, true, 10);
  std::vector<const Cursor*> shown = SpinFor(61);
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(Curs(ZBusyCursorBase::kLiveCursorID), shown[0]);
  EXPECT_TRUE(SpinFor(110).empty()) << "the live cursor stays";
  // After 120 ticks with the mouse within 2 pixels the animation comes back.
  SetGlobalMousePosition({142, 148});
  shown = SpinFor(30);
  ASSERT_FALSE(shown.empty());
  EXPECT_NE(Curs(ZBusyCursorBase::kLiveCursorID), shown[0]);
  // Moving by 3 pixels brings the live cursor back at the next frame.
  SetGlobalMousePosition({145, 148});
  shown = SpinFor(10);
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(Curs(ZBusyCursorBase::kLiveCursorID), shown[0]);
}

Boolean ContentIsLive(WindowRef, Point local, Boolean* live) {
  if (local.v < 50) return false;  // not handled: the controls decide
  *live = true;
  return true;
}

TEST_F(BusyCursor, WhatCountsAsLive) {
  // The back window is plain (no frame) and inactive; the active one has its
  // title row at 104..120 with the close box at 108..116 across.
  WindowRef back = Shown(kPlainWindowClass, 0, {400, 100, 500, 400});
  WindowRef w = Shown(kDocumentWindowClass, kWindowCloseBoxAttribute, {120, 100, 300, 400});
  ASSERT_TRUE(IsWindowHilited(w));
  ASSERT_FALSE(IsWindowHilited(back));
  WindowHitModel::AddControl(back, {0, 0, 50, 50}, kControlButtonPart);
  ZBusyCursor::SetContentHitCallback(ContentIsLive);
  struct Case {
    Point mouse;
    bool live;
  } cases[] = {
      {{110, 110}, true},   // close box of the active window
      {{105, 200}, true},   // its title bar (drag region)
      {{130, 200}, false},  // content the callback leaves to the controls: none there
      {{200, 200}, true},   // content the callback calls live
      {{410, 110}, false},  // a button of an inactive window
      {{50, 50}, false},    // the desk
  };
  for (const Case& c : cases) {
    SetGlobalMousePosition(c.mouse);
    ZBusyCursor busy(128, true, 10);
    const Cursor* live = Curs(ZBusyCursorBase::kLiveCursorID);  // loaded anew with each first entry
    std::vector<const Cursor*> shown = SpinFor(61);
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(c.live, shown[0] == live) << c.mouse.v << "," << c.mouse.h;
  }
}

TEST_F(BusyCursor, DamagedFrameCountStaysInsideTheResource) {
  ZBusyCursor busy(300, false, 1);
  std::vector<const Cursor*> frames = SpinFor(64);
  std::vector<const Cursor*> expected = {Curs(1000), Curs(1001), Curs(1000), Curs(1001)};
  EXPECT_EQ(expected, frames);
}

// Installed as the lower libraries' host, each Begin is an entry of this
// cursor's stack and End takes the latest away.
TEST_F(BusyCursor, TheInstalledHostTurnsThisCursor) {
  ZBusyCursorHost* previous = ZBusyCursorHost::Install(nullptr);
  ZBusyCursor::InstallHost();
  ZBusyCursorHost& host = ZBusyCursorHost::Get();
  {
    StBusyCursor busy(128, false, 12);
    EXPECT_TRUE(host.IsSpinning());
    for (int i = 0; i < 60; ++i, AdvanceTicks(1)) host.Spin();
    const UInt32 before = CursorChangeCount();
    host.Spin();
    EXPECT_EQ(CursorChangeCount(), before + 1);
    EXPECT_EQ(ShownCursor(), Curs(1000));
    host.Pause();
    EXPECT_FALSE(host.IsSpinning());
    EXPECT_EQ(nullptr, ShownCursor());
    host.Resume();
    {
      StBusyCursor inner(22800, false, 12);
      EXPECT_TRUE(ZBusyCursor::IsSpinning());
    }
    EXPECT_TRUE(host.IsSpinning());
  }
  EXPECT_FALSE(host.IsSpinning());
  EXPECT_EQ(baseline, LiveHandleCount()) << "every entry the host made is gone";
  ZBusyCursorHost::Install(previous);
}

TEST(BusyCursorProgress, KeepsTheNumbers) {
  ZBusyCursorProgress progress;
  ZProgress& p = progress;
  EXPECT_EQ(noErr, p.SetMax(100));
  EXPECT_EQ(noErr, p.Advance(5));
  EXPECT_EQ(5u, p.GetValue());
  EXPECT_EQ(noErr, p.Finish());
  EXPECT_EQ(100u, p.GetValue());
  EXPECT_EQ(noErr, p.Reset());
  EXPECT_EQ(0u, p.GetValue());
  EXPECT_EQ(100u, p.GetMax());
  EXPECT_EQ(noErr, p.Check());
  EXPECT_EQ(noErr, p.Extension3(7));
}

}  // namespace
