// The file dialogs on the platform's sample disk, attached and mounted
// under a private platform root: what they list is what independent readers
// list, and what they choose names the right items.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/ui/ZNavigation.h"
#include "platform/disks/DiskArbitration.h"
#include "platform/disks/DiskNamespace.h"
#include "platform/events/EventLoop.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/files/Files.h"
#include "platform/files/VolumeList.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/Windows.h"
#include "tests/fixtures/TestSupport.h"
#include "tools/sampledisk/SampleDisk.h"

namespace {

// Points at the hdiutil in the build directory, so a system tool of the same name on the PATH is
// not picked up.
const std::string kHdiutil = std::string(HALVIK_BINARY_DIR) + "/tools/hdiutil/hdiutil";

// Answers "?" when the ref has no path. That has no leading slash, so the mount point check in the
// tests fails and prints it.
std::string DiskPathOf(const FSRef& ref) {
  UInt8 path[4096];
  if (FSRefMakePath(&ref, path, sizeof path) != noErr) return "?";
  return reinterpret_cast<const char*>(path);
}

std::set<std::string> AsSet(const std::vector<std::string>& v) { return std::set<std::string>(v.begin(), v.end()); }

// The root's entries as sleuthkit lists them, without the volume's own files.
std::set<std::string> FlsRoot(const std::string& image, UInt64 startBytes) {
  std::set<std::string> names;
  // fls takes its offset in 512-byte sectors, so a volume starting at byte 32768 is passed as 64.
  std::istringstream in(
      testsupport::Run({"fls", "-f", "hfs", "-o", std::to_string(startBytes / 512), image}).out);
  for (std::string line; std::getline(in, line);) {
    // A line reads like "r/r 25:", a tab, then the name. The ID starts at index 4 and ends before
    // the colon, here at index 6, so two characters are taken and give 25.
    const size_t colon = line.find(':'), tab = line.find('\t');
    if (colon == std::string::npos || tab == std::string::npos || line.size() < 5) continue;
    const unsigned long id = std::stoul(line.substr(4, colon - 4));
    const std::string name = line.substr(tab + 1);
    // HFS Plus keeps catalog IDs below 16 for its own files, sleuthkit's virtual entries begin
    // with '$', and the private metadata folder's name begins with null characters. None of these
    // belongs in a comparison with the dialog.
    if (id < 16 || name.empty() || name[0] == '$' || name[0] == '\0' || name.find("HFS+ Private") != std::string::npos)
      continue;
    names.insert(name);
  }
  return names;
}

// The HFS volume's root as hfsutils lists it (its partition found by trying).
std::set<std::string> HlsRoot(const std::string& image, const std::string& home) {
  for (int partition = 1; partition <= 4; ++partition) {
    // hfsutils remembers the mounted volume in a file under HOME between commands. hmount, hls and
    // humount must therefore get the same HOME, and a temporary one leaves the user's own state
    // alone.
    const std::string env = "HOME=" + home;
    if (testsupport::Run({"env", env, "hmount", image, std::to_string(partition)}).exitCode != 0) continue;
    const std::string out = testsupport::Run({"env", env, "hls", "-1a"}).out;
    testsupport::Run({"env", env, "humount"});
    std::set<std::string> names;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) names.insert(line);
    return names;
  }
  // An empty set means that none of the four partitions mounted as HFS, so callers have to check
  // for the names they need.
  return {};
}

// Gives each test a new image with one HFS Plus and one HFS volume, attached through the hdiutil
// tool. Attach and Detach may alternate within a test. The BSD disk number can differ after each
// Attach, so Root works it out from the current one.
class ZNavigationDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // TearDown still runs after a skip. The disk number is then still -1, so Detach does nothing.
    if (!testsupport::HaveProgram("fls") || !testsupport::HaveProgram("hls")) GTEST_SKIP() << "no sleuthkit or hfsutils";
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    ResetScreens();
    ResetWindows();
    NavClearScriptedAnswers();
    SampleDiskOptions options;
    options.diskBytes = 24ull << 20;
    options.hfsBytes = 8ull << 20;
    std::string problem;
    ASSERT_EQ(MakeSampleDisk(image, options, &volumes, &problem), noErr) << problem;
    ASSERT_EQ(volumes.size(), 2u);
    // These pointers refer to elements of the vector, so it must not be changed after this line.
    for (const SampleVolume& v : volumes) (v.hfsPlus ? plus : hfs) = &v;
    ASSERT_TRUE(plus && hfs);
    Attach();
  }
  void TearDown() override {
    Detach();
    NavClearScriptedAnswers();
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }
  void Attach() {
    const testsupport::RunResult r = testsupport::Run({kHdiutil, "attach", image});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ASSERT_EQ(r.out.rfind("/dev/disk", 0), 0u) << r.out;
    // The prefix "/dev/disk" is nine characters, and stoi stops at the first non-digit, so output
    // beginning "/dev/disk4" gives 4.
    disk = std::stoi(r.out.substr(9));
    VolumeList::Instance().Refresh();
  }
  void Detach() {
    // Makes a second call harmless, as when TearDown follows a test that has already detached.
    if (disk < 0) return;
    testsupport::Run({kHdiutil, "detach", "disk" + std::to_string(disk)});
    disk = -1;
    VolumeList::Instance().Refresh();
  }
  // Works only while the disk is attached, since the mount point is looked up by the current disk
  // number and the volume's map index.
  FSRef Root(const SampleVolume& v) {
    const std::string point = DiskArbMountPoint(DiskNamespace::BSDName(disk, v.mapIndex));
    FSRef ref{};
    EXPECT_NE(point, "") << v.name;
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(point.c_str()), &ref, nullptr), noErr) << point;
    return ref;
  }
  // A get-file run from the root by keys (Escape first, to see the listing;
  // then Down to the first file and Return).
  std::vector<std::string> ListAndChoose(const SampleVolume& v, FSRef* chosen, bool* ok) {
    ZNavigationGet nav(0);
    nav.SetAllowInvisibleFiles(true);
    nav.SetDefaultLocationFSRef(Root(v));
    // Escape cancels this first run, hence the expected false, but the listing it filled can still
    // be read afterwards.
    PostKeyDown(0x1B, 0x35);
    FSRef ref;
    EXPECT_FALSE(nav.GetFileFSRef(&ref));
    const std::vector<std::string> listed = NavLastListing();
    // The first file: a name the sample disk wrote without the folder mark.
    size_t row = listed.size();
    // The sample disk's item list marks a root file as ":" plus its name, so only files match. The
    // outer loop ends once row is set, which keeps the first match in the dialog's order.
    for (size_t i = 0; i < listed.size() && row == listed.size(); ++i)
      for (const std::string& item : v.items)
        if (item == ":" + listed[i]) row = i;
    *ok = false;
    if (row == listed.size()) return listed;
    // Drops whatever the cancelled run left in the queue, so the second run sees only the keys
    // posted below.
    ResetEventQueue();
    // The first Down selects row 0, so reaching row 2 takes three presses, which is why the loop
    // includes row itself.
    for (size_t i = 0; i <= row; ++i) PostKeyDown(0x1F, 0x7D);
    PostKeyDown('\r', 0x24);
    *ok = nav.GetFileFSRef(chosen);
    return listed;
  }

  testsupport::ScopedPlatformRoot root;
  testsupport::TempDir dir{"znav-disk"};
  // Built from dir, which must stay declared above it because members are initialised in
  // declaration order.
  const std::string image = dir / "sample.img";
  std::vector<SampleVolume> volumes;
  const SampleVolume* plus = nullptr;
  const SampleVolume* hfs = nullptr;
  int disk = -1;
};

// Choose-file by keys lists each root as the independent readers do, and
// the chosen FSRef makes the file's path.
TEST_F(ZNavigationDisk, ChooseFileListsRootsAsIndependentReaders) {
  const std::set<std::string> fls = FlsRoot(image, plus->startBytes);
  ASSERT_FALSE(fls.empty());
  struct Case {
    const SampleVolume* volume;
    std::set<std::string> expected;
  } cases[] = {{plus, fls}, {hfs, {}}};
  // hfsutils opens the image file directly, so the volumes are unmounted first and attached again
  // before the dialogs run.
  Detach();
  cases[1].expected = HlsRoot(image, dir.path());
  ASSERT_FALSE(cases[1].expected.empty());
  Attach();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.volume->name);
    FSRef chosen;
    bool ok = false;
    const std::vector<std::string> listed = ListAndChoose(*c.volume, &chosen, &ok);
    // Compared as sets, because the tools and the dialog need not list in the same order.
    EXPECT_EQ(AsSet(listed), c.expected);
    ASSERT_TRUE(ok) << testing::PrintToString(listed) << testing::PrintToString(c.volume->items);
    HFSUniStr255 name;
    ASSERT_EQ(FSGetCatalogInfo(&chosen, kFSCatInfoNone, nullptr, &name, nullptr, nullptr), noErr);
    const std::string point = DiskArbMountPoint(DiskNamespace::BSDName(disk, c.volume->mapIndex));
    const std::string path = DiskPathOf(chosen);
    // rfind from position 0 is a prefix test: the file must lie below this volume's mount point,
    // not merely have the right name.
    EXPECT_EQ(path.rfind(point + "/", 0), 0u) << path;
    FSRef back;
    ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &back, nullptr), noErr);
    EXPECT_EQ(FSCompareFSRefs(&back, &chosen), noErr);
  }
}

// A file made where PutFileFSSpec chose on the HFS volume appears in hls;
// names the HFS volume cannot hold are refused; cancel and ChooseVolume.
TEST_F(ZNavigationDisk, PutFileOnHFSAndChooseVolume) {
  const FSRef hfsRoot = Root(*hfs);
  ZNavigationPut put(0, 'TEXT', 'ttxt');
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {"a:b", false},
      {std::string(32, 'n'), false},
      {"Saved by the dialog", true},
  };
  // Shared by the loop and FSpCreate below, so the accepted name must remain the last case or the
  // file would be created from a refused answer.
  FSSpec spec{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavPushScriptedAnswer(NavScriptedAnswer{false, {hfsRoot}, c.name, true});
    EXPECT_EQ(put.PutFileFSSpec(&spec), c.ok);
  }
  ASSERT_EQ(FSpCreate(&spec, 'ttxt', 'TEXT', 0), noErr);
  // HFS Plus holds 255 UTF-16 units and no ':' either.
  const FSRef plusRoot = Root(*plus);
  struct PlusCase {
    std::string name;
    bool ok;
  } plusCases[] = {{"a:b", false}, {std::string(255, 'n'), true}, {std::string(256, 'n'), false}};
  for (const PlusCase& c : plusCases) {
    SCOPED_TRACE(c.name.size());
    NavPushScriptedAnswer(NavScriptedAnswer{false, {plusRoot}, c.name, true});
    FSRef parent;
    HFSUniStr255 name;
    EXPECT_EQ(put.PutFileUnicode(&parent, &name), c.ok);
  }

  ZNavigationGet get(0);
  NavPushScriptedAnswer(NavScriptedAnswer{true, {}, "", true});
  EXPECT_EQ(get.ChooseVolume(), 0);
  NavPushScriptedAnswer(NavScriptedAnswer{false, {hfsRoot}, "", true});
  FSCatalogInfo info;
  ASSERT_EQ(FSGetCatalogInfo(&hfsRoot, kFSCatInfoVolume, &info, nullptr, nullptr, nullptr), noErr);
  // The dialog must answer the same reference number that the catalog gives for the volume's root.
  EXPECT_EQ(get.ChooseVolume(), info.volume);

  // Unmounting first lets hls read the new file from the image itself, independently of the
  // platform's file calls.
  Detach();
  const std::set<std::string> listed = HlsRoot(image, dir.path());
  EXPECT_EQ(listed.count("Saved by the dialog"), 1u);
}

}  // namespace
