/*
 * Checks the choice of an information window's layout and the building of layouts 25200 to 25209.
 * The first test feeds a table to the choosing function and needs no session. The second loads the
 * shared resource texts, empties the class table and refills it by the two registration calls
 * before it creates any window, because the builder finds its classes in that table.
 */
#include <gtest/gtest.h>

#include <memory>

#include "infowindows/InfoWindows.h"
#include "infowindows/tests/InfoBaseSupport.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LWindow.h"
#include "ui/ZAppClasses.h"

namespace {

TEST(InfoBaseLayout, PicksTheLayoutByKindTypeAndFolderID) {
  struct Case {
    Boolean isFolder;
    SInt32 itemID;
    OSType type;
    ResIDT layout;
  };
  // The folder flag comes first: item 2 is a volume root only as a folder, and a folder's type is
  // ignored. File types match exactly, so 'appl' gets the plain file layout.
  const Case cases[] = {
      {true, 2, 0, kVolumeRootInfoLayoutID},
      {true, 1, 0, kFolderInfoLayoutID},
      {true, 3, FourCC("APPL"), kFolderInfoLayoutID},
      {false, 2, FourCC("TEXT"), kFileInfoLayoutID},
      {false, 20, FourCC("APPL"), kApplicationInfoLayoutID},
      {false, 20, FourCC("appe"), kApplicationInfoLayoutID},
      {false, 20, FourCC("APPC"), kApplicationInfoLayoutID},
      {false, 20, FourCC("APPD"), kApplicationInfoLayoutID},
      {false, 20, FourCC("appl"), kFileInfoLayoutID},
      {false, 20, FourCC("APPX"), kFileInfoLayoutID},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileInfoLayoutFor(c.isFolder, c.itemID, c.type), c.layout) << c.isFolder << " " << c.itemID;
  }
}

}  // namespace

// A program registers the toolkit's classes and the information windows'
// own, not the whole class library the test session starts with: every
// window's layout must build from those alone.
TEST(InfoBaseLayout, EveryLayoutBuildsFromAProgramsRegistrations) {
  uitest::Session session;
  session.UseResources(testsupport::SharedResourceText("FileInfoLayouts.r") +
                       testsupport::SharedResourceText("DeviceInfoLayouts.r") +
                       testsupport::SharedResourceText("GetInfo.r"));
  LApplication* app = session.MakeApplication();
  URegistrar::DisposeClassTable();
  RegisterAppClasses();
  RegisterInfoWindowClasses();
  for (ResIDT layout = 25200; layout <= 25209; ++layout) {
    std::unique_ptr<LWindow> window;
    try {
      window.reset(LWindow::CreateWindow(layout, app));
    } catch (const ToolboxException& e) {
      // A layout that fails is recorded and the loop goes on, so one run reports them all.
      ADD_FAILURE() << layout << ": " << e.what();
      continue;
    }
    EXPECT_NE(dynamic_cast<ZGenericGetInfo*>(window.get()), nullptr) << layout;
  }
}
