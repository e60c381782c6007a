// The headless test session other tests build on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiSpies.h"
#include "platform/ui/core/tests/support/UiTestSession.h"

namespace {

// Runs a whole application inside a test session: it loads resources written as text, opens a
// window from them, plays clicks and keys, and looks at what came of it. The spy pane and the
// application write to one shared log, which is cleared before each part under test, while beeps,
// Apple events and drawing are collected by the session. The session must outlive the application
// and window, and ending it undoes the global state it set up.
const char kSessionResources[] = R"(
resource 'STR ' 500 { "from the session" }
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'PPob' 200 {
  object 'wind' { windID 128 }
  begin
    object 'Spyp' base 'pane' { paneID 1 width 40 height 20 left 10 top 10 }
    object 'capt' { paneID 2 width 80 height 16 left 10 top 40 text "hello" }
  end
}
resource 'PPob' 201 { object 'wind' { windID 128 } }
)";

class App : public LApplication {
 public:
  Boolean HandleKeyPress(const EventRecord& e) override {
    // The low byte of message is the character and the key code sits above it, so the mask is
    // needed before comparing.
    uitest::Log().push_back(std::string("key:") + char(e.message & charCodeMask));
    if ((e.message & charCodeMask) == 'b') SysBeep(1);
    if ((e.message & charCodeMask) == 's') SendSelfAE('Test', 'Ping', false);
    return true;
  }
};

TEST(ModelSession, RunsAScriptedApplicationHeadless) {
  uitest::Log().clear();
  uitest::Session session;
  EXPECT_EQ(TickCount(), 1000u) << "the clock is driven";
  for (ClassIDT id : {FourCC("view"), FourCC("wind"), FourCC("cmat"), FourCC("edit")})
    EXPECT_NE(URegistrar::FindClassCreator(id), nullptr) << "registered: " << id;
  // Must come before the window is created, since layout 200 names 'Spyp' and its class is looked
  // up while reading.
  URegistrar::RegisterClass<uitest::SpyPane>(FourCC("Spyp"));
  session.UseResources(kSessionResources);
  EXPECT_NE(Get1Resource('STR ', 500), nullptr) << "the test resources are on top of the chain";

  App* app = session.MakeApplication<App>();
  LWindow* window = LWindow::CreateWindow(200, app);
  // Handles what opening the window left in the queue, so that those draws are gone from the log
  // before the measured one.
  session.RunUntilIdle();
  uitest::Log().clear();
  const std::vector<DrawLogEntry> drawn = session.DrawLogOf([window] {
    window->Refresh();
    window->UpdatePort();
  });
  ASSERT_FALSE(drawn.empty()) << "the draw log of what ran";
  EXPECT_EQ(drawn.back().text, "hello");
  // The caption draws text but isn't a spy, so it shows up in the draw log and not here.
  EXPECT_EQ((std::vector<std::string>{"draw:1"}), uitest::Log());
  uitest::Log().clear();
  // In screen coordinates, v before h. The window's content starts at v 40, h 20, so this is 15,15
  // in the window and inside pane 1, which covers 10 to 50 across and 10 to 30 down.
  session.Click(Point{55, 35});
  session.Key('a', 0);
  session.Key('b', 11);
  session.Key('s', 1);
  // Four events were queued; housekeeping events may add to the number, so only the lower bound is
  // checked.
  EXPECT_GE(session.RunUntilIdle(), 4);
  EXPECT_EQ((std::vector<std::string>{"click:1x1", "key:a", "key:b", "key:s"}), uitest::Log());
  EXPECT_EQ(session.Beeps(), 1u);
  EXPECT_EQ((std::vector<std::string>{"Test/Ping"}), session.SentAppleEvents());
}

TEST(ModelSession, EndsWithEverythingPutBack) {
  {
    uitest::Session session;
    session.UseResources(kSessionResources);
    LWindow::CreateWindow(201, session.MakeApplication());
    // Shows that there was something to put back. The closing brace then ends the session before
    // the checks below run.
    ASSERT_NE(FrontWindow(), nullptr);
  }
  EXPECT_EQ(FrontWindow(), nullptr);
  EXPECT_EQ(Get1Resource('STR ', 500), nullptr);
  EXPECT_EQ(URegistrar::FindClassCreator(FourCC("wind")), nullptr);
  EXPECT_EQ(LApplication::GetApplication(), nullptr);
}

TEST(ModelSession, SpyListenerHearsMessagesAndParametersInOrder) {
  LBroadcaster broadcaster;
  uitest::SpyListener spy;
  broadcaster.AddListener(&spy);
  int param = 0;
  broadcaster.BroadcastMessage(900, &param);
  broadcaster.BroadcastMessage(901, nullptr);
  using H = uitest::SpyListener::Heard;
  // Parameters are compared as pointers, so it is the address of param that has to match and its
  // value plays no part.
  EXPECT_EQ((std::vector<H>{{900, &param}, {901, nullptr}}), spy.GetHeard());
  EXPECT_EQ((std::vector<MessageT>{900, 901}), spy.Messages());
}

}  // namespace
