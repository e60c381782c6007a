#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <string>

#include "platform/files/CFURL.h"
#include "platform/files/Files.h"
#include "tests/fixtures/TestSupport.h"

namespace {

std::string Copy(CFURLRef url, CFURLPathStyle style) {
  CFStringRef s = CFURLCopyFileSystemPath(url, style);
  std::string out = "<null>";
  if (s) CFStringCopyUTF8(s, &out);
  CFRelease(s);
  return out;
}

CFURLRef Make(const std::string& path, CFURLPathStyle style, bool isDirectory = false) {
  CFStringRef s = CFStringCreateWithUTF8(path);
  CFURLRef url = CFURLCreateWithFileSystemPath(nullptr, s, style, isDirectory);
  CFRelease(s);
  return url;
}

std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? buf : path;
}

}  // namespace

TEST(CFURL, POSIXPathsAreNormalised) {
  long live = LiveCFObjectCount();
  CFURLRef url = Make("/a//b/./c/../d/", kCFURLPOSIXPathStyle, true);
  EXPECT_EQ(CFGetTypeID(url), CFURLGetTypeID());
  EXPECT_EQ(Copy(url, kCFURLPOSIXPathStyle), "/a/b/d");
  EXPECT_TRUE(CFURLHasDirectoryPath(url));
  CFStringRef name = CFStringCreateWithUTF8("e f");
  CFURLRef child = CFURLCreateCopyAppendingPathComponent(nullptr, url, name, false);
  EXPECT_EQ(CFURLPOSIXPath(child), "/a/b/d/e f");
  CFStringRef last = CFURLCopyLastPathComponent(child);
  EXPECT_TRUE(CFEqual(last, name));
  CFURLRef parent = CFURLCreateCopyDeletingLastPathComponent(nullptr, child);
  EXPECT_EQ(CFURLPOSIXPath(parent), "/a/b/d");
  UInt8 small[4];
  EXPECT_FALSE(CFURLGetFileSystemRepresentation(child, true, small, sizeof small));
  EXPECT_EQ(Make("", kCFURLPOSIXPathStyle), nullptr);
  for (CFTypeRef o : {CFTypeRef(url), CFTypeRef(name), CFTypeRef(child), CFTypeRef(last), CFTypeRef(parent)})
    CFRelease(o);
  EXPECT_EQ(LiveCFObjectCount(), live);
}

TEST(CFURL, HFSPathsNameTheVolumeAndSwapSlashes) {
  testsupport::TempDir dir;
  std::string folder = Real(dir.path());
  testsupport::MakeDirs(folder + "/a:b");
  CFURLRef url = CFURLCreateWithPOSIXPath(folder + "/a:b/c/d", false);  // c/d need not exist
  std::string hfs = Copy(url, kCFURLHFSPathStyle);
  ASSERT_NE(hfs, "<null>");
  // The volume's name, then the components with '/' and ':' swapped.
  size_t colon = hfs.find(':');
  ASSERT_NE(colon, std::string::npos);
  EXPECT_EQ(hfs.substr(hfs.size() - 8), ":a/b:c:d");
  CFURLRef back = Make(hfs, kCFURLHFSPathStyle);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(CFURLPOSIXPath(back), folder + "/a:b/c/d");
  // The volume's root, and paths the call does not take.
  CFURLRef root = Make(hfs.substr(0, colon + 1), kCFURLHFSPathStyle, true);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Copy(root, kCFURLHFSPathStyle), hfs.substr(0, colon + 1));
  EXPECT_EQ(Make(":relative:path", kCFURLHFSPathStyle), nullptr);
  EXPECT_EQ(Make("No Such Volume \x01:x", kCFURLHFSPathStyle), nullptr);
  CFRelease(url);
  CFRelease(back);
  CFRelease(root);
}

TEST(CFURL, FSRefsRoundTrip) {
  testsupport::TempDir dir;
  std::string file = Real(dir.path()) + "/file";
  testsupport::WriteFile(file, std::string("x"));
  FSRef ref;
  ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(file.c_str()), &ref, nullptr), noErr);
  CFURLRef url = CFURLCreateFromFSRef(nullptr, &ref);
  ASSERT_NE(url, nullptr);
  EXPECT_EQ(CFURLPOSIXPath(url), file);
  EXPECT_FALSE(CFURLHasDirectoryPath(url));
  FSRef again;
  ASSERT_TRUE(CFURLGetFSRef(url, &again));
  EXPECT_EQ(FSCompareFSRefs(&ref, &again), noErr);
  CFURLRef missing = CFURLCreateWithPOSIXPath(file + "-missing", false);
  EXPECT_FALSE(CFURLGetFSRef(missing, &again));
  CFRelease(url);
  CFRelease(missing);
}
