#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/resources/AliasFiles.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/toolbox/MemoryManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

class ResourceFileSpecs : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
  std::string base = root.path();

  FSSpec SpecIn(const char* pascalName) {
    FSRef folder;
    EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(base.c_str()), &folder, nullptr));
    FSCatalogInfo info{};
    FSGetCatalogInfo(&folder, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr);
    FSSpec spec{};
    FSMakeFSSpec(info.volume, SInt32(info.nodeID), reinterpret_cast<const unsigned char*>(pascalName), &spec);
    return spec;
  }
};

TEST_F(ResourceFileSpecs, CreateWriteAndReadBackThroughThePathForm) {
  FSSpec spec = SpecIn("\x05Prefs");
  FSpCreateResFile(&spec, FourCC("Hvlk"), FourCC("pref"), 0);
  ASSERT_EQ(noErr, ResError());
  FSpCreateResFile(&spec, FourCC("Hvlk"), FourCC("pref"), 0);
  EXPECT_EQ(dupFNErr, ResError());

  SInt16 saved = CurResFile();
  SInt16 ref = FSpOpenResFile(&spec, fsRdWrPerm);
  ASSERT_NE(-1, ref);
  // A path open of the same file finds the open file.
  SInt16 again = OpenResFileAtPath((base + "/Prefs").c_str(), kResFileResourceFork, fsRdPerm);
  EXPECT_EQ(ref, again);
  CloseResFile(again);
  UseResFile(ref);
  Handle h = NewHandle(4);
  std::memcpy(*h, "abcd", 4);
  AddResource(h, FourCC("TEST"), 128, reinterpret_cast<const unsigned char*>("\x04name"));
  ASSERT_EQ(noErr, ResError());

  // Renamed while open: the update reaches the file under its new name.
  FSRef fileRef;
  ASSERT_EQ(noErr, FSpMakeFSRef(&spec, &fileRef));
  std::u16string newName = u"Prefs 2";
  std::vector<UniChar> u(newName.begin(), newName.end());
  ASSERT_EQ(noErr, FSRenameUnicode(&fileRef, u.size(), u.data(), 0, nullptr));
  CloseResFile(ref);
  UseResFile(saved);

  SInt16 byPath = OpenResFileAtPath((base + "/Prefs 2").c_str(), kResFileResourceFork, fsRdPerm);
  ASSERT_NE(-1, byPath);
  Handle back = Get1Resource(FourCC("TEST"), 128);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0, std::memcmp(*back, "abcd", 4));
  CloseResFile(byPath);
  UseResFile(saved);

  FInfo finder;
  FSSpec renamed = SpecIn("\x07Prefs 2");
  ASSERT_EQ(noErr, FSpGetFInfo(&renamed, &finder));
  EXPECT_EQ(FourCC("pref"), finder.fdType);
}

TEST_F(ResourceFileSpecs, ErrorsGoToResError) {
  FSSpec missing = SpecIn("\x07missing");
  EXPECT_EQ(-1, FSpOpenResFile(&missing, fsRdPerm));
  EXPECT_EQ(fnfErr, ResError());
  FSSpec empty = SpecIn("\x05" "empty");
  ASSERT_EQ(noErr, FSpCreate(&empty, 0, 0, 0));
  EXPECT_EQ(-1, FSpOpenResFile(&empty, fsRdPerm));
  EXPECT_NE(noErr, ResError());
}

}  // namespace
