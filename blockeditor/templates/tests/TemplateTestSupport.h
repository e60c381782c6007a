// A window to put template panes in, the alert items they show, and keys.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "blockeditor/templates/SmartFieldText.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/tests/support/UiTestSession.h"

namespace templatetest {

// Gives tests a real window for their panes and a list of the alert items raised. SetUp builds the
// window from resources, empties the list and installs a sink that appends to it; TearDown
// restores the former sink. Between the two, the helpers describe panes placed in the window,
// build key events and fill the scrap.
inline std::vector<SInt16>& Alerts() {
  static std::vector<SInt16> items;
  return items;
}

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    fSession.UseResources(R"(
resource 'WIND' 700 { bounds { 40, 16, 720, 1000 } procID 5 visible true goAway false refCon 0 title "Block" }
resource 'PPob' 700 { object 'wind' { windID 700 layer 0 } }
)");
    LApplication* app = fSession.MakeApplication();
    fWindow.reset(LWindow::CreateWindow(700, app));
    ASSERT_NE(fWindow, nullptr);
    Alerts().clear();
    // Items of STR# 2001 as they are; others as list + item (5001).
    fPreviousSink = SetSmartFieldAlertSink(
        [](SInt16 list, SInt16 item, ConstStr255Param) { Alerts().push_back(list == 2001 ? item : SInt16(list + item)); });
  }
  void TearDown() override {
    SetSmartFieldAlertSink(fPreviousSink);
    // The window goes while the session and its application still exist.
    fWindow.reset();
  }

  SPaneInfo Info(SInt32 left, SInt32 top, SInt16 width, SInt16 height, PaneIDT id = 0) {
    SPaneInfo info;
    info.paneID = id;
    info.left = left;
    info.top = top;
    info.width = width;
    info.height = height;
    info.superView = fWindow.get();
    return info;
  }
  static EventRecord Key(UInt8 ch, UInt16 modifiers = 0, UInt8 keyCode = 0) {
    EventRecord e{};
    e.what = keyDown;
    // The character is in the low byte and the key code in the next: code 0x24 with character 0x0D
    // gives 0x240D.
    e.message = ch | (UInt32(keyCode) << 8);
    e.modifiers = modifiers;
    return e;
  }
  static void Scrap(const std::string& text) {
    ClearCurrentScrap();
    ScrapRef scrap = nullptr;
    GetCurrentScrap(&scrap);
    // An empty text leaves the scrap without any flavor.
    if (!text.empty()) PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, Size(text.size()), text.data());
  }
  static std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

  // Declared before the window, so it is destroyed after it.
  uitest::Session fSession;
  std::unique_ptr<LWindow> fWindow;
  SmartFieldAlertSink fPreviousSink = nullptr;
};

}  // namespace templatetest
