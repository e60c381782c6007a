// The threads' yield attachment on the application: it sees every event of
// the loop before the event is handled, and keeps its turns while a modal
// dialog runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/core/LYieldAttachment.h"
#include "platform/ui/core/StDialogHandler.h"
#include "platform/ui/core/tests/LoopTestSupport.h"
#include "platform/ui/core/tests/ModelTestSupport.h"

namespace {

using modeltest::Log;
using LogEntries = std::vector<std::string>;

const char kYieldResources[] = R"(
resource 'WIND' 129 { bounds { 60, 40, 160, 240 } procID 5 visible true goAway false refCon 0 title "Ask" }
resource 'PPob' 300 { object 'wind' { windID 129 layer 0 attributes 0x80000000 } }
)";

// Logs the event of each turn instead of yielding.
class TurnLog : public LYieldAttachment {
 protected:
  bool ShouldYield(const EventRecord& event) override {
    Log().push_back("turn:" + std::to_string(event.what));
    return false;
  }
};

class KeyLogApp : public LApplication {
 public:
  Boolean HandleKeyPress(const EventRecord& e) override {
    Log().push_back(std::string("key:") + char(e.message & charCodeMask));
    return true;
  }
};

class ModelYield : public looptest::LoopTest {};

TEST_F(ModelYield, TurnsOnEveryPassBeforeTheEventAndDuringDialogs) {
  Log().clear();
  UseResources(kYieldResources);
  KeyLogApp* app = fSession->MakeApplication<KeyLogApp>();
  app->AddAttachment(new TurnLog);
  PostKeyDown('a', 0);
  app->ProcessNextEvent();
  app->ProcessNextEvent();
  EXPECT_EQ((LogEntries{"turn:3", "key:a", "turn:0"}), Log()) << "before the event is handled";

  Log().clear();
  {
    StDialogHandler dialog(300, app);
    dialog.DoDialog();
  }
  EXPECT_EQ(1, std::count_if(Log().begin(), Log().end(), [](const std::string& s) { return s.rfind("turn:", 0) == 0; }))
      << "one turn for the dialog's step";
}

}  // namespace
