/*
 * Checks that extensions load and unload as recorded state, and how an extension's identifier is
 * read. Each test writes a bundle under a platform root of its own and passes its path to
 * KextLoad; the identifier recorded there is what the list shows and KextUnload takes. The action
 * log tells what the return codes do not: a line for each request, repeated and failed ones
 * included.
 */
#include <gtest/gtest.h>

#include "platform/system/SystemActions.h"
#include "tests/fixtures/TestSupport.h"

namespace {

TEST(SystemActions, ExtensionsLoadAndUnloadAsLoggedState) {
  testsupport::ScopedPlatformRoot root;
  std::string bundle = root.MakeDir("/System/Library/Extensions/vekfs.kext/Contents");
  testsupport::WriteFile(bundle + "/Info.plist",
                         "<plist><dict><key>CFBundleIdentifier</key><string>com.calverin.kext.vekfs</string>"
                         "</dict></plist>");
  std::string path = root.path() + "/System/Library/Extensions/vekfs.kext";

  EXPECT_FALSE(IsKextLoaded("com.calverin.kext.vekfs"));
  EXPECT_EQ(KextLoad(path), 0);
  EXPECT_EQ(KextLoad(path), 0);  // loading twice keeps one entry
  EXPECT_EQ(LoadedKexts(), std::vector<std::string>{"com.calverin.kext.vekfs"});
  EXPECT_EQ(KextUnload("com.calverin.kext.vekfs"), 0);
  EXPECT_FALSE(IsKextLoaded("com.calverin.kext.vekfs"));
  // Unloading what is no longer loaded succeeds too.
  EXPECT_EQ(KextUnload("com.calverin.kext.vekfs"), 0);

  EXPECT_NE(KextLoad(root.path() + "/no/such.kext"), 0);
  RequestSystemRestart("test");

  std::vector<std::string> log = ReadSystemActionLog();
  // Two loads, two unloads, the failed load and the restart make 6, so the first unload is log[2]
  // and the failure log[4].
  ASSERT_EQ(log.size(), 6u);
  EXPECT_NE(log[0].find("kextload com.calverin.kext.vekfs"), std::string::npos);
  EXPECT_NE(log[2].find("kextunload com.calverin.kext.vekfs"), std::string::npos);
  EXPECT_NE(log[4].find("failed"), std::string::npos);
  EXPECT_NE(log[5].find("restart requested by test"), std::string::npos);
}

TEST(SystemActions, ExtensionIdentifierComesFromAWellFormedInfoPlistOnly) {
  testsupport::ScopedPlatformRoot root;
  struct Case {
    const char* plist;
    // What KextLoad must record; "vekfs" is the folder's name without .kext, taken when the plist
    // yields no string.
    const char* identifier;
  } cases[] = {
      // Entities resolved, DOCTYPE and comments understood.
      {"<?xml version=\"1.0\"?><!DOCTYPE plist><plist version=\"1.0\"><dict><!-- x -->"
       "<key>CFBundleIdentifier</key><string>com.a&amp;b</string></dict></plist>",
       "com.a&b"},
      // Only in a comment: not a key.
      {"<plist><dict><!-- <key>CFBundleIdentifier</key><string>evil</string> --></dict></plist>", "vekfs"},
      // Malformed: no dictionary at all.
      {"<plist><dict><key>CFBundleIdentifier</key><string>half", "vekfs"},
      {"<plist><dict><key>CFBundleIdentifier</key><integer>3</integer></dict></plist>", "vekfs"},
  };
  std::string contents = root.MakeDir("/S/vekfs.kext/Contents");
  for (const Case& c : cases) {
    testsupport::WriteFile(contents + "/Info.plist", c.plist);
    ASSERT_EQ(KextLoad(root.path() + "/S/vekfs.kext"), 0);
    EXPECT_EQ(LoadedKexts(), std::vector<std::string>{c.identifier}) << c.plist;
    // Without this, com.a&b would still be listed when the second case runs.
    KextUnload(c.identifier);
  }
}

}  // namespace
