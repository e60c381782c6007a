/*
 * Checks that integer preferences are read from, changed in and synchronised to a property list
 * below a scoped platform root. A test stores the list as raw text, goes through the CFPreferences
 * calls and then looks at the file's text or reads the key again. The process remembers domains
 * between calls, so the fixture forgets them around each test and Threshold forgets them before
 * each read, which makes its answer come from the file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/system/CFPreferences.h"
#include "platform/text/CFProperty.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Owns the reference made by CFStringCreateWithCString and releases it at the end of its life; the
// conversion lets it stand where a CFStringRef is wanted. Don't copy one, since both copies would
// release the same string.
class Text {
 public:
  explicit Text(const char* text) : fString(CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8)) {}
  ~Text() { CFRelease(fString); }
  operator CFStringRef() const { return fString; }

 private:
  CFStringRef fString;
};

const Text kGlobal(".GlobalPreferences");
const Text kThreshold("AppleAntiAliasingThreshold");

// A fresh root and no domain remembered from the test before.
class CFPreferencesTest : public ::testing::Test {
 protected:
  void SetUp() override { ForgetPreferenceDomains(); }
  void TearDown() override { ForgetPreferenceDomains(); }
  std::string File() const { return PreferencesDomainPath(kGlobal); }
  void Store(const std::string& text) const { testsupport::WriteFile(File(), text); }
  static CFIndex Threshold(Boolean* exists) {
    ForgetPreferenceDomains();
    return CFPreferencesGetAppIntegerValue(kThreshold, kGlobal, exists);
  }

  testsupport::ScopedPlatformRoot fRoot;
};

TEST_F(CFPreferencesTest, TheDomainIsAListInTheUsersPreferencesUnderTheRoot) {
  const std::string file = File();
  ASSERT_EQ(file.rfind(fRoot.path(), 0), 0u) << file;
  EXPECT_NE(file.find("/Library/Preferences/.GlobalPreferences.plist"), std::string::npos) << file;
  // A domain name must be a plain file name: empty, dot and slash names give an empty path, so
  // none of these can lead out of the preferences folder.
  for (const char* bad : {"", ".", "..", "a/b", "../x"}) EXPECT_EQ(PreferencesDomainPath(Text(bad)), "") << bad;
}

TEST_F(CFPreferencesTest, IntegersReadOnlyFromWholeNumbers) {
  // Starts true so that the check below shows the call itself clearing it.
  Boolean exists = true;
  EXPECT_EQ(Threshold(&exists), 0);
  EXPECT_FALSE(exists);  // no file

  // A result of 0 could also be a stored zero, so each case checks the exists flag too. Neither
  // the real 9.5 nor the string 9 is converted to 9.
  struct Case {
    const char* value;
    CFIndex expected;
    bool exists;
  } cases[] = {
      {"<integer>9</integer>", 9, true},
      {"<integer>-3</integer>", -3, true},
      {"<real>9.5</real>", 0, false},
      {"<string>9</string>", 0, false},
      {"<true/>", 0, false},
      {"<dict/>", 0, false},
  };
  for (const Case& c : cases) {
    Store(std::string("<plist><dict><key>AppleAntiAliasingThreshold</key>") + c.value + "</dict></plist>");
    EXPECT_EQ(Threshold(&exists), c.expected) << c.value;
    EXPECT_EQ(bool(exists), c.exists) << c.value;
  }
  // A damaged list, or one whose top is no dictionary: no key at all.
  for (const char* damaged : {"<plist><dict><key>AppleAntiAliasingThreshold</key><integer>9", "<plist><array/></plist>",
                              "\x01\x02garbage"}) {
    Store(damaged);
    EXPECT_EQ(Threshold(&exists), 0) << damaged;
    EXPECT_FALSE(exists) << damaged;
  }
}

TEST_F(CFPreferencesTest, SynchronisingWritesChangesAndKeepsOtherKeys) {
  Store("<plist><dict><key>AppleAntiAliasingThreshold</key><integer>9</integer>"
        "<key>Other</key><string>kept</string></dict></plist>");
  int16_t eight = 8;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt16Type, &eight);
  CFPreferencesSetAppValue(kThreshold, number, kGlobal);
  CFRelease(number);
  Boolean exists = false;
  // Asked without Threshold, which would forget the domain and so read the file, where the value
  // is still 9.
  EXPECT_EQ(CFPreferencesGetAppIntegerValue(kThreshold, kGlobal, &exists), 8);  // this process sees it at once
  // Another process wrote a key meanwhile: it stays.
  Store("<plist><dict><key>AppleAntiAliasingThreshold</key><integer>9</integer>"
        "<key>Other</key><string>kept</string><key>Later</key><true/></dict></plist>");
  // Only the changed key is merged into the file as it now stands: 9 becomes 8, while Other and
  // Later survive.
  ASSERT_TRUE(CFPreferencesAppSynchronize(kGlobal));

  const auto bytes = testsupport::ReadFile(File());
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("<integer>8</integer>"), std::string::npos) << text;
  EXPECT_NE(text.find("<string>kept</string>"), std::string::npos) << text;
  EXPECT_NE(text.find("<key>Later</key>"), std::string::npos) << text;
  EXPECT_EQ(Threshold(&exists), 8);
  EXPECT_TRUE(exists);

  // Removing a key.
  CFPreferencesSetAppValue(kThreshold, nullptr, kGlobal);
  ASSERT_TRUE(CFPreferencesAppSynchronize(kGlobal));
  EXPECT_EQ(Threshold(&exists), 0);
  EXPECT_FALSE(exists);
}

TEST_F(CFPreferencesTest, ADamagedFileIsNeverOverwritten) {
  const std::string damaged = "<plist><dict><key>Mine</key><string>half";
  Store(damaged);
  int32_t eight = 8;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt32Type, &eight);
  CFPreferencesSetAppValue(kThreshold, number, kGlobal);
  CFRelease(number);
  EXPECT_FALSE(CFPreferencesAppSynchronize(kGlobal));
  const auto bytes = testsupport::ReadFile(File());
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), damaged);

  // Without the file a new one is made.
  ASSERT_EQ(0, ::unlink(File().c_str()));
  // The value set before the failed synchronise is still pending, so it needs no second set.
  EXPECT_TRUE(CFPreferencesAppSynchronize(kGlobal));
  Boolean exists = false;
  EXPECT_EQ(Threshold(&exists), 8);
  EXPECT_TRUE(exists);
  struct stat st;
  ASSERT_EQ(0, ::stat(File().c_str(), &st));
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

}  // namespace
