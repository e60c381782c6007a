// The sector bar: 64-bit sectors on a 15-bit control, the moves each part
// asks of the view, and the template scroller's vertical range.
#include <gtest/gtest.h>

#include "blockeditor/templates/QXTemplateScroller.h"
#include "blockeditor/templates/tests/TemplateTestSupport.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/Controls.h"

namespace {

// A view that records the moves asked of it and may refuse them.
class RecordingView : public QXSectorBarClient {
 public:
  UInt64 GetSectorFieldValue() const override { return sector; }
  Boolean GoToBlock(UInt64 to, Boolean) override {
    asked.push_back(to);
    if (refuse || to >= count) return false;
    sector = to;
    return true;
  }
  UInt64 GetLastSector() const override { return sector; }

  UInt64 sector = 0;
  UInt64 count = 0;
  bool refuse = false;
  std::vector<UInt64> asked;
};

class SectorBar : public templatetest::WindowFixture {
 protected:
  QXTemplateHScroller* MakeBar() {
    auto* bar = new QXTemplateHScroller(Info(0, 600, 400, 16, kSectorBarPaneID));
    bar->FinishCreate();
    bar->SetClient(&fView);
    return bar;
  }
  RecordingView fView;
};

TEST_F(SectorBar, ScaleValuesAndTheSectorOfEachPart) {
  struct Case {
    UInt64 maximum;
    bool scaled;
    UInt64 scale;
    UInt64 sector;
    SInt32 value;
  };
  const Case cases[] = {
      {20000, false, 1, 12345, 12345},
      {32767, false, 1, 32766, 32766},
      {40000, true, 2, 39999, 19999},
      {65536, true, 2, 40000, 20000},
      {98000, true, 3, 97999, 32666},
      {1ull << 40, true, 33554432, 12345678901ull, 367},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maximum);
    QXTemplateHScroller* bar = MakeBar();
    bar->SetMaxValue64(c.maximum);
    EXPECT_EQ(bar->IsScaled(), c.scaled);
    EXPECT_EQ(bar->GetScale(), c.scale);
    EXPECT_EQ(bar->GetMaxValue(), c.scaled ? 0x7FFF : SInt32(c.maximum));
    // Every sector below the maximum fits the control, and no smaller
    // scale would do.
    EXPECT_LE((c.maximum - 1) / c.scale, 0x7FFFu);
    if (c.scale > 1) {
      EXPECT_GT((c.maximum - 1) / (c.scale - 1), 0x7FFFu);
    }
    bar->SetValue64(c.sector);
    EXPECT_EQ(bar->GetValue(), c.value);

    // Thumb, page areas: the position of the control value; the top of
    // the control is the maximum itself.
    fView = RecordingView{};
    fView.count = ~0ull;
    bar->DoTrackAction(kControlIndicatorPart, 1000);
    bar->DoTrackAction(kControlPageDownPart, c.scaled ? 0x7FFF : SInt32(c.maximum));
    bar->DoTrackAction(kControlPageUpPart, 10);
    const UInt64 top = c.maximum;
    EXPECT_EQ(fView.asked, (std::vector<UInt64>{1000 * c.scale, top, 10 * c.scale}));
    delete bar;
  }
}

TEST_F(SectorBar, ArrowsStepSectorsOrPagesAndRefusedStepsPutTheThumbBack) {
  QXTemplateHScroller* bar = MakeBar();
  bar->SetMaxValue64(65536);
  fView.count = 65536;
  fView.sector = 100;
  bar->DoTrackAction(kControlDownButtonPart, 1);  // one step right
  EXPECT_EQ(fView.asked.back(), 101u);
  bar->DoTrackAction(kControlUpButtonPart, 0);
  EXPECT_EQ(fView.asked.back(), 100u);
  // Inside a B-tree node of 16 sectors an arrow moves a node.
  bar->SetPageStep(16);
  bar->DoTrackAction(kControlDownButtonPart, 1);
  EXPECT_EQ(fView.asked.back(), 116u);
  // The user keeps a changed block: the view refuses, the thumb goes back.
  fView.refuse = true;
  bar->SetValue64(116);
  bar->DoTrackAction(kControlIndicatorPart, 30000);
  EXPECT_EQ(fView.asked.back(), 60000u);
  EXPECT_EQ(bar->GetValue(), 58);
  bar->SetValue(31000);
  bar->DoTrackAction(kControlDownButtonPart, 31001);
  EXPECT_EQ(bar->GetValue(), 58);
  // Stepping back before the first sector beeps and asks nothing.
  fView.refuse = false;
  fView.sector = 3;
  bar->SetPageStep(0);
  const size_t asked = fView.asked.size();
  const UInt32 beeps = SysBeepCount();
  bar->StepBackSectors(4);
  EXPECT_EQ(fView.asked.size(), asked);
  EXPECT_EQ(SysBeepCount(), beeps + 1);
  delete bar;
}

TEST(TemplateScroller, VerticalRangeFollowsTheImage) {
  struct Case {
    SInt32 unit, position, image, frame;
    SInt32 maximum, value, page;
  };
  const Case cases[] = {
      {16, 0, 1000, 400, 38, 0, 25},     // extra 600, at the top: ceil(600 / 16)
      {16, 40, 1000, 400, 38, 3, 25},    // scrolled down 40: range 40 + 560
      {16, 0, 300, 400, 0, 0, 25},       // the image fits
      {16, 600, 1000, 400, 38, 38, 25},  // at the bottom: extra 0, range |v|
      {16, -32, 1000, 400, 40, 0, 25},   // above the top: extra 632 > 32
      {1, 5, 10, 10, 5, 5, 10},
  };
  for (const Case& c : cases) {
    const QXTemplateScrollRange r = TemplateScrollRange(c.unit, c.position, c.image, c.frame);
    EXPECT_EQ(r.maximum, c.maximum) << c.position << " " << c.image;
    EXPECT_EQ(r.value, c.value) << c.position << " " << c.image;
    EXPECT_EQ(r.pageSize, c.page);
  }
}

}  // namespace
