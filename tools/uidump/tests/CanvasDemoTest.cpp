// uidump canvas-demo prints the page of every canvas primitive as the
// checked-in text has it: a change to the canvas or the sampler that moves a
// cell shows here.
#include <gtest/gtest.h>

#include <string>

#include "tests/fixtures/TestSupport.h"

TEST(Uidump, CanvasDemoPrintsTheCheckedInPage) {
  testsupport::RunResult r = testsupport::Run({HALVIK_UIDUMP, "canvas-demo"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<uint8_t> bytes = testsupport::ReadFile(HALVIK_SOURCE_DIR "/tools/uidump/tests/data/canvas-demo.txt");
  EXPECT_EQ(r.out, std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(testsupport::Run({HALVIK_UIDUMP, "canvas-demo", "extra"}).exitCode, 2);
}
