#include "appframework/ZApplicationVersion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/resources/ResourceManager.h"
#include "platform/system/CFBundle.h"
#include "platform/toolbox/MemoryManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using appversion::ParseShortVersion;
using appversion::ReadVersResource;

TEST(FrameworkAppVersionTest, PacksBundleShortVersions) {
  struct Case {
    const char* shortVersion;
    const char* bundleVersion;
    UInt32 packed;
  };
  const Case cases[] = {
      {"2.1.3b4", "77", 0x02136004},
      {"2.1", "77", 0x0210804D},  // CFBundleVersion's value as revision, not BCD
      {"2.1", "300", 0x0210802C},  // a byte of it
      {"12", "5", 0x12008005},
      {"2b3", "9", 0x02008009},  // a stage straight after the major is not read
      {"1.0a1", "9", 0x01004001},
      {"1.0.2d12", "", 0x0102200C},
      {"3.0 final", "", 0x03008000},
      {"3.0.0B", "4", 0x03006000},  // beta without a revision keeps 0
      {"123.4", "", 0x23408000},  // two BCD digits of the major
      {"1.23.45", "", 0x017D8000},  // low four bits of minor and fix
      {"b2", "4", 0},
      {"", "4", 0},
      {"99999999999999999999.1", "", 0x00108000},  // saturates, never overflows
      {"1.0.0.....................................b7", "", 0x01008000},  // past byte 31
  };
  for (const Case& c : cases)
    EXPECT_EQ(ParseShortVersion(c.shortVersion, c.bundleVersion), c.packed) << c.shortVersion;
}

TEST(FrameworkAppVersionTest, ReadsVersResourcesAndFallsBackOnDamage) {
  struct Case {
    std::vector<uint8_t> data;
    bool ok;
    UInt32 numeric;
    std::string text;
  };
  const Case cases[] = {
      {{0x02, 0x13, 0x60, 0x04, 0, 0, 7, '2', '.', '1', '.', '3', 'b', '4'}, true, 0x02136004, "2.1.3b4"},
      {{0x02, 0x13, 0x60, 0x04, 0, 0}, true, 0x02136004, "2.1.3b4"},  // exactly 6 bytes: formatted
      {{0x01, 0x00, 0x80, 0x00, 0, 0, 0}, true, 0x01008000, "1.0"},  // empty short string
      {{0x01, 0x20, 0x20, 0x03, 0, 0, 9, 'x'}, true, 0x01202003, "1.2d3"},  // string overruns
      {{0x01, 0x20, 0x20}, false, 0x01008000, "<unknown>"},
      {{}, false, 0x01008000, "<unknown>"},
  };
  for (const Case& c : cases) {
    UInt32 numeric = 1;
    std::string text = "stale";
    EXPECT_EQ(ReadVersResource(c.data.data(), c.data.size(), &numeric, &text), c.ok) << c.text;
    EXPECT_EQ(numeric, c.numeric) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

// The program's own 'vers' 1 says its version whatever the bundle says; a
// 'vers' of another file that happens to be current is never read.
TEST(FrameworkAppVersionTest, TheProgramsOwnVersResourceWins) {
  testsupport::TempDir dir;
  const std::string path = dir / "program.rsrc";
  ASSERT_EQ(noErr, CreateResFileAtPath(path.c_str(), kResFileDataFork, 0, 0));
  const SInt16 saved = CurResFile();
  const SInt16 file = OpenResFileAtPath(path.c_str(), kResFileDataFork, fsRdWrPerm);
  ASSERT_GT(file, 0);
  const UInt8 vers[] = {0x02, 0x50, 0x80, 0x00, 0, 0, 3, '2', '.', '5', 0};
  Handle h = NewHandle(sizeof vers);
  std::memcpy(*h, vers, sizeof vers);
  AddResource(h, 'vers', 1, nullptr);
  ASSERT_EQ(noErr, ResError());
  MainBundleInfo info{'HLVK', 'APPL', "Test", "test.app", "1.0.0", "1.0.0", 0x01008000};
  SetMainBundleInfo(&info);
  const SInt16 application = LMGetCurApRefNum();

  struct Case {
    SInt16 applicationFile;
    const char* text;
    UInt32 numeric;
  } cases[] = {{file, "2.5", 0x02508000u}, {-1, "1.0.0", 0x01008000u}};
  for (const Case& c : cases) {
    LMSetCurApRefNum(c.applicationFile);
    appversion::ResetVersionCaches();
    Str255 text;
    appversion::GetShortVersionString(text);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), c.text);
    EXPECT_EQ(appversion::GetNumericVersion(), c.numeric) << c.text;
  }

  LMSetCurApRefNum(application);
  SetMainBundleInfo(nullptr);
  appversion::ResetVersionCaches();
  CloseResFile(file);
  UseResFile(saved);
}

// Without a 'vers' of its own, the bundle's information.
TEST(FrameworkAppVersionTest, BundleInformationWinsAndIsCached) {
  MainBundleInfo info{'HLVK', 'APPL', "Test", "test.app", "1.2.3 long build name of thirty chars", "1.2b5", 0};
  SetMainBundleInfo(&info);
  appversion::ResetVersionCaches();
  Str255 text;
  appversion::GetShortVersionString(text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "1.2.3 long build name of th");
  EXPECT_EQ(appversion::GetNumericVersion(), 0x01206005u);

  info.packedVersion = 0x07008000;  // the bundle's own number comes first, once the cache is cleared
  EXPECT_EQ(appversion::GetNumericVersion(), 0x01206005u);
  appversion::ResetVersionCaches();
  EXPECT_EQ(appversion::GetNumericVersion(), 0x07008000u);

  SetMainBundleInfo(nullptr);
  appversion::ResetVersionCaches();
}

}  // namespace
