#include <gtest/gtest.h>

#include <cstring>

#include "platform/files/AppleDouble.h"
#include "platform/toolbox/BigEndian.h"
#include "tests/fixtures/TestSupport.h"

using namespace appledouble;
using testsupport::TempDir;

namespace {
// A companion written the way the published layout describes it, with an
// extra entry (a real name) between Finder info and resource fork.
std::vector<uint8_t> HandMadeCompanion() {
  std::vector<uint8_t> b(26 + 3 * 12 + 5 + 32 + 4, 0);
  PutBE32(&b[0], 0x00051607);
  PutBE32(&b[4], 0x00020000);
  PutBE16(&b[24], 3);
  auto entry = [&](int i, uint32_t id, uint32_t off, uint32_t len) {
    PutBE32(&b[26 + i * 12], id);
    PutBE32(&b[26 + i * 12 + 4], off);
    PutBE32(&b[26 + i * 12 + 8], len);
  };
  entry(0, 2, 62, 5);   // resource fork first
  entry(1, 9, 67, 32);  // Finder info
  entry(2, 3, 99, 4);   // real name
  std::memcpy(&b[62], "RSRC!", 5);
  std::memcpy(&b[67], "TEXTttxt", 8);
  std::memcpy(&b[99], "name", 4);
  return b;
}
}  // namespace

TEST(AppleDouble, ReadsAnIndependentLayoutAndKeepsUnknownEntries) {
  TempDir dir;
  std::string file = dir / "doc";
  testsupport::WriteFile(file, std::string("data"));
  testsupport::WriteFile(dir / "._doc", HandMadeCompanion());
  Info info;
  ASSERT_EQ(Read(file, &info), 0);
  ASSERT_TRUE(info.present);
  EXPECT_EQ(std::memcmp(info.finderInfo, "TEXTttxt", 8), 0);
  std::vector<uint8_t> rsrc;
  ASSERT_EQ(ReadWholeResourceFork(file, &rsrc), 0);
  EXPECT_EQ(std::string(rsrc.begin(), rsrc.end()), "RSRC!");

  // Growing the fork moves it last; the real name survives.
  ASSERT_EQ(WriteResourceFork(file, 5, "more", 4), 0);
  ASSERT_EQ(ReadWholeResourceFork(file, &rsrc), 0);
  EXPECT_EQ(std::string(rsrc.begin(), rsrc.end()), "RSRC!more");
  ASSERT_EQ(Read(file, &info), 0);
  bool hasName = false;
  for (const Entry& e : info.entries) hasName |= e.id == kEntryRealName && e.length == 4;
  EXPECT_TRUE(hasName);
  EXPECT_EQ(std::memcmp(info.finderInfo, "TEXTttxt", 8), 0);
}

TEST(AppleDouble, CreatesCompanionsAndTruncatesForks) {
  TempDir dir;
  std::string file = dir / "f";
  testsupport::WriteFile(file, std::string());
  Info info;
  ASSERT_EQ(Read(file, &info), 0);
  EXPECT_FALSE(info.present);
  uint8_t fi[32] = {'A', 'P', 'P', 'L', 'h', 'q', 'x', 'r'};
  ASSERT_EQ(WriteFinderInfo(file, fi), 0);
  ASSERT_EQ(WriteResourceFork(file, 0, "0123456789", 10), 0);
  ASSERT_EQ(SetResourceForkLength(file, 3), 0);
  std::vector<uint8_t> rsrc;
  ASSERT_EQ(ReadWholeResourceFork(file, &rsrc), 0);
  EXPECT_EQ(std::string(rsrc.begin(), rsrc.end()), "012");
  ASSERT_EQ(Read(file, &info), 0);
  EXPECT_EQ(std::memcmp(info.finderInfo, fi, 32), 0);
  // Layout: Finder info at 50, resource fork right behind it at 82.
  auto raw = testsupport::ReadFile(dir / "._f");
  EXPECT_EQ(raw.size(), 82u + 3);
}

TEST(AppleDouble, RefusesEntriesPastTheEnd) {
  TempDir dir;
  std::string file = dir / "g";
  auto bytes = HandMadeCompanion();
  PutBE32(&bytes[26 + 8], 5000);  // resource fork length beyond the file
  testsupport::WriteFile(dir / "._g", bytes);
  Info info;
  EXPECT_EQ(Read(file, &info), EINVAL);
  size_t got = 1;
  char buf[8];
  EXPECT_EQ(ReadResourceFork(file, 0, buf, sizeof buf, &got), EINVAL);
  EXPECT_EQ(got, 0u);
}
