/*
 * Checks a scope object that switches the current resource file on construction and puts the
 * former one back on destruction. The fixture leaves b current, and the tests read CurResFile
 * inside and after the nested blocks to see both halves.
 */
#include <gtest/gtest.h>

#include "foundation/ZResFileContext.h"
#include "platform/resources/ResourceManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Two empty resource files open, b on top and current.
class ZResFileContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a", "b"}) {
      std::string path = fDir / name;
      ASSERT_EQ(CreateResFileAtPath(path.c_str(), kResFileDataFork, 0, 0), noErr);
      SInt16 ref = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdPerm);
      ASSERT_GT(ref, 0);
      (fA == 0 ? fA : fB) = ref;
    }
  }
  void TearDown() override {
    CloseResFile(fB);
    CloseResFile(fA);
  }
  testsupport::TempDir fDir;
  // Zero marks a slot not yet filled: SetUp stores the first reference number in fA and the second
  // in fB.
  SInt16 fA = 0, fB = 0;
};

}  // namespace

TEST_F(ZResFileContextTest, SwitchesAndRestoresInNestedScopes) {
  {
    ZResFileContext toA(fA);
    EXPECT_EQ(CurResFile(), fA);
    {
      ZResFileContext toSystem(kSystemResFile);
      EXPECT_EQ(CurResFile(), kSystemResFile);
      {
        ZResFileContext none(0);  // no switch
        EXPECT_EQ(CurResFile(), kSystemResFile);
        UseResFile(fB);  // a change inside the scope is undone too
      }
      EXPECT_EQ(CurResFile(), kSystemResFile);
    }
    EXPECT_EQ(CurResFile(), fA);
  }
  EXPECT_EQ(CurResFile(), fB);
}

TEST_F(ZResFileContextTest, DefaultUsesTheTopOfTheChain) {
  UseResFile(fA);
  {
    // fA is current here, yet the default form selects fB, the file opened last.
    ZResFileContext top;
    EXPECT_EQ(CurResFile(), fB);
  }
  EXPECT_EQ(CurResFile(), fA);
  UseResFile(fB);
}
