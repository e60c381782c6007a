// Icons of files, folders and volumes through the File Manager, and icons
// registered from '.icns' files, under a private platform root.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "platform/resources/IconResources.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/ResourceManager.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/IconServices.h"
#include "platform/ui/canvas/tests/CanvasTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Both the 'ics#' and the 'icns' forms of a custom icon are stored under this ID, and the decoy
// uses it too, so the tests tell icons apart by phase and not by number.
constexpr ResID kCustomIconID = -16455;

// A 16 x 16 icon whose mask is all set and whose image is a checkerboard
// (none of the system icons look like it), shifted by `phase`.
MonoIcon Checkers(int phase) {
  MonoIcon icon{BitImage::Blank(16, 16), BitImage::Blank(16, 16)};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      icon.mask.SetPixel(x, y, true);
      // Phase 0 sets (0, 0) and phase 1 sets (1, 0). The two boards are exact complements, so a
      // plot that matches one cannot match the other.
      icon.image.SetPixel(x, y, (x + y + phase) % 2 == 0);
    }
  }
  return icon;
}

// The bytes serve twice: as the data of an 'ics#' resource and as the one member of the family
// built below.
std::vector<uint8_t> SmallIconBytes(int phase) {
  std::vector<uint8_t> out;
  WriteMonoIcon(Checkers(phase), &out);
  return out;
}

// The result is an 8-byte header (type and total length), then the member's own 8-byte header and
// its data. The damage cases of the last test patch bytes at fixed offsets, so a member added in
// front of this one would break them.
std::vector<uint8_t> FamilyBytes(int phase) {
  IconFamily family;
  family.elements.push_back({kSmallMonoIconType, SmallIconBytes(phase)});
  std::vector<uint8_t> out;
  WriteIconFamily(family, &out);
  return out;
}

// Which checkerboard a plot of the icon at 16 x 16 shows: 0 or 1, or -1 for
// anything else.
int PlottedPhase(IconRef icon) {
  // A new port for each call keeps the pixels of an earlier plot out of the comparison.
  ScratchPort port(16, 16);
  Rect r{0, 0, 16, 16};
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. If
  // plotting fails, the test is already marked as failed and the pixels are still compared.
  EXPECT_EQ(noErr, PlotIconRef(&r, kAlignNone, kTransformNone, kIconServicesNormalUsageFlag, icon));
  for (int phase : {0, 1}) {
    bool all = true;
    for (SInt16 y = 0; y < 16 && all; ++y) {
      for (SInt16 x = 0; x < 16 && all; ++x) {
        // Black counts as a set pixel and whatever else as a clear one, so a plot that drew
        // nothing on a white port fails at the first black square of either phase.
        bool black = port.Pixel(x, y) == 0x000000;
        all = black == ((x + y + phase) % 2 == 0);
      }
    }
    if (all) return phase;
  }
  return -1;
}

struct Resource {
  ResType type;
  ResID id;
  std::vector<uint8_t> bytes;
};

// Gives each test a private root to make files in and checks that the test gave back its icon
// references. `base` is the parent directory handed to Make().
class IconFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    Boolean isDir = false;
    ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(root.path().c_str()), &base, &isDir));
    // Taken as a baseline and compared for equality later, so icons that were live before the test
    // do no harm.
    live = LiveIconRefCount();
  }
  // A test that keeps one icon alive by mistake fails here, even if its own expectations held.
  void TearDown() override { EXPECT_EQ(live, LiveIconRefCount()); }

  // A file or folder in `parent` with Finder type, creator and flags, and
  // the given resources in its resource fork (a file's only).
  FSSpec Make(const FSRef& parent, const std::u16string& name, bool folder, OSType type, OSType creator,
              UInt16 flags, const std::vector<Resource>& resources = {}, FSRef* made = nullptr) {
    std::vector<UniChar> u(name.begin(), name.end());
    FSRef ref;
    if (folder) {
      EXPECT_EQ(noErr, FSCreateDirectoryUnicode(&parent, u.size(), u.data(), kFSCatInfoNone, nullptr, &ref, nullptr,
                                                nullptr));
    } else {
      EXPECT_EQ(noErr, FSCreateFileUnicode(&parent, u.size(), u.data(), kFSCatInfoNone, nullptr, &ref, nullptr));
    }
    // The Resource Manager calls below and GetIconRefFromFile() take an FSSpec, while creation
    // yields an FSRef, so both forms of the item are kept.
    FSSpec spec{};
    EXPECT_EQ(noErr, FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr));
    // Without resources no fork is created at all. The case of a custom icon flag on a file with
    // no fork depends on this.
    if (!resources.empty()) {
      FSpCreateResFile(&spec, creator, type, 0);
      EXPECT_EQ(noErr, ResError());
      // Opening a resource file makes it the current one, which is where AddResource() puts its
      // data. The former current file is noted so that it can be put back afterwards.
      SInt16 saved = CurResFile();
      SInt16 file = FSpOpenResFile(&spec, fsRdWrPerm);
      EXPECT_NE(-1, file);
      for (const Resource& r : resources) {
        // AddResource() hands the block to the open file's resource map, so it is not disposed of
        // here; closing the file writes it out and frees it.
        Handle h = NewHandle(Size(r.bytes.size()));
        if (!r.bytes.empty()) std::memcpy(*h, r.bytes.data(), r.bytes.size());
        AddResource(h, r.type, r.id, nullptr);
        EXPECT_EQ(noErr, ResError());
      }
      CloseResFile(file);
      // A test may hold another file open as the current one, as the decoy is, and it has to be so
      // again after Make() returns.
      UseResFile(saved);
    }
    // Written last, because FSpCreateResFile() sets a type and creator itself but knows nothing of
    // the flags. The flags lie at the same offset in a folder's Finder information, so one packing
    // serves both kinds of item.
    FSCatalogInfo info{};
    FInfo finder{type, creator, flags, {0, 0}, 0};
    PackFInfo(finder, info.finderInfo);
    EXPECT_EQ(noErr, FSSetCatalogInfo(&ref, kFSCatInfoFinderInfo, &info));
    if (made) *made = ref;
    return spec;
  }

  // The system icon of `type`, released at once (the registry keeps it
  // while the caller's reference lives).
  IconRef System(OSType type) {
    // The reference goes to the caller, who has to release it; if it is kept, the count in
    // TearDown() does not come out even.
    IconRef icon = nullptr;
    EXPECT_EQ(noErr, GetIconRef(kOnSystemDisk, kSystemIconsCreator, type, &icon));
    return icon;
  }

  testsupport::ScopedPlatformRoot root;
  FSRef base;
  size_t live = 0;
};

// Expected icons are compared by reference and not by picture: a lookup must answer with the very
// icon the registry already holds and add one owner to it.
TEST_F(IconFiles, ByTypeAndCreatorElseTheGenericIcons) {
  // An icon registered for ('Hlvk', 'TEXT') from a resource file.
  FSSpec iconFile = Make(base, u"icons", false, FourCC("rsrc"), FourCC("RSED"), 0,
                         {{kSmallMonoIconType, 300, SmallIconBytes(1)}});
  IconRef registered = nullptr;
  ASSERT_EQ(noErr, RegisterIconRefFromResource(FourCC("Hlvk"), FourCC("TEXT"), &iconFile, 300, &registered));
  EXPECT_EQ(1, PlottedPhase(registered));

  FSVolumeRefNum vol = 0;
  FSRef volumeRoot;
  // With an invalid volume number the call goes by index, so this finds the first volume without
  // knowing its number.
  ASSERT_EQ(noErr, FSGetVolumeInfo(kFSInvalidVolumeRefNum, 1, &vol, kFSVolInfoNone, nullptr, nullptr, &volumeRoot));
  FSSpec volume{};
  ASSERT_EQ(noErr, FSGetCatalogInfo(&volumeRoot, kFSCatInfoNone, nullptr, nullptr, &volume, nullptr));

  // These references are held through the whole loop, which keeps the icons alive, so that the
  // lookups can be compared with them and their owners counted.
  IconRef docu = System(FourCC("docu")), fldr = System(FourCC("fldr")), appl = System(FourCC("APPL")),
          hdsk = System(FourCC("hdsk"));
  struct Case {
    const char* what;
    FSSpec spec;
    IconRef expected;
    // The label is bits 1 to 3 of the Finder flags: 0x000E gives 7 and 0x0004 gives 2.
    SInt16 label;
  } cases[] = {
      {"registered type and creator", Make(base, u"Notes", false, FourCC("TEXT"), FourCC("Hlvk"), 0), registered, 0},
      {"unknown type", Make(base, u"Data", false, FourCC("BINA"), FourCC("????"), 0x000E), docu, 7},
      {"application", Make(base, u"Tool", false, FourCC("APPL"), FourCC("Tool"), 0x0004), appl, 2},
      {"folder", Make(base, u"Folder", true, 0, 0, 0), fldr, 0},
      {"volume", volume, hdsk, 0},
      // The flag without an icon in the fork (there is no fork at all).
      {"custom flag, no icon", Make(base, u"Plain", false, FourCC("TEXT"), FourCC("Hlvk"), kHasCustomIcon),
       registered, 0},
      // A damaged family and no 'ics#': the type and creator answer.
      {"custom flag, damaged icon",
       Make(base, u"Damaged", false, FourCC("BINA"), FourCC("????"), kHasCustomIcon,
            {{kIconFamilyType, kCustomIconID, {'i', 'c', 'n', 's', 0, 0, 0x40, 0}}}),
       docu, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IconRef icon = nullptr;
    // No case expects -1, so a label that was not filled in shows up.
    SInt16 label = -1;
    UInt16 before = 0, after = 0;
    GetIconRefOwners(c.expected, &before);
    ASSERT_EQ(noErr, GetIconRefFromFile(&c.spec, &icon, &label));
    EXPECT_EQ(c.expected, icon);
    EXPECT_EQ(c.label, label);
    GetIconRefOwners(c.expected, &after);
    EXPECT_EQ(before + 1, after);
    ReleaseIconRef(icon);
  }
  // `registered` is not among these: its one reference came from the registration, and
  // unregistering it below drops that.
  for (IconRef icon : {docu, fldr, appl, hdsk}) ReleaseIconRef(icon);
  UnregisterIconRef(FourCC("Hlvk"), FourCC("TEXT"));
  EXPECT_FALSE(IsValidIconRef(registered));

  FSSpec missing{};
  // A Pascal string: the first byte, 0x0C, is the length of the 12 characters after it.
  const UInt8 missingName[] = "\x0CNo such file";
  // fnfErr still leaves a usable spec that names the absent file, which is what the next call
  // needs.
  ASSERT_EQ(fnfErr, FSMakeFSSpec(iconFile.vRefNum, iconFile.parID, missingName, &missing));
  // Starts as a non-null value, so the null found afterwards proves that the failing call cleared
  // it.
  IconRef none = reinterpret_cast<IconRef>(1);
  EXPECT_NE(noErr, GetIconRefFromFile(&missing, &none, nullptr));
  EXPECT_EQ(nullptr, none);
}

TEST_F(IconFiles, CustomIconsFromTheItemsOwnResources) {
  // A -16455 icon elsewhere in the resource chain must not be taken for the
  // custom icon of a file that has none.
  FSSpec decoy = Make(base, u"decoy", false, FourCC("rsrc"), FourCC("RSED"), 0,
                      {{kSmallMonoIconType, kCustomIconID, SmallIconBytes(0)}});
  // Left open through the loop, so that a lookup through the whole chain would find it. It has
  // phase 0 and the cases expect 1 or -1, so an icon wrongly taken from it fails whichever case it
  // is.
  SInt16 decoyFile = FSpOpenResFile(&decoy, fsRdPerm);
  ASSERT_NE(-1, decoyFile);

  FSRef folderRef;
  FSSpec folder = Make(base, u"Custom folder", true, 0, 0, kHasCustomIcon, {}, &folderRef);
  // A folder has no fork of its own; its icon lies in the fork of this file inside it, whose name
  // ends in a carriage return.
  Make(folderRef, u"Icon\r", false, FourCC("icon"), FourCC("MACS"), 0x4000,
       {{kIconFamilyType, kCustomIconID, FamilyBytes(1)}});
  FSSpec bareFolder = Make(base, u"Flag only", true, 0, 0, kHasCustomIcon);

  struct Case {
    const char* what;
    FSSpec spec;
    int phase;  // -1: not a custom icon
  } cases[] = {
      {"'ics#' in the file's fork",
       Make(base, u"Small", false, FourCC("TEXT"), FourCC("Hlvk"), kHasCustomIcon,
            {{kSmallMonoIconType, kCustomIconID, SmallIconBytes(1)}}),
       1},
      {"'icns' in the file's fork",
       Make(base, u"Family", false, FourCC("TEXT"), FourCC("Hlvk"), kHasCustomIcon,
            {{kIconFamilyType, kCustomIconID, FamilyBytes(1)}}),
       1},
      {"icon present but the flag clear",
       Make(base, u"Unflagged", false, FourCC("TEXT"), FourCC("Hlvk"), 0,
            {{kSmallMonoIconType, kCustomIconID, SmallIconBytes(1)}}),
       -1},
      {"fork without the icon",
       Make(base, u"Other", false, FourCC("TEXT"), FourCC("Hlvk"), kHasCustomIcon,
            {{kSmallMonoIconType, 128, SmallIconBytes(1)}}),
       -1},
      {"folder with its icon file", folder, 1},
      {"folder with the flag only", bareFolder, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reading an item's fork must not leave another file current, or the caller's later resource
    // lookups would start in the wrong place.
    SInt16 chainBefore = CurResFile();
    IconRef icon = nullptr;
    ASSERT_EQ(noErr, GetIconRefFromFile(&c.spec, &icon, nullptr));
    EXPECT_EQ(chainBefore, CurResFile());
    EXPECT_TRUE(IsValidIconRef(icon));
    EXPECT_EQ(c.phase, PlottedPhase(icon));
    UInt16 owners = 0;
    GetIconRefOwners(icon, &owners);
    // A custom icon is not shared through the registry, so the release below ends it.
    if (c.phase >= 0) { EXPECT_EQ(1, owners); }  // the caller's alone
    ReleaseIconRef(icon);
  }
  CloseResFile(decoyFile);
}

TEST_F(IconFiles, RegisteredFromAnIcnsFile) {
  // Unlike Make(), this writes the data fork, where an '.icns' file keeps its family.
  auto write = [&](const std::u16string& name, const std::vector<uint8_t>& bytes) {
    std::vector<UniChar> u(name.begin(), name.end());
    FSRef ref;
    EXPECT_EQ(noErr, FSCreateFileUnicode(&base, u.size(), u.data(), kFSCatInfoNone, nullptr, &ref, nullptr));
    FSIORefNum fork = 0;
    HFSUniStr255 data;
    FSGetDataForkName(&data);
    EXPECT_EQ(noErr, FSOpenFork(&ref, data.length, data.unicode, fsRdWrPerm, &fork));
    ByteCount done = 0;
    // An empty vector may have no storage to point to, and the file is empty from its creation
    // anyway.
    if (!bytes.empty()) { EXPECT_EQ(noErr, FSWriteFork(fork, fsFromStart, 0, bytes.size(), bytes.data(), &done)); }
    FSCloseFork(fork);
    return ref;
  };
  FSRef good = write(u"Disk.icns", FamilyBytes(0));
  IconRef icon = nullptr;
  ASSERT_EQ(noErr, RegisterIconRefFromFSRef(FourCC("Hlvk"), FourCC("disk"), &good, &icon));
  EXPECT_EQ(0, PlottedPhase(icon));
  IconRef again = nullptr;
  ASSERT_EQ(noErr, GetIconRef(0, FourCC("Hlvk"), FourCC("disk"), &again));
  EXPECT_EQ(icon, again);
  ReleaseIconRef(again);

  // Damaged files are refused and leave the registration as it was.
  std::vector<uint8_t> truncated = FamilyBytes(1);
  truncated.resize(truncated.size() - 3);
  std::vector<uint8_t> lying = FamilyBytes(1);
  // The whole family is 80 bytes: 8 of header, then a member of 72 (8 of header, 64 of mask and
  // image). Bytes 4 to 7 hold the total, 0x50, so this makes it 0x7F50. Bytes 12 to 15 hold the
  // member's 0x48, which becomes 0x0948 below, and byte 11 is the last letter of the member's
  // type.
  lying[6] = 0x7F;  // a total length past the file
  std::vector<uint8_t> member = FamilyBytes(1);
  member[14] = 0x09;  // the member's length past the family
  std::vector<uint8_t> unknown = FamilyBytes(1);
  unknown[11] = 'X';  // a well-formed family with no member we can draw
  const std::pair<const char16_t*, std::vector<uint8_t>> bad[] = {
      {u"empty.icns", {}}, {u"short.icns", truncated}, {u"lying.icns", lying}, {u"member.icns", member}, {u"unknown.icns", unknown},
      {u"not.icns", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'c', 'o', 'n'}}};
  for (const auto& [name, bytes] : bad) {
    SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
    FSRef ref = write(name, bytes);
    IconRef refused = nullptr;
    // The creator and type are those of the good icon, so a refused file that still touched the
    // registry would disturb that entry.
    EXPECT_NE(noErr, RegisterIconRefFromFSRef(FourCC("Hlvk"), FourCC("disk"), &ref, &refused));
    EXPECT_EQ(nullptr, refused);
  }
  UInt16 owners = 0;
  GetIconRefOwners(icon, &owners);
  EXPECT_EQ(1, owners);
  // The damaged families were made with phase 1, so a 0 here shows that none of their images got
  // in.
  EXPECT_EQ(0, PlottedPhase(icon));
  IconRef noFile = nullptr;
  EXPECT_EQ(paramErr, RegisterIconRefFromFSRef(FourCC("Hlvk"), FourCC("disk"), nullptr, &noFile));
  // Here the registration's reference is dropped by a plain release, which ends the icon just as
  // unregistering does.
  ReleaseIconRef(icon);
  EXPECT_FALSE(IsValidIconRef(icon));
}

}  // namespace
