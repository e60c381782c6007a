// The system resource file is in the chain from the start, with no file, and
// every resource of it and of the shared sources decodes; a program opens
// its own resource file read-only from beside its executable.
#include <gtest/gtest.h>

#include <string>

#include "platform/resources/ApplicationResources.h"
#include "platform/resources/CursorResources.h"
#include "platform/resources/IconResources.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/SystemResources.h"
#include "platform/resources/TextResources.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/resources/rez/RezPrinter.h"

// No resource file is opened here: cursors, icons and text traits must be available from the
// system file alone.
TEST(SystemResources, InTheChainFromTheStart) {
  // Get1Resource looks in the current file alone, so the system file has to be made current first.
  UseResFile(kSystemResFile);
  for (ResID id : {kSystemCursorIBeam, kSystemCursorCross, kSystemCursorPlus, kSystemCursorWatch}) {
    CursorRecord cursor;
    std::string why;
    EXPECT_EQ(ReadCursor(Get1Resource(kCursorType, id), &cursor, &why), noErr) << id << ": " << why;
  }
  size_t count = 0;
  const SystemIconEntry* icons = SystemIcons(&count);
  EXPECT_EQ(count, 11u);
  for (size_t i = 0; i < count; ++i) {
    IconFamily family;
    std::string why;
    ASSERT_EQ(ReadIconFamily(Get1Resource(kIconFamilyType, icons[i].familyID), &family, &why), noErr)
        << icons[i].name << ": " << why;
    // Both sizes must be present in each system icon.
    EXPECT_TRUE(family.hasLarge && family.hasSmall) << icons[i].name;
  }
  for (OSType type : {FourCC("help"), FourCC("asnd"), FourCC("dsnd"), FourCC("hdsk"), FourCC("lock"), FourCC("docu"),
                      FourCC("fldr"), FourCC("APPL"), FourCC("stop"), FourCC("note"), FourCC("caut")})
    EXPECT_NE(FindSystemIcon(type), nullptr);
  // An unknown type gives null and not some default icon.
  EXPECT_EQ(FindSystemIcon(FourCC("zzzz")), nullptr);
  TextTraitsRecord traits;
  ASSERT_EQ(ReadTextTraits(Get1Resource(kTextTraitsType, kSystemFontTextTraits), &traits), noErr);
  EXPECT_EQ(traits.fontNumber, 0);
  EXPECT_EQ(traits.mode, 1);
  // The system file is read-only.
  Handle h = NewHandle(1);
  AddResource(h, FourCC("TEST"), 1, nullptr);
  // Requires just that the add fails. The handle stays with the test, which disposes of it.
  EXPECT_NE(ResError(), noErr);
  DisposeHandle(h);
}

// Compiles the sources of each folder together and prints the result. A resource that its reader
// cannot decode is printed as a raw data block, so finding "data '" in the text means that one did
// not decode.
TEST(SystemResources, EveryResourceDecodes) {
  for (const char* folder : {"system", "shared"}) {
    // One compiler per folder, so an ID used in both folders is not taken for a duplicate.
    RezCompiler compiler;
    for (const char* file : {"Icons.r", "Cursors.r", "TextTraits.r", "BusyCursors.r"}) {
      std::string path = std::string(HALVIK_SOURCE_DIR "/resources/") + folder + "/" + file;
      // Not every folder has to hold all four files; one that cannot be opened is skipped.
      if (FILE* f = std::fopen(path.c_str(), "r")) {
        std::fclose(f);
        compiler.AddFile(path);
      }
    }
    std::string printed = PrintResources(compiler.Resources());
    EXPECT_EQ(printed.find("data '"), std::string::npos) << printed;
  }
}

// Follows the application's file reference from -1 through a failed open, a successful one and a
// repeated one. The failed open must leave -1 in place.
TEST(ApplicationResources, OpenedReadOnlyFromBesideTheExecutable) {
  ASSERT_EQ(LMGetCurApRefNum(), -1);
  EXPECT_EQ(OpenApplicationResourceFile("/nonexistent/program"), -1);
  EXPECT_EQ(ResError(), fnfErr);
  EXPECT_EQ(LMGetCurApRefNum(), -1);

  SInt16 ref = OpenApplicationResourceFile();  // platform_resources_tests.rsrc
  ASSERT_GT(ref, 0) << ResError();
  EXPECT_EQ(LMGetCurApRefNum(), ref);
  EXPECT_EQ(CurResFile(), ref);
  // Opening again gives back the same reference number.
  EXPECT_EQ(OpenApplicationResourceFile(), ref);
  AnimatedCursorRecord spinner, watch;
  ASSERT_EQ(ReadAnimatedCursor(Get1Resource(kAnimatedCursorType, 128), &spinner), noErr);
  ASSERT_EQ(ReadAnimatedCursor(Get1Resource(kAnimatedCursorType, 22800), &watch), noErr);
  for (const AnimatedCursorRecord* a : {&spinner, &watch}) {
    EXPECT_EQ(a->frames.size(), 4u);
    // An animated cursor holds just the IDs of its frames, so each one is looked up as a cursor
    // and decoded.
    for (SInt16 id : a->frames) {
      CursorRecord c;
      EXPECT_EQ(ReadCursor(Get1Resource(kCursorType, id), &c), noErr) << id;
    }
  }
  // The two animations have frames of their own.
  for (SInt16 a : spinner.frames)
    for (SInt16 b : watch.frames) EXPECT_NE(a, b);
  CursorRecord live;
  EXPECT_EQ(ReadCursor(Get1Resource(kCursorType, 22810), &live), noErr);
  // Read-only: changes are refused.
  Handle h = NewHandle(1);
  AddResource(h, FourCC("TEST"), 1, nullptr);
  // Adding goes to the current file, which is the application's file just opened.
  EXPECT_EQ(ResError(), addResFailed);
  DisposeHandle(h);
  CloseResFile(ref);
  // The reference number is global and no longer valid after the close. Setting it to -1 restores
  // the state that the test asserts at its start.
  LMSetCurApRefNum(-1);
}
