/*
 * Exercises resource files opened by FSSpec and by path against a temporary folder, through
 * creation, opening, writing, renaming and closing. The fixture turns a Pascal name into an FSSpec
 * in that folder, and the tests pass it to the File Manager and Resource Manager calls. Several of
 * those calls return no error themselves, so ResError is read straight after them. Opening a
 * resource file changes the current one, which is why tests that open one successfully save
 * CurResFile first and restore it at the end. The last test compares the reference numbers of
 * resource files and plain forks that are open together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/resources/AliasFiles.h"
#include "platform/files/FilesParamBlocks.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/toolbox/MemoryManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

class ResourceFileSpecs : public ::testing::Test {
 protected:
  // Declared before base, whose initializer calls root.path(); members are initialized in
  // declaration order.
  testsupport::ScopedPlatformRoot root;
  std::string base = root.path();

  // Resolves the folder to an FSRef, takes its volume and node ID, and joins them with the name.
  // The name starts with its length byte. EXPECT is used because ASSERT cannot return from a
  // function that has a result.
  FSSpec SpecIn(const char* pascalName) {
    FSRef folder;
    EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(base.c_str()), &folder, nullptr));
    FSCatalogInfo info{};
    FSGetCatalogInfo(&folder, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr);
    FSSpec spec{};
    // The result is not checked: callers also name files that do not exist yet, for which
    // FSMakeFSSpec reports fnfErr and still fills in the spec.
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
  // again equals ref, yet the file must still be open after the close above, since AddResource
  // below writes to the current file and relies on ref being usable.
  UseResFile(ref);
  Handle h = NewHandle(4);
  std::memcpy(*h, "abcd", 4);
  // From here the handle belongs to the resource file, so the test does not dispose of it.
  AddResource(h, FourCC("TEST"), 128, reinterpret_cast<const unsigned char*>("\x04name"));
  ASSERT_EQ(noErr, ResError());

  // Renamed while open: the update reaches the file under its new name.
  FSRef fileRef;
  ASSERT_EQ(noErr, FSpMakeFSRef(&spec, &fileRef));
  std::u16string newName = u"Prefs 2";
  std::vector<UniChar> u(newName.begin(), newName.end());
  // The length counts UniChars and no terminator is passed.
  ASSERT_EQ(noErr, FSRenameUnicode(&fileRef, u.size(), u.data(), 0, nullptr));
  CloseResFile(ref);
  UseResFile(saved);

  SInt16 byPath = OpenResFileAtPath((base + "/Prefs 2").c_str(), kResFileResourceFork, fsRdPerm);
  ASSERT_NE(-1, byPath);
  // Get1Resource searches just the current resource file, here the one opened by path, so a hit
  // proves the bytes reached the renamed file.
  Handle back = Get1Resource(FourCC("TEST"), 128);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0, std::memcmp(*back, "abcd", 4));
  CloseResFile(byPath);
  UseResFile(saved);

  FInfo finder;
  // The old spec still holds the name Prefs, so a new one is needed to look up the file type,
  // which must survive the rename.
  FSSpec renamed = SpecIn("\x07Prefs 2");
  ASSERT_EQ(noErr, FSpGetFInfo(&renamed, &finder));
  EXPECT_EQ(FourCC("pref"), finder.fdType);
}

TEST_F(ResourceFileSpecs, ErrorsGoToResError) {
  FSSpec missing = SpecIn("\x07missing");
  EXPECT_EQ(-1, FSpOpenResFile(&missing, fsRdPerm));
  EXPECT_EQ(fnfErr, ResError());
  // The literal is split because e is a hex digit: unsplit, the escape would read as \x05e and
  // swallow the first letter.
  FSSpec empty = SpecIn("\x05" "empty");
  ASSERT_EQ(noErr, FSpCreate(&empty, 0, 0, 0));
  EXPECT_EQ(-1, FSpOpenResFile(&empty, fsRdPerm));
  EXPECT_NE(noErr, ResError());
}

}  // namespace

namespace {

// Resource files and open forks share one numbering: a resource file opened
// through the File Manager has its resource fork's number, and the control
// block of any number is that of the one item that has it.
TEST_F(ResourceFileSpecs, ResourceFilesAndForksShareOneNumbering) {
  const SInt16 saved = CurResFile();
  struct Opened {
    const char* name;
    bool resourceFile;  // else its data fork through the File Manager
    SInt8 permission;
  };
  // The four items cover both kinds of fork with both permissions, so each flag tested below is
  // seen set and clear.
  const Opened items[] = {
      {"\x04" "Data", false, fsRdWrPerm}, {"\x05" "Prefs", true, fsRdWrPerm}, {"\x06" "Prefs2", true, fsRdPerm},
      {"\x05" "Data2", false, fsRdPerm},
  };
  // Entry i belongs to items[i]. The extra number added later sits past the end of items, so only
  // the pairwise comparison reaches it.
  std::vector<SInt16> refNums;
  for (const Opened& item : items) {
    FSSpec spec = SpecIn(item.name);
    SInt16 ref = 0;
    if (item.resourceFile) {
      FSpCreateResFile(&spec, FourCC("Hvlk"), FourCC("pref"), 0);
      ASSERT_EQ(noErr, ResError());
      ref = FSpOpenResFile(&spec, item.permission);
      ASSERT_GT(ref, 0);
    } else {
      ASSERT_EQ(noErr, FSpCreate(&spec, FourCC("Hvlk"), FourCC("TEXT"), 0));
      ASSERT_EQ(noErr, FSpOpenDF(&spec, item.permission, &ref));
    }
    refNums.push_back(ref);
  }
  // A resource file that is no File Manager fork holds its number too.
  testsupport::WriteFile(base + "/flat.rsrc", std::vector<uint8_t>());
  ASSERT_EQ(noErr, CreateResFileAtPath((base + "/flat.rsrc").c_str(), kResFileDataFork, 0, 0));
  const SInt16 flat = OpenResFileAtPath((base + "/flat.rsrc").c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(flat, 0);
  FSIORefNum later = 0;
  FSSpec data = SpecIn("\x04" "Data");
  // Opened after the flat file, when a separate numbering for forks could hand out the same number
  // again. It is also a second open of Data, which must get a number different from the first.
  ASSERT_EQ(noErr, FSpOpenDF(&data, fsRdPerm, &later));
  EXPECT_NE(flat, later) << "a fork never gets a resource file's number";
  refNums.push_back(later);

  for (size_t i = 0; i < refNums.size(); ++i)
    for (size_t j = i + 1; j < refNums.size(); ++j) EXPECT_NE(refNums[i], refNums[j]);
  for (size_t i = 0; i < std::size(items); ++i) {
    SCOPED_TRACE(items[i].name + 1);
    Str255 name = {0};
    FCBPBRec fcb{};
    // The zeroed record leaves the index at 0, so the lookup goes by reference number. The name
    // comes back with its length byte, hence the comparison of length plus one bytes, 5 for Data.
    fcb.ioRefNum = refNums[i];
    fcb.ioNamePtr = name;
    ASSERT_EQ(noErr, PBGetFCBInfoSync(&fcb));
    EXPECT_EQ(0, std::memcmp(name, items[i].name, size_t(items[i].name[0]) + 1));
    EXPECT_EQ(items[i].resourceFile, (fcb.ioFCBFlags & 0x0200) != 0);
    EXPECT_EQ(items[i].permission != fsRdPerm, (fcb.ioFCBFlags & 0x0100) != 0);
  }
  FCBPBRec none{};
  none.ioRefNum = flat;
  // The flat file occupies a number but has no File Manager control block, so asking for one is an
  // error.
  EXPECT_EQ(rfNumErr, PBGetFCBInfoSync(&none));

  FSCloseFork(later);
  for (size_t i = 0; i < std::size(items); ++i) {
    if (items[i].resourceFile) CloseResFile(refNums[i]);
    else FSCloseFork(refNums[i]);
  }
  CloseResFile(flat);
  UseResFile(saved);
}

}  // namespace
