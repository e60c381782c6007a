// The suite's layout in the build tree and under an installed root: the
// suite resource file beside the programs' folders, found from a program,
// carrying the about box in its resource fork; the install steps put it and
// the programs in place and leave the test programs out.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/files/AppleDouble.h"
#include "platform/files/Files.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/BigEndian.h"
#include "platform/toolbox/MemoryManager.h"
#include "tests/fixtures/TestSupport.h"
#include "ui/ZSuiteAbout.h"

namespace {

const std::string kSuiteFolder = HALVIK_SUITE_FOLDER;
const std::string kSuiteFileName = "Halvik Utilities Resources";
const std::vector<std::string> kPrograms = {HALVIK_BLOCKEDITOR};

FSSpec SpecOf(const std::string& hostPath) {
  FSRef ref;
  FSSpec spec{};
  EXPECT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(hostPath.c_str()), &ref, nullptr)) << hostPath;
  EXPECT_EQ(noErr, FSGetCatalogInfo(&ref, 0, nullptr, nullptr, &spec, nullptr));
  return spec;
}

std::string PString(ConstStringPtr s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// The type and creator in a file's companion, and whether its data fork is empty.
void ExpectSuiteFile(const std::string& path) {
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st)) << path;
  EXPECT_EQ(0, st.st_size) << "the data fork is empty";
  appledouble::Info info;
  ASSERT_EQ(0, appledouble::Read(path, &info));
  ASSERT_TRUE(info.present && info.hasResourceFork);
  EXPECT_EQ(kSuiteResourceFileType, GetBE32(info.finderInfo));
  EXPECT_EQ(kSuiteResourceFileCreator, GetBE32(info.finderInfo + 4));
}

}  // namespace

TEST(ShellsLayout, AProgramFindsTheSuiteFileWithTheAboutBox) {
  ExpectSuiteFile(kSuiteFolder + "/" + kSuiteFileName);
  const FSSpec folder = SpecOf(kSuiteFolder + "/" + kSuiteFileName);
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    FSSpec found{};
    ASSERT_TRUE(FindSuiteResourceFileAbove(SpecOf(program), &found));
    EXPECT_EQ(folder.vRefNum, found.vRefNum);
    EXPECT_EQ(folder.parID, found.parID);
    EXPECT_EQ(kSuiteFileName, PString(found.name));
  }

  const SInt16 file = OpenResFileAtPath((kSuiteFolder + "/" + kSuiteFileName).c_str(), kResFileResourceFork, fsRdPerm);
  ASSERT_GT(file, 0);
  struct Want {
    ResType type;
    ResID id;
  } wants[] = {{FourCC("PPob"), 1150}, {FourCC("WIND"), 1150}, {FourCC("TEXT"), 1150}, {FourCC("styl"), 1150},
               {FourCC("TEXT"), 1151}, {FourCC("styl"), 1151}, {FourCC("TEXT"), 1152}, {FourCC("styl"), 1152},
               {FourCC("STR#"), 1151}};
  for (const Want& w : wants) {
    Handle h = Get1Resource(w.type, w.id);
    EXPECT_NE(nullptr, h) << w.id;
    if (h && w.type == FourCC("STR#")) { EXPECT_EQ(4, GetBE16(reinterpret_cast<const UInt8*>(*h))); }
  }
  CloseResFile(file);
}

TEST(ShellsLayout, TheInstallStepsPlaceTheSuiteFileAndNoTestProgram) {
  // The suite's install script and the build's install rules.
  const std::vector<std::vector<std::string>> steps = {
      {HALVIK_SOURCE_DIR "/scripts/install-suite.sh", HALVIK_BINARY_DIR},
      {HALVIK_CMAKE, "--install", HALVIK_BINARY_DIR, "--prefix"},
  };
  for (std::vector<std::string> step : steps) {
    SCOPED_TRACE(step.front());
    testsupport::TempDir root;
    step.push_back(root.path());
    const auto run = testsupport::Run(step);
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string suite = root / "Applications/Halvik Utilities";
    ExpectSuiteFile(suite + "/" + kSuiteFileName);
    EXPECT_EQ(testsupport::ReadFile(kSuiteFolder + "/._" + kSuiteFileName),
              testsupport::ReadFile(suite + "/._" + kSuiteFileName));
    // Only what users run: the test programs laid out as programs of the
    // suite stay in the build tree.
    struct stat program;
    EXPECT_EQ(0, stat((suite + "/blockeditor/blockeditor").c_str(), &program)) << "the block editor is installed";
    for (const char* test : {"AEProbe", "LaunchProbe"}) {
      struct stat st;
      EXPECT_EQ(0, stat((kSuiteFolder + "/" + test).c_str(), &st)) << test << " is built";
      EXPECT_NE(0, stat((suite + "/" + test).c_str(), &st)) << test << " is a test tool";
    }
  }
}

// rez's resource-fork form, which makes the suite resource file: written
// whole or not at all, and a second run replaces the first.
TEST(ShellsLayout, RezWritesAResourceForkFileWholeOrNotAtAll) {
  testsupport::TempDir dir;
  const std::string good = dir / "good.r", bad = dir / "bad.r", out = dir / "Suite File";
  testsupport::WriteFile(good, std::string("resource 'STR ' 5 { \"five\" }\n"));
  testsupport::WriteFile(bad, std::string("resource 'STR ' 6 { 7 }\n"));
  struct stat st;

  struct Case {
    std::vector<std::string> args;
    int exitCode;
  } refused[] = {
      {{"--resource-fork", "RSRC", "Hqvb", "-o", out, good, bad}, 1},
      {{"--resource-fork", "RSR", "Hqvb", "-o", out, good}, 2},
      {{"--resource-fork", "RSRC", "-o", out, good}, 2},
  };
  for (Case& c : refused) {
    c.args.insert(c.args.begin(), HALVIK_REZ);
    EXPECT_EQ(c.exitCode, testsupport::Run(c.args).exitCode) << c.args[2];
    EXPECT_NE(0, stat(out.c_str(), &st));
    EXPECT_NE(0, stat(appledouble::CompanionPath(out).c_str(), &st));
  }

  for (const char* text : {"five", "cinq"}) {
    SCOPED_TRACE(text);
    testsupport::WriteFile(good, "resource 'STR ' 5 { \"" + std::string(text) + "\" }\n");
    const auto run = testsupport::Run({HALVIK_REZ, "--resource-fork", "RSRC", "Hqvb", "-o", out, good});
    ASSERT_EQ(0, run.exitCode) << run.err;
    ExpectSuiteFile(out);
    EXPECT_NE(0, stat((out + ".tmp").c_str(), &st));
    const SInt16 file = OpenResFileAtPath(out.c_str(), kResFileResourceFork, fsRdPerm);
    ASSERT_GT(file, 0);
    Handle h = Get1Resource(FourCC("STR "), 5);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(text, PString(reinterpret_cast<ConstStringPtr>(*h)));
    CloseResFile(file);
  }
}

// A relative platform root ends a program at once, before it writes
// anything (its process record, its claim on the terminal) under it.
TEST(ShellsLayout, AProgramRefusesARelativePlatformRoot) {
  const std::string relative = "shells-relative-root";
  for (const std::string& program : kPrograms) {
    SCOPED_TRACE(program);
    const auto run = testsupport::Run({program}, "", {{"HALVIK_ROOT", relative}});
    EXPECT_EQ(1, run.exitCode);
    EXPECT_NE(std::string::npos, run.err.find(relative)) << run.err;
    struct stat st;
    EXPECT_NE(0, stat(relative.c_str(), &st));
  }
}
