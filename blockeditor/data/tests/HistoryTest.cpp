// The history's rules over scripted moves in a small window holding its
// four panes, and the paging keys of a scrolling view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "blockeditor/data/QXHistory.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/UModelTypes.h"
#include "platform/ui/core/tests/support/UiTestSession.h"

namespace {

// Layout 200 gives the tests a complete window and layout 201 only the back button, which is what
// makes attaching to it fail. The history controls are looked up by the kQXHistory constants, so
// their pane numbers must equal those. View 7 has a 400-pixel frame over a 1000-pixel image, which
// leaves 600 pixels to scroll.
const char kResources[] = R"(
resource 'WIND' 128 { bounds { 40, 20, 540, 420 } procID 0 visible true goAway true refCon 0 title "Sectors" }
resource 'MENU' 140 { title "History" }
resource 'PPob' 200 {
  object 'wind' { windID 128 }
  begin
    object 'push' { paneID 1111573323 width 40 height 20 left 8 top 8 valueMessage 1111573323 title "<" }
    object 'push' { paneID 1179801412 width 40 height 20 left 56 top 8 valueMessage 1179801412 title ">" }
    object 'popb' { paneID 1212765012 width 160 height 20 left 104 top 8 valueMessage 1212765012 menuID 140 }
    object 'pane' { paneID 1212367184 width 100 height 20 left 272 top 8 }
    object 'view' { paneID 7 width 300 height 400 left 8 top 40 imageWidth 300 imageHeight 1000 }
  end
}
resource 'PPob' 201 {
  object 'wind' { windID 128 }
  begin
    object 'push' { paneID 1111573323 width 40 height 20 left 8 top 8 valueMessage 1111573323 title "<" }
  end
}
)";

// The window side: moving goes to the location and visits it.
class WindowHistory : public QXHistory {
 public:
  // Logs the move before visiting, so moves holds just what the history itself asked for; a
  // scripted V step calls Visit directly and leaves no trace here.
  void GoToLocation(UInt64 location) override {
    moves.push_back(location);
    Visit(location);
  }
  std::vector<UInt64> moves;
};

class QXHistoryTest : public ::testing::Test {
 protected:
  // The resources have to be in place before a window is created from them. This window serves the
  // paging test; the other tests build their own.
  void SetUp() override {
    session.UseResources(kResources);
    app = session.MakeApplication();
    window.reset(LWindow::CreateWindow(200, app));
    ASSERT_NE(window, nullptr);
  }
  // Members are destroyed in reverse order, so the window goes before the session its application
  // came from.
  uitest::Session session;
  LApplication* app = nullptr;
  std::unique_ptr<LWindow> window;
};

// Above 2^32, so a location cut to 32 bits anywhere on its way through entries, menu or moves
// would no longer compare equal.
constexpr UInt64 A = 5000000001, B = 5000000002, C = 5000000003;

// Scripted steps: R record, V visit, B back, F forward, H choose a menu
// item; then the entries, the index and which controls are enabled.
TEST_F(QXHistoryTest, EdgeCaseTable) {
  struct Step {
    char op;
    UInt64 value;
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
    std::vector<UInt64> entries;
    // Entries count from 1, newest first, and 0 means that none is being browsed. Back from the
    // fresh A puts A ahead of B and C, so it lands on entry 2, B. A menu choice from the
    // unrecorded 8 adds no entry.
    SInt32 index;
    bool back, forward, menu;
    std::vector<UInt64> moves;
  } const rows[] = {
      {"seven records keep the six newest", {{'R', 1}, {'R', 2}, {'R', 3}, {'R', 4}, {'R', 5}, {'R', 6}, {'R', 7}},
       {7, 6, 5, 4, 3, 2}, 0, true, false, false, {}},
      {"back from a fresh location", {{'R', C}, {'R', B}, {'V', A}, {'B', 0}}, {A, B, C}, 2, true, true, true, {B}},
      {"then forward", {{'R', C}, {'R', B}, {'V', A}, {'B', 0}, {'F', 0}}, {A, B, C}, 1, true, false, true, {B, A}},
      {"one entry shown", {{'R', 9}, {'V', 9}}, {9}, 1, false, true, true, {}},
      {"forward from it to the fresh state", {{'R', 9}, {'V', 9}, {'F', 0}}, {9}, 0, true, false, false, {}},
      {"a menu choice", {{'R', 1}, {'R', 2}, {'R', 3}, {'V', 8}, {'H', 3}}, {3, 2, 1}, 3, false, true, true, {1}},
      {"record while browsing adds nothing", {{'R', 1}, {'R', 2}, {'V', 2}, {'R', 2}}, {2, 1}, 0, true, false, false,
       {}},
      {"empty", {}, {}, 0, false, false, false, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    std::unique_ptr<LWindow> shown(LWindow::CreateWindow(200, app));
    // Declared after the window, so the history is destroyed while the controls it attached to
    // still exist.
    WindowHistory history;
    history.AttachControls(shown.get());
    auto* back = dynamic_cast<LControl*>(shown->FindPaneByID(kQXHistoryBack));
    auto* forward = dynamic_cast<LControl*>(shown->FindPaneByID(kQXHistoryForward));
    auto* menu = dynamic_cast<LPopupButton*>(shown->FindPaneByID(kQXHistoryMenu));
    for (const Step& s : r.steps) {
      switch (s.op) {
        case 'R': history.Record(s.value); break;
        case 'V': history.Visit(s.value); break;
        // The message goes out directly, without a click, with the control's own constant as the
        // message.
        case 'B': back->BroadcastMessage(kQXHistoryBack, nullptr); break;
        case 'F': forward->BroadcastMessage(kQXHistoryForward, nullptr); break;
        // The value is the item's number: 3 over the entries {3, 2, 1} picks location 1.
        case 'H': menu->SetValue(SInt32(s.value)); break;
      }
    }
    EXPECT_EQ(history.GetEntries(), r.entries);
    EXPECT_EQ(history.GetCurrentIndex(), r.index);
    EXPECT_EQ(back->IsEnabled(), r.back);
    EXPECT_EQ(forward->IsEnabled(), r.forward);
    EXPECT_EQ(menu->IsEnabled(), r.menu);
    EXPECT_EQ(history.moves, r.moves);
    // The layout's menu is shared by the windows; a history with entries
    // rebuilt it.
    if (!r.entries.empty()) {
      EXPECT_EQ(CountMenuItems(menu->GetMacMenuH()), r.entries.size());
    }
    // Menu items are numbered from 1, so index 0 has no item to compare with.
    if (r.index != 0) {
      EXPECT_EQ(menu->GetValue(), r.index);
    }
    history.Clear();
    EXPECT_EQ(history.Count(), 0);
    EXPECT_FALSE(back->IsEnabled());
    EXPECT_FALSE(forward->IsEnabled());
  }
}

// Attaching throws for want of the other panes, and recording afterwards throws as well instead of
// keeping an entry that no menu shows.
TEST_F(QXHistoryTest, MissingPanesThrow) {
  std::unique_ptr<LWindow> bare(LWindow::CreateWindow(201, app));
  WindowHistory history;
  EXPECT_THROW(history.AttachControls(bare.get()), ToolboxException);
  EXPECT_THROW(history.Record(1), ToolboxException) << "no menu to rebuild";
}

// Page Down on a 400-pixel frame with a 16-pixel unit scrolls 384 pixels,
// then what is left; End and Home go to the ends; Page Up stops at the top.
TEST_F(QXHistoryTest, PagingKeysScrollTheView) {
  auto* view = dynamic_cast<LView*>(window->FindPaneByID(7));
  ASSERT_NE(view, nullptr);
  view->SetScrollUnit(SPoint32{16, 16});
  view->AddAttachment(new QXHexwrightWindowNavAttach(view));
  auto press = [&](UInt8 key) {
    EventRecord event{};
    event.what = keyDown;
    // The low byte of a key event's message is the character code; the key code above it stays 0.
    event.message = key;
    EXPECT_TRUE(view->ExecuteAttachments(msg_KeyPress, &event)) << "the host handles the key too";
    return view->GetScrollPosition().v;
  };
  // From 0 a page reaches 384, the next would reach 768 and is cut to 600, and a third stays
  // there. Page Up gives 600 - 384 = 216. Codes 12 and 11 page down and up, 1 is Home, 4 is End,
  // and a letter leaves the position alone.
  EXPECT_EQ(press(12), 384);
  EXPECT_EQ(press(12), 600);
  EXPECT_EQ(press(12), 600);
  EXPECT_EQ(press(11), 216);
  EXPECT_EQ(press(1), 0);
  EXPECT_EQ(press(11), 0);
  EXPECT_EQ(press(4), 600);
  EXPECT_EQ(press('a'), 600);
}

}  // namespace
