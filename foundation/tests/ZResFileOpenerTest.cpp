/*
 * Tests a scope object that opens a resource file, makes it current, and on destruction closes it
 * and restores the earlier current file. Helpers first write a file holding one resource, and the
 * tests then open it by path, FSSpec or FSRef. Inside a block they check the reference number and
 * the resource; after it they check which file is current and whether the opened number is still
 * valid.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "foundation/ZResFileOpener.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

const ResType kType = FourCC("TEST");

// A file whose resource fork (or data fork) holds 'TEST' 1.
void MakeFileAt(const std::string& path, ResFileFork fork) {
  EXPECT_EQ(CreateResFileAtPath(path.c_str(), fork, 0, 0), noErr);
  // Opening also makes the file current, which is what directs AddResource to it.
  SInt16 ref = OpenResFileAtPath(path.c_str(), fork, fsRdWrPerm);
  Handle h = NewHandle(2);
  std::memcpy(*h, "ok", 2);
  // The handle passes to the open file here, so it is not disposed of separately; closing the file
  // writes the resource out.
  AddResource(h, kType, 1, nullptr);
  CloseResFile(ref);
  EXPECT_EQ(ResError(), noErr);
}

std::string MakeResFile(const testsupport::TempDir& dir, const char* name, ResFileFork fork) {
  std::string path = dir / name;
  MakeFileAt(path, fork);
  return path;
}

}  // namespace

TEST(ZResFileOpener, OpensMakesCurrentClosesAndRestores) {
  testsupport::TempDir dir;
  std::string path = MakeResFile(dir, "doc", kResFileResourceFork);
  const SInt16 before = CurResFile();
  SInt16 opened = 0;
  {
    ZResFileOpener opener(path.c_str(), fsRdPerm);
    opened = opener.GetRefNum();
    ASSERT_GT(opened, 0);
    EXPECT_EQ(CurResFile(), opened);
    EXPECT_NE(Get1Resource(kType, 1), nullptr);
  }
  EXPECT_EQ(CurResFile(), before);
  // Selecting a closed reference number fails and sets ResError, which serves as the test for
  // closure.
  UseResFile(opened);
  EXPECT_EQ(ResError(), resFNotFound);  // closed
}

TEST(ZResFileOpener, FailedOrMissingOpenLeavesTheCurrentFile) {
  testsupport::TempDir dir;
  std::string data = MakeResFile(dir, "flat", kResFileDataFork);
  SInt16 outer = OpenResFileAtPath(data.c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(outer, 0);
  {
    ZResFileOpener missing((dir / "missing").c_str(), fsRdPerm);
    EXPECT_LE(missing.GetRefNum(), 0);
    EXPECT_EQ(CurResFile(), outer);
    ZResFileOpener none(nullptr, fsRdPerm);
    EXPECT_EQ(none.GetRefNum(), 0);
  }
  EXPECT_EQ(CurResFile(), outer);

  // Opening a file that is open already leaves it open for its first user.
  UseResFile(kSystemResFile);
  {
    // The opener gets the existing number back instead of a new one. On exit it must restore the
    // system file but leave outer open, which the UseResFile and Get1Resource calls below confirm.
    ZResFileOpener again(data.c_str(), kResFileDataFork, fsRdPerm);
    EXPECT_EQ(again.GetRefNum(), outer);
    EXPECT_EQ(CurResFile(), outer);
  }
  EXPECT_EQ(CurResFile(), kSystemResFile);
  UseResFile(outer);
  EXPECT_EQ(ResError(), noErr);
  EXPECT_NE(Get1Resource(kType, 1), nullptr);
  CloseResFile(outer);
}

// The File Manager forms: the same file named by FSSpec and by FSRef.
TEST(ZResFileOpener, FSSpecAndFSRefFormsOpenTheResourceFork) {
  testsupport::ScopedPlatformRoot root;
  const std::string path = root.path() + "/Prefs";
  MakeFileAt(path, kResFileResourceFork);
  FSRef ref;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
  FSSpec spec;
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
  FSSpec missing = spec;
  // The name is a Pascal string with its length in name[0], so this turns "Prefs" into "Xrefs" and
  // leaves the folder unchanged.
  missing.name[1] = 'X';

  const SInt16 before = CurResFile();
  for (int form = 0; form < 2; ++form) {
    SCOPED_TRACE(form == 0 ? "FSSpec" : "FSRef");
    SInt16 opened = 0;
    {
      // A unique_ptr lets one variable take either constructor. The opener still dies at the end
      // of this block, before the checks on closure.
      auto opener = form == 0 ? std::make_unique<ZResFileOpener>(&spec, fsRdPerm)
                              : std::make_unique<ZResFileOpener>(&ref, fsRdPerm);
      opened = opener->GetRefNum();
      ASSERT_GT(opened, 0);
      EXPECT_EQ(CurResFile(), opened);
      EXPECT_NE(Get1Resource(kType, 1), nullptr);
    }
    EXPECT_EQ(CurResFile(), before);
    UseResFile(opened);
    EXPECT_EQ(ResError(), resFNotFound);  // closed
    UseResFile(before);
  }
  {
    ZResFileOpener absent(&missing, fsRdPerm);
    EXPECT_LE(absent.GetRefNum(), 0);
    // The casts pick one of the pointer overloads, which a bare nullptr would leave ambiguous.
    ZResFileOpener noSpec(static_cast<const FSSpec*>(nullptr), fsRdPerm);
    EXPECT_EQ(noSpec.GetRefNum(), 0);
    ZResFileOpener noRef(static_cast<const FSRef*>(nullptr), fsRdPerm);
    EXPECT_EQ(noRef.GetRefNum(), 0);
    EXPECT_EQ(CurResFile(), before);
  }
  EXPECT_EQ(CurResFile(), before);
}
