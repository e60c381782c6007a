// What the information window base's tests share: a session with the
// suite's info texts, a test window ('TGin') whose save is scripted, and
// alerts answered by script.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "infowindows/InfoClasses.h"
#include "infowindows/ZGenericGetInfo.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/DialogsTestSupport.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/ToolkitClasses.h"

namespace infotest {

// Layout 700: every common pane but the icon; the custom-icon box sends
// 'InfC' (0x496E6643), the name-locked box nothing. Layout 701: no panes at
// all. Layout 702: a plain name field ('Zfed') and nothing else.
inline const char kWindowLayouts[] = R"(
resource 'WIND' 700 { bounds { 64, 40, 288, 360 } procID 0 visible true goAway true refCon 0 title "Info" }
resource 'PPob' 700 {
  dopl 'TGin'
  object 'Zdlg' { windID 700 layer 0 attributes 0x80000000 extra { int8 0 int8 0 int32 0 int32 0 } }
  begin
    object 'zmlt' base 'mlte' { paneID 8001 width 200 height 16 left 16 top 16
                                extra { pstring "" int16 0 int16 255 int8 0 int32 0 int8 3 } }
    object 'stxt' { paneID 8002 width 200 height 16 left 16 top 40 text "" }
    object 'stxt' { paneID 8003 width 280 height 16 left 16 top 64 text " on disk" }
    object 'stxt' { paneID 8010 width 280 height 16 left 16 top 88 text " used" }
    object 'stxt' { paneID 8004 width 280 height 16 left 16 top 112 text "" }
    object 'stxt' { paneID 8005 width 280 height 16 left 16 top 136 text "" }
    object 'chbx' { paneID 8006 width 120 height 16 left 16 top 160 value 0 maxValue 1 valueMessage 0x496E6643
                    title "Custom icon" }
    object 'chbx' { paneID 8007 width 120 height 16 left 160 top 160 value 0 maxValue 1 title "Name locked" }
  end
}
resource 'PPob' 701 {
  dopl 'TGin'
  object 'Zdlg' { windID 700 layer 0 attributes 0x80000000 extra { int8 0 int8 0 int32 0 int32 0 } }
}
resource 'PPob' 702 {
  dopl 'TGin'
  object 'Zdlg' { windID 700 layer 0 attributes 0x80000000 extra { int8 0 int8 0 int32 0 int32 0 } }
  begin
    dopl 'Zfed'
    object 'Zedt' { paneID 8001 width 200 height 16 left 16 top 16 maxChars 31 attributes 0x80 keyFilter 3
                    extra { int32 0 } }
  end
}
)";

// The window under test: its saves are counted and answer as told.
class TestInfoWindow : public ZGenericGetInfo {
 public:
  explicit TestInfoWindow(LStream* stream) : ZGenericGetInfo(stream) {}
  Boolean SaveChanges() override {
    ++saves;
    return saveResult;
  }
  void LoadItem(const FSSpec& spec) override {
    // No guard of its own: the callers load under StLoadingInfo.
    loaded = spec;
    SetName(spec);
    SetCustomIcon(true);
  }
  using ZGenericGetInfo::BroadcastItemSaved;
  using ZGenericGetInfo::BroadcastVolumeSaved;
  FSSpec loaded{};
  int saves = 0;
  bool saveResult = true;
};

class InfoBaseFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    session.UseResources(testsupport::SharedResourceText("GetInfo.r") + kWindowLayouts);
    app = session.MakeApplication();
    RegisterToolkitClasses();
    RegisterInfoWindowClasses();
    URegistrar::RegisterClass<TestInfoWindow>(FourCC("TGin"));
    SetDialogHeadlessAnswers(false);
    SetModalDialogShownHook([this](DialogRef d) {
      alertTexts.push_back(DialogText(d));
      if (answer == 3) dialogs_test::Click(dialogs_test::ItemCentre(d, 3));
      else if (answer == 2) dialogs_test::PostKeys("\x1b");
      else dialogs_test::PostKeys("\r");
    });
  }
  void TearDown() override {
    SetModalDialogShownHook(nullptr);
    SetDialogHeadlessAnswers(true);
    LCommander::SwitchTarget(nullptr);
  }
  TestInfoWindow* Open(ResIDT layout = 700) {
    auto* w = dynamic_cast<TestInfoWindow*>(LWindow::CreateWindow(layout, app));
    EXPECT_NE(nullptr, w);
    return w;
  }

  uitest::Session session;
  LApplication* app = nullptr;
  // How the next alerts are answered: 1 save, 2 cancel, 3 don't save.
  int answer = 1;
  std::vector<std::string> alertTexts;
};

}  // namespace infotest
