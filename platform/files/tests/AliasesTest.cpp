#include <gtest/gtest.h>
#include <stdio.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/Aliases.h"
#include "platform/files/Files.h"
#include "platform/toolbox/MemoryManager.h"
#include "tests/fixtures/TestSupport.h"

namespace {

FSSpec SpecOf(const std::string& path) {
  FSRef ref;
  EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr)) << path;
  FSSpec spec{};
  EXPECT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
  return spec;
}

std::string PathOfSpec(const FSSpec& spec) {
  FSRef ref;
  if (FSpMakeFSRef(&spec, &ref) != noErr) return std::string();
  UInt8 buf[4096];
  if (FSRefMakePath(&ref, buf, sizeof buf) != noErr) return std::string();
  return reinterpret_cast<const char*>(buf);
}

class AliasManager : public ::testing::Test {
 protected:
  testsupport::ScopedPlatformRoot root;
  std::string base = root.path();
};

TEST_F(AliasManager, RelativeAliasFollowsItsFolderWhenRenamedOutside) {
  testsupport::MakeDirs(base + "/Docs");
  testsupport::WriteFile(base + "/Docs/target", std::string("t"));
  testsupport::WriteFile(base + "/Docs/alias", std::string());
  FSSpec target = SpecOf(base + "/Docs/target");
  FSSpec from = SpecOf(base + "/Docs/alias");
  AliasHandle alias = nullptr;
  ASSERT_EQ(noErr, NewAlias(&from, &target, &alias));

  ASSERT_EQ(0, ::rename((base + "/Docs").c_str(), (base + "/Renamed").c_str()));
  FSSpec fromNow = SpecOf(base + "/Renamed/alias");
  FSSpec found{};
  Boolean changed = false;
  ASSERT_EQ(noErr, ResolveAlias(&fromNow, alias, &found, &changed));
  EXPECT_EQ(base + "/Renamed/target", PathOfSpec(found));
  EXPECT_TRUE(changed);
  // Without the file it is relative to, the updated record still knows the new place.
  ASSERT_EQ(noErr, ResolveAlias(nullptr, alias, &found, &changed));
  EXPECT_FALSE(changed);
  DisposeHandle(reinterpret_cast<Handle>(alias));
}

TEST_F(AliasManager, AbsoluteAliasFollowsARenameThroughTheFileManager) {
  testsupport::MakeDirs(base + "/A/B");
  testsupport::WriteFile(base + "/A/B/t", std::string());
  FSSpec target = SpecOf(base + "/A/B/t");
  AliasHandle alias = nullptr;
  ASSERT_EQ(noErr, NewAlias(nullptr, &target, &alias));
  FSRef folder;
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>((base + "/A").c_str()), &folder, nullptr));
  std::u16string n = u"A2";
  std::vector<UniChar> u(n.begin(), n.end());
  ASSERT_EQ(noErr, FSRenameUnicode(&folder, u.size(), u.data(), 0, nullptr));
  FSSpec found{};
  Boolean changed = false;
  ASSERT_EQ(noErr, ResolveAlias(nullptr, alias, &found, &changed));
  EXPECT_EQ(base + "/A2/B/t", PathOfSpec(found));
  // Gone altogether.
  ASSERT_EQ(0, ::unlink((base + "/A2/B/t").c_str()));
  EXPECT_EQ(fnfErr, ResolveAlias(nullptr, alias, &found, &changed));
  DisposeHandle(reinterpret_cast<Handle>(alias));
}

TEST_F(AliasManager, DamagedRecordsAreRefused) {
  testsupport::WriteFile(base + "/t", std::string());
  FSSpec target = SpecOf(base + "/t");
  AliasHandle alias = nullptr;
  ASSERT_EQ(noErr, NewAlias(nullptr, &target, &alias));
  Handle h = reinterpret_cast<Handle>(alias);
  Size size = GetHandleSize(h);
  EXPECT_EQ(size, GetAliasSize(alias));
  std::vector<char> good(*h, *h + size);
  struct Damage {
    const char* what;
    size_t at;
    unsigned char value;
    Size newSize;
  } cases[] = {
      {"size field beyond the handle", 5, 0xFF, size},
      {"size field below the header", 4, 0x00, size},
      {"unknown version", 7, 0x00, size},
      {"field longer than the record", 32, 0xFF, size},
      {"cut before the end tag", 0, 0, size - 2},
  };
  for (const Damage& d : cases) {
    SetHandleSize(h, Size(good.size()));
    std::memcpy(*h, good.data(), good.size());
    if (d.newSize != size) {
      SetHandleSize(h, d.newSize);
    } else {
      (*h)[d.at] = char(d.value);
      if (d.at == 4) (*h)[5] = 0x10;
    }
    FSSpec found{};
    EXPECT_EQ(paramErr, ResolveAlias(nullptr, alias, &found, nullptr)) << d.what;
  }
  DisposeHandle(h);
}

}  // namespace
