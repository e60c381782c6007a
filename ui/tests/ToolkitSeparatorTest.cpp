// View separators: resize modes and minimums on a 400-pixel superview, the
// scripted drag with its band limits and snap-back, and the layout stream.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Cursors.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZViewSeparator.h"

namespace {

// Hears the split positions broadcast (the parameter points at a 32-bit position).
class PositionSpy : public LListener {
 public:
  std::vector<SInt32> heard;
  void ListenToMessage(MessageT message, void* param) override {
    // Checking the code first matters: other messages may carry a different parameter or none, so
    // the pointer is read only for 'Splt'.
    if (message == FourCC("Splt")) heard.push_back(*static_cast<SInt32*>(param));
  }
};

// "left,width" along h, or "top,height" along v.
std::string Span(const LPane* p, bool vertical) {
  // The position is taken in the superview's image and the size from the frame. A vertical
  // separator has its panes side by side, so left and width are what it changes; a horizontal one
  // changes top and height.
  const SPoint32 at = p->GetPositionInSuperImage();
  const SDimension16 size = p->GetFrameSize();
  return vertical ? std::to_string(at.h) + "," + std::to_string(size.width)
                  : std::to_string(at.v) + "," + std::to_string(size.height);
}

// A 400 x 400 view with two panes split by a 4-pixel separator centred at 100.
struct Split {
  // The three panes fill the axis without a gap: 0 to 98 for the first, 98 to 102 for the
  // separator and 102 to 400 for the second. The split position is the separator's centre, 98 + 4
  // / 2 = 100, so the first pane ends 2 pixels before it and the second starts 2 pixels after it.
  explicit Split(bool vertical) : vertical(vertical) {
    SPaneInfo top;
    top.width = 400;
    top.height = 400;
    view = std::make_unique<LView>(top, SViewInfo{});
    // Places a pane by its start and size along the split axis and gives it the full 400 pixels
    // across it, so the same three calls serve both orientations.
    auto pane = [&](PaneIDT id, SInt32 at, SInt16 size) {
      SPaneInfo info;
      info.paneID = id;
      info.superView = view.get();
      info.width = vertical ? size : 400;
      info.height = vertical ? 400 : size;
      (vertical ? info.left : info.top) = at;
      // All four edges are bound at first. The separator built below takes the two views over, and
      // its resize mode then decides what happens along the axis.
      info.bindings = SBooleanRect{true, true, true, true};
      return info;
    };
    // The views must exist before the separator, whose constructor takes pointers to both.
    first = new LPane(pane(1, 0, 98));
    second = new LPane(pane(2, 102, 298));
    const SPaneInfo sep = pane(3, 98, 4);
    if (vertical)
      separator = new ZVViewSeparator(sep, first, second);
    else
      separator = new ZHViewSeparator(sep, first, second);
  }
  // Changes the superview by d along the split axis only; the size across it stays at 400.
  void Resize(SInt16 d) { view->ResizeFrameBy(vertical ? d : 0, vertical ? 0 : d, false); }
  std::string Spans() const { return Span(first, vertical) + " " + Span(second, vertical); }

  bool vertical;
  // Only the superview is held by a smart pointer. The pane pointers below are plain references
  // into it and must not be used once it is gone.
  std::unique_ptr<LView> view;
  LPane* first;
  LPane* second;
  ZViewSeparator* separator;
};

class ToolkitSeparator : public ::testing::Test {
 protected:
  // A fixture member outlives the test body, so the session is still there when a Split local to
  // the test is destroyed.
  uitest::Session session;
};

// Each case starts from a split of 100 on 400 pixels. Proportional scales it: 100 * 600 / 400 =
// 150 and 100 * 200 / 400 = 50. Keeping the first size leaves it at 100, while keeping the second
// moves it by the delta: 100 + 200 = 300 and 100 - 50 = 50. A mode outside the known ones gives
// the same result as keeping the first.
TEST_F(ToolkitSeparator, ResizeModesOnFourToSixHundredPixels) {
  struct Case {
    const char* name;
    UInt8 mode;
    SInt16 secondMinimum;
    SInt16 delta;
    SInt16 split;
    // Follows from the split and the new extent. For a split of 150 on 600 pixels the first pane
    // is 0 to 148, and the second starts at 152 and takes the remaining 600 - 152 = 448.
    std::string spans;  // first, second: "near,size"
  } cases[] = {
      // 100 x 600 does not fit 16 bits: the separator must still land at 150.
      {"proportional grow", kSeparatorResizeProportional, 0, 200, 150, "0,148 152,448"},
      {"proportional shrink", kSeparatorResizeProportional, 0, -200, 50, "0,48 52,148"},
      {"first keeps size, grow", kSeparatorResizeKeepFirst, 0, 200, 100, "0,98 102,498"},
      {"first keeps size, shrink", kSeparatorResizeKeepFirst, 0, -80, 100, "0,98 102,218"},
      {"shrink below second minimum", kSeparatorResizeKeepFirst, 250, -80, 70, "0,68 72,248"},
      {"second keeps size, grow", kSeparatorResizeKeepSecond, 0, 200, 300, "0,298 302,298"},
      {"second keeps size, shrink", kSeparatorResizeKeepSecond, 0, -50, 50, "0,48 52,298"},
      {"unknown mode", 7, 0, 200, 100, "0,98 102,498"},
  };
  for (bool vertical : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (vertical ? " vertical" : " horizontal"));
      // A fresh split for each case, because a resize moves the panes and the next case must start
      // at 100 again.
      Split s(vertical);
      s.separator->SetResizeMode(c.mode);
      // Zero in the table means that no minimum is set. The first false makes the value pixels,
      // not percent. After shrinking to 320 pixels, a second minimum of 250 allows a split of at
      // most 320 - 250 = 70, even though the mode would keep it at 100. The minimum counts from
      // the separator's centre, so the second pane itself is 248.
      if (c.secondMinimum) s.separator->SetSecondMinimum(c.secondMinimum, false, false);
      // At 400 pixels the second side has 300, so the minimum of 250 does not move the separator
      // yet. If it did, the expected splits below would have the wrong starting point.
      ASSERT_EQ(s.separator->GetSplitPosition(), 100);
      s.Resize(c.delta);
      EXPECT_EQ(s.separator->GetSplitExtent(), 400 + c.delta);
      EXPECT_EQ(s.separator->GetSplitPosition(), c.split);
      EXPECT_EQ(s.Spans(), c.spans);
    }
  }
}

// Percent minimums are worked out from the current extent and limit each requested split. At 25 %
// on both sides of 400 pixels the allowed range is 100 to 400 - 100 = 300.
TEST_F(ToolkitSeparator, PercentMinimumsClampAndPush) {
  Split s(true);
  PositionSpy spy;
  // The spy records nothing but 'Splt', so the separator has to be given this very message.
  s.separator->SetMessage(FourCC("Splt"));
  s.separator->AddListener(&spy);
  // Setting a minimum pushes a separator that lies inside it.
  s.separator->SetFirstMinimum(30, true, false);
  // 30 % of 400 is 120, which is past the current 100, so the separator moves up to the limit.
  EXPECT_EQ(s.separator->GetSplitPosition(), 120);
  s.separator->SetFirstMinimum(25, true, false);
  s.separator->SetSecondMinimum(25, true, false);
  EXPECT_EQ(s.separator->FirstMinimumPixels(400), 100);
  EXPECT_EQ(s.separator->SecondMinimumPixels(400), 100);
  // The limits themselves are allowed: 300 stays 300 and 101 stays 101. The broadcast carries the
  // limited position, not the one asked for. It is also sent when nothing moves: asking for -5
  // finds the separator already at 100 and is still heard once.
  struct Case {
    SInt16 asked, got;
  } cases[] = {{50, 100}, {-5, 100}, {390, 300}, {300, 300}, {200, 200}, {101, 101}};
  for (const Case& c : cases) {
    // Cleared before each request, so the comparison sees exactly one broadcast for one SetSplit.
    spy.heard.clear();
    s.separator->SetSplit(c.asked, false);
    EXPECT_EQ(s.separator->GetSplitPosition(), c.got) << c.asked;
    EXPECT_EQ(spy.heard, std::vector<SInt32>{c.got}) << c.asked;
  }
  // Percent minimums follow the extent: on 600 pixels the limits are 150 and 450.
  s.Resize(200);
  s.separator->SetSplit(0, false);
  EXPECT_EQ(s.separator->GetSplitPosition(), 150);
  s.separator->SetSplit(600, false);
  EXPECT_EQ(s.separator->GetSplitPosition(), 450);
  // No message: nothing is broadcast.
  spy.heard.clear();
  s.separator->SetMessage(0);
  // 200 lies within 150 to 450, so the separator has a real move to make from 450 and the silence
  // is due to the zero message alone.
  s.separator->SetSplit(200, false);
  EXPECT_TRUE(spy.heard.empty());
}

// While disabled, the separator leaves resizing to the bindings. Growing by 200 then stretches the
// first pane from 98 to 298, and the separator and the second pane move along with the right edge
// at unchanged size.
TEST_F(ToolkitSeparator, DisabledSeparatorLeavesTheViewsToTheirBindings) {
  Split s(true);
  s.separator->Disable();
  s.Resize(200);
  EXPECT_EQ(s.Spans(), "0,298 302,298");
  EXPECT_EQ(s.separator->GetSplitPosition(), 300);
  // Enabled again, it sizes them itself.
  s.separator->Enable();
  // The mode matters for the next numbers: keeping the first size holds the split at 300 when the
  // extent returns to 400, leaving 400 - 302 = 98 for the second pane. Proportional would give
  // 200.
  s.separator->SetResizeMode(kSeparatorResizeKeepFirst);
  s.Resize(-200);
  EXPECT_EQ(s.separator->GetSplitPosition(), 300);
  EXPECT_EQ(s.Spans(), "0,298 302,98");
}

// Window content at global (40, 20), 400 x 200; separator 3 between panes 1 and
// 2 centred at h 100: first minimum 50 pixels, second 25 %, message 'Splt',
// cursors 128 and 129.
const std::string kRows = [] {
  // Builds 16 quoted rows of 16 dots, the size of a classic cursor. The tests compare cursor IDs
  // and not pictures, so one pattern serves the image and mask of both cursors.
  std::string rows;
  for (int i = 0; i < 16; ++i) rows += "\"................\"\n";
  return rows;
}();
// Uses kRows while it is being initialised, so it must stay below it: globals in one source file
// are initialised in the order of their definitions.
const std::string kCursors = "resource 'CURS' 128 { image { " + kRows + " } mask { " + kRows + " } }\n" +
                             "resource 'CURS' 129 { image { " + kRows + " } mask { " + kRows + " } }\n";

// The window bounds are top, left, bottom, right, which makes the content 400 wide and 200 high.
// The panes have the same widths as in Split: 98 + 4 + 298 = 400. ID 200 is the one the fixture
// passes to CreateWindow.
const char kSeparatorResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 420 } procID 0 visible true goAway true refCon 0 title "S" }
resource 'PPob' 200 {
  object 'wind' { windID 128 }
  begin
    object 'pane' { paneID 1 width 98 height 200 left 0 top 0 }
    object 'pane' { paneID 2 width 298 height 200 left 102 top 0 }
    object 'VVSp' base 'pane' { paneID 3 width 4 height 200 left 98 top 0
      extra { hex "0000 0001 0000 0002 0080 0081 0032 00 0019 01 00 00 01 5370 6C74" } }
  end
}
)";

class ToolkitSeparatorDrag : public ::testing::Test {
 protected:
  // The order counts: the classes must be registered and the resources in place before
  // CreateWindow builds the 'VVSp' object from them. The dynamic_cast gives null when pane 3 is
  // missing or of another class, so tests that use the separator assert it first.
  void SetUp() override {
    RegisterToolkitClasses();
    session.UseResources(kSeparatorResources + kCursors);
    app = session.MakeApplication();
    window = LWindow::CreateWindow(200, app);
    session.RunUntilIdle();
    separator = dynamic_cast<ZVViewSeparator*>(window->FindPaneByID(3));
  }
  uitest::Session session;
  LApplication* app = nullptr;
  LWindow* window = nullptr;
  ZViewSeparator* separator = nullptr;
};

// Checks the fields read from the layout. The first minimum is in pixels and stays 50; the second
// is a percentage, so on 400 pixels it is 25 * 400 / 100 = 100.
TEST_F(ToolkitSeparatorDrag, StreamFieldsAndViews) {
  ASSERT_NE(separator, nullptr);
  EXPECT_EQ(separator->GetFirstView(), window->FindPaneByID(1));
  EXPECT_EQ(separator->GetSecondView(), window->FindPaneByID(2));
  EXPECT_EQ(separator->GetCursorID(), 128);
  EXPECT_EQ(separator->GetDragCursorID(), 129);
  EXPECT_EQ(separator->FirstMinimumPixels(400), 50);
  EXPECT_EQ(separator->SecondMinimumPixels(400), 100);
  EXPECT_EQ(separator->GetStyle(), kSeparatorStyleGroove);
  EXPECT_EQ(separator->GetResizeMode(), kSeparatorResizeProportional);
  EXPECT_EQ(separator->GetMessage(), FourCC("Splt"));
  EXPECT_EQ(separator->GetSplitPosition(), 100);
  // The views' bindings along the axis are cleared, the separator's own right one set.
  const SBooleanRect first = separator->GetFirstView()->GetFrameBinding();
  // With neither side bound, a change in the superview's width leaves this view to the separator,
  // which would otherwise compete with the binding.
  EXPECT_FALSE(first.left || first.right);
  EXPECT_TRUE(separator->GetFrameBinding().right);
  EXPECT_FALSE(separator->GetFrameBinding().left);
}

// The drag moves the split by the horizontal distance from the press to the release. Pressing at h
// 120 and releasing at 170 gives 100 + 50 = 150. Releasing at 21 would give 1 and is held at the
// first minimum of 50; releasing at 419 would give 399 and is held at 400 - 100 = 300.
TEST_F(ToolkitSeparatorDrag, DragMovesClampsAndSnapsBack) {
  ASSERT_NE(separator, nullptr);
  PositionSpy spy;
  separator->AddListener(&spy);
  // Global (v, h); the separator's centre is at (140, 120).
  struct Case {
    const char* name;
    // The window content spans global v 40 to 240 and the drag tolerates 16 pixels beyond it. Thus
    // 240 + 16 = 256 still drags, while 257 and 40 - 17 = 23 return the separator to where it
    // started.
    std::vector<Point> path;
    SInt16 split;
    // One position for a completed move, whatever points the path passes through. It is empty when
    // the separator ends where it began, either by snapping back or by returning there.
    std::vector<SInt32> heard;
  } cases[] = {
      {"right by 50", {{140, 120}, {150, 150}, {150, 170}}, 150, {150}},
      {"stops at the first minimum", {{140, 120}, {140, 21}}, 50, {50}},
      {"stops at the second minimum", {{140, 120}, {140, 419}}, 300, {300}},
      {"16 pixels below still drags", {{140, 120}, {256, 160}}, 140, {140}},
      {"17 pixels below snaps back", {{140, 120}, {150, 160}, {257, 160}}, 100, {}},
      {"17 pixels above snaps back", {{140, 120}, {23, 160}}, 100, {}},
      {"back to the start", {{140, 120}, {140, 200}, {140, 120}}, 100, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every path starts at the centre for a split of 100, so the separator goes back there first.
    // The spy is cleared after that, to leave out anything the reset may have broadcast.
    separator->SetSplitPosition(100, false);
    spy.heard.clear();
    session.Drag(c.path);
    session.RunUntilIdle();
    EXPECT_EQ(separator->GetSplitPosition(), c.split);
    EXPECT_EQ(spy.heard, c.heard);
    // The views must follow the separator. At a split of 150 the first is "0,148" and the second
    // "152,248", since 400 - 152 = 248.
    EXPECT_EQ(Span(separator->GetFirstView(), true), "0," + std::to_string(c.split - 2));
    EXPECT_EQ(Span(separator->GetSecondView(), true),
              std::to_string(c.split + 2) + "," + std::to_string(398 - c.split));
  }
}

TEST_F(ToolkitSeparatorDrag, ShortStreamsGiveTheStreamError) {
  // The separator's whole object data: pane fields then its own 25 bytes.
  std::vector<UInt8> whole;
  {
    SPaneInfo info;
    LView host(info, SViewInfo{});
    // The stream names the default superview instead of a pane ID, so one has to be set before a
    // separator is built from it.
    LPane::SetDefaultView(&host);
    // ID 3, 4 x 200, visible, enabled, no bindings, at (98, 0), userCon 0, default superview.
    const std::vector<UInt8> pane = {0, 0, 0, 3, 0, 4, 0, 200, 1, 1, 0, 0, 0, 0, 0,    0,    0,    98,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<UInt8> own = {0, 0, 0, 1, 0, 0, 0, 2, 0, 0x80, 0, 0x81, 0, 0x32, 0, 0,
                                    0x19, 1, 0, 0, 1, 0x53, 0x70, 0x6C, 0x74};
    whole = pane;
    whole.insert(whole.end(), own.begin(), own.end());
    // Starts at the end of the pane fields, so each cut falls in the separator's own 25 bytes:
    // lengths 30 to 54 of the 55 in all. The full length is tested separately below.
    for (size_t n = pane.size(); n < whole.size(); ++n) {
      // The buffer holds exactly n bytes, so the cut-off remainder does not lie right behind it.
      std::unique_ptr<UInt8[]> cut(new UInt8[n]);
      std::copy(whole.begin(), whole.begin() + n, cut.get());
      LDataStream stream(cut.get(), SInt32(n));
      try {
        // The constructor is expected to throw, in which case the language frees the memory and
        // the delete is not reached. Reaching the next line means that a short stream was
        // accepted.
        delete new ZHViewSeparator(&stream);
        ADD_FAILURE() << "built from " << n << " bytes";
      } catch (const ToolboxException& e) {
        EXPECT_EQ(e.GetErrorCode(), eofErr) << n;
      }
    }
    LDataStream stream(whole.data(), SInt32(whole.size()));
    // Declared after host, so it is destroyed first, while its superview still exists.
    std::unique_ptr<ZHViewSeparator> built(new ZHViewSeparator(&stream));
    // The marker stands at the end only if the constructor read every byte of the 55 and no more.
    EXPECT_EQ(stream.GetMarker(), SInt32(whole.size()));
    EXPECT_EQ(built->GetFirstView(), nullptr);  // no pane 1 in this view
    // The default view is a static setting and host is about to go out of scope, so it must not
    // keep pointing there.
    LPane::SetDefaultView(nullptr);
  }
}

// DrawSelf is called directly and the port's pixels are read back. Each case first paints
// everything red, a colour no style uses, so a pixel still red was not drawn. That is how the
// unknown style is recognised.
TEST_F(ToolkitSeparatorDrag, StylesDrawByState) {
  ASSERT_NE(separator, nullptr);
  // The separator is 4 pixels wide (h 98 to 101) and 200 high; row 100 is
  // read at its left edge, its inside and its right edge.
  struct Case {
    const char* name;
    UInt8 style;
    bool enabled;
    UInt32 left, inside, right;
  } cases[] = {
      {"solid", kSeparatorStyleSolid, true, 0x000000, 0x000000, 0x000000},
      {"solid dimmed", kSeparatorStyleSolid, false, 0x7F7F7F, 0x7F7F7F, 0x7F7F7F},
      {"groove", kSeparatorStyleGroove, true, 0xFFFFFF, 0xFFFFFF, 0x888888},
      {"groove dimmed", kSeparatorStyleGroove, false, 0xEEEEEE, 0xFFFFFF, 0xAAAAAA},
      {"unknown style draws nothing", 9, true, 0xFF0000, 0xFF0000, 0xFF0000},
  };
  GrafPtr port = window->GetMacPort();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The enabled state carries over from the previous case, so it is set either way every time.
    c.enabled ? separator->Enable() : separator->Disable();
    separator->SetStyle(c.style);
    // The window is focused for the red fill and the separator only afterwards. Painting in the
    // separator's focus would not cover the window in the same coordinates.
    window->FocusDraw();
    const RGBColor red{0xFFFF, 0, 0};
    RGBForeColor(&red);
    const Rect all{0, 0, 200, 400};
    PaintRect(&all);
    // DrawSelf relies on the port being set up for this pane, so focusing must succeed before it
    // is called.
    ASSERT_TRUE(separator->FocusDraw());
    separator->DrawSelf();
    EXPECT_EQ(GetPortPixel(port, 98, 100), c.left);
    EXPECT_EQ(GetPortPixel(port, 99, 100), c.inside);
    EXPECT_EQ(GetPortPixel(port, 101, 100), c.right);
  }
  // The grey pattern: both colours along a row while active, less dark when not.
  auto darkPixels = [&](bool enabled) {
    enabled ? separator->Enable() : separator->Disable();
    separator->SetStyle(kSeparatorStyleGrey);
    // There is no red fill between the two counts. The inactive pattern is drawn over the active
    // one and has to replace its dark pixels for the second count to be lower.
    separator->FocusDraw();
    separator->DrawSelf();
    int dark = 0;
    // Eight rows by four columns give the 32 pixels that bound the count: a result of 32 would be
    // solid black, and 0 would mean no dark colour at all.
    for (SInt16 v = 96; v < 104; ++v)
      for (SInt16 h = 98; h < 102; ++h) dark += GetPortPixel(port, h, v) == 0x000000;
    return dark;
  };
  const int active = darkPixels(true), inactive = darkPixels(false);
  EXPECT_GT(active, 0);
  EXPECT_LT(active, 32);
  EXPECT_LT(inactive, active);
}

TEST_F(ToolkitSeparatorDrag, CursorsByStateAndDuringTheDrag) {
  ASSERT_NE(separator, nullptr);
  const EventRecord event{};
  // The point is (v, h), so h 100 lies inside the separator's 98 to 101.
  separator->AdjustMouseSelf(Point{100, 100}, event, nullptr);
  EXPECT_EQ(ShownCursorResourceID(), 128);
  session.Drag({{140, 120}, {140, 150}});
  session.RunUntilIdle();
  // The drag cursor is still showing after the release, because no further AdjustMouseSelf has
  // replaced it.
  EXPECT_EQ(ShownCursorResourceID(), 129);
  separator->Disable();
  separator->AdjustMouseSelf(Point{100, 100}, event, nullptr);
  // A disabled separator does not offer its own cursor, and 129 must not linger from the drag
  // either.
  EXPECT_EQ(ShownCursorResourceID(), kNoCursorID);
}

}  // namespace
