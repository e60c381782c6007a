// Drawing of the window base's helpers: the colour savers, the grooved lines
// and frames by screen depth and Appearance, the divider line, and the clip
// frame attachment's erase and window registration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/toolbox/Gestalt.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LStandardAttachments.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"
#include "ui/Z3DDividerLine.h"
#include "ui/Z3DUtilities.h"
#include "ui/ZClipFrameAttachment.h"
#include "ui/ZDrawingStateSavers.h"
#include "ui/tests/ToolkitWindowSupport.h"

namespace {

// Pixels as GetPortPixel returns them, with 8 bits a channel, while RGBColor has 16: the blue {0,
// 0, 0xFFFF} reads back as 0x0000FF.
constexpr UInt32 kBlack = 0x000000, kWhite = 0xFFFFFF, kMid = 0xAAAAAA, kDDDD = 0xDDDDDD, kEEEE = 0xEEEEEE;

bool Same(const RGBColor& a, const RGBColor& b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// A port of 120 x 80 pixels filled black, current while it lives.
class BlackPort {
 public:
  BlackPort() {
    // The current port is remembered before the new one takes over, so the destructor can return
    // to it.
    GetPort(&fSaved);
    SetPortCanvasSize(fPort, 120, 80);
    SetPort(fPort);
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    const Rect all{0, 0, 80, 120};
    PaintRect(&all);
  }
  ~BlackPort() {
    // The old port goes back first, so that the current port is never one that has been disposed.
    SetPort(fSaved);
    DisposePort(fPort);
  }
  UInt32 At(SInt16 h, SInt16 v) const { return GetPortPixel(fPort, h, v); }
  GrafPtr Port() const { return fPort; }

 private:
  GrafPtr fSaved = nullptr;
  GrafPtr fPort = CreateNewPort();
};

class ToolkitDraw : public ::testing::Test {
 protected:
  // The Gestalt answers outlive the fixture, so a value set by one test would otherwise steer the
  // drawing in the next.
  void TearDown() override { ResetGestaltTable(); }
  // With no Appearance reported, the helpers draw their lines themselves and do not call for a
  // theme separator.
  void Classic() { SetGestaltValue(gestaltAppearanceAttr, 0); }
  void Depth(SInt16 depth) { session.SetScreens({{Rect{0, 0, 768, 1024}, depth, depth > 2, true, true}}); }
  uitest::Session session;
};

TEST_F(ToolkitDraw, SaversRestoreInReverseOrder) {
  BlackPort port;
  const RGBColor fore0{1, 2, 3}, back0{4, 5, 6};
  RGBForeColor(&fore0);
  RGBBackColor(&back0);
  RGBColor fore, back;
  {
    StForeColorSaver a(0x1111, 0x2222, 0x3333);
    StBackColorSaver b(RGBColor{0x4444, 0x5555, 0x6666});
    {
      // Nested inside the other two savers: when it ends it must return to their colours, not to
      // the port's first ones.
      StColorPairSaver pair(RGBColor{7, 7, 7}, RGBColor{8, 8, 8});
      GetForeColor(&fore);
      GetBackColor(&back);
      EXPECT_TRUE(Same(fore, RGBColor{7, 7, 7}));
      EXPECT_TRUE(Same(back, RGBColor{8, 8, 8}));
    }
    GetForeColor(&fore);
    GetBackColor(&back);
    EXPECT_TRUE(Same(fore, RGBColor{0x1111, 0x2222, 0x3333}));
    EXPECT_TRUE(Same(back, RGBColor{0x4444, 0x5555, 0x6666}));
  }
  GetForeColor(&fore);
  GetBackColor(&back);
  // The savers are destroyed in reverse order, b and then a, and each puts back what it found,
  // which leaves the colours set at the start.
  EXPECT_TRUE(Same(fore, fore0));
  EXPECT_TRUE(Same(back, back0));
}

TEST_F(ToolkitDraw, BackPatternSaverPutsThePortsPatternBack) {
  BlackPort port;
  const Rect box{0, 0, 10, 10};
  const RGBColor green{0, 0xFFFF, 0};
  PixPatHandle greenPat = NewPixPat();
  MakeRGBPat(greenPat, &green);
  BackPixPat(greenPat);
  // The port goes on using the pattern after this reference is disposed, as the green erases below
  // show.
  DisposePixPat(greenPat);
  {
    StBackPixPatSaver only;  // no pattern: saves and restores
    EraseRect(&box);
    EXPECT_EQ(port.At(5, 5), PixelOf(green));
  }
  {
    const RGBColor blue{0, 0, 0xFFFF};
    PixPatHandle bluePat = NewPixPat();
    MakeRGBPat(bluePat, &blue);
    StBackPixPatSaver owner(bluePat, true);  // disposes the blue pattern
    EraseRect(&box);
    EXPECT_EQ(port.At(5, 5), PixelOf(blue));
  }
  // The owning saver has ended, so this erase must show green again, although the blue pattern it
  // had put in the port is disposed.
  EraseRect(&box);
  EXPECT_EQ(port.At(5, 5), PixelOf(green));
}

TEST_F(ToolkitDraw, Draw3DLineByDepth) {
  Classic();
  struct Case {
    // White beside the line appears only in the undimmed rows at 8 and 32 bits. When dimmed, or at
    // 2 bits, there is the line alone and its neighbour stays black.
    SInt16 depth;
    bool dimmed;
    UInt32 line, beside;
  } cases[] = {
      {32, false, kMid, kWhite}, {32, true, kDDDD, kBlack}, {8, false, kMid, kWhite}, {4, true, kDDDD, kBlack},
      {2, false, kMid, kBlack},  {2, true, kDDDD, kBlack},
  };
  for (const Case& c : cases) {
    Depth(c.depth);
    BlackPort port;
    // Point takes v before h, while At takes h before v. This line runs along row 10 from column
    // 10 to 60, and At(30, 10) lies on it.
    Z3DUtilities::Draw3DLine(Point{10, 10}, Point{10, 60}, c.dimmed);  // flat: highlight below
    Z3DUtilities::Draw3DLine(Point{20, 90}, Point{70, 90}, c.dimmed);  // steep: highlight right
    const std::string name = std::to_string(c.depth) + (c.dimmed ? " dimmed" : "");
    EXPECT_EQ(port.At(30, 10), c.line) << name;
    EXPECT_EQ(port.At(30, 11), c.beside) << name;
    // The pixel on the other side of the line has to stay black, so a line that is too thick or
    // has its highlight on the wrong side is caught.
    EXPECT_EQ(port.At(30, 9), kBlack) << name;
    EXPECT_EQ(port.At(90, 40), c.line) << name;
    EXPECT_EQ(port.At(91, 40), c.beside) << name;
    EXPECT_EQ(port.At(89, 40), kBlack) << name;
    // The pen and colours are as they were.
    RGBColor fore;
    GetForeColor(&fore);
    EXPECT_TRUE(Same(fore, RGBColor{0, 0, 0})) << name;
  }
  // One bit: the grey pattern, both colours along the line.
  Depth(1);
  BlackPort port;
  Z3DUtilities::Draw3DLine(Point{10, 10}, Point{10, 60}, false);
  int black = 0, white = 0;
  // Looks at the 51 pixels of the line and counts those that are black and those that are not. The
  // checks ask for some of both, without fixing which pixel has which.
  for (SInt16 h = 10; h <= 60; ++h) (port.At(h, 10) == kBlack ? black : white)++;
  EXPECT_GT(black, 0);
  EXPECT_GT(white, 0);
  EXPECT_EQ(port.At(30, 11), kBlack);
}

TEST_F(ToolkitDraw, Draw3DLineIsAThemeSeparatorUnderAppearance) {
  struct Case {
    // Bit 0 says that Appearance is present and bit 1 that it runs in compatibility mode. The
    // value 3 sets both, and the line is then not left to the theme.
    long appearance;
    bool theme;
  } cases[] = {{1, true}, {3, false}, {0, false}};
  for (const Case& c : cases) {
    SetGestaltValue(gestaltAppearanceAttr, c.appearance);
    BlackPort port;
    const auto log = uitest::Session::DrawLogOf([] {
      // The points are given from right to left, yet the rectangle must still have left below
      // right. It is two pixels high, from 10 to 12, and reaches two past the end at 60, to 62.
      Z3DUtilities::Draw3DLine(Point{10, 60}, Point{10, 10}, true);
    });
    int separators = 0;
    for (const DrawLogEntry& e : log) {
      // Other entries in the log are not counted, so in the rows without the theme the helper may
      // draw as it likes.
      if (e.call != "DrawThemeSeparator") continue;
      ++separators;
      EXPECT_EQ(e.rect.top, 10);
      EXPECT_EQ(e.rect.left, 10);
      EXPECT_EQ(e.rect.bottom, 12);
      EXPECT_EQ(e.rect.right, 62);
    }
    EXPECT_EQ(separators, c.theme ? 1 : 0) << c.appearance;
  }
}

TEST_F(ToolkitDraw, Draw3DFrameByDepth) {
  struct Probe {
    SInt16 h, v;
  };
  // The probes are h, v. The frame spans 10 to 50 across and 10 to 30 down, and a rectangle leaves
  // out its right and bottom edges, so its last column is 49 and its last row 29. The inner probe
  // is one pixel below the top edge.
  const Probe top{20, 10}, left{10, 20}, right{49, 20}, bottom{20, 29}, inner{20, 11};
  struct Case {
    SInt16 depth;
    bool dimmed;
    UInt32 top, left, right, bottom, inner;
  } cases[] = {
      {32, false, kMid, kMid, kWhite, kWhite, kBlack},
      {32, true, kEEEE, kEEEE, kEEEE, kEEEE, kMid},
      {2, false, kBlack, kBlack, kBlack, kBlack, kBlack},
      {2, true, kBlack, kBlack, kBlack, kBlack, kMid},
  };
  for (const Case& c : cases) {
    Depth(c.depth);
    BlackPort port;
    const RGBColor red{0xFFFF, 0, 0};
    // Declared after the port, so it is destroyed first and restores the colour while the port
    // still exists.
    StForeColorSaver fore(red);  // the not-dimmed inner frame takes the current colour
    Z3DUtilities::Draw3DFrame(Rect{10, 10, 30, 50}, c.dimmed);
    // The table's inner colour counts only for the dimmed rows; the others are compared with the
    // red set above.
    const UInt32 innerColor = c.dimmed ? c.inner : PixelOf(red);
    const std::string name = std::to_string(c.depth) + (c.dimmed ? " dimmed" : "");
    EXPECT_EQ(port.At(top.h, top.v), c.top) << name;
    EXPECT_EQ(port.At(left.h, left.v), c.left) << name;
    EXPECT_EQ(port.At(right.h, right.v), c.right) << name;
    EXPECT_EQ(port.At(bottom.h, bottom.v), c.bottom) << name;
    EXPECT_EQ(port.At(inner.h, inner.v), innerColor) << name;
    // Well inside the frame nothing may be painted: the helper draws edges and does not fill.
    EXPECT_EQ(port.At(20, 20), kBlack) << name;
  }
}

TEST_F(ToolkitDraw, DividerLineIsDimmedWhileInactive) {
  Classic();
  Depth(2);
  session.UseResources(
      R"(resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "" })");
  LCommander super;
  ZWindow w(128, 0, &super, false, false);
  SPaneInfo info;
  info.width = 100;
  info.height = 2;
  info.left = 10;
  info.top = 10;
  info.superView = &w;
  // The pointer is not kept, because the line belongs to the window named as its superview and
  // goes with it.
  new Z3DDividerLine(info);
  // Only the size and the left edge change. The top of 10 and the superview are carried over, so
  // the second line runs down column 150 from row 10 to 109.
  info.width = 2;
  info.height = 100;
  info.left = 150;
  new Z3DDividerLine(info);
  GrafPtr port = w.GetMacPort();
  w.UpdatePort();
  EXPECT_EQ(GetPortPixel(port, 50, 10), kDDDD);   // inactive window: dimmed
  EXPECT_EQ(GetPortPixel(port, 150, 50), kDDDD);  // the tall one runs down
  w.Activate();
  w.UpdatePort();  // activation refreshed it
  EXPECT_EQ(GetPortPixel(port, 50, 10), kMid);
  // Left 10 plus width 100 makes 109 the last column of the line; the check of column 110 below
  // shows that it ends there.
  EXPECT_EQ(GetPortPixel(port, 109, 10), kMid);
  EXPECT_EQ(GetPortPixel(port, 150, 109), kMid);
  EXPECT_NE(GetPortPixel(port, 110, 10), kMid);
}

TEST_F(ToolkitDraw, DividerLinesBuildOnlyWhereAProgramRegistersThem) {
  session.UseResources(R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "" }
resource 'PPob' 500 {
  object 'Zwnd' { windID 128 extra { hex "0000" } }
  begin
    object 'Dvdr' { paneID 3 width 100 height 2 left 10 top 10 }
  end
}
)");
  LCommander super;
  // The standard registration does not include 'Dvdr', so the first build has to fail on the class
  // ID of the pane.
  RegisterToolkitClasses();
  try {
    LWindow::CreateWindow(500, &super);
    // Reached only when the build did not throw.
    ADD_FAILURE() << "built a divider line without its registration";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), kErrUnknownClassID);
  }
  RegisterZ3DDividerLineClass();
  LWindow* w = LWindow::CreateWindow(500, &super);
  EXPECT_NE(dynamic_cast<Z3DDividerLine*>(w->FindPaneByID(3)), nullptr);
  delete w;
}

TEST_F(ToolkitDraw, BevelButtonIconNeedsABevelButton) {
  SPaneInfo info;
  info.width = 20;
  info.height = 20;
  LPane plain(info);
  // A pane that is not a bevel button is turned down with paramErr.
  EXPECT_EQ(Z3DUtilities::SetBevelButtonIconRef(&plain, 'Test', 'icon', 128, nullptr), paramErr);
  // A Pascal string: the length 1, then the letter. The literal is in two pieces because B is a
  // hex digit, and "\x01B" would be read as the single character 0x1B.
  const UInt8 title[] = "\x01" "B";
  LBevelButton button(info, 0, 0, 0, title);
  IconRef none = nullptr;
  // Registering an absent resource directly yields the error the helper is expected to hand on, so
  // the test need not name the code.
  const OSErr missing = RegisterIconRefFromResource('Test', 'icon', nullptr, 31999, &none);
  ASSERT_NE(missing, noErr);
  EXPECT_EQ(Z3DUtilities::SetBevelButtonIconRef(&button, 'Test', 'icon', 31999, nullptr), missing);

  // From a resource: the button shows it after the caller's reference is gone.
  session.UseResources(R"(resource 'ics#' 900 {
    image {
      "XXXXXXXXXXXXXXXX"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "X..............X"
      "XXXXXXXXXXXXXXXX"
    }
    mask {
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
      "XXXXXXXXXXXXXXXX"
    }
  })");
  EXPECT_EQ(Z3DUtilities::SetBevelButtonIconRef(&button, 'Test', 'icon', 900, nullptr), noErr);
  ControlButtonContentInfo content{};
  // An ASSERT, because content means something only when the call succeeded.
  ASSERT_EQ(button.GetContentInfo(content), noErr);
  EXPECT_EQ(content.contentType, kControlContentIconRef);
  EXPECT_TRUE(IsValidIconRef(content.u.iconRef));
}

class ToolkitClipFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two layouts differ in the attachment's data. Layout 400 has three 16-bit colour parts
    // and an erase byte, 7 bytes that give blue with erasing on; layout 401 stops after 6, without
    // the erase byte.
    session.UseResources(R"(
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "" }
resource 'WIND' 129 { bounds { 60, 40, 260, 340 } procID 8 visible true goAway true refCon 0 title "" }
resource 'PPob' 400 {
  object 'Zwnd' { windID 128 attributes 0x00020000 extra { hex "0000" } }
  begin
    object 'pane' { paneID 5 width 40 height 20 left 10 top 10 }
    begin
      object 'Zclp' { message 811 extra { hex "0000 0000 FFFF 01" } }
    end
  end
}
resource 'PPob' 401 {
  object 'Zwnd' { windID 128 extra { hex "0000" } }
  begin
    object 'pane' { paneID 5 width 40 height 20 left 10 top 10 }
    begin
      object 'Zclp' { message 811 extra { hex "0000 0000 FFFF" } }
    end
  end
}
)");
    RegisterToolkitClasses();
  }
  // The superview owns the pane it gets, so a test deletes a pane itself only when it wants it
  // gone before its window.
  LPane* NewPane(LView* super, SInt32 left) {
    SPaneInfo info;
    info.width = 40;
    info.height = 20;
    info.left = left;
    info.top = 10;
    info.superView = super;
    return new LPane(info);
  }
  uitest::Session session;
  LCommander super;
};

TEST_F(ToolkitClipFrame, FollowsItsPaneFromWindowToWindow) {
  ZWindow a(128, 0, &super, false, false);
  ZWindow b(129, 0, &super, false, false);
  LPane* pa = NewPane(&a, 10);
  LPane* pa2 = NewPane(&a, 60);
  LPane* pb = NewPane(&b, 10);
  auto* clip = new ZClipFrameAttachment(pa, true, nullptr);
  EXPECT_EQ(a.CountClipPanes(), 1u);
  EXPECT_TRUE(pa->HasAttachment(clip));
  EXPECT_EQ(clip->GetWindow(), &a);

  clip->SetPane(pa2);  // same window: the first pane goes off the list
  EXPECT_EQ(a.CountClipPanes(), 1u);
  // The count is 1 before and after the move, so it takes this look at the pane itself to show
  // that the entry changed.
  EXPECT_EQ(a.GetClipPane(0), pa2);
  EXPECT_FALSE(pa->HasAttachment(clip));

  clip->SetPane(pb);
  EXPECT_EQ(a.CountClipPanes(), 0u);
  EXPECT_EQ(b.CountClipPanes(), 1u);
  EXPECT_EQ(b.GetClipPane(0), pb);
  EXPECT_TRUE(pb->HasAttachment(clip));
  EXPECT_EQ(clip->GetWindow(), &b);

  // The pane owns it: it goes with the pane, and off the window's list.
  delete pb;
  // clip was deleted with pb and must not be used from here on.
  EXPECT_EQ(b.CountClipPanes(), 0u);

  // A pane that leaves its window and outlives it lets go of it safely.
  {
    // On the heap, so that the window can be deleted while its former pane lives on.
    auto* c = new ZWindow(129, 0, &super, false, false);
    LPane* pc = NewPane(c, 10);
    auto* cClip = new ZClipFrameAttachment(pc, true, nullptr);
    EXPECT_EQ(cClip->GetWindow(), c);
    // Taken out first, because deleting the window would otherwise delete the pane as well.
    pc->PutInside(nullptr);
    delete c;
    // The attachment has to forget the window when it dies; a pointer kept here would be used
    // after its end when the pane is deleted.
    EXPECT_EQ(cClip->GetWindow(), nullptr);
    delete pc;
  }

  // A pane outside any window of ours: attached, registered nowhere.
  SPaneInfo info;
  info.width = 10;
  info.height = 10;
  LPane loose(info);
  // Allocated with new even for a pane on the stack, since the pane deletes its attachments.
  auto* looseClip = new ZClipFrameAttachment(&loose, false, nullptr);
  EXPECT_EQ(looseClip->GetWindow(), nullptr);
  EXPECT_TRUE(loose.HasAttachment(looseClip));
}

TEST_F(ToolkitClipFrame, ErasesTheFrameInItsColourFromALayout) {
  auto* w = dynamic_cast<ZWindow*>(LWindow::CreateWindow(400, &super));
  ASSERT_NE(w, nullptr);
  LPane* pane = w->FindPaneByID(5);
  ASSERT_NE(pane, nullptr);
  ASSERT_EQ(w->CountClipPanes(), 1u);
  EXPECT_EQ(w->GetClipPane(0), pane);
  ZClipFrameAttachment* clip = nullptr;
  // A layout hands out no pointer to the attachment, so it is found by its type among those of the
  // pane.
  for (LAttachment* a : pane->GetAttachments())
    if (auto* c = dynamic_cast<ZClipFrameAttachment*>(a)) clip = c;
  ASSERT_NE(clip, nullptr);
  RGBColor color;
  clip->GetEraseColor(color);
  EXPECT_TRUE(Same(color, RGBColor{0, 0, 0xFFFF}));
  EXPECT_TRUE(clip->GetErase());

  GrafPtr port = w->GetMacPort();
  w->UpdatePort();
  // The pane covers 10 to 50 across and 10 to 30 down, so (20, 20) lies in the erased frame and
  // (5, 5), checked next, in the window's own background.
  EXPECT_EQ(GetPortPixel(port, 20, 20), 0x0000FFu);
  EXPECT_EQ(GetPortPixel(port, 5, 5), kWhite);

  // No colour given: white.
  clip->SetEraseColor(nullptr);
  clip->GetEraseColor(color);
  EXPECT_TRUE(Same(color, RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
  delete w;

  // Its data cut short: the reader's error, and nothing left behind.
  try {
    // The error comes up while the window is already partly built, so it has to be taken apart on
    // the way out.
    LWindow::CreateWindow(401, &super);
    ADD_FAILURE() << "built from short data";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), badExtResource);
  }
  // The first window was deleted above, so a window still listed here could only be the unfinished
  // one.
  EXPECT_EQ(GetWindowList(), nullptr);
}

}  // namespace
