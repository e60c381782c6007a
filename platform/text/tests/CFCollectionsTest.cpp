#include <gtest/gtest.h>

#include <string>

#include "platform/text/CFArray.h"
#include "platform/text/CFDictionary.h"
#include "platform/text/CFProperty.h"
#include "platform/text/CFString.h"

namespace {
CFStringRef NewCFString(const char* s) { return CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8); }
}  // namespace

TEST(CFCollections, ArraysKeepOrderAndOwnTheirValues) {
  long live = LiveCFObjectCount();
  CFStringRef a = NewCFString("a");
  CFStringRef b = NewCFString("b");
  const void* values[] = {a, b};
  CFArrayRef fixed = CFArrayCreate(nullptr, values, 2, &kCFTypeArrayCallBacks);
  CFMutableArrayRef growing = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
  CFArrayAppendValue(growing, a);
  CFArrayAppendValue(growing, b);
  EXPECT_EQ(CFGetTypeID(fixed), CFArrayGetTypeID());
  EXPECT_EQ(CFArrayGetCount(growing), 2);
  EXPECT_EQ(CFArrayGetValueAtIndex(growing, 1), b);
  EXPECT_EQ(CFArrayGetValueAtIndex(growing, 2), nullptr);
  EXPECT_EQ(CFArrayGetValueAtIndex(growing, -1), nullptr);
  EXPECT_TRUE(CFEqual(fixed, growing));
  // An immutable array ignores appends.
  CFArrayAppendValue(const_cast<CFMutableArrayRef>(fixed), a);
  EXPECT_EQ(CFArrayGetCount(fixed), 2);
  EXPECT_EQ(CFGetRetainCount(a), 3);
  CFRelease(a);
  CFRelease(b);
  CFRelease(fixed);
  EXPECT_EQ(CFGetRetainCount(a), 1);  // the mutable array still holds both
  CFRelease(growing);
  EXPECT_EQ(LiveCFObjectCount(), live);

  // Plain pointers with null call-backs.
  int x = 1, y = 2;
  const void* plain[] = {&x, &y};
  CFArrayRef raw = CFArrayCreate(nullptr, plain, 2, nullptr);
  EXPECT_EQ(CFArrayGetValueAtIndex(raw, 0), &x);
  CFRelease(raw);
  EXPECT_EQ(CFArrayCreate(nullptr, nullptr, 1, nullptr), nullptr);
}

TEST(CFCollections, DictionariesFindEqualKeysAndReplaceValues) {
  long live = LiveCFObjectCount();
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  EXPECT_EQ(CFGetTypeID(d), CFDictionaryGetTypeID());
  CFStringRef key = NewCFString("CFBundleName");
  CFStringRef v1 = NewCFString("One");
  CFStringRef v2 = NewCFString("Two");
  CFDictionarySetValue(d, key, v1);
  CFRelease(key);
  // A different object with the same characters is the same key.
  CFStringRef same = NewCFString("CFBundleName");
  EXPECT_EQ(CFDictionaryGetValue(d, same), v1);
  CFDictionaryAddValue(d, same, v2);  // present: not replaced
  EXPECT_EQ(CFDictionaryGetValue(d, same), v1);
  CFDictionarySetValue(d, same, v2);
  EXPECT_EQ(CFDictionaryGetValue(d, same), v2);
  EXPECT_EQ(CFDictionaryGetCount(d), 1);
  EXPECT_EQ(CFGetRetainCount(v1), 1);  // released when replaced

  int64_t n = 7;
  CFNumberRef seven = CFNumberCreate(nullptr, kCFNumberSInt64Type, &n);
  CFDictionarySetValue(d, seven, kCFBooleanTrue);
  CFStringRef other = NewCFString("other");
  EXPECT_FALSE(CFDictionaryContainsKey(d, other));
  const void* got = nullptr;
  EXPECT_FALSE(CFDictionaryGetValueIfPresent(d, other, &got));
  EXPECT_TRUE(CFDictionaryGetValueIfPresent(d, seven, &got));
  EXPECT_EQ(got, kCFBooleanTrue);

  // Insertion order, and value equality of whole dictionaries.
  const void* keys[2];
  const void* values[2];
  CFDictionaryGetKeysAndValues(d, keys, values);
  EXPECT_TRUE(CFEqual(keys[0], same));
  EXPECT_EQ(values[1], kCFBooleanTrue);
  CFDictionaryRef copy = CFDictionaryCreate(nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks,
                                            &kCFTypeDictionaryValueCallBacks);
  EXPECT_TRUE(CFEqual(copy, d));
  EXPECT_EQ(CFHash(copy), CFHash(d));
  CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(copy), other, other);  // immutable: ignored
  EXPECT_EQ(CFDictionaryGetCount(copy), 2);

  for (CFTypeRef o : {CFTypeRef(copy), CFTypeRef(d), CFTypeRef(same), CFTypeRef(v1), CFTypeRef(v2),
                      CFTypeRef(seven), CFTypeRef(other)})
    CFRelease(o);
  EXPECT_EQ(LiveCFObjectCount(), live);
}

TEST(CFCollections, NumbersCompareAcrossIntegerAndFloat) {
  int32_t i = 3;
  double d = 3.0, half = 3.5;
  CFNumberRef a = CFNumberCreate(nullptr, kCFNumberSInt32Type, &i);
  CFNumberRef b = CFNumberCreate(nullptr, kCFNumberDoubleType, &d);
  CFNumberRef c = CFNumberCreate(nullptr, kCFNumberDoubleType, &half);
  EXPECT_TRUE(CFEqual(a, b));
  EXPECT_EQ(CFHash(a), CFHash(b));
  EXPECT_FALSE(CFEqual(a, c));
  int32_t out = 0;
  EXPECT_FALSE(CFNumberGetValue(c, kCFNumberSInt32Type, &out));  // not whole
  EXPECT_EQ(out, 3);
  EXPECT_TRUE(CFNumberIsFloatType(c));
  EXPECT_NE(CFGetTypeID(a), CFGetTypeID(kCFBooleanTrue));
  CFRelease(a);
  CFRelease(b);
  CFRelease(c);
}

TEST(CFCollections, RemovingAKeyKeepsTheOthersFindableAndInOrder) {
  long live = LiveCFObjectCount();
  CFMutableDictionaryRef d =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
  CFStringRef keys[] = {NewCFString("a"), NewCFString("b"), NewCFString("c")};
  for (CFStringRef k : keys) CFDictionarySetValue(d, k, k);
  CFDictionaryRemoveValue(d, keys[0]);
  CFDictionaryRemoveValue(d, keys[0]);  // absent: nothing
  EXPECT_EQ(CFDictionaryGetCount(d), 2);
  EXPECT_FALSE(CFDictionaryContainsKey(d, keys[0]));
  EXPECT_EQ(CFDictionaryGetValue(d, keys[2]), keys[2]);
  const void* order[2] = {};
  CFDictionaryGetKeysAndValues(d, order, nullptr);
  EXPECT_EQ(order[0], keys[1]);
  EXPECT_EQ(order[1], keys[2]);
  for (CFStringRef k : keys) CFRelease(k);
  CFRelease(d);
  EXPECT_EQ(LiveCFObjectCount(), live);
}
