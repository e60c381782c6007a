// uidump on a file compiled from a source using every typed resource prints
// each resource as the source wrote it (compared with a checked-in text),
// and tells its usage for a wrong command line.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/TestSupport.h"

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

TEST(Uidump, ResourcesPrintsEveryTypeAsWritten) {
  testsupport::RunResult r = testsupport::Run({HALVIK_UIDUMP, "resources", HALVIK_EVERY_TYPE_RSRC});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string expected = Text(testsupport::ReadFile(HALVIK_SOURCE_DIR "/tools/uidump/tests/data/every-type.txt"));
  EXPECT_EQ(r.out, expected);
}

TEST(Uidump, ResourcesReadsAnIconFamilyFile) {
  testsupport::TempDir dir;
  const std::string path = dir / "small.icns";
  std::string family("icns\0\0\0\x14" "is32\0\0\0\x0c" "\1\2\3\4", 20);
  testsupport::WriteFile(path, family);
  testsupport::RunResult r = testsupport::Run({HALVIK_UIDUMP, "resources", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("resource 'icns' 0 {\n    'is32' {\n        hex \"01020304\"\n    }\n}\n"), std::string::npos) << r.out;
}

TEST(Uidump, WrongCommandLinesShowTheUsage) {
  EXPECT_EQ(testsupport::Run({HALVIK_UIDUMP}).exitCode, 2);
  testsupport::RunResult r = testsupport::Run({HALVIK_UIDUMP, "nonsense"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("uidump resources"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::Run({HALVIK_UIDUMP, "resources"}).exitCode, 2);
  r = testsupport::Run({HALVIK_UIDUMP, "resources", "/nonexistent/file"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("not a resource file"), std::string::npos) << r.err;
}
