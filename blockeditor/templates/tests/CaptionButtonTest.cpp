// The captionable buttons tell their attachments when the mouse comes and
// goes, when they are pressed, and (as a leave) when they are disabled.
#include <gtest/gtest.h>

#include <vector>

#include "blockeditor/templates/QXTemplateControls.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/UReanimator.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"

namespace {

// Lays out one bevel button and one popup button, each under its own class ID, in a window the
// test builds from 'PPob' 200. Their tops are at 16 and 64 and both are 16 high, so a mouse point
// can lie in one and miss the other.
const char kResources[] = R"(
resource 'WIND' 128 { bounds { 40, 16, 240, 320 } procID 8 visible true goAway true refCon 0 title "Captions" }
resource 'MENU' 300 { title "History" item "One" { } item "Two" { } }
resource 'PPob' 200 {
    object 'wind' { windID 128 attributes 0x07000000 }
    begin
        object 'Dbbb' base 'bbut' { paneID 1 width 64 height 16 left 16 top 16 title "Back" }
        object 'Dcpm' base 'popb' { paneID 2 width 96 height 16 left 16 top 64 value 1 title "" menuID 300 titleWidth 0 }
    end
}
)";

// Keeps only the three messages under test, so anything else the button tells its attachments
// cannot upset the exact list comparisons.
class Heard : public LAttachment {
 public:
  std::vector<MessageT> messages;

 protected:
  void ExecuteSelf(MessageT message, void*) override {
    if (message == msg_MouseEntered || message == msg_MouseLeft || message == msg_ButtonPressed)
      messages.push_back(message);
  }
};

TEST(QXCaptionableButtons, AttachmentsHearEnterLeavePressAndDisable) {
  uitest::Session session;
  RegisterToolkitClasses();
  // CreateWindow makes panes by class ID, so both classes must be registered before it runs.
  URegistrar::RegisterClass<QXCaptionableBevelButton>(QXCaptionableBevelButton::class_ID);
  URegistrar::RegisterClass<QXCaptionablePopupButton>(QXCaptionablePopupButton::class_ID);
  session.UseResources(kResources);
  session.MakeApplication();
  LWindow* window = LWindow::CreateWindow(200, session.GetApplication());
  ASSERT_NE(window, nullptr);
  session.RunUntilIdle();
  Rect bounds;
  window->GetGlobalBounds(bounds);
  // Shifts window-relative coordinates to global ones and hands the idlers a mouse-moved event,
  // whose kind sits in the top byte of the message.
  auto pass = [&](SInt16 h, SInt16 v) {
    EventRecord event{};
    event.what = osEvt;
    event.message = UInt32(mouseMovedMessage) << 24;
    event.where = Point{SInt16(bounds.top + v), SInt16(bounds.left + h)};
    LPeriodical::DevoteTimeToIdlers(event);
  };
  for (PaneIDT id : {1, 2}) {
    SCOPED_TRACE(id);
    auto* button = dynamic_cast<LControl*>(window->FindPaneByID(id));
    ASSERT_NE(button, nullptr);
    auto* heard = new Heard;
    button->AddAttachment(heard);
    const SInt16 v = id == 1 ? 20 : 68;
    // The second point is still inside the button and must add no second enter; (200, 150) lies
    // outside both buttons and brings the leave.
    pass(20, v);
    pass(22, v);
    pass(200, 150);
    EXPECT_EQ(heard->messages, (std::vector<MessageT>{msg_MouseEntered, msg_MouseLeft}));
    heard->messages.clear();
    button->HotSpotResult(1);
    EXPECT_EQ(heard->messages, std::vector<MessageT>{msg_ButtonPressed});
    heard->messages.clear();
    // Disabling reports a leave even though the last pass already put the mouse outside.
    button->Disable();
    EXPECT_EQ(heard->messages, std::vector<MessageT>{msg_MouseLeft});
  }
  delete window;
}

}  // namespace
