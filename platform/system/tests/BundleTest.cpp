#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/Files.h"
#include "platform/system/CFBundle.h"
#include "platform/text/CFProperty.h"
#include "tests/fixtures/TestSupport.h"

namespace {

CFStringRef Str(const char* s) { return CFStringCreateWithUTF8(s); }

std::string Value(CFBundleRef bundle, const char* key) {
  CFStringRef k = Str(key);
  CFTypeRef v = CFBundleGetValueForInfoDictionaryKey(bundle, k);
  CFRelease(k);
  std::string out = "<none>";
  if (CFGetTypeID(v) == CFStringGetTypeID()) CFStringCopyUTF8(static_cast<CFStringRef>(v), &out);
  return out;
}

std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? buf : path;
}

CFBundleRef BundleAt(const std::string& folder) {
  CFURLRef url = CFURLCreateWithPOSIXPath(folder, true);
  CFBundleRef bundle = CFBundleCreate(nullptr, url);
  CFRelease(url);
  return bundle;
}

// Restores the main bundle's table after a test replaced it.
class ScopedMainInfo {
 public:
  explicit ScopedMainInfo(const MainBundleInfo* info) : fOld(GetMainBundleInfo()) { SetMainBundleInfo(info); }
  ~ScopedMainInfo() { SetMainBundleInfo(fOld); }

 private:
  const MainBundleInfo* fOld;
};

}  // namespace

TEST(MainBundle, InformationComesFromTheTableTestsCanReplace) {
  static const MainBundleInfo info = {'HvkT', 'APPL', "Tester", "com.example.tester", "2.0.1", "2.0.1", 0x02018000};
  CFBundleRef main = CFBundleGetMainBundle();
  {
    ScopedMainInfo replaced(&info);
    EXPECT_EQ(CFGetTypeID(main), CFBundleGetTypeID());
    EXPECT_EQ(Value(main, "CFBundleName"), "Tester");
    EXPECT_EQ(Value(main, "CFBundleSignature"), "HvkT");
    EXPECT_EQ(Value(main, "CFBundleShortVersionString"), "2.0.1");
    EXPECT_EQ(CFBundleGetVersionNumber(main), 0x02018000u);
    UInt32 type = 0, creator = 0;
    CFBundleGetPackageInfo(main, &type, &creator);
    EXPECT_EQ(type, UInt32('APPL'));
    EXPECT_EQ(creator, UInt32('HvkT'));
    CFStringRef id = CFBundleGetIdentifier(main);
    std::string text;
    ASSERT_TRUE(CFStringCopyUTF8(id, &text));
    EXPECT_EQ(text, "com.example.tester");
  }
  {
    ScopedMainInfo leftOut(nullptr);
    EXPECT_EQ(Value(main, "CFBundleName"), "<none>");
    EXPECT_EQ(CFBundleGetVersionNumber(main), 0u);
    UInt32 type = 0;
    CFBundleGetPackageInfo(main, &type, nullptr);
    EXPECT_EQ(type, 0x3F3F3F3Fu);  // '????'
  }
  // The folder of the program's file; its files are the resources.
  CFURLRef folder = CFBundleCopyBundleURL(main);
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  std::string self = exe;
  EXPECT_EQ(CFURLPOSIXPath(folder), self.substr(0, self.rfind('/')));
  CFRelease(folder);
  CFStringRef name = Str(self.substr(self.rfind('/') + 1).c_str());
  CFURLRef resource = CFBundleCopyResourceURL(main, name, nullptr, nullptr);
  EXPECT_EQ(CFURLPOSIXPath(resource), self);
  CFStringRef missing = Str("no such resource");
  EXPECT_EQ(CFBundleCopyResourceURL(main, missing, nullptr, nullptr), nullptr);
  // English only: the value given, else the key.
  CFStringRef value = Str("Value");
  CFStringRef localized = CFBundleCopyLocalizedString(main, missing, value, nullptr);
  EXPECT_EQ(localized, value);
  CFRelease(localized);
  localized = CFBundleCopyLocalizedString(main, missing, nullptr, nullptr);
  EXPECT_EQ(localized, missing);
  for (CFTypeRef o : {CFTypeRef(name), CFTypeRef(resource), CFTypeRef(missing), CFTypeRef(value), CFTypeRef(localized)})
    CFRelease(o);
}

// The probe program, as built: its generated information, and a resource
// beside it read back through its FSRef.
TEST(MainBundle, AProgramOfTheSuiteReadsItsInformationAndResources) {
  testsupport::ScopedPlatformRoot root;
  std::string folder = Real(root.MakeDir("/Applications/Launch Probe"));
  testsupport::WriteFile(folder + "/LaunchProbe", testsupport::ReadFile(HALVIK_LAUNCH_PROBE));
  chmod((folder + "/LaunchProbe").c_str(), 0755);
  testsupport::WriteFile(folder + "/Greeting.txt", std::string("hello"));
  testsupport::RunResult r = testsupport::Run({folder + "/LaunchProbe", "bundle", "Greeting", "txt"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("type: APPL signature: HvkP\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("name: Launch Probe\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("version: 1.2.3b4 short: 1.2.3 packed: 01236004\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("folder: " + folder + "\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("resource: " + folder + "/Greeting.txt = hello\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("app spec: " + folder + "/LaunchProbe (APPL/HvkP)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("bundle location: " + folder + "/LaunchProbe\n"), std::string::npos) << r.out;
}

TEST(Bundles, ALoadableBundlesFunctionRunsOnceAndTheBundleUnloads) {
  testsupport::TempDir dir;
  std::string contents = Real(dir.path()) + "/Support.bundle/Contents";
  testsupport::MakeDirs(contents + "/MacOS");
  testsupport::MakeDirs(contents + "/Resources");
  std::string executable = contents + "/MacOS/Support";
  testsupport::WriteFile(executable, testsupport::ReadFile(HALVIK_TEST_BUNDLE_PLUGIN));
  testsupport::WriteFile(contents + "/Resources/Strings.plist", std::string("<plist><dict/></plist>"));
  testsupport::WriteFile(contents + "/Info.plist",
                         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                         "<key>CFBundleExecutable</key><string>Support</string>"
                         "<key>CFBundleIdentifier</key><string>com.example.support</string>"
                         "<key>CFBundleVersion</key><string>3.1</string>"
                         "<key>CFBundlePackageType</key><string>BNDL</string></dict></plist>");
  long live = LiveCFObjectCount();
  CFBundleRef bundle = BundleAt(Real(dir.path()) + "/Support.bundle");
  ASSERT_NE(bundle, nullptr);
  EXPECT_EQ(Value(bundle, "CFBundleIdentifier"), "com.example.support");
  EXPECT_EQ(CFBundleGetVersionNumber(bundle), 0x03108000u);
  CFStringRef name = Str("Strings");
  CFStringRef type = Str("plist");
  CFURLRef resource = CFBundleCopyResourceURL(bundle, name, type, nullptr);
  EXPECT_EQ(CFURLPOSIXPath(resource), contents + "/Resources/Strings.plist");

  EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
  CFStringRef function = Str("HalvikTestBundleCall");
  auto call = reinterpret_cast<int (*)()>(CFBundleGetFunctionPointerForName(bundle, function));
  ASSERT_NE(call, nullptr);
  EXPECT_TRUE(CFBundleIsExecutableLoaded(bundle));
  EXPECT_EQ(call(), 1);  // its first and only call
  CFStringRef absent = Str("NoSuchFunction");
  EXPECT_EQ(CFBundleGetFunctionPointerForName(bundle, absent), nullptr);
  CFBundleUnloadExecutable(bundle);
  EXPECT_FALSE(CFBundleIsExecutableLoaded(bundle));
  EXPECT_EQ(dlopen(executable.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);  // really gone

  for (CFTypeRef o : {CFTypeRef(bundle), CFTypeRef(name), CFTypeRef(type), CFTypeRef(resource),
                      CFTypeRef(function), CFTypeRef(absent)})
    CFRelease(o);
  EXPECT_EQ(LiveCFObjectCount(), live);
}

TEST(Bundles, DamagedInfoPlistsGiveNoInformation) {
  testsupport::TempDir dir;
  std::string deep;
  for (int i = 0; i < 40; ++i) deep += "<array>";
  for (int i = 0; i < 40; ++i) deep += "</array>";
  const std::string plists[] = {
      "<plist><dict><key>CFBundleExecutable</key><string>Support</string>",  // cut short
      "<plist>" + deep + "</plist>",
      "<plist><dict><key>CFBundleExecutable</key><string>" + std::string(2 << 20, 'x') + "</string></dict></plist>",
      "<plist><array><string>Support</string></array></plist>",  // not a dictionary
  };
  std::string folder = Real(dir.path()) + "/Damaged.bundle";
  testsupport::MakeDirs(folder + "/Contents/MacOS");
  testsupport::WriteFile(folder + "/Contents/MacOS/Support", testsupport::ReadFile(HALVIK_TEST_BUNDLE_PLUGIN));
  for (const std::string& plist : plists) {
    testsupport::WriteFile(folder + "/Contents/Info.plist", plist);
    CFBundleRef bundle = BundleAt(folder);
    ASSERT_NE(bundle, nullptr);
    ASSERT_NE(CFBundleGetInfoDictionary(bundle), nullptr);
    EXPECT_EQ(CFDictionaryGetCount(CFBundleGetInfoDictionary(bundle)), 0);
    EXPECT_FALSE(CFBundleLoadExecutable(bundle));  // no executable named
    CFRelease(bundle);
  }
  EXPECT_EQ(BundleAt(folder + "/Contents/Info.plist"), nullptr);  // not a folder
}

TEST(Bundles, HelpBooksAreRecorded) {
  testsupport::TempDir dir;
  std::string folder = Real(dir.path());
  FSRef ref;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(folder.c_str()), &ref, nullptr), noErr);
  EXPECT_EQ(AHRegisterHelpBook(&ref), noErr);
  EXPECT_EQ(RegisteredHelpBooks().back(), folder);
  EXPECT_EQ(AHRegisterHelpBook(nullptr), paramErr);
}
