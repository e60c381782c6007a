// The fixture the sector window's tests share: a session with the editor's
// classes, resources and templates menu, over a sample disk image made
// once per suite.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/sector/QXEditorOpeners.h"
#include "blockeditor/sector/QXWindow.h"
#include "blockeditor/templates/QXTemplateView.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/ui/core/Menus.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/TextClasses.h"
#include "ui/ToolkitClasses.h"

namespace sectortest {

inline const std::string kMakeSample = std::string(HALVIK_BINARY_DIR) + "/tools/sampledisk/make-sample-disk";

inline std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

class EditorSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sDir = new testsupport::TempDir("qxsector");
    sImage = *sDir / "sample.img";
    sMade = testsupport::Run({kMakeSample, sImage}).exitCode == 0;
  }
  static void TearDownTestSuite() {
    delete sDir;
    sDir = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(sMade);
    RegisterToolkitClasses();
    RegisterAllTextClasses();
    RegisterTemplateViewClasses();
    RegisterSectorWindowClasses();
    fSession.UseResources(editortest::ProgramResourceText());
    fApp = fSession.MakeApplication();
    // Each session has a menu bar of its own; the templates menu is filled
    // again when it comes new.
    if (GetMenuHandle(kQXTemplatesMenuID) == nullptr)
      if (MenuRef menu = GetMenu(kQXTemplatesMenuID)) InsertMenu(menu, 0);
    if (MenuRef menu = GetMenuHandle(kQXTemplatesMenuID); menu != nullptr && CountMenuItems(menu) == 0)
      QXTemplateView::FillTemplatesMenu(20);
    fPreviousSink = SetSmartFieldAlertSink([](SInt16, SInt16, ConstStr255Param) {});
  }
  void TearDown() override { SetSmartFieldAlertSink(fPreviousSink); }

  static inline testsupport::TempDir* sDir = nullptr;
  static inline std::string sImage;
  static inline bool sMade = false;
  uitest::Session fSession;
  LApplication* fApp = nullptr;
  SmartFieldAlertSink fPreviousSink = nullptr;
};

}  // namespace sectortest
