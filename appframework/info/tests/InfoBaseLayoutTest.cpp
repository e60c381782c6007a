/*
 * Checks FileInfoLayoutFor against a table of folder flags, item IDs and types.
 */
#include <gtest/gtest.h>

#include "appframework/info/InfoWindows.h"

namespace {

TEST(InfoBaseLayout, PicksTheLayoutByKindTypeAndFolderID) {
  struct Case {
    Boolean isFolder;
    SInt32 itemID;
    OSType type;
    ResIDT layout;
  };
  // The rows mix inputs that could mislead: a file with the root's ID 2 keeps the file layout, a
  // folder typed APPL keeps the folder layout, and lower-case appl is no application, as types
  // compare exactly.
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
