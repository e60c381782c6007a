// The application's fixed tables: the version text of a 'vers' record and
// the layout classes in their registration order; its first window at
// start-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blockeditor/app/EditorClasses.h"
#include "blockeditor/app/QXApp.h"
#include "blockeditor/base/tests/EditorTestResources.h"
#include "blockeditor/browser/QXDiskWindow.h"
#include "infowindows/InfoClasses.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/core/Windows.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/CQELAboutBox.h"
#include "ui/ZAppClasses.h"

namespace {

ClassIDT Code(const char* id) {
  return ClassIDT(UInt32(UInt8(id[0])) << 24 | UInt32(UInt8(id[1])) << 16 | UInt32(UInt8(id[2])) << 8 | UInt8(id[3]));
}

std::string Text(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

TEST(EditorVersion, TextOfTheVersionRecord) {
  struct Case {
    UInt8 bytes[4];
    const char* text;
  } cases[] = {
      {{1, 0x25, 0x60, 3}, "1.2.5b3"},
      {{1, 0x00, 0x80, 0}, "1.0"},        // final: no stage
      {{1, 0x20, 0x80, 7}, "1.2"},        // nor a release
      {{2, 0x10, 0x20, 0x12}, "2.1d12"},  // development, release above 15
      {{3, 0x41, 0x40, 0}, "3.4.1a0"},
      {{10, 0x03, 0x7F, 0x0F}, "10.0.3b15"},
      {{1, 0x00, 0x1F, 4}, "1.0"},  // below development: ends the text
      {{255, 0xFF, 0x60, 0xFF}, "255.15.15b1515"},
  };
  for (const Case& c : cases) {
    Str255 text;
    FormatEditorVersion(c.bytes, text);
    EXPECT_EQ(Text(text), c.text) << int(c.bytes[0]) << " " << int(c.bytes[1]);
  }
}

TEST(EditorClasses, TheTableInItsOrderWithTheBuiltClasses) {
  const char* const kOrder[] = {
      "CTeV", "QXOT", "QXDW", "DHDR", "Dbbb", "Dcpm", "QXdl", "FlLC", "QXFW", "QXFS", "QXif", "QXSr", "QXFL",
      "QXts", "QXtv", "DZHx", "D64s", "D64c", "QXSm", "qxjb", "dcbx", "BTrW", "QXNm", "OFFV", "HEXV", "ASCI",
      "HQXO", "SctP", "UnFx", "sclv", "brda", "cicn", "cmat", "dlog", "gbox", "tabv", "tbut", "wind", "bbut",
      "Dvdr", "Zstx", "Zfin", "Zain", "Zoin", "Zdin", "Ztin", "Zsin", "ZFWi", "ZUSi", "Zfdi", "ZDIi", "Zfed",
  };
  // The framework's registrations come first, as the application makes them.
  RegisterAppClasses();
  RegisterProgramClasses(SuiteProgram::kBlockEditor);
  CQELAboutBox::RegisterClasses();
  RegisterInfoWindowClasses();
  const std::vector<EditorClassEntry> table = EditorClassTable();
  ASSERT_EQ(table.size(), std::size(kOrder));
  for (size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].id, Code(kOrder[i])) << "entry " << i + 1;
  // What is built has its creator: the number fields, the template fields
  // and controls, the scroller, the sector page's six, the class library's
  // ten, the toolkit's two, the about box's text, the information
  // windows' classes, the editor window's buttons, the search results'
  // three, the volume browser's three and the fork window.
  const char* const kBuilt[] = {"QXif", "DZHx", "D64s", "D64c", "sclv", "brda", "cicn", "cmat", "dlog", "gbox",
                                "tabv", "tbut", "wind", "bbut", "Dvdr", "Zstx", "CTeV", "Zfin", "Zain", "Zoin",
                                "Zdin", "Ztin", "Zsin", "ZFWi", "ZUSi", "Zfdi", "ZDIi", "Zfed", "QXSm", "QXNm", "dcbx", "qxjb", "QXts", "SctP",
                                "HQXO", "HEXV", "ASCI", "OFFV", "UnFx", "QXdl", "QXtv", "Dbbb", "Dcpm", "FlLC", "QXFW",
                                "QXFL", "QXOT", "QXDW", "DHDR", "QXFS"};
  for (const char* id : kBuilt) {
    bool found = false;
    for (const EditorClassEntry& entry : table)
      if (entry.id == Code(id)) found = entry.creator != nullptr;
    EXPECT_TRUE(found) << id << " has no creator";
  }
  RegisterEditorClasses();
  for (const char* id : kBuilt) EXPECT_NE(URegistrar::FindClassCreator(Code(id)), nullptr) << id;
}

// Once the open-application event is in, the volume browser is built and
// drawn in passes of the loop that take no sleep (each would wait the
// program's sleep time for input): the driven clock stands still until
// the window shows with nothing left to draw.
TEST(EditorStartUp, TheFirstWindowIsDrawnWithoutWaitingForInput) {
  uitest::Session session;
  session.UseResources(editortest::ProgramResourceText());
  QXWindowOpeners openers;
  openers.volumeBrowser = &OpenVolumeBrowser;
  QXApp::InstallWindowOpeners(openers);
  sOpenAppEventSeen = false;
  sOpenDocumentsEventSeen = false;
  auto* app = session.MakeApplication<QXApp>();
  QXApp::SetSwapStartKeyHeld(false);
  app->OnInitialize();
  sStartWithBrowser = true;
  EXPECT_EQ(FrontWindow(), nullptr) << "no window before the event";
  sOpenAppEventSeen = true;
  const UInt32 before = TickCount();
  EventRecord pending{};
  for (int pass = 0; pass < 50 && (FrontWindow() == nullptr || EventAvail(updateMask, &pending)); ++pass)
    app->ProcessNextEvent();
  EXPECT_NE(FrontWindow(), nullptr);
  EXPECT_FALSE(EventAvail(updateMask, &pending)) << "the window is drawn";
  EXPECT_EQ(TickCount(), before) << "a pass slept";
  sOpenAppEventSeen = false;
  QXApp::InstallWindowOpeners(QXWindowOpeners{});
}

}  // namespace
