// The toolkit's edit field: the value message on user changes, the frame and
// focus ring it draws itself, grey text while inactive, the refresh around
// its ring, and the clip frame attachment of a framed field.
#include <algorithm>

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/toolbox/Gestalt.h"
#include "platform/ui/core/UModelTypes.h"
#include "ui/ZClipFrameAttachment.h"
#include "ui/ZEditField.h"
#include "ui/ZWindow.h"
#include "ui/tests/ToolkitFieldTestSupport.h"

namespace {

using fieldtest::FieldFixture;
using fieldtest::Key;
using fieldtest::Text;

constexpr MessageT kChanged = 'chng';

class ToolkitFieldLook : public FieldFixture {
 protected:
  void TearDown() override {
    FieldFixture::TearDown();
    ResetGestaltTable();
  }
  ZEditField* Field(Boolean hasBox, MessageT message = kChanged, TEKeyFilterFunc filter = &UKeyFilters::PrintingCharField) {
    return new ZEditField(Info(2, 20, 20, 100, 22), reinterpret_cast<ConstStringPtr>("\x02" "ab"), 0, 40, hasBox,
                          false, filter, fCommander, message);
  }
  static int ClipAttachments(ZEditField* field) {
    int n = 0;
    for (LAttachment* a : field->GetAttachments())
      if (dynamic_cast<ZClipFrameAttachment*>(a)) ++n;
    return n;
  }
  std::vector<DrawLogEntry> Draw(ZEditField* field) {
    return uitest::Session::DrawLogOf([&] {
      ASSERT_TRUE(field->FocusDraw());
      field->Draw(nullptr);
    });
  }
  static std::vector<DrawLogEntry> Of(const std::vector<DrawLogEntry>& log, DrawLogKind kind) {
    std::vector<DrawLogEntry> out;
    std::copy_if(log.begin(), log.end(), std::back_inserter(out), [&](const DrawLogEntry& e) { return e.kind == kind; });
    return out;
  }
  // The bounds of the top view's update region.
  Rect UpdateBounds() const {
    Rect r{0, 0, 0, 0};
    GetRegionBounds(fTop->GetUpdateRgn(), &r);
    return r;
  }
  void ValidateAll() {
    Rect all{-1000, -1000, 1000, 1000};
    fTop->ValidPortRect(&all);
  }
};

TEST_F(ToolkitFieldLook, UserChangesBroadcastTheValueMessage) {
  ZEditField* field = Field(true);
  uitest::SpyListener spy;
  field->AddListener(&spy);
  LCommander::SwitchTarget(field);
  Type(field, "c");
  field->ProcessKeyPress(Key(8));
  field->SetValue(12);  // the program's change is not announced
  field->ProcessCommand(cmd_SelectAll, nullptr);
  field->ProcessCommand(cmd_Clear, nullptr);
  const std::vector<uitest::SpyListener::Heard> want(3, {kChanged, field});
  EXPECT_EQ(spy.GetHeard(), want);
  EXPECT_TRUE(field->ValidateInput());
  LCommander::SwitchTarget(nullptr);
  delete field;

  // Message 0 broadcasts nothing.
  field = Field(true, 0);
  field->AddListener(&spy);
  spy.Clear();
  LCommander::SwitchTarget(field);
  Type(field, "xyz");
  EXPECT_TRUE(spy.GetHeard().empty());
  EXPECT_EQ(Text(field), "abxyz");
  LCommander::SwitchTarget(nullptr);
  delete field;
}

TEST_F(ToolkitFieldLook, PassUpKeysAreNeitherInsertedNorBeeped) {
  auto passReturn = [](LEditField* f, UInt16 c, UInt8* p, UInt16 m) {
    return (c & 0xFF) == 13 ? keyStatus_PassUp : UKeyFilters::PrintingCharField(f, c, p, m);
  };
  ZEditField* field = Field(false, kChanged, passReturn);
  LCommander::SwitchTarget(field);
  const UInt32 beeps = fSession.Beeps();
  field->ProcessKeyPress(Key(13, 0, 0x24));
  EXPECT_EQ(Text(field), "ab");
  EXPECT_EQ(fSession.Beeps(), beeps);
  delete field;
}

TEST_F(ToolkitFieldLook, FramedFieldsDrawTheirFrameAndRing) {
  ZEditField* framed = Field(true);
  EXPECT_EQ(ClipAttachments(framed), 1);
  EXPECT_EQ(framed->FocusRingOutset(), 2);

  auto log = Draw(framed);
  auto frames = Of(log, DrawLogKind::kThemeFrame);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].call, "DrawThemeEditTextFrame");
  EXPECT_EQ(frames[0].value, SInt32(kThemeStateActive));
  EXPECT_TRUE(Of(log, DrawLogKind::kFocusRing).empty());

  // Becoming the target draws the ring at once; the outset grows to 4.
  log = uitest::Session::DrawLogOf([&] { LCommander::SwitchTarget(framed); });
  auto rings = Of(log, DrawLogKind::kFocusRing);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].value, 1);
  EXPECT_EQ(framed->FocusRingOutset(), 4);
  EXPECT_EQ(Of(Draw(framed), DrawLogKind::kFocusRing).size(), 1u);

  // Losing it erases the ring and draws the frame again.
  log = uitest::Session::DrawLogOf([&] { LCommander::SwitchTarget(nullptr); });
  rings = Of(log, DrawLogKind::kFocusRing);
  ASSERT_EQ(rings.size(), 1u);
  EXPECT_EQ(rings[0].value, 0);
  EXPECT_EQ(Of(log, DrawLogKind::kThemeFrame).size(), 1u);
  delete framed;

  // An unframed field: no frame, no ring, no clip attachment.
  ZEditField* plain = Field(false);
  EXPECT_EQ(ClipAttachments(plain), 0);
  log = uitest::Session::DrawLogOf([&] {
    LCommander::SwitchTarget(plain);
    ASSERT_TRUE(plain->FocusDraw());
    plain->Draw(nullptr);
  });
  EXPECT_TRUE(Of(log, DrawLogKind::kThemeFrame).empty());
  EXPECT_TRUE(Of(log, DrawLogKind::kFocusRing).empty());
  LCommander::SwitchTarget(nullptr);
  delete plain;
}

TEST_F(ToolkitFieldLook, InactiveFieldsDrawGrey) {
  ZEditField* field = Field(true);
  fTop->Deactivate();
  EXPECT_EQ((**field->GetTextHandle()).txMode, grayishTextOr);
  auto log = Draw(field);
  auto frames = Of(log, DrawLogKind::kThemeFrame);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.back().value, SInt32(kThemeStateInactive));
  auto texts = Of(log, DrawLogKind::kText);
  ASSERT_FALSE(texts.empty());
  for (const DrawLogEntry& t : texts) EXPECT_EQ(t.mode, grayishTextOr) << t.text;
  // A change of text traits keeps an inactive field grey.
  field->SetTextTraitsID(0);
  EXPECT_EQ((**field->GetTextHandle()).txMode, grayishTextOr);

  fTop->Activate();
  EXPECT_EQ((**field->GetTextHandle()).txMode, srcOr);
  log = Draw(field);
  for (const DrawLogEntry& t : Of(log, DrawLogKind::kText)) EXPECT_EQ(t.mode, srcOr) << t.text;
  EXPECT_EQ(Of(log, DrawLogKind::kThemeFrame).back().value, SInt32(kThemeStateActive));
  delete field;

  // A field made in an inactive view starts grey and turns black with it.
  fTop->Deactivate();
  field = Field(false);
  EXPECT_EQ((**field->GetTextHandle()).txMode, grayishTextOr);
  fTop->Activate();
  EXPECT_EQ((**field->GetTextHandle()).txMode, srcOr);
  delete field;
}

// A field hidden with its group, given text while hidden, leaves its
// port's text mode as it found it: the captions and buttons drawn after it
// in that window stay black. A field made in an active view is black even
// where something left the port grey.
TEST_F(ToolkitFieldLook, HiddenFieldsLeaveTheirWindowsTextBlack) {
  ZEditField* hidden = Field(true);
  hidden->Hide();
  GrafPtr port = hidden->GetMacPort();
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(hidden->FocusDraw());
  EXPECT_EQ(GetPortTextMode(port), srcOr);
  hidden->SetDescriptor(reinterpret_cast<ConstStringPtr>("\x03" "xyz"));
  EXPECT_EQ(GetPortTextMode(port), srcOr);
  delete hidden;

  ASSERT_TRUE(fTop->FocusDraw());
  TextMode(grayishTextOr);
  ZEditField* made = Field(true);
  EXPECT_EQ((**made->GetTextHandle()).txMode, srcOr);
  for (const DrawLogEntry& t : Of(Draw(made), DrawLogKind::kText)) EXPECT_EQ(t.mode, srcOr) << t.text;
  delete made;
}

TEST_F(ToolkitFieldLook, WithoutThemeDrawingTheClassicFrameDims) {
  for (long appearance : {0L, 3L}) {  // absent, or in compatibility mode
    SetGestaltValue(gestaltAppearanceAttr, appearance);
    ZEditField* field = Field(true);
    auto log = uitest::Session::DrawLogOf([&] { LCommander::SwitchTarget(field); });
    EXPECT_EQ(field->FocusRingOutset(), 2);
    log = Draw(field);
    EXPECT_TRUE(Of(log, DrawLogKind::kThemeFrame).empty());
    EXPECT_TRUE(Of(log, DrawLogKind::kFocusRing).empty());
    // The field's frame edge: black while live, grey when dimmed.
    EXPECT_EQ(GetPortPixel(fPort, 20, 20), PixelOf(RGBColor{0, 0, 0})) << appearance;
    fTop->Deactivate();
    Draw(field);
    EXPECT_EQ(GetPortPixel(fPort, 20, 20), PixelOf(RGBColor{0xAAAA, 0xAAAA, 0xAAAA})) << appearance;
    fTop->Activate();
    LCommander::SwitchTarget(nullptr);
    delete field;
  }
}

TEST_F(ToolkitFieldLook, FramedFieldsAreTheirWindowsClipPanes) {
  fSession.UseResources(
      R"(resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "F" })");
  auto* window = new ZWindow(128, 0, fCommander, false, false);
  SPaneInfo info = Info(2);
  info.superView = window;
  auto* framed = new ZEditField(info, nullptr, 0, 40, true, false, &UKeyFilters::PrintingCharField, window, 0);
  info.paneID = 3;
  info.top = 40;
  auto* plain = new ZEditField(info, nullptr, 0, 40, false, false, &UKeyFilters::PrintingCharField, window, 0);
  ASSERT_EQ(window->CountClipPanes(), 1u);
  EXPECT_EQ(window->GetClipPane(0), framed);
  delete framed;
  EXPECT_EQ(window->CountClipPanes(), 0u);
  delete plain;
  delete window;
}

TEST_F(ToolkitFieldLook, MovesRefreshTheRingOnlyOfFramedFields) {
  struct Case {
    Boolean hasBox;
    Boolean target;
    Rect want;  // the update region's bounds after moving 10 right
  } cases[] = {
      {true, false, {18, 18, 44, 132}},
      {true, true, {16, 16, 46, 134}},
      {false, false, {20, 20, 42, 130}},
  };
  for (const Case& c : cases) {
    ZEditField* field = Field(c.hasBox);
    if (c.target) LCommander::SwitchTarget(field);
    ValidateAll();
    field->MoveBy(10, 0, true);
    const Rect got = UpdateBounds();
    EXPECT_EQ(got.left, c.want.left) << c.hasBox << c.target;
    EXPECT_EQ(got.top, c.want.top) << c.hasBox << c.target;
    EXPECT_EQ(got.right, c.want.right) << c.hasBox << c.target;
    EXPECT_EQ(got.bottom, c.want.bottom) << c.hasBox << c.target;

    // The ring alone: the band between the frame (now at 30,20) and its outset.
    ValidateAll();
    field->RefreshFocusRing();
    RgnHandle rgn = fTop->GetUpdateRgn();
    const SInt16 o = field->FocusRingOutset();
    EXPECT_FALSE(PtInRgn(Point{25, 35}, rgn));
    if (c.hasBox) {
      EXPECT_TRUE(PtInRgn(Point{SInt16(20 - o), SInt16(30 - o)}, rgn)) << o;
      EXPECT_FALSE(PtInRgn(Point{SInt16(20 - o - 1), SInt16(30 - o - 1)}, rgn)) << o;
    } else {
      EXPECT_TRUE(EmptyRgn(rgn));
    }
    LCommander::SwitchTarget(nullptr);
    delete field;
  }
}

}  // namespace
