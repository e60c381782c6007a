// The plug-in as the framework sees it: the built shared library loaded by
// name, its factory and interface table, info and properties, probes by
// class and extension, Open through the installed framework's backing-store
// calls with its messages, the 32-bit entries' limits and the instance's
// end at the last release.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/diskimage/DiskImagePlugIn.h"
#include "platform/diskimage/DiskImageLoader.h"
#include "platform/diskimage/tests/support/DiskImageInstall.h"
#include "platform/toolbox/PlatformRoot.h"
#include "previewplugin/tests/PreviewTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using previewtest::SectorBytes;

// Hands back a new string that the caller owns, so each use in these tests is paired with a
// CFRelease.
CFStringRef Str(const char* text) { return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8); }

// Turns a null string into an empty std::string, so a missing error text can be compared like any
// other. It borrows its argument: the caller still has to release a string it owns.
std::string Text(CFStringRef s) {
  std::string out;
  if (s != nullptr) CFStringCopyUTF8(s, &out);
  return out;
}

// Loads two built libraries for each test: the plug-in itself, for its factory, and the installed
// framework's binary, for the call that makes backing stores. The tests then call the plug-in
// through its interface table, never through its C++ classes. Every step in SetUp is an ASSERT, so
// a library or symbol that is not there ends the test before a null pointer gets called.
class PreviewPlugIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallDiskImageFramework(root.path()));
    std::string plugin = BuiltDiskImageFramework() + "/Contents/PlugIns/QELPlugin.bundle/Contents/MacOS/QELPlugin";
    // RTLD_NOW resolves the undefined functions at load, so a missing one fails here with
    // dlerror's text and not in the middle of a test. RTLD_LOCAL keeps the symbols out of the
    // global scope, which is why the factory is looked up through this handle.
    handle = dlopen(plugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    factory = reinterpret_cast<DiskImagePlugInFactory>(dlsym(handle, "JMPreviewCFPlugInFactory"));
    ASSERT_NE(factory, nullptr);
    // Only the symbol's presence is checked; its value is not read.
    ASSERT_NE(dlsym(handle, "sDiskImagesFrameworkBundleRef"), nullptr);
    std::string framework = BuiltDiskImageFramework() + "/Contents/MacOS/DiskImages";
    void* di = dlopen(framework.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(di, nullptr) << dlerror();
    createStore = reinterpret_cast<DIBackingStoreCreateWithPathProc>(dlsym(di, "DIBackingStoreCreateWithPath"));
    ASSERT_NE(createStore, nullptr);
  }

  // A new instance through the factory and QueryInterface, as the loader
  // makes one.
  void* NewInstance() {
    // The factory's result carries one reference and QueryInterface adds a second. Releasing the
    // first leaves the caller exactly one, which is why a single Release in the tests brings the
    // count to 0.
    void* unknown = factory(nullptr, DiskImagePlugInTypeUUID());
    if (unknown == nullptr) return nullptr;
    void* instance = nullptr;
    Table(unknown)->QueryInterface(unknown, CFUUIDGetUUIDBytes(DiskImagePlugInInterfaceUUID()), &instance);
    Table(unknown)->Release(unknown);
    return instance;
  }
  // An instance begins with a pointer to its function table, as in COM, so the instance pointer is
  // read as a pointer to a table pointer.
  static DiskImagePlugInInterface* Table(void* instance) { return *static_cast<DiskImagePlugInInterface**>(instance); }

  std::string WriteDescription(const std::string& name, const std::vector<UInt8>& bytes) {
    std::string path = root.path() + "/" + name;
    testsupport::WriteFile(path, bytes);
    return path;
  }

  testsupport::ScopedPlatformRoot root;
  void* handle = nullptr;
  DiskImagePlugInFactory factory = nullptr;
  DIBackingStoreCreateWithPathProc createStore = nullptr;
};

TEST_F(PreviewPlugIn, FactoryTableAndInfo) {
  // Bytes 1 to 16 match neither the plug-in's type nor an interface of it, so the one UUID serves
  // for both refusals: the factory's here and QueryInterface's further down.
  CFUUIDRef otherType = CFUUIDGetConstantUUIDWithBytes(nullptr, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  EXPECT_EQ(factory(nullptr, otherType), nullptr);

  void* instance = NewInstance();
  ASSERT_NE(instance, nullptr);
  DiskImagePlugInInterface* t = Table(instance);
  // The table's used and unused entries where the framework looks for them.
  void** raw = reinterpret_cast<void**>(t);
  // Walks the 58 pointer slots, 0 to 57. Fifteen must be filled (1 to 6, 13, 15, 16, 18, 19 and 24
  // to 27) and the other 43 null, so an entry added or dropped in the table's declaration shows up
  // as a shifted slot.
  for (int entry = 0; entry <= 57; entry++) {
    bool used = (entry >= 1 && entry <= 6) || entry == 13 || entry == 15 || entry == 16 || entry == 18 ||
                entry == 19 || (entry >= 24 && entry <= 27);
    EXPECT_EQ(raw[entry] != nullptr, used) << "entry " << entry;
  }
  // Starts as a non-null value so that the null found after the refusal proves QueryInterface
  // cleared it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(t->QueryInterface(instance, CFUUIDGetUUIDBytes(otherType), &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(t->QueryInterface(instance, CFUUIDGetUUIDBytes(IUnknownUUID()), &out), S_OK);
  EXPECT_EQ(out, instance);
  // The successful query took a second reference; giving it back leaves 1, and the instance stays
  // alive for the checks below.
  EXPECT_EQ(t->Release(instance), 1u);

  EXPECT_STREQ(t->KeyName(), "QELPlugin");
  CFStringRef display = t->DisplayName();
  EXPECT_EQ(Text(display), "Halvik disk image");
  CFRelease(display);
  EXPECT_EQ(t->Signature(), OSType('JMpv'));
  EXPECT_EQ(t->ReturnZero(), 0);
  CFMutableDictionaryRef info = t->CopyInfo();
  ASSERT_NE(info, nullptr);
  // The exact count catches a surplus key, which the loop over the four known keys would miss.
  EXPECT_EQ(CFDictionaryGetCount(info), 4);
  for (auto [key, value] : {std::pair{"plugin-class", "CDiskImage"}, {"plugin-type", "CFPlugin"},
                            {"plugin-name", "Halvik disk image"}, {"plugin-key", "QELPlugin"}}) {
    CFStringRef k = Str(key);
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFDictionaryGetValue(info, k))), value);
    CFRelease(k);
  }
  CFRelease(info);

  // The instance count kept for this factory follows the object's life: 1 while it exists, 0 once
  // the last Release has destroyed it.
  CFUUIDRef factoryID = CFUUIDGetConstantUUIDWithBytes(nullptr, 0x20, 0xD1, 0xC6, 0xB2, 0x6A, 0x02, 0x11, 0xD7, 0x8D,
                                                       0x41, 0x00, 0x03, 0x93, 0xD4, 0x55, 0x66);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(factoryID), 1);
  EXPECT_EQ(t->Release(instance), 0u);
  EXPECT_EQ(CFPlugInInstanceCountForFactory(factoryID), 0);
}

// None of these files is written, so the scores come from the path and the properties alone. A
// class in the properties must match exactly: "QELPlugin" wins even for a.img, while "qelplugin"
// in lower case loses even with the right extension.
TEST_F(PreviewPlugIn, ProbeByClassThenExtension) {
  void* instance = NewInstance();
  ASSERT_NE(instance, nullptr);
  struct Case {
    const char* file;
    const char* diskImageClass;  // null: no properties
    SInt32 score;
  } cases[] = {
      {"a.qelplugin", nullptr, 1000},
      {"a.img", nullptr, -1000},
      {"noextension", nullptr, -1000},
      {"a.img", "QELPlugin", 1000},
      {"a.qelplugin", "qelplugin", -1000},  // a class decides, whatever the extension
      {"a.qelplugin", "UDIF", -1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + (c.diskImageClass ? c.diskImageClass : "-"));
    DIBackingStoreRef store = createStore((root.path() + "/" + c.file).c_str());
    CFMutableDictionaryRef properties = nullptr;
    if (c.diskImageClass != nullptr) {
      properties = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
      CFStringRef k = Str("diskimage-class"), v = Str(c.diskImageClass);
      CFDictionarySetValue(properties, k, v);
      // The dictionary's type callbacks retained the key and the value, so these releases leave it
      // as their holder.
      CFRelease(k);
      CFRelease(v);
    }
    EXPECT_EQ(Table(instance)->Probe(store, properties), c.score);
    if (properties) CFRelease(properties);
    CFRelease(store);
  }
  Table(instance)->Release(instance);
}

// The description has one extent, {4, 2}, so sectors 4 and 5 come from the server and the rest
// from the device file. The device size in the header drives only the sector counts here: the file
// holds 32 sectors even where the header claims 2^32.
TEST_F(PreviewPlugIn, OpenReadsThroughTheFrameworkAndCountsSectors) {
  previewtest::DeviceFile device(32);
  previewtest::FakeSectorServer server(PlatformPath("/s"), {});
  // The 32-bit count stops at 0xFFFFFFFF and does not wrap: 2^32 sectors would otherwise read as
  // 0. In the last case the 511 bytes over are no whole sector and are dropped, leaving 2^32 - 1,
  // which just fits in 32 bits.
  struct Case {
    UInt64 deviceSize;
    UInt32 count32;
    UInt64 count64;
  } cases[] = {
      {32 * 512, 32, 32},
      {(1ull << 32) * 512, 0xFFFFFFFF, 1ull << 32},
      {((1ull << 32) - 1) * 512 + 511, 0xFFFFFFFF, (1ull << 32) - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceSize);
    std::string path = WriteDescription(
        "p.qelplugin", previewtest::Description(device.path(), 512, "/s", c.deviceSize, {{4, 2}}));
    void* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    DiskImagePlugInInterface* t = Table(instance);
    DIBackingStoreRef store = createStore(path.c_str());
    CFStringRef error = nullptr;
    ASSERT_EQ(t->Open(instance, store, nullptr, store, &error), 0) << Text(error);
    EXPECT_EQ(error, nullptr);
    EXPECT_EQ(t->SectorCount(instance), c.count32);
    EXPECT_EQ(t->SectorCount64(instance), c.count64);

    std::vector<UInt8> buffer(8 * 512);
    UInt32 read = 0;
    // Five sectors from 2 cross the extent on both sides: 2 and 3 from the device, 4 and 5 from
    // the server, 6 from the device again, hence "DDSSD".
    EXPECT_EQ(t->Read(instance, 2, 5, &read, buffer.data()), 0);
    EXPECT_EQ(read, 5u);
    const char* sources = "DDSSD";
    for (int i = 0; i < 5; i++)
      EXPECT_TRUE(std::equal(buffer.begin() + i * 512, buffer.begin() + (i + 1) * 512,
                             SectorBytes(2 + i, sources[i]).begin()));

    CFDictionaryRef properties = t->CopyProperties(instance);
    ASSERT_NE(properties, nullptr);
    CFStringRef key = Str("readonly-components");
    CFArrayRef components = static_cast<CFArrayRef>(CFDictionaryGetValue(properties, key));
    CFRelease(key);
    ASSERT_NE(components, nullptr);
    ASSERT_EQ(CFArrayGetCount(components), 1);
    // The array and its string are borrowed from the dictionary, so they are read before the
    // dictionary is released.
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(components, 0))), path);
    CFRelease(properties);
    CFRelease(store);  // the instance holds its own reference
    EXPECT_EQ(t->Release(instance), 0u);
  }
}

// Results are errno values where a system call's failure is reported (2 ENOENT, 5 EIO, 22 EINVAL)
// and 90 where the header's content is refused.
TEST_F(PreviewPlugIn, OpenFailuresCarryTheirMessages) {
  previewtest::DeviceFile device(8);
  auto good = previewtest::Description(device.path(), 512, "/s", 8 * 512, {{4, 2}});
  auto badMagic = good;
  badMagic[0] = 'Q';
  auto noDevice = previewtest::Description("/tmp/qd-none", 512, "/s", 8 * 512, {});
  auto lying = good;
  // The file has room for two extents, 32 bytes, so a size check done in 32 bits would see 16 and
  // let this count through.
  PutBE32(lying.data() + kPIHExtentCount, 0x10000001);  // x 16 wraps to 16 in 32 bits
  auto shortFile = std::vector<UInt8>(good.begin(), good.begin() + 60);
  struct Case {
    const char* what;
    std::vector<UInt8> bytes;  // empty: no file
    int result;
    std::string message;
  } cases[] = {
      {"no file", {}, 2, "JMCFPlugIn: unable to get read/write access to disk image file.  No such file or directory"},
      {"shorter than a header", shortFile, 5, "JMCFPlugIn: unable to get read image header. Input/output error"},
      {"bad magic", badMagic, 90, "JMCFPlugIn: image header signature not valid (QMpv)."},
      {"extent count past the file", lying, 90, "JMCFPlugIn: image header not valid (extent count larger than the file)."},
      {"device missing", noDevice, 2, "JMCFPlugIn: cannot open /tmp/qd-none (No such file or directory)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = root.path() + "/f.qelplugin";
    // The cases share one file name, so the last case's file goes first; with empty bytes nothing
    // is written and the path stays missing.
    unlink(path.c_str());
    if (!c.bytes.empty()) WriteDescription("f.qelplugin", c.bytes);
    void* instance = NewInstance();
    ASSERT_NE(instance, nullptr);
    // A store is made even for a path with no file behind it; the failure is expected from Open.
    DIBackingStoreRef store = createStore(path.c_str());
    CFStringRef error = nullptr;
    EXPECT_EQ(Table(instance)->Open(instance, store, nullptr, store, &error), c.result);
    EXPECT_EQ(Text(error), c.message);
    if (error) CFRelease(error);
    CFRelease(store);
    EXPECT_EQ(Table(instance)->Release(instance), 0u);  // a half-opened instance goes normally
  }
  void* instance = NewInstance();
  // With no store and no place for an error string, the result is all that can be checked.
  EXPECT_EQ(Table(instance)->Open(instance, nullptr, nullptr, nullptr, nullptr), 22);
  Table(instance)->Release(instance);
}

}  // namespace
