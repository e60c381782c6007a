/*
 * Opens a contextual menu with simulated mouse drags and checks which command comes out of it. A
 * test posts a drag, runs the event loop until it is idle and compares a shared log with the
 * entries it expects. With the control key the attachment on the pane shows its menu, and the
 * chosen item is sent as a command to a commander that logs it; without the key the click reaches
 * the pane. Application, pane and attachment write to the same log, so it has to be empty before
 * each drag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LCMAttachment.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/LoopTestSupport.h"
#include "platform/ui/core/tests/ModelTestSupport.h"

namespace {

using modeltest::Log;
using CommandLog = std::vector<std::string>;

// Pane 1 carries the contextual menu of 'MENU' 300; the application obeys
// its commands 2000 and 2002, 2001 has no handler (disabled).
const char kContextualMenuResources[] = R"(
resource 'MENU' 300 { title "Context" item "Get Info" { command 2000 } item "Eject" { command 2001 }
                      item "Open" { command 2002 } }
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'PPob' 200 {
  object 'wind' { windID 128 attributes 0x07000000 }
  begin
    object 'Spyp' base 'pane' { paneID 1 width 40 height 20 left 10 top 10 }
    begin
      object 'cmat' { message 812 menuID 300 }
    end
  end
}
)";

// The two methods must accept the same commands: FindCommandStatus decides whether an item can be
// chosen, and ObeyCommand what happens then. 2001 falls through to the base class in both and
// stays disabled.
class CommandApp : public LApplication {
 public:
  Boolean ObeyCommand(CommandT command, void* ioParam) override {
    if (command == 2000 || command == 2002 || command == 'Mine') {
      Log().push_back("obey:" + std::to_string(command));
      return true;
    }
    return LApplication::ObeyCommand(command, ioParam);
  }
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override {
    if (command == 2000 || command == 2002 || command == 'Mine') {
      outEnabled = true;
      return;
    }
    LApplication::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
};

// Adds an item of its own and logs the command the menu gave.
class ExtraItems : public LCMAttachment {
 public:
  ExtraItems() : LCMAttachment(300) {}
  // Items added here follow those of 'MENU' 300, so "Mine" becomes the fourth row. The \4 is the
  // length byte of the Pascal string.
  void AddCommands(const EventRecord&) override { AppendCommand('Mine', reinterpret_cast<ConstStr255Param>("\4Mine")); }
  void PostMenu(CommandT chosen) override { Log().push_back("menu closed:" + std::to_string(chosen)); }
};

class ModelContextualMenu : public looptest::LoopTest {
 protected:
  void SetUp() override {
    LoopTest::SetUp();
    Log().clear();
    // The pane class must be registered before CreateWindow, which builds the 'Spyp' object from
    // the resource by that code.
    URegistrar::RegisterClass<modeltest::SpyPane>(FourCC("Spyp"));
    UseResources(kContextualMenuResources);
    fApp = fSession->MakeApplication<CommandApp>();
    fWindow = LWindow::CreateWindow(200, fApp);
    // Lets the events caused by opening the window run out, then empties the log so that they do
    // not show up in a test.
    RunUntilIdle();
    Log().clear();
  }
  void RunUntilIdle() { fSession->RunUntilIdle(); }
  CommandApp* fApp = nullptr;
  LWindow* fWindow = nullptr;
};

TEST_F(ModelContextualMenu, ChoiceGoesToTheTargetAsACommand) {
  // Points are vertical first. The window starts at 40, 20 and the pane 10 further in each way, so
  // the pane covers 50 to 70 down and 30 to 70 across.
  const Point at{55, 35};  // in pane 1
  // The menu opens at the click: item rows one border row below it.
  auto row = [&](int i) { return Point{SInt16(at.v + 16 * i + 8), SInt16(at.h + 24)}; };
  // A path runs from the press to the release. {at, row(2), row(3)} goes down through 55, 95 and
  // 111, crossing the disabled item, and only the row under the release counts.
  struct Case {
    const char* what;
    std::vector<Point> path;
    UInt16 modifiers;
    CommandLog log;
  } cases[] = {
      {"first item", {at, row(1)}, controlKey, {"obey:2000"}},
      {"third item", {at, row(2), row(3)}, controlKey, {"obey:2002"}},
      {"disabled by its status", {at, row(2)}, controlKey, {}},
      {"released where it opened", {at}, controlKey, {}},
      {"plain click reaches the pane", {at}, 0, {"click:1x1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Log().clear();
    PostMouseDrag(c.path, c.modifiers);
    RunUntilIdle();
    EXPECT_EQ(c.log, Log());
    AdvanceTicks(120);  // no double clicks between the cases
  }
}

TEST_F(ModelContextualMenu, SubclassItemsAndAGivenTarget) {
  LPane* pane = fWindow->FindPaneByID(1);
  ASSERT_NE(pane, nullptr);
  // Removes the menu attachment that came from the resource, so that ExtraItems alone answers the
  // click.
  pane->RemoveAllAttachments();
  auto* extra = new ExtraItems;
  pane->AddAttachment(extra);
  const Point at{55, 35};
  // 16 * 4 + 8 is the middle of the fourth row, the added item. The log then shows that PostMenu
  // runs before the command is obeyed.
  PostMouseDrag({at, Point{SInt16(at.v + 16 * 4 + 8), SInt16(at.h + 24)}}, controlKey);
  RunUntilIdle();
  EXPECT_EQ((CommandLog{"menu closed:" + std::to_string('Mine'), "obey:" + std::to_string('Mine')}), Log());

  // A target that goes away: the commands go to the current target again.
  auto* gone = new looptest::SpyCommander("gone", fApp, &Log());
  // This commander is set up for the same command the menu will send. Once it is deleted the
  // attachment must have dropped it, and 2000 is obeyed by the application instead.
  gone->fCommand = 2000;
  extra->SetTarget(gone);
  delete gone;
  Log().clear();
  PostMouseDrag({at, Point{SInt16(at.v + 16 + 8), SInt16(at.h + 24)}}, controlKey);
  RunUntilIdle();
  EXPECT_EQ((CommandLog{"menu closed:2000", "obey:2000"}), Log());
}

}  // namespace
