// Decorative panes: the button key attachment, the colour swatch and the
// accelerating scroller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LScrollerView.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/UReanimator.h"
#include "ui/ZAcceleratingScroller.h"
#include "ui/ZButtonKeyAttachment.h"
#include "ui/ZClockStaticText.h"
#include "ui/ZColorSwatchButton.h"
#include "ui/tests/ToolkitFieldTestSupport.h"

namespace {

using fieldtest::Bytes;
using fieldtest::Key;

class ToolkitDecorTest : public fieldtest::FieldFixture {};

// ---- button key attachment ------------------------------------------------

class CountingControl : public LControl {
 public:
  using LControl::LControl;
  std::vector<SInt16> clicks;
  void SimulateHotSpotClick(SInt16 hotSpot) override { clicks.push_back(hotSpot); }
};

// A view that is also a commander, as a window is.
class CommanderView : public LView, public LCommander {
 public:
  CommanderView(const SPaneInfo& info, LCommander* super) : LView(info, SViewInfo{}), LCommander(super) {}
};

// The commander chain runs from host through inner to outer, while button 77 lies in outer and not
// in inner. A recorded click therefore shows that the search is not confined to the nearest view.
TEST_F(ToolkitDecorTest, ButtonKeyClicksTheButtonOfTheFirstViewUpTheChain) {
  SPaneInfo outerInfo = Info(1, 0, 0, 300, 180);
  auto* outer = new CommanderView(outerInfo, fCommander);
  SPaneInfo innerInfo = Info(2, 0, 0, 200, 100);
  innerInfo.superView = outer;
  auto* inner = new CommanderView(innerInfo, outer);
  SPaneInfo buttonInfo = Info(77, 10, 120, 60, 20);
  buttonInfo.superView = outer;
  auto* button = new CountingControl(buttonInfo, 0, 0, 0, 1);
  auto* host = new LCommander(inner);
  new ZButtonKeyAttachment(host, 'k', 0, false, 77);
  // No pane has the ID 78, so this key must pass without a click and without a crash.
  auto* missing = new LCommander(inner);
  new ZButtonKeyAttachment(missing, 'm', 0, false, 78);

  EXPECT_TRUE(host->ProcessKeyPress(Key('k')));  // kept from the host: handled
  EXPECT_EQ(button->clicks, std::vector<SInt16>{10});
  missing->ProcessKeyPress(Key('m'));
  EXPECT_EQ(button->clicks, std::vector<SInt16>{10});
  // The views and commanders all hang below outer, as its subpanes or as commanders further down
  // its chain.
  delete outer;
}

TEST_F(ToolkitDecorTest, ButtonKeyStreamReadsThePaneID) {
  // After the attachment's common data come the key as one byte, the modifiers as two, a flag as
  // one and the pane ID as four. AtEnd below shows that the constructor takes exactly this much.
  const Bytes b = Bytes().Attachment(814, true, false).U8('q').U16(cmdKey).U8(1).U32(0x42544E31);
  LDataStream stream(b.Data().data(), SInt32(b.Data().size()));
  ZButtonKeyAttachment attachment(&stream);
  EXPECT_EQ(attachment.GetButtonID(), PaneIDT(0x42544E31));
  EXPECT_EQ(attachment.GetKeyChar(), 'q');
  EXPECT_TRUE(stream.AtEnd());
  // Cut in the pane ID: the stream's error.
  LDataStream cut(b.Data().data(), SInt32(b.Data().size() - 1));
  EXPECT_THROW(ZButtonKeyAttachment{&cut}, ToolboxException);
}

// ---- colour swatch -----------------------------------------------------------

TEST_F(ToolkitDecorTest, SwatchColourWhilePressed) {
  // A pressed, active swatch shows each channel halved and rounded down: 0xFFFF gives 0x7FFF, and
  // 1 gives 0. Black can't get darker, so it turns white. An inactive or unpressed swatch keeps
  // its colour.
  struct Case {
    RGBColor color;
    bool active, pressed;
    RGBColor shown;
  };
  const Case cases[] = {
      {{0, 0, 0}, true, true, {0xFFFF, 0xFFFF, 0xFFFF}},
      {{0x8000, 0x8000, 0x8000}, true, true, {0x4000, 0x4000, 0x4000}},
      {{0xFFFF, 0x1000, 0x0001}, true, true, {0x7FFF, 0x0800, 0x0000}},
      {{0x8000, 0x8000, 0x8000}, true, false, {0x8000, 0x8000, 0x8000}},
      {{0, 0, 0}, false, true, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    const RGBColor got = ZColorSwatchButton::SwatchColor(c.color, c.active, c.pressed);
    EXPECT_EQ(got.red, c.shown.red);
    EXPECT_EQ(got.green, c.shown.green);
    EXPECT_EQ(got.blue, c.shown.blue);
  }
}

class ToolkitDecorSwatchTest : public ToolkitDecorTest {
 protected:
  ZColorSwatchButton* Make(const RGBColor& color) {
    // A Pascal string: the leading 4 is its length.
    static const UInt8 prompt[] = {4, 'P', 'i', 'c', 'k'};
    auto* swatch = new ZColorSwatchButton(Info(9, 20, 20, 40, 30), FourCC("colr"), kThemeBevelButton, color, prompt);
    swatch->AddListener(&fSpy);
    return swatch;
  }
  // The swatch starts at (20, 20) and is 40 by 30, so its centre is column 40, row 35. Pixels are
  // stored row by row, hence 35 * width + 40.
  UInt32 CentrePixel() const { return fPort->canvas.pixels[size_t(35 * fPort->canvas.width + 40)]; }
  uitest::SpyListener fSpy;
};

TEST_F(ToolkitDecorSwatchTest, PressedGreyIsDrawnHalved) {
  ZColorSwatchButton* swatch = Make(RGBColor{0x8000, 0x8000, 0x8000});
  // The pixel is read right after the call, so SetPressed has to redraw at once and not wait for
  // an update.
  swatch->SetPressed(true);
  EXPECT_EQ(CentrePixel(), PixelOf(RGBColor{0x4000, 0x4000, 0x4000}));
  swatch->SetPressed(false);
  EXPECT_EQ(CentrePixel(), PixelOf(RGBColor{0x8000, 0x8000, 0x8000}));
  Str255 text;
  swatch->GetDescriptor(text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "Pick");
}

TEST_F(ToolkitDecorSwatchTest, SameColourNeitherDrawsNorBroadcasts) {
  ZColorSwatchButton* swatch = Make(RGBColor{1, 2, 3});
  // The colour equals the one the swatch was made with; it must be recognised as no change, with
  // neither drawing nor message.
  auto log = uitest::Session::DrawLogOf([&] { swatch->SetColor(RGBColor{1, 2, 3}); });
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(fSpy.GetHeard().empty());
  log = uitest::Session::DrawLogOf([&] { swatch->SetColor(RGBColor{0xFFFF, 0, 0}); });
  EXPECT_FALSE(log.empty());
  ASSERT_EQ(fSpy.GetHeard().size(), 1u);
  EXPECT_EQ(fSpy.GetHeard()[0].message, MessageT(FourCC("colr")));
  // The spy kept the pointer, not the colour, and it is read after SetColor has returned. The
  // parameter therefore has to point to storage that lives on past the call.
  const auto* sent = static_cast<const RGBColor*>(fSpy.GetHeard()[0].param);
  EXPECT_EQ(sent->red, 0xFFFF);
  EXPECT_EQ(CentrePixel(), PixelOf(RGBColor{0xFFFF, 0, 0}));
}

TEST_F(ToolkitDecorSwatchTest, CancelledPickerChangesNothing) {
  // Answers false to HasPickColor, so that the release of the button is also tried where that call
  // is not available.
  struct OlderPicker : ZColorSwatchButton {
    using ZColorSwatchButton::ZColorSwatchButton;
    Boolean HasPickColor() const override { return false; }
  };
  ZColorSwatchButton* swatch = Make(RGBColor{0x1111, 0x2222, 0x3333});
  // A finished track on the hot spot is what asks for a new colour. On Cancel the old colour stays
  // and the button must not remain pressed.
  swatch->DoneTracking(1, true);  // nobody answers: Cancel
  EXPECT_EQ(swatch->GetColor().green, 0x2222);
  EXPECT_FALSE(swatch->IsPressed());
  static const UInt8 prompt[] = {0};
  auto* older = new OlderPicker(Info(10, 100, 20, 40, 30), FourCC("colr"), kThemeBevelButton, RGBColor{5, 6, 7}, prompt);
  older->AddListener(&fSpy);
  older->DoneTracking(1, true);
  EXPECT_EQ(older->GetColor().blue, 7);
  // Both swatches report to the same spy, so this one check covers the two of them.
  EXPECT_TRUE(fSpy.GetHeard().empty());
}

TEST_F(ToolkitDecorSwatchTest, TrackingPlaysThePressSoundsAndLetsGo) {
  ZColorSwatchButton* swatch = Make(RGBColor{0, 0, 0});
  ASSERT_TRUE(swatch->HasSounds());
  // Sounds and drawing go to the same log, so the whole gesture can be examined after it has
  // ended.
  const auto log = uitest::Session::DrawLogOf([&] { swatch->TrackHotSpot(1, Point{5, 5}, 0); });
  std::vector<std::string> sounds;
  for (const DrawLogEntry& e : log)
    if (e.kind == DrawLogKind::kThemeSound) sounds.push_back(e.text);
  // Stops here if no sound was played, since front() of an empty list is undefined.
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.front(), "bevp");
  EXPECT_FALSE(swatch->IsPressed());
  // The button drawn pressed while inside.
  bool pressedDrawn = false;
  // For button entries the extra field holds the theme state. The final state is already
  // unpressed, so the log is the only trace of the pressed drawing.
  for (const DrawLogEntry& e : log)
    if (e.kind == DrawLogKind::kButton && e.extra == kThemeStatePressed) pressedDrawn = true;
  EXPECT_TRUE(pressedDrawn);
}

TEST_F(ToolkitDecorSwatchTest, StreamReadsKindColourAndPrompt) {
  Bytes b;
  // The pane data is followed by the control's four longs, beginning with the value message. After
  // them come the swatch's own fields: the kind, three 16-bit colour channels and the prompt.
  b.Pane(3, 40, 20, 0, 0).U32(FourCC("msg1")).U32(0).U32(0).U32(0);
  b.U16(kThemeBevelButton).U16(0x1234).U16(0x5678).U16(0x9ABC).PString("Colour");
  LDataStream stream(b.Data().data(), SInt32(b.Data().size()));
  ZColorSwatchButton swatch(&stream);
  EXPECT_TRUE(stream.AtEnd());
  EXPECT_EQ(swatch.GetColor().blue, 0x9ABC);
  EXPECT_EQ(swatch.GetButtonKind(), ThemeButtonKind(kThemeBevelButton));
  Str255 text;
  swatch.GetDescriptor(text);
  EXPECT_EQ(text[0], 6);
}

// ---- accelerating scroller ------------------------------------------------

TEST_F(ToolkitDecorTest, AcceleratedStepsByPart) {
  // Parts 20 and 21 are the arrows and move by the multiplier; 22 and 23 are the page areas. A
  // page is multiplier * extent / unit - 1 units: 2 * 300 / 10 - 1 = 59. It never falls below the
  // multiplier: extent 5 with unit 10 would give 0, but 2 is wanted. A unit of 0 counts as 1,
  // hence 299; part 24 does not step.
  struct Case {
    SInt16 part;
    SInt32 multiplier, extent, unit, steps;
  };
  const Case cases[] = {
      {20, 1, 300, 10, -1}, {21, 3, 300, 10, 3},   {22, 1, 300, 10, -29}, {23, 1, 300, 10, 29},
      {23, 2, 300, 10, 59}, {23, 1, 10, 10, 1},    {22, 1, 10, 10, -1},   {23, 2, 5, 10, 2},
      {24, 2, 300, 10, 0},  {23, 1, 300, 0, 299},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.part) + " x" + std::to_string(c.multiplier));
    EXPECT_EQ(ZAcceleratingScroller::AcceleratedSteps(c.part, c.multiplier, c.extent, c.unit), c.steps);
  }
}

class ToolkitDecorScrollerTest : public ToolkitDecorTest {
 protected:
  void SetUp() override {
    ToolkitDecorTest::SetUp();
    // The last four numbers set the acceleration: horizontally a maximum of 4, raised every 3
    // steps; vertically a maximum of 2, raised on every step.
    fScroller = new ZAcceleratingScroller(Info(20, 0, 0, 316, 116), SViewInfo{}, 0, 16, 0, 16, 16, nullptr,
                                          false, 4, 3, 2, 1);
    SPaneInfo info = Info(21, 0, 0, 300, 100);
    info.superView = fScroller;
    // The image is far larger than any distance scrolled here, so its end never cuts a step short.
    // One scroll unit is 10 pixels.
    fView = new LView(info, SViewInfo{{100000, 100000}, {0, 0}, {10, 10}, false});
    fScroller->InstallView(fView);
  }
  ZAcceleratingScroller* fScroller = nullptr;
  LView* fView = nullptr;
};

TEST_F(ToolkitDecorScrollerTest, HeldArrowSpeedsUpToTheMaximum) {
  std::vector<SInt32> steps;
  SInt32 before = fView->GetScrollPosition().h;
  for (int i = 0; i < 12; i++) {
    fScroller->HorizScroll(21);
    const SInt32 now = fView->GetScrollPosition().h;
    // Positions are in pixels, so dividing by the unit of 10 gives the steps of this call.
    steps.push_back((now - before) / 10);
    before = now;
  }
  // The multiplier rises on the 3rd, 6th and 9th call, and the new value already applies to that
  // call. At 4 it stays.
  EXPECT_EQ(steps, (std::vector<SInt32>{1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4}));
  // The bar counts in units: the steps above add up to 33, while the view stands at 330 pixels.
  EXPECT_EQ(fScroller->GetHorizScrollBar()->GetValue(), fView->GetScrollPosition().h / 10);
  // A thumb release starts again at one.
  fScroller->ListenToMessage(msg_ControlClicked, fScroller->GetHorizScrollBar());
  EXPECT_EQ(fScroller->GetMultiplier(), 1);
  before = fView->GetScrollPosition().h;
  fScroller->HorizScroll(21);
  EXPECT_EQ(fView->GetScrollPosition().h - before, 10);
}

TEST_F(ToolkitDecorScrollerTest, PageStepIsTheViewLessOneUnit) {
  fScroller->HorizScroll(23);
  // 300 / 10 - 1 = 29 units, or 290 pixels, so one unit of the old page stays in sight.
  EXPECT_EQ(fView->GetScrollPosition().h, 290);
  fScroller->VertScroll(23);  // vertical: maximum 2, one step per increase
  // The very first call already raises the multiplier to 2: 2 * 100 / 10 - 1 = 19 units, or 190
  // pixels.
  EXPECT_EQ(fView->GetScrollPosition().v, 2 * 100 - 10);
}

// ---- clock text ------------------------------------------------------------

TEST_F(ToolkitDecorTest, ClockTextFormats) {
  // Seconds count from the start of 1904, as the row for 0 shows. The rows cover midnight and
  // noon, both written as 12, the leap day of 2000, and the largest 32-bit value, which falls in
  // 2040. Minutes and seconds are padded to two digits; month, day and hour are not.
  struct Case {
    UInt32 seconds;
    bool date, time;
    const char* text;
  };
  const Case cases[] = {
      {3880098309u, true, true, "12/14/26 1:05:09 PM"},
      {3880098309u, true, false, "12/14/26"},
      {3880098309u, false, true, "1:05:09 PM"},
      {3880098309u, false, false, ""},
      {0, true, true, "1/1/04 12:00:00 AM"},
      {3034713599u, true, true, "2/29/00 11:59:59 PM"},
      {3029486400u, true, true, "12/31/99 12:00:00 PM"},
      {4294967295u, true, true, "2/6/40 6:28:15 AM"},
  };
  for (const Case& c : cases) {
    Str255 text;
    ZClockStaticText::FormatClock(c.seconds, c.date, c.time, text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text) << c.seconds;
  }
}

TEST_F(ToolkitDecorTest, ClockTextShowsItsValue) {
  auto* clock = new ZClockStaticText(Info(30, 10, 150, 200, 16), 0, true, true, 0);
  // The number is too large for a signed 32-bit value, so it is handed over as -414868987. The
  // text must come out as if it were still unsigned.
  clock->SetValue(SInt32(3880098309u));
  Str255 text;
  clock->GetDescriptor(text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "12/14/26 1:05:09 PM");
}

}  // namespace
