#include <gtest/gtest.h>

#include <string>

#include "platform/text/CFArray.h"
#include "platform/text/CFDictionary.h"
#include "platform/text/CFString.h"
#include "platform/text/PropertyList.h"

namespace {

CFStringRef Str(const char* s) { return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8); }

CFPropertyListRef Read(const std::string& text, std::string* error = nullptr) {
  return ReadXMLPropertyList(text.data(), text.size(), kCFPropertyListImmutable, error);
}

const void* Get(CFDictionaryRef d, const char* key) {
  CFStringRef k = Str(key);
  const void* v = CFDictionaryGetValue(d, k);
  CFRelease(k);
  return v;
}

std::string StringValue(const void* s) {
  char buf[256];
  if (CFGetTypeID(s) != CFStringGetTypeID() ||
      !CFStringGetCString(static_cast<CFStringRef>(s), buf, sizeof buf, kCFStringEncodingUTF8))
    return "<not a string>";
  return buf;
}

const char* kInfo = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
  <!-- a comment -->
  <key>CFBundleIdentifier</key><string>com.example.tool</string>
  <key>CFBundleName</key><string>Disk &amp; Volume &#xE9;<![CDATA[<raw>]]></string>
  <key>Count</key><integer>-42</integer>
  <key>Mask</key><integer>0xFF</integer>
  <key>Ratio</key><real>0.5</real>
  <key>Flag</key><true/>
  <key>Off</key><false></false>
  <key>Blob</key><data>AAEC
    /w==</data>
  <key>Empty</key><string/>
  <key>List</key><array><string>a</string><dict/><array/></array>
</dict>
</plist>
)";

}  // namespace

TEST(PropertyList, ReadsEveryValueKind) {
  long live = LiveCFObjectCount();
  std::string error;
  CFPropertyListRef list = Read(kInfo, &error);
  ASSERT_NE(list, nullptr) << error;
  ASSERT_EQ(CFGetTypeID(list), CFDictionaryGetTypeID());
  auto d = static_cast<CFDictionaryRef>(list);
  EXPECT_EQ(CFDictionaryGetCount(d), 10);
  EXPECT_EQ(StringValue(Get(d, "CFBundleIdentifier")), "com.example.tool");
  EXPECT_EQ(StringValue(Get(d, "CFBundleName")), "Disk & Volume \xC3\xA9<raw>");
  int64_t n = 0;
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(Get(d, "Count")), kCFNumberSInt64Type, &n));
  EXPECT_EQ(n, -42);
  ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(Get(d, "Mask")), kCFNumberSInt64Type, &n));
  EXPECT_EQ(n, 255);
  double r = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(Get(d, "Ratio")), kCFNumberDoubleType, &r);
  EXPECT_EQ(r, 0.5);
  EXPECT_EQ(Get(d, "Flag"), kCFBooleanTrue);
  EXPECT_EQ(Get(d, "Off"), kCFBooleanFalse);
  auto blob = static_cast<CFDataRef>(Get(d, "Blob"));
  ASSERT_EQ(CFDataGetLength(blob), 4);
  EXPECT_EQ(CFDataGetBytePtr(blob)[3], 0xFF);
  EXPECT_EQ(StringValue(Get(d, "Empty")), "");
  auto array = static_cast<CFArrayRef>(Get(d, "List"));
  ASSERT_EQ(CFArrayGetCount(array), 3);
  EXPECT_EQ(CFGetTypeID(CFArrayGetValueAtIndex(array, 1)), CFDictionaryGetTypeID());
  CFRelease(list);
  EXPECT_EQ(LiveCFObjectCount(), live);
}

TEST(PropertyList, MalformedListsGiveNothingAndLeakNothing) {
  long live = LiveCFObjectCount();
  std::string deep;
  for (int i = 0; i < kPropertyListMaxDepth + 1; ++i) deep += "<array>";
  for (int i = 0; i < kPropertyListMaxDepth + 1; ++i) deep += "</array>";
  std::string wide = "<array>";
  for (size_t i = 0; i <= kPropertyListMaxItems; ++i) wide += "<true/>";
  wide += "</array>";
  std::string huge = "<plist><string>" + std::string(kPropertyListMaxBytes, 'x') + "</string></plist>";
  const std::string cases[] = {
      "",
      "<plist>",
      "<plist><dict><key>a</key></dict></plist>",             // key without value
      "<plist><dict><string>a</string></dict></plist>",       // value without key
      "<plist><array><key>a</key></array></plist>",           // key outside a dict
      "<plist><dict><key>a</key><string>b</dict></plist>",    // mismatched end
      "<plist><string>a &bogus; b</string></plist>",          // unknown entity
      "<plist><string>&#0;</string></plist>",                 // NUL reference
      "<plist><string>&#xD800;</string></plist>",             // surrogate
      "<plist><string>\xC3(</string></plist>",                // not UTF-8
      "<plist><integer>12x</integer></plist>",
      "<plist><integer>99999999999999999999</integer></plist>",
      "<plist><data>AB!=</data></plist>",
      "<plist><date>2004-01-01T00:00:00Z</date></plist>",     // not supported
      "<plist><true/></plist><true/>",                        // text after the list
      "<!DOCTYPE plist [<!ENTITY x \"y\">]><plist><true/></plist>",
      "<plist><string>a<!-- open</string></plist>",
      deep,
      wide,
      huge,
  };
  for (const std::string& text : cases) {
    std::string error;
    CFPropertyListRef list = Read(text, &error);
    EXPECT_EQ(list, nullptr) << text.substr(0, 80);
    EXPECT_FALSE(error.empty());
    CFRelease(list);
  }
  // Just inside the depth limit is fine.
  std::string ok;
  for (int i = 0; i < kPropertyListMaxDepth; ++i) ok += "<array>";
  for (int i = 0; i < kPropertyListMaxDepth; ++i) ok += "</array>";
  CFPropertyListRef list = Read(ok);
  EXPECT_NE(list, nullptr);
  CFRelease(list);
  EXPECT_EQ(LiveCFObjectCount(), live);
}

TEST(PropertyList, MutableContainersAndTheCFDataEntry) {
  std::string text = "<plist><dict><key>a</key><string>b</string></dict></plist>";
  CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.data()), CFIndex(text.size()));
  CFStringRef error = nullptr;
  auto d = static_cast<CFMutableDictionaryRef>(const_cast<void*>(
      CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListMutableContainers, &error)));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(error, nullptr);
  CFStringRef k = Str("c");
  CFDictionarySetValue(d, k, k);
  EXPECT_EQ(CFDictionaryGetCount(d), 2);
  CFRelease(k);
  CFRelease(d);
  CFRelease(data);

  data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("<plist>"), 7);
  EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, data, 0, &error), nullptr);
  ASSERT_NE(error, nullptr);
  CFRelease(error);
  CFRelease(data);
}

// What the writer makes the reader takes back as it was: every value kind,
// text that needs escaping, data of each padding length, keys in order.
TEST(PropertyList, WrittenListsReadBackTheSame) {
  const std::string text =
      "<plist><dict>"
      "<key>z</key><integer>-9223372036854775808</integer>"
      "<key>a &amp; &lt;b&gt;</key><string>caf\xC3\xA9 &amp; &lt;tea&gt;</string>"
      "<key>m</key><array><true/><false/><real>0.25</real><data>AQ==</data><data>AQI=</data><data>AQID</data>"
      "<dict/><array/></array>"
      "</dict></plist>";
  CFPropertyListRef list = Read(text);
  ASSERT_NE(list, nullptr);
  std::string written;
  ASSERT_TRUE(WriteXMLPropertyList(list, &written));
  EXPECT_LT(written.find("<key>a &amp; &lt;b&gt;</key>"), written.find("<key>m</key>"));
  EXPECT_LT(written.find("<key>m</key>"), written.find("<key>z</key>"));
  std::string error;
  CFPropertyListRef back = Read(written, &error);
  ASSERT_NE(back, nullptr) << error;
  EXPECT_TRUE(CFEqual(list, back));
  CFRelease(back);
  CFRelease(list);

  // A key that is not a string has no place in the text.
  CFMutableDictionaryRef bad =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  int64_t one = 1;
  CFNumberRef number = CFNumberCreate(nullptr, kCFNumberSInt64Type, &one);
  CFDictionarySetValue(bad, number, number);
  EXPECT_FALSE(WriteXMLPropertyList(bad, &written));
  CFRelease(number);
  CFRelease(bad);
}
