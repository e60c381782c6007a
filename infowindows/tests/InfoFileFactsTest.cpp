// The resource facts of the file and application windows on forks that are
// short, odd or damaged: each gives the defaults, never a read past the
// resource (the sanitizer build checks that part).
#include <gtest/gtest.h>

#include <memory>

#include "infowindows/FileInfoFacts.h"
#include "infowindows/tests/InfoFileSupport.h"
#include "platform/resources/MemoryForkStore.h"
#include "platform/resources/ResourceManager.h"

namespace {

using namespace infofile;

// Opens the bytes as a resource file in memory and returns what the reader finds. If the file does
// not open, the test is marked as failed and the caller gets untouched defaults.
FileResourceFacts FactsOf(const std::vector<UInt8>& fork) {
  const SInt16 saved = CurResFile();
  auto bytes = std::make_shared<std::vector<uint8_t>>(fork);
  const SInt16 file = OpenResFileWithStore(std::make_unique<MemoryForkStore>(bytes, false), fsRdPerm);
  FileResourceFacts facts;
  EXPECT_GT(file, 0);
  if (file > 0) {
    // The reader takes no file argument and works on the current resource file, so the new one is
    // made current first.
    UseResFile(file);
    ReadFileResourceFacts(&facts);
    CloseResFile(file);
  }
  // The current resource file is shared by the whole process, so the one found at the start is put
  // back on either path.
  UseResFile(saved);
  return facts;
}

// Puts the architecture code at bytes 32 to 35 of a zeroed block and then cuts it: length 36 keeps
// the whole code, 35 loses its last letter. The copy comes before the cut, so it always fits.
std::vector<UInt8> Fragments(const char* architecture, size_t length) {
  std::vector<UInt8> b(40, 0);
  std::memcpy(&b[32], architecture, 4);
  b.resize(length);
  return b;
}

TEST(InfoFileFacts, ShortAndOddResourcesGiveDefaults) {
  struct Case {
    const char* what;
    std::vector<Res> resources;
    bool version;
    bool sizes;
    bool editable;
    // Compared only when editable is true; the zeros in the other rows are fillers.
    UInt32 editableSize;
    bool m68k;
    bool ppc;
  };
  std::vector<UInt8> longPastEnd = VersResource("1.0", "1.0 long");
  // The long string "1.0 long" still claims eight characters, but only seven are left.
  longPastEnd.pop_back();
  // Byte 6 claims a short version of 40 characters and just one follows.
  std::vector<UInt8> shortPastEnd = {1, 0, 0x80, 0, 0, 0, 40, '1'};
  // 'SIZE' -1 feeds both the memory sizes and the editable size, while 'SIZE' 1 feeds only the
  // editable one. A 'SIZE' 0 of four bytes is passed over, not taken as the end of the search.
  const Case cases[] = {
      {"whole resources", {{kVersionResType, 1, VersResource("1.0", "1.0 long")},
                           {kSizeResType, -1, SizeResource(4096, 2048)},
                           {kFragmentResType, 0, Fragments("m68k", 36)}},
       true, true, true, 4096, true, false},
      {"long version past the end", {{kVersionResType, 1, longPastEnd}}, false, false, false, 0, false, false},
      {"short version past the end", {{kVersionResType, 1, shortPastEnd}}, false, false, false, 0, false, false},
      {"'vers' of six bytes", {{kVersionResType, 1, {1, 0, 0x80, 0, 0, 0}}}, false, false, false, 0, false, false},
      {"empty long version", {{kVersionResType, 1, VersResource("1.0", "")}}, false, false, false, 0, false, false},
      {"'SIZE' -1 of nine bytes", {{kSizeResType, -1, {0, 0, 0, 0, 16, 0, 0, 0, 8}}}, false, false, false, 0,
       false, false},
      {"short 'SIZE' 0 passes to 'SIZE' 1",
       {{kSizeResType, 0, {0, 0, 0, 1}}, {kSizeResType, 1, SizeResource(8192, 0)}}, false, false, true, 8192,
       false, false},
      {"'cfrg' of 35 bytes", {{kFragmentResType, 0, Fragments("pwpc", 35)}}, false, false, false, 0, false, false},
      {"'cfrg' of 36 bytes", {{kFragmentResType, 0, Fragments("pwpc", 36)}}, false, false, false, 0, false, true},
  };
  for (const Case& c : cases) {
    const FileResourceFacts f = FactsOf(BuildFork(c.resources));
    EXPECT_EQ(c.version, f.hasLongVersion) << c.what;
    EXPECT_EQ(c.sizes, f.hasMemorySizes) << c.what;
    EXPECT_EQ(c.editable, f.hasEditableSize) << c.what;
    if (c.editable) {
      EXPECT_EQ(c.editableSize, f.editableSize) << c.what;
    }
    EXPECT_EQ(c.m68k, f.firstFragment68K) << c.what;
    EXPECT_EQ(c.ppc, f.firstFragmentPPC) << c.what;
  }
}

class InfoFileFactsOnDisk : public InfoFileFixture {};

// A resource fork whose map points outside it cannot be opened: the window
// shows its defaults and no version.
TEST_F(InfoFileFactsOnDisk, DamagedMapGivesDefaults) {
  std::vector<UInt8> fork = BuildFork({{kVersionResType, 1, VersResource("2.0", "2.0 long")}});
  // Only the map's offset is spoiled. The version resource itself is whole, so its absence from
  // the facts is due to the map.
  PutBE32(&fork[4], UInt32(fork.size() + 100));  // the map's offset, past the end
  const FSSpec spec = MakeFile("Damaged", FourCC("TEXT"), 0, 0);
  ASSERT_EQ(0, appledouble::WriteWholeResourceFork(dir / "Damaged", fork));
  FileResourceFacts facts;
  // Set beforehand, so the check shows that loading clears old facts and does not merely leave
  // them alone.
  facts.hasLongVersion = true;
  LoadFileResourceFacts(spec, &facts);
  EXPECT_FALSE(facts.hasLongVersion);
  auto* w = Open<ZFileInfo>(25200, spec);
  EXPECT_EQ(InfoString(kInfoStrNone), PaneText(w, kInfoVersionPaneID));
}

}  // namespace
