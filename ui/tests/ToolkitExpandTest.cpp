// Expandable windows: collapse and expand geometry restoring every frame,
// the disclosure control and 'Expd' recorded and set, saved states of 10 and
// 14 bytes, the separator window's 'Splt', and the panel's stream.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/events/AppleEvents.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"
#include "ui/ZExpandPanel.h"
#include "ui/ZExpandableWindow.h"
#include "ui/ZViewSeparator.h"

namespace {

const char kExpandResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 340, 420 } procID 0 visible true goAway true refCon 0 title "X" }
)";

std::string Frame(const LPane* p) {
  const SPoint32 at = p->GetPositionInSuperImage();
  const SDimension16 size = p->GetFrameSize();
  return std::to_string(at.h) + "," + std::to_string(at.v) + " " + std::to_string(size.width) + "x" +
         std::to_string(size.height);
}

// A 400 x 300 window (minimum height 100): pane 1 above the panel, the panel
// 2 (60 to 180, 120 high), pane 3 below it, pane 4 reaching across it bound
// top and bottom, pane 5 reaching across it bound to the top only, the
// disclosure control 6 and, for the separator window, separator 7 at 60.
template <class Window>
struct Layout {
  explicit Layout(LCommander* super, std::vector<UInt8> state = {}) {
    SWindowInfo info;
    info.windID = 128;
    info.minSize = SDimension16{100, 100};
    info.attributes = windAttr_SizeBox;
    info.superCommander = super;
    w = MakeWindow(info, std::move(state));
    auto pane = [&](PaneIDT id, SInt32 top, SInt16 height, SBooleanRect bind) {
      SPaneInfo p;
      p.paneID = id;
      p.width = 100;
      p.height = height;
      p.top = top;
      p.left = 10 * SInt32(id);
      p.bindings = bind;
      p.superView = w;
      return p;
    };
    new LPane(pane(1, 10, 40, {true, true, true, false}));
    SPaneInfo panelInfo = pane(2, 62, 118, {true, false, true, false});
    panelInfo.left = 0;
    panelInfo.width = 400;
    panel = new ZExpandPanel(panelInfo, SViewInfo{}, SExpandPanelLines{true, 4, 4, true, 0, 0});
    new LPane(pane(3, 200, 30, {true, false, false, false}));
    new LPane(pane(4, 20, 200, {true, true, true, true}));
    new LPane(pane(5, 30, 200, {true, true, true, false}));
    control = new LControl(pane(6, 0, 10, {true, true, false, false}), 0, 1, 0, 1);
    SPaneInfo sepInfo = pane(7, 58, 4, {true, false, true, false});
    sepInfo.left = 0;
    sepInfo.width = 400;
    new ZHViewSeparator(sepInfo, nullptr, nullptr);
    w->FinishCreate();
  }
  ~Layout() { delete w; }
  std::string Frames() const {
    std::string out;
    for (PaneIDT id : {1, 2, 3, 4, 5}) out += Frame(w->FindPaneByID(id)) + ";";
    return out + " window " + Frame(w);
  }
  SInt16 MinHeight() const {
    Rect limits;
    w->GetMinMaxSize(limits);
    return limits.top;
  }

  Window* w = nullptr;
  ZExpandPanel* panel = nullptr;
  LControl* control = nullptr;

 private:
  // The window answers the state given, as if kept from a previous run.
  class Kept : public Window {
   public:
    Kept(const SWindowInfo& info, std::vector<UInt8> state)
        : Window(info.windID, info.attributes, info.superCommander, 2, 6, 7, false, false),
          fState(std::move(state)) {}
    Boolean LoadWindowState(ResIDT, UInt8* out, UInt32& ioSize) override {
      if (fState.empty()) return false;
      ioSize = std::min<UInt32>(ioSize, UInt32(fState.size()));
      std::copy_n(fState.begin(), ioSize, out);
      return true;
    }

   private:
    std::vector<UInt8> fState;
  };
  Window* MakeWindow(SWindowInfo info, std::vector<UInt8> state) {
    auto* k = new Kept(info, std::move(state));
    Rect limits{info.minSize.height, info.minSize.width, 32767, 32767};
    k->SetMinMaxSize(limits);
    return k;
  }
};

class ToolkitExpand : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(kExpandResources);
    RegisterToolkitClasses();
    app = session.MakeApplication();
  }
  uitest::Session session;
  LApplication* app = nullptr;
};

// Only ZExpandSepWindow has the separator constructor; the plain window
// takes the same arguments less the separator.
class PlainExpandable : public ZExpandableWindow {
 public:
  PlainExpandable(ResIDT windID, UInt32 attributes, LCommander* super, PaneIDT panel, PaneIDT control, PaneIDT,
                  Boolean recordSelect, Boolean follow)
      : ZExpandableWindow(windID, attributes, super, panel, control, recordSelect, follow) {}
};

TEST_F(ToolkitExpand, CollapseAndExpandRestoreEveryFrame) {
  Layout<PlainExpandable> l(app);
  const std::string expanded = l.Frames();
  EXPECT_EQ(expanded, "10,10 100x40;0,62 400x118;30,200 100x30;40,20 100x200;50,30 100x200; window 0,0 400x300");
  ASSERT_TRUE(l.w->IsExpanded());
  l.w->DoCollapse();
  // Pane 3 moves up by 118, pane 4 shrinks by its bindings, pane 5 stays,
  // the window loses the panel's height and so does its minimum height.
  EXPECT_EQ(l.Frames(), "10,10 100x40;0,62 400x118;30,82 100x30;40,20 100x82;50,30 100x200; window 0,0 400x182");
  EXPECT_FALSE(l.panel->IsVisible());
  EXPECT_EQ(l.MinHeight(), 0);
  EXPECT_EQ(l.control->GetValue(), 0);
  Rect global;
  l.w->GetGlobalBounds(global);
  EXPECT_EQ(global.bottom - global.top, 182);
  Rect expandedFrame;
  l.w->CalcExpandedFrame(expandedFrame);
  EXPECT_EQ(expandedFrame.bottom - expandedFrame.top, 300);
  l.w->DoCollapse();  // twice changes nothing
  EXPECT_EQ(l.Frames(), "10,10 100x40;0,62 400x118;30,82 100x30;40,20 100x82;50,30 100x200; window 0,0 400x182");
  l.w->DoExpand();
  EXPECT_EQ(l.Frames(), expanded);
  EXPECT_TRUE(l.panel->IsVisible());
  EXPECT_EQ(l.MinHeight(), 118);  // 100 - 118 stopped at 0, then + 118
  l.w->GetGlobalBounds(global);
  EXPECT_EQ(global.bottom - global.top, 300);
  l.w->DoExpand();
  EXPECT_EQ(l.Frames(), expanded);
  // The panel's lines: top inset 4 on both sides, bottom full width.
  EXPECT_EQ(Frame(l.panel->FindPaneByID(kExpandPanelTopLineID)), "4,0 392x2");
  EXPECT_EQ(Frame(l.panel->FindPaneByID(kExpandPanelBottomLineID)), "0,116 400x2");
}

TEST_F(ToolkitExpand, ControlAndPropertyRecordAndFollowEachOther) {
  Layout<PlainExpandable> l(app);
  EXPECT_EQ(l.control->GetValueMessage(), msg_ExpandPanel);
  EXPECT_EQ(l.control->GetValue(), 1);
  session.ClearSentAppleEvents();
  // The disclosure control records 'Expd' and collapses.
  l.control->SetValue(0);
  EXPECT_FALSE(l.w->IsExpanded());
  EXPECT_EQ(session.SentAppleEvents(), std::vector<std::string>{"core/setd"});
  // A script sets it: the control follows, nothing more is recorded.
  session.ClearSentAppleEvents();
  AEDesc value, reply;
  AEInitializeDesc(&reply);
  const Boolean yes = true;
  ASSERT_EQ(AECreateDesc(typeBoolean, &yes, 1, &value), noErr);
  l.w->SetAEProperty(pExpanded, value, reply);
  AEDisposeDesc(&value);
  EXPECT_TRUE(l.w->IsExpanded());
  EXPECT_EQ(l.control->GetValue(), 1);
  EXPECT_TRUE(session.SentAppleEvents().empty());
  EXPECT_TRUE(l.w->AEPropertyExists(pExpanded));
  AEDesc got;
  AEInitializeDesc(&got);
  l.w->GetAEProperty(pExpanded, value, got);
  Boolean read = false;
  AEGetDescData(&got, &read, 1);
  AEDisposeDesc(&got);
  EXPECT_TRUE(read);
}

// The recorder's events, kept whole.
void KeepEvent(const AppleEvent* event, void* refCon) {
  AEDesc copy;
  if (AEDuplicateDesc(event, &copy) == noErr) static_cast<std::vector<AEDesc>*>(refCon)->push_back(copy);
}

DescType ClassOf(const LModelObject& object) {
  AEDesc any, got;
  AEInitializeDesc(&any);
  AEInitializeDesc(&got);
  object.GetAEProperty(pClass, any, got);
  DescType kind = 0;
  AEGetDescData(&got, &kind, sizeof kind);
  AEDisposeDesc(&got);
  return kind;
}

TEST_F(ToolkitExpand, ScriptsSeeTheirOwnClassesAndReplayWhatTheyRecord) {
  Layout<PlainExpandable> plain(app);
  Layout<ZExpandSepWindow> sep(app);
  EXPECT_EQ(ClassOf(*plain.w), cExpandableWindow);
  EXPECT_EQ(ClassOf(*sep.w), cExpandSepWindow);
  // Elements of the application by their class, and among its windows.
  EXPECT_EQ(app->CountSubModels(cExpandableWindow), 1);
  EXPECT_EQ(app->CountSubModels(cExpandSepWindow), 1);
  EXPECT_EQ(app->CountSubModels(cWindow), 2);
  EXPECT_EQ(app->CountSubModels(FourCC("Zdlg")), 0);

  // Collapsing, recorded only: the event names the window by its class and,
  // sent again, collapses that window.
  std::vector<AEDesc> kept;
  AESetRecorder(&KeepEvent, &kept);
  plain.w->Collapse(false);
  sep.w->SetSplitPositionRecorded(70, false);
  AESetRecorder(nullptr, nullptr);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_TRUE(plain.w->IsExpanded());
  for (size_t i = 0; i < kept.size(); ++i) {
    AEDesc property, window, want;
    ASSERT_EQ(AEGetParamDesc(&kept[i], keyDirectObject, typeAERecord, &property), noErr);
    ASSERT_EQ(AEGetKeyDesc(&property, keyAEContainer, typeAERecord, &window), noErr);
    ASSERT_EQ(AEGetKeyDesc(&window, keyAEDesiredClass, typeType, &want), noErr);
    DescType kind = 0;
    AEGetDescData(&want, &kind, sizeof kind);
    EXPECT_EQ(kind, i == 0 ? cExpandableWindow : cExpandSepWindow);
    AEDisposeDesc(&want);
    AEDisposeDesc(&window);
    AEDisposeDesc(&property);
    AppleEvent reply;
    AEInitializeDesc(&reply);
    EXPECT_EQ(AESend(&kept[i], &reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr), noErr);
    SInt32 error = 0;
    DescType type = 0;
    Size size = 0;
    EXPECT_NE(AEGetParamPtr(&reply, keyErrorNumber, typeSInt32, &type, &error, sizeof error, &size), noErr)
        << "error " << error;
    AEDisposeDesc(&reply);
    AEDisposeDesc(&kept[i]);
  }
  EXPECT_FALSE(plain.w->IsExpanded());
  EXPECT_TRUE(sep.w->IsExpanded());
  EXPECT_EQ(sep.w->GetSplitPosition(), 70);
}

TEST_F(ToolkitExpand, SavedStatesOfTenBytes) {
  std::vector<UInt8> collapsedState;
  {
    Layout<PlainExpandable> l(app);
    l.w->DoCollapse();
    UInt8 block[kMaxWindowStateSize];
    UInt32 size = 0;
    l.w->CaptureWindowState(block, size);
    ASSERT_EQ(size, kExpandableWindowStateSize);
    EXPECT_EQ(block[8], 0);
    EXPECT_EQ(block[9], 118);
    collapsedState.assign(block, block + size);
    l.w->DoExpand();
    l.w->CaptureWindowState(block, size);
    EXPECT_EQ(block[8] | block[9], 0);
  }
  // Saved collapsed: reopens collapsed with the saved panel height.
  collapsedState[9] = 100;
  {
    Layout<PlainExpandable> l(app, collapsedState);
    EXPECT_FALSE(l.w->IsExpanded());
    EXPECT_EQ(l.panel->GetFrameSize().height, 100);
    EXPECT_EQ(Frame(l.w).substr(4), "400x182");
  }
  // A damaged (negative) panel height still collapses, keeping the panel's height.
  collapsedState[8] = 0xFF;
  {
    Layout<PlainExpandable> l(app, collapsedState);
    EXPECT_FALSE(l.w->IsExpanded());
    EXPECT_EQ(l.panel->GetFrameSize().height, 118);
  }
  // An 8-byte state counts as expanded.
  collapsedState.resize(8);
  {
    Layout<PlainExpandable> l(app, collapsedState);
    EXPECT_TRUE(l.w->IsExpanded());
  }
}

TEST_F(ToolkitExpand, SeparatorWindowRecordsDragsAndKeepsFourteenBytes) {
  Layout<ZExpandSepWindow> l(app);
  ZHViewSeparator* sep = l.w->GetSeparator();
  ASSERT_NE(sep, nullptr);
  EXPECT_EQ(sep->GetMessage(), msg_SplitMoved);
  EXPECT_EQ(l.w->GetSplitPosition(), 60);
  session.ClearSentAppleEvents();
  // The user's move (the separator's own broadcast) is recorded, not run again.
  sep->SetSplit(80, false);
  EXPECT_EQ(session.SentAppleEvents(), std::vector<std::string>{"core/setd"});
  EXPECT_EQ(l.w->GetSplitPosition(), 80);
  // The window's own moves are not recorded.
  session.ClearSentAppleEvents();
  l.w->SetSplitPosition(70, false);
  EXPECT_EQ(l.w->GetSplitPosition(), 70);
  EXPECT_TRUE(session.SentAppleEvents().empty());
  UInt8 block[kMaxWindowStateSize];
  UInt32 size = 0;
  l.w->CaptureWindowState(block, size);
  ASSERT_EQ(size, kExpandSepWindowStateSize);
  EXPECT_EQ((block[10] << 8) | block[11], 70);
  EXPECT_EQ((block[12] << 8) | block[13], 118);
  // Applied expanded, bytes 12-13 give the panel's height; a negative one is ignored.
  block[12] = 0;
  block[13] = 90;
  l.w->ApplyWindowState(block, size);
  EXPECT_EQ(l.panel->GetFrameSize().height, 90);
  block[12] = block[13] = 0xFF;
  l.w->ApplyWindowState(block, size);
  EXPECT_EQ(l.panel->GetFrameSize().height, 90);
  // Collapsing disables the separator.
  l.w->DoCollapse();
  EXPECT_FALSE(sep->IsEnabled());
  l.w->DoExpand();
  EXPECT_TRUE(sep->IsEnabled());
}

TEST_F(ToolkitExpand, ShortPanelStreamsGiveTheStreamError) {
  SPaneInfo hostInfo;
  hostInfo.width = 400;
  hostInfo.height = 300;
  LView host(hostInfo, SViewInfo{});
  LPane::SetDefaultView(&host);
  // Pane 9, 200 x 50, default superview; then the view's fields.
  std::vector<UInt8> data = {0, 0, 0, 9, 0, 200, 0, 50, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                             0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  const size_t paneAndView = data.size() + 25;
  data.resize(paneAndView, 0);
  const std::vector<UInt8> own = {1, 0, 2, 0, 3, 1, 0, 0, 0, 0};
  data.insert(data.end(), own.begin(), own.end());
  for (size_t n = paneAndView; n < data.size(); ++n) {
    std::unique_ptr<UInt8[]> cut(new UInt8[n]);
    std::copy(data.begin(), data.begin() + n, cut.get());
    LDataStream stream(cut.get(), SInt32(n));
    try {
      delete new ZExpandPanel(&stream);
      ADD_FAILURE() << "built from " << n << " bytes";
    } catch (const ToolboxException& e) {
      EXPECT_EQ(e.GetErrorCode(), eofErr) << n;
    }
  }
  LDataStream stream(data.data(), SInt32(data.size()));
  std::unique_ptr<ZExpandPanel> panel(new ZExpandPanel(&stream));
  EXPECT_EQ(Frame(panel->FindPaneByID(kExpandPanelTopLineID)), "2,0 195x2");
  EXPECT_EQ(Frame(panel->FindPaneByID(kExpandPanelBottomLineID)), "0,48 200x2");
  // A copy makes its own lines alike.
  ZExpandPanel copy(*panel, &host);
  EXPECT_EQ(Frame(copy.FindPaneByID(kExpandPanelTopLineID)), "2,0 195x2");
  EXPECT_EQ(Frame(copy.FindPaneByID(kExpandPanelBottomLineID)), "0,48 200x2");
  LPane::SetDefaultView(nullptr);
}

}  // namespace

namespace {

// Layout 600 says collapsed; panel 2 with both lines, control 6.
const char kLayouts[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 340, 420 } procID 0 visible true goAway true refCon 0 title "X" }
resource 'PPob' 600 {
  object 'ZXwn' base 'wind' { windID 128 extra { hex "0000 0000 0002 0000 0006 00" } }
  begin
    object 'ZExP' base 'view' { paneID 2 width 400 height 100 left 0 top 100
      extra { hex "01 0004 0004 01 0000 0000" } }
    object 'pane' { paneID 3 width 100 height 20 left 0 top 250 }
  end
}
)";

TEST(ToolkitExpandLayout, CollapsedLayoutOpensCollapsed) {
  uitest::Session session;
  session.UseResources(kLayouts);
  RegisterToolkitClasses();
  LApplication* app = session.MakeApplication();
  auto* w = dynamic_cast<ZExpandableWindow*>(LWindow::CreateWindow(600, app));
  ASSERT_NE(w, nullptr);
  session.RunUntilIdle();
  EXPECT_FALSE(w->IsExpanded());
  ASSERT_NE(w->GetPanel(), nullptr);
  EXPECT_EQ(w->GetDisclosureControl(), nullptr);  // no pane 6: works without it
  EXPECT_FALSE(w->GetPanel()->IsVisible());
  EXPECT_EQ(Frame(w).substr(4), "400x200");
  EXPECT_EQ(Frame(w->FindPaneByID(3)), "0,150 100x20");
  ASSERT_NE(w->GetPanel()->FindPaneByID(kExpandPanelTopLineID), nullptr);
  w->DoExpand();
  EXPECT_EQ(Frame(w).substr(4), "400x300");
  EXPECT_EQ(Frame(w->FindPaneByID(3)), "0,250 100x20");
  delete w;
}

}  // namespace
