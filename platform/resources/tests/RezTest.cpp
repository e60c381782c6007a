/*
 * Checks the rez compiler from three sides: the resource file it made during the build, the
 * messages it gives for wrong sources, and its command line run as a separate process. Compiled
 * output is read back through the Resource Manager and compared byte for byte. Wrong sources go to
 * a RezCompiler in memory, where a RezError carries position and reason in one message.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "platform/resources/ResourceForkFormat.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/resources/rez/RezToken.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Gives "" for a missing resource as well as for an empty one, so a test of an empty resource has
// to check the handle itself.
std::string Contents(Handle h) { return h && *h ? std::string(*h, size_t(GetHandleSize(h))) : std::string(); }

// Asks GetResInfo for the name alone by passing null for the ID and the type, then drops the
// length byte.
std::string Name(Handle h) {
  Str255 name;
  GetResInfo(h, nullptr, nullptr, name);
  return std::string(reinterpret_cast<char*>(name + 1), name[0]);
}

// The message of the error rez reports for `source`, or "" when it compiles.
std::string RezErrorMessage(const std::string& source) {
  // A new compiler for each source keeps resources of an earlier case from counting as duplicates.
  RezCompiler compiler;
  try {
    compiler.AddSource("t.r", source);
  } catch (const RezError& e) {
    return e.what();
  }
  return std::string();
}

}  // namespace

// The sample was compiled by rez at build time; every resource reads back
// with the bytes its body describes.
TEST(Rez, BuildTimeOutputReadsBack) {
  SInt16 ref = OpenResFileAtPath(HALVIK_SAMPLE_RSRC, kResFileDataFork, fsRdPerm);
  ASSERT_GT(ref, 0) << ResError();
  // 'STR#', 'STR ', 'vers', 'DATA' and 'ZERO'.
  EXPECT_EQ(Count1Types(), 5);

  Handle list = Get1Resource(FourCC("STR#"), 128);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Name(list), "Messages");
  EXPECT_EQ(GetResAttrs(list), resPurgeable);
  // A count of 4, then strings of 17 (0x11), 27 (0x1b), 0 and 6 bytes. The literal is split after
  // \x06 because the 'C' that follows is a hex digit and would be taken into the escape.
  EXPECT_EQ(Contents(list), std::string("\0\4", 2) + "\x11The disk is full." + "\x1bThe file \"x\" was not found." +
                            std::string("\0", 1) + "\x06" "Caf\x8E \xA9");

  EXPECT_EQ(Contents(Get1Resource(FourCC("STR "), 129)), "\x0cHello, world");

  // Version 2.1.3b12 in packed decimal: 02, then 13 for minor 1 and fix 3, 60 for beta and 12 for
  // the prerelease number. Two region bytes follow, then a short string of 8 bytes and a long one
  // of 16 (0x10).
  const std::string vers1 = std::string("\x02\x13\x60\x12\0\0", 6) + "\x08" "2.1.3b12" + "\x10" "2.1.3b12, \xA9 2004";
  EXPECT_EQ(Contents(Get1Resource(FourCC("vers"), 1)), vers1);
  // Major version 10 is written as 0x10, each digit in its own half byte, and 0x80 marks a final
  // release. The last two zeros are the lengths of two empty strings.
  EXPECT_EQ(Contents(Get1Resource(FourCC("vers"), 2)), std::string("\x10\x30\x80\0\0\0\0\0", 8));

  Handle data = Get1Resource(FourCC("DATA"), 0);
  EXPECT_EQ(GetResAttrs(data), resProtected | resPreload);
  EXPECT_EQ(Contents(data), std::string("\x00\x01\xff\xff\x12\x34\xff\xff\xff\xfe\x02" "ab" "cd\0" "ef" "TEXT\0\0", 24));

  Handle zero = Get1NamedResource(FourCC("ZERO"), reinterpret_cast<const unsigned char*>("\5empty"));
  // Contents could not tell an empty resource from a missing one, so the handle and its size are
  // checked instead.
  ASSERT_NE(zero, nullptr);
  ResID id = 0;
  GetResInfo(zero, &id, nullptr, nullptr);
  // The lowest ID a signed 16-bit number can hold.
  EXPECT_EQ(id, -32768);
  EXPECT_EQ(GetHandleSize(zero), 0);
  CloseResFile(ref);
}

TEST(Rez, ReportsWhereASourceIsWrong) {
  struct Case {
    const char* source;
    const char* where;  // file:line:column
    const char* says;
  };
  const Case cases[] = {
      {"resource 'STR ' 1 { \"a\" }\nresource 'STR ' 1 { \"b\" }", "t.r:2:17", "duplicate"},
      {"resource 'STR#' 1 (shiny) { }", "t.r:1:20", "unknown attribute"},
      {"resource 'STR' 1 { }", "t.r:1:10", "4 bytes"},
      {"resource 'STR ' 40000 { \"a\" }", "t.r:1:17", "out of range"},
      {"resource 'STR ' 1 { \"a\nb\" }", "t.r:1:23", "unterminated"},
      {"resource 'STR ' 1 { \"caf\xc3\xa9\" }", "t.r:1:25", "\\xHH"},
      {"data 'DATA' 1 { hex \"0g\" }", "t.r:1:21", "no hex digit"},
      {"data 'DATA' 1 { hex \"012\" }", "t.r:1:21", "even number"},
      {"data 'DATA' 1 { int8 256 }", "t.r:1:22", "out of range"},
      {"data 'DATA' 1 { float 1 }", "t.r:1:17", "data item"},
      {"resource 'vers' 1 { stage beta 1 }", "t.r:1:34", "needs a version"},
      {"resource 'vers' 1 { version 1.10 }", "t.r:1:29", "minor"},
      {"resource 'vers' 1 { version 1.2 colour 3 }", "t.r:1:33", "unknown 'vers' field"},
      {"resource 'STR ' 1 { \"a\" ", "t.r:1:25", "expected '}'"},
      {"resorce 'STR ' 1 { }", "t.r:1:1", "expected 'resource' or 'data'"},
  };
  for (const Case& c : cases) {
    std::string message = RezErrorMessage(c.source);
    // Searching backwards from position 0 can match just at the start, so this tests that the
    // message begins with the position.
    EXPECT_EQ(message.rfind(c.where, 0), 0u) << c.source << " -> " << message;
    EXPECT_NE(message.find(c.says), std::string::npos) << c.source << " -> " << message;
  }
  // A length byte can hold 255 at most. 256 characters are refused with that number in the
  // message, and substr(1) drops one to reach the longest text that compiles.
  std::string longText(256, 'x');
  EXPECT_NE(RezErrorMessage("resource 'STR ' 1 { \"" + longText + "\" }").find("255"), std::string::npos);
  EXPECT_EQ(RezErrorMessage("resource 'STR ' 1 { \"" + longText.substr(1) + "\" }"), "");
}

// A failure in one source must prevent the output file even when another source compiled. The
// second run replaces the bad source and must then write the resources of both.
TEST(Rez, CommandLineWritesOnlyWhenEverySourceCompiles) {
  testsupport::TempDir dir;
  std::string good = dir / "good.r", bad = dir / "bad.r", out = dir / "out.rsrc";
  testsupport::WriteFile(good, std::string("resource 'STR ' 5 \"five\" { \"5\" }\n"));
  testsupport::WriteFile(bad, std::string("resource 'STR ' 6 {\n  \"6\"\n  7\n}\n"));

  testsupport::RunResult r = testsupport::Run({HALVIK_REZ, "-o", out, good, bad});
  EXPECT_EQ(r.exitCode, 1);
  // The stray 7 stands on the third line after two spaces, hence 3:3.
  EXPECT_NE(r.err.find(bad + ":3:3:"), std::string::npos) << r.err;
  struct stat st;
  // The failed run must not leave a file behind, not even one with the contents of good.r.
  EXPECT_NE(stat(out.c_str(), &st), 0);

  r = testsupport::Run({HALVIK_REZ, "-o", out, good, HALVIK_SAMPLE_SOURCE});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  SInt16 ref = OpenResFileAtPath(out.c_str(), kResFileDataFork, fsRdPerm);
  ASSERT_GT(ref, 0);
  // Finds the name "five" although the case differs. The literal is split because "\15" would be
  // read as one octal escape.
  EXPECT_EQ(Contents(GetNamedResource(FourCC("STR "), reinterpret_cast<const unsigned char*>("\4FIVE"))), "\1" "5");
  EXPECT_EQ(Contents(Get1Resource(FourCC("STR "), 129)), "\x0cHello, world");
  CloseResFile(ref);
  // Called without arguments, rez ends with 2, which sets wrong usage apart from the 1 of a failed
  // compilation.
  EXPECT_EQ(testsupport::Run({HALVIK_REZ}).exitCode, 2);
}
