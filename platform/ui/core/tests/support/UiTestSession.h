// A headless session of the class library for tests: everything a test of
// panes, windows, menus, dialogs or controls needs, fresh, and put back
// when the session ends.
//
// Made, it resets the event queue and loop, drives the tick clock (from
// tick 1000; put back as found at the end), sets up one 1024 x 768 screen, empties the window and menu
// managers, gives a fresh registrar with every class of the core
// (RegisterCoreClasses), counts beeps from here on and records the Apple
// events the program sends itself. A resource file compiled from rez text
// can go on top of the resource chain. The application, when a test makes
// one through the session, runs the event loop for RunUntilIdle.
//
//   uitest::Session session;
//   session.UseResources(R"(resource 'WIND' 128 { ... })");
//   auto* app = session.MakeApplication<MyApp>();
//   session.Click(Point{55, 35});
//   session.RunUntilIdle();
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/events/AppleEvents.h"
#include "platform/toolbox/tests/support/DrivenClock.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/DrawLog.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LWindow.h"
#include "tests/fixtures/TestSupport.h"

namespace uitest {

// The bytes of resource `type` `id` compiled from rez text; empty when the
// text has no such resource. Throws std::runtime_error when it does not
// compile.
std::vector<UInt8> CompileResource(const std::string& rezText, ResType type, ResID id);

class Session {
 public:
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Compiles the rez text into a resource file and makes it the current
  // file, on top of the chain; closed when the session ends (or when the
  // next one comes). Throws std::runtime_error when it does not compile.
  void UseResources(const std::string& rezText);
  SInt16 ResourceFile() const { return fFile; }

  // Makes the application the session runs and deletes when it ends.
  template <class App = LApplication, class... Args>
  App* MakeApplication(Args&&... args) {
    auto* app = new App(std::forward<Args>(args)...);
    AdoptApplication(app);
    return app;
  }
  void AdoptApplication(LApplication* app);
  LApplication* GetApplication() const { return fApp.get(); }

  // Passes of the event loop (the application's; without one, the current
  // dispatcher takes each event) until no event is pending or a pass limit
  // is reached; answers the passes run. A quitting application stops it.
  int RunUntilIdle(int maxPasses = 100);

  // Scripted input at global points, queued for the loop.
  void Click(Point where, UInt16 modifiers = 0);
  void Drag(const std::vector<Point>& path, UInt16 modifiers = 0);
  void Key(UInt8 charCode, UInt8 keyCode, UInt16 modifiers = 0);
  void Suspend();
  void Resume();
  void VolumeMounted(FSVolumeRefNum volume);
  void VolumeUnmounted(FSVolumeRefNum volume);
  // Moves the driven clock on.
  void AdvanceTicks(UInt32 ticks);

  void SetScreens(const std::vector<ScreenConfig>& screens);

  // Beeps since the session began.
  UInt32 Beeps() const;
  // The Apple events the program sent itself (run or only recorded), as
  // "class/id" in the order sent.
  const std::vector<std::string>& SentAppleEvents() const { return fSent; }
  void ClearSentAppleEvents() { fSent.clear(); }
  // What `draw` drew, from the canvas's draw log.
  static std::vector<DrawLogEntry> DrawLogOf(const std::function<void()>& draw);

 private:
  static void Record(const AppleEvent* event, void* refCon);
  void CloseResources();

  struct AppDeleter {
    void operator()(LApplication* app) const;
  };
  // Put back as found when the session ends.
  testsupport::DrivenClock fClock;
  std::unique_ptr<LApplication, AppDeleter> fApp;
  testsupport::TempDir fDir;
  SInt16 fSaved = 0;
  SInt16 fFile = 0;
  UInt32 fBeepsAtStart = 0;
  std::vector<std::string> fSent;
};

// A listener that keeps what it hears, in order.
class SpyListener : public LListener {
 public:
  struct Heard {
    MessageT message;
    void* param;
    bool operator==(const Heard&) const = default;
  };
  void ListenToMessage(MessageT message, void* ioParam) override { fHeard.push_back({message, ioParam}); }
  const std::vector<Heard>& GetHeard() const { return fHeard; }
  std::vector<MessageT> Messages() const;
  void Clear() { fHeard.clear(); }

 private:
  std::vector<Heard> fHeard;
};

// What the window's port shows that a draw from a blank buffer would not:
// the first pixels and glyphs that differ, one a line (empty when none).
// The port is left drawn afresh.
std::string StaleAgainstFreshDraw(LWindow* window);

}  // namespace uitest
