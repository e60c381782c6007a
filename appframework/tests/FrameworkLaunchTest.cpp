// The utility launcher against real child processes and folders under a
// private platform root: the launch event a launched sibling receives, a
// running sibling brought to the front, the search through the alias folder,
// the folders near a program and the Applications folder, the choose dialog
// nobody answers, the alias upkeep, and targets the launcher refuses.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "appframework/ZUtilityLaunch.h"
#include "foundation/AliasFileWriter.h"
#include "platform/events/AESocketTransport.h"
#include "platform/files/CFURL.h"
#include "platform/files/Folders.h"
#include "platform/resources/AliasFiles.h"
#include "platform/resources/ResourceFileSpecs.h"
#include "platform/resources/ResourceManager.h"
#include "platform/system/SystemActions.h"
#include "platform/ui/core/Navigation.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/core/tests/DialogsTestSupport.h"
#include "tests/fixtures/TestSupport.h"

namespace {

using namespace dialogs_test;

// InstallProbe sets no type or creator of its own, so the copied "._" companion has to carry this
// signature and kProbeType; otherwise a search by descriptor would not find the probe.
constexpr OSType kProbeSignature = 'HvkP';
constexpr OSType kProbeType = 'APPL';
// Starts with a slash because the tests append it directly to the platform root's path.
const char* const kAliasFolder = "/Library/Application Support/Halvik Solutions Support/Halvik Application Aliases";

// A file that does not exist yields an empty string, not an error. WaitForText relies on this
// while the child has yet to write its report, and so do the checks that nothing was launched.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Waits (up to 30 s) until the file holds `part`; a child that never comes
// fails the test rather than hanging it.
bool WaitForText(const std::string& path, const std::string& part) {
  // 600 rounds of 50 ms make the 30 seconds. The whole file is read again in each round, so a
  // marker that arrives in pieces is still found once it is complete.
  for (int i = 0; i < 600; ++i) {
    if (Contains(Slurp(path), part)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Paths are compared in this form so that a symbolic link above the temporary folder does not make
// two names of one file differ. A path that cannot be resolved comes back unchanged.
std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? real : path;
}

// The file must already exist, because a reference cannot be made for a missing path. On failure
// the result is a zeroed spec and no error is reported, so a wrong path shows up later, in the
// call that uses the spec.
FSSpec SpecOf(const std::string& path) {
  FSRef ref;
  FSSpec spec;
  std::memset(&spec, 0, sizeof spec);
  if (FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr)
    FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr);
  return spec;
}

// Any failure gives an empty string, which then fails the comparison with a real path in the
// calling test.
std::string PathOf(const FSSpec& spec) {
  FSRef ref;
  UInt8 path[PATH_MAX];
  if (FSpMakeFSRef(&spec, &ref) != noErr || FSRefMakePath(&ref, path, sizeof path) != noErr) return "";
  return reinterpret_cast<char*>(path);
}

// The probe program, with the companion the build wrote, copied into a
// folder (made under the platform root) as `name`.
std::string InstallProbe(const testsupport::ScopedPlatformRoot& root, const std::string& folder,
                         const std::string& name = "LaunchProbe") {
  std::string dir = root.MakeDir(folder);
  std::string built = HALVIK_LAUNCH_PROBE;
  // The companion lies beside the built program: for "/b/LaunchProbe" the last slash is at index
  // 2, so the first 3 characters "/b/" are kept and "._LaunchProbe" is added.
  std::string companion = built.substr(0, built.rfind('/') + 1) + "._LaunchProbe";
  // A copy installed before may still be running (text file busy): the new
  // one is a new file.
  std::remove((dir + "/" + name).c_str());
  testsupport::WriteFile(dir + "/" + name, testsupport::ReadFile(built));
  // The companion is renamed along with the program, since it belongs to the file whose name
  // follows the "._" prefix.
  testsupport::WriteFile(dir + "/._" + name, testsupport::ReadFile(companion));
  // The modes are set on each call, not just for a new file. Tests that install into the same
  // folder in a loop loosen the modes of program and folder, and this brings both back to 0755 for
  // the next round.
  chmod((dir + "/" + name).c_str(), 0755);
  chmod(dir.c_str(), 0755);
  // The resolved path is what the tests expect to see as argv in the child's report.
  return RealPath(dir + "/" + name);
}

UtilityDescriptor Descriptor(OSType type, OSType creator, const char* name) {
  UtilityDescriptor d;
  d.fileType = type;
  d.creator = creator;
  // The name is a Pascal string: "Launch Probe" stores 12 in the first byte and the characters
  // after it, with no terminating zero. A name over 255 characters would not fit the length byte.
  d.name[0] = UInt8(std::strlen(name));
  std::memcpy(d.name + 1, name, d.name[0]);
  return d;
}

// Takes two digits at a time, so "5257" gives 0x52 and 0x57. An odd last digit is dropped, and a
// pair that does not start with a hex digit makes std::stoul throw, which fails the test.
std::vector<UInt8> FromHex(const std::string& hex) {
  std::vector<UInt8> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(UInt8(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Returns 0 with a size of 0 when the event has no such parameter, so a test can check for absence
// by comparing with 0.
OSType TypeOfParam(const AppleEvent* event, AEKeyword key, Size* size) {
  DescType type = 0;
  *size = 0;
  if (AESizeOfParam(event, key, &type, size) != noErr) return 0;
  return type;
}

// A global, because the Apple event handler is a plain function. SetUp zeroes it for each test,
// and a loop that expects one quit per round must zero it again itself.
int gQuits = 0;
OSErr CountQuit(const AppleEvent*, AppleEvent*, SRefCon) {
  ++gQuits;
  return noErr;
}

// Sets a variable for as long as the object lives. A child copies the environment when it starts,
// so the object must exist before the launch. The end of the scope removes the variable and does
// not bring back an earlier value. The name pointer is kept, not copied, so it must outlive the
// object; the callers pass literals.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : fName(name) { setenv(name, value.c_str(), 1); }
  ~ScopedEnv() { unsetenv(fName); }

 private:
  const char* fName;
};

// A private platform root with the socket transport (it flattens the launch
// event into launch parameters) and a quit handler that counts.
class FrameworkLaunch : public DialogsFixture {
 protected:
  void SetUp() override {
    DialogsFixture::SetUp();
    root_ = std::make_unique<testsupport::ScopedPlatformRoot>();
    // The report lies inside the private root, so the root must be made first and each test starts
    // without a report.
    report_ = root_->path() + "/report";
    reportVar_ = std::make_unique<ScopedEnv>("PROBE_REPORT", report_);
    AEUseSocketTransport();
    gQuits = 0;
    AEInstallEventHandler(kCoreEventClass, kAEQuitApplication, CountQuit, 0, false);
    // Runs for each modal dialog shown. Item 2 is read with its parameter text filled in, so a
    // test can check the message as the user would see it.
    SetModalDialogShownHook([this](DialogRef d) {
      ++alerts_;
      alertText_ = SubstituteParamText(ItemText(d, 2));
    });
  }
  void TearDown() override {
    AERemoveEventHandler(kCoreEventClass, kAEQuitApplication, CountQuit, false);
    AEStopSocketTransport();
    // One blocking wait for each child counted by ChildReported, in whatever order they end. This
    // comes before the root is released, because the children write their report below it.
    for (int i = 0; i < children_; ++i) {
      int status = 0;
      waitpid(-1, &status, 0);
    }
    reportVar_.reset();
    root_.reset();
    DialogsFixture::TearDown();
  }
  // A launched child reported; it ends by itself and is reaped at the end.
  bool ChildReported(const std::string& part) {
    // Counted before the wait, so that a child whose text never arrives is still reaped in
    // TearDown. A test that waits for its child itself must not call this as well, or the count
    // would be one too high.
    ++children_;
    return WaitForText(report_, part);
  }
  std::unique_ptr<testsupport::ScopedPlatformRoot> root_;
  std::unique_ptr<ScopedEnv> reportVar_;
  std::string report_;
  int children_ = 0;
  int alerts_ = 0;
  std::string alertText_;
  ZUtilityLaunch launcher_;
};

}  // namespace

TEST(FrameworkLaunchReaders, DescriptorsAreReadWithinTheirBytes) {
  // The length is given because the bytes contain zeros. Layout: 2 bytes, type 4, creator 4, 4
  // more bytes, then two Pascal strings of 1+5 and 1+4, together 25. The first string therefore
  // begins at offset 14 and the second at 20, which is where the cut cases below are placed.
  const std::string full("\0\0APPLHvkP\0\0\0\0\x05Probe\x04Test", 25);
  struct Case {
    std::string bytes;
    bool ok;
    const char* menu;
  };
  const Case cases[] = {
      {full, true, "Test"},
      {std::string("\0\0APPLHvkP\0\0\0\0\x05Probe\0", 21), true, "Probe"},  // empty menu name: the name
      {full.substr(0, 24), false, ""},                                       // menu name cut short
      {full.substr(0, 20), false, ""},                                       // no menu name length
      {full.substr(0, 17), false, ""},                                       // name cut short
      {full.substr(0, 14), false, ""},                                       // no name length
      {"", false, ""},
  };
  for (const Case& c : cases) {
    UtilityDescriptor d;
    bool ok = ParseUtilityDescriptor(reinterpret_cast<const UInt8*>(c.bytes.data()), c.bytes.size(), &d);
    ASSERT_EQ(c.ok, ok) << c.bytes.size();
    // After a refusal the contents of the descriptor are not examined; just the return value
    // counts.
    if (!ok) continue;
    EXPECT_EQ(OSType('APPL'), d.fileType);
    EXPECT_EQ(OSType('HvkP'), d.creator);
    Str255 menu;
    GetUtilityMenuName(d, menu);
    EXPECT_EQ(c.menu, std::string(reinterpret_cast<char*>(menu + 1), menu[0]));
  }
}

TEST(FrameworkLaunchReaders, MenuListsStopAtTheirBytes) {
  struct Case {
    std::string bytes;
    std::vector<SInt8> numbers;
  };
  // The list is a big-endian 16-bit count followed by signed bytes: 00 03 0B FF 0C reads as 11,
  // -1, 12. A count of 5 with two bytes left yields those two, bytes beyond the count are ignored,
  // and a single byte is too short to hold a count.
  const Case cases[] = {
      {std::string("\0\x03\x0b\xff\x0c", 5), {11, -1, 12}},
      {std::string("\0\x05\x0b\x0c", 4), {11, 12}},  // count past the end
      {std::string("\x80\0\x0b", 3), {}},            // negative count
      {std::string("\0", 1), {}},
      {std::string("\0\x01\x0b\x0c", 4), {11}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.numbers, ParseUtilityMenuList(reinterpret_cast<const UInt8*>(c.bytes.data()), c.bytes.size()))
        << c.bytes.size();
}

TEST(FrameworkLaunchReaders, EachErrorPicksItsAlert) {
  // Several errors share an alert. Those without one of their own, including the positive value 1,
  // fall to 21004.
  const std::pair<OSErr, SInt16> cases[] = {
      {-108, 21003}, {-601, 21003}, {-605, 21003}, {-43, 21002}, {-47, 21005}, {-54, 21004}, {-36, 21004}, {1, 21004}};
  for (const auto& [error, alert] : cases) {
    EXPECT_EQ(alert, UtilityLaunchAlertFor(error).alertID) << error;
    // The general alert is the one that shows the error number, so the flag must be set for 21004
    // and clear for the others.
    EXPECT_EQ(alert == 21004, UtilityLaunchAlertFor(error).errorAsParam0) << error;
  }
}

TEST_F(FrameworkLaunch, LaunchEventNamesItsTargetAndItems) {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir.path() + "/item", "x");
  FSSpec item = SpecOf(dir.path() + "/item");

  for (bool running : {false, true}) {
    // The test process plays the sibling. Registered as 'HvkT' it is the running target of the
    // event built below; registered as 'HvkU' it leaves no 'HvkT' running, and the event has to
    // name the signature instead.
    ScopedProcessRegistration me(running ? 'HvkT' : 'HvkU', kProbeType, "Launch Tests");
    for (SInt16 items : {0, 1}) {
      AppleEvent event;
      // The item is passed in both rounds, so the count alone must decide whether the event
      // carries a list.
      ZUtilityLaunch::BuildLaunchEvent(&event, kProbeType, 'HvkT', items, &item);
      ASSERT_EQ(typeAppleEvent, event.descriptorType);
      OSType cls = 0, id = 0;
      DescType type;
      Size size;
      AEGetAttributePtr(&event, keyEventClassAttr, typeType, &type, &cls, 4, &size);
      AEGetAttributePtr(&event, keyEventIDAttr, typeType, &type, &id, 4, &size);
      EXPECT_EQ(OSType('RWae'), cls);
      EXPECT_EQ(OSType('RWlm'), id);

      AEDesc target;
      // The wildcard leaves the address in the form it was stored in. Asking for a definite type
      // could convert it and hide whether a process or a signature was named.
      ASSERT_EQ(noErr, AEGetAttributeDesc(&event, keyAddressAttr, typeWildCard, &target));
      if (running) {
        ProcessSerialNumber self, named{};
        GetCurrentProcess(&self);
        ASSERT_EQ(typeProcessSerialNumber, target.descriptorType);
        AEGetDescData(&target, &named, sizeof named);
        EXPECT_EQ(self.lowLongOfPSN, named.lowLongOfPSN);
      } else {
        OSType sig = 0;
        ASSERT_EQ(typeApplSignature, target.descriptorType);
        ASSERT_EQ(4, AEGetDescDataSize(&target));
        AEGetDescData(&target, &sig, 4);
        EXPECT_EQ(OSType('HvkT'), sig);
      }
      AEDisposeDesc(&target);

      EXPECT_EQ(typeApplSignature, TypeOfParam(&event, keyDirectObject, &size));
      EXPECT_EQ(4, size);
      if (items == 0) {
        // Without items the parameter is missing altogether, not present as an empty list.
        EXPECT_EQ(0u, TypeOfParam(&event, 'RWsl', &size));
      } else {
        AEDescList list;
        ASSERT_EQ(noErr, AEGetParamDesc(&event, 'RWsl', typeAEList, &list));
        long count = 0;
        AECountItems(&list, &count);
        EXPECT_EQ(1, count);
        AEKeyword key;
        AEDesc first;
        // Apple event lists count from 1, so this is the first item.
        ASSERT_EQ(noErr, AEGetNthDesc(&list, 1, typeWildCard, &key, &first));
        EXPECT_EQ(typeAlias, first.descriptorType);
        FSSpec back;
        AEDesc spec;
        // The item travels as an alias. It is turned back into a file spec so that its path can be
        // compared with the file it was made from.
        ASSERT_EQ(noErr, AECoerceDesc(&first, typeFSS, &spec));
        AEGetDescData(&spec, &back, sizeof back);
        EXPECT_EQ(RealPath(dir.path() + "/item"), RealPath(PathOf(back)));
        AEDisposeDesc(&spec);
        AEDisposeDesc(&first);
        AEDisposeDesc(&list);
      }
      AEDisposeDesc(&event);
    }
  }
}

TEST_F(FrameworkLaunch, LaunchedSiblingReceivesTheEventAndTheCallerQuits) {
  std::string probe = InstallProbe(*root_, "/Applications/Launch Probe");
  UtilityDescriptor d = Descriptor(kProbeType, kProbeSignature, "Launch Probe");
  ASSERT_EQ(noErr, launcher_.FindAndLaunchUtility(d, 11, 0, nullptr, false));
  // The argv and bytes lines are read from the report right after this wait, so the test relies on
  // the probe having written them by the time the marker appears.
  ASSERT_TRUE(ChildReported("terminal:")) << Slurp(report_);
  std::string report = Slurp(report_);
  EXPECT_TRUE(Contains(report, "argv: [" + probe + "]")) << report;
  // The quit request reaches CountQuit in this process, which counts it instead of ending the test
  // program.
  EXPECT_EQ(1, gQuits);

  // The parameters are the flattened 'RWae'/'RWlm' event aimed at the signature.
  size_t at = report.find("bytes=");
  ASSERT_NE(std::string::npos, at) << report;
  LaunchParameters parameters;
  parameters.what = 23;
  parameters.message = 'RWae';
  // The event ID is split over the two halves of the point: 'RWlm' is 0x52576C6D, so v takes
  // 0x5257 and h takes 0x6C6D. The class travels in message.
  parameters.where.v = SInt16(UInt32('RWlm') >> 16);
  parameters.where.h = SInt16(UInt32('RWlm') & 0xFFFF);
  // Takes the digits after the 6 characters of "bytes=" up to the line end. With the marker at 100
  // and the newline at 126, that is 20 digits from 106, or 10 bytes.
  parameters.messageBuffer = FromHex(report.substr(at + 6, report.find('\n', at) - at - 6));
  // 52576165 is 'RWae' in hex. The message above was filled in by hand, so this line is the proof
  // that the child received the same value.
  EXPECT_TRUE(Contains(report, "message=52576165")) << report;
  AppleEvent event;
  ASSERT_EQ(noErr, AEReadLaunchParameters(parameters, &event));
  OSType id = 0;
  DescType type;
  Size size;
  AEGetAttributePtr(&event, keyEventIDAttr, typeType, &type, &id, 4, &size);
  EXPECT_EQ(OSType('RWlm'), id);
  EXPECT_EQ(typeApplSignature, TypeOfParam(&event, keyDirectObject, &size));
  EXPECT_EQ(0u, TypeOfParam(&event, 'RWsl', &size));
  AEDisposeDesc(&event);
  EXPECT_EQ(0, alerts_);
}

TEST_F(FrameworkLaunch, RunningSiblingIsBroughtForwardNotLaunched) {
  std::string probe = InstallProbe(*root_, "/Applications/Launch Probe");
  std::string release = root_->path() + "/release";
  // Must be set before the launch so that the child inherits it. The probe then stays alive until
  // the file appears, which gives the launcher a running sibling to find.
  ScopedEnv wait("PROBE_WAIT_FILE", release);
  FSSpec spec = SpecOf(probe);
  ProcessSerialNumber psn{};
  ASSERT_EQ(noErr, ZUtilityLaunch::LaunchApplicationSpec(&spec, launchContinue | launchNoFileFlags, &psn));
  // The child has to be up before the second request, otherwise the launcher might not see it as
  // running and could start another.
  ASSERT_TRUE(WaitForText(report_, "B has the terminal")) << Slurp(report_);

  UtilityDescriptor d = Descriptor(kProbeType, kProbeSignature, "Launch Probe");
  EXPECT_EQ(noErr, launcher_.FindAndLaunchUtility(d, 11, 0, nullptr, false));
  EXPECT_EQ(1, gQuits);
  // Lets the child end. Without this file the waitpid below would block.
  testsupport::WriteFile(release, "go");
  int status = 0;
  // The low half of the process serial number is the child's process ID. The child is reaped here,
  // so it is not added to children_.
  EXPECT_EQ(pid_t(psn.lowLongOfPSN), waitpid(pid_t(psn.lowLongOfPSN), &status, 0));
  size_t launches = 0;
  std::string report = Slurp(report_);
  // Each start of the probe leaves an "argv:" in the report, so a second launch would raise the
  // count to 2.
  for (size_t at = report.find("argv:"); at != std::string::npos; at = report.find("argv:", at + 1)) ++launches;
  EXPECT_EQ(1u, launches) << report;
}

// The alias's target, refused or not; a refused one lets the search go on
// to the Applications folder's copy.
TEST_F(FrameworkLaunch, AliasTargetsMustBeSafeAndOfTheirKind) {
  struct Case {
    const char* what;
    mode_t programMode;
    mode_t folderMode;
    OSType creator;
    bool refused;
  };
  const Case cases[] = {
      {"sound", 0755, 0755, kProbeSignature, false},
      {"world-writable program", 0757, 0755, kProbeSignature, true},
      {"group-writable folder", 0755, 0775, kProbeSignature, true},
      {"other creator", 0755, 0755, 'HvkX', true},
  };
  ZUtilityLaunch launcher;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both copies are installed anew in each round, which also resets the creator and modes
    // changed by the round before. The different file names let argv show which of the two was
    // started.
    std::string aliased = InstallProbe(*root_, "/opt/probe", "AliasedProbe");
    std::string fallback = InstallProbe(*root_, "/Applications/Launch Probe");
    FSSpec target = SpecOf(aliased);
    FInfo finfo;
    ASSERT_EQ(noErr, FSpGetFInfo(&target, &finfo));
    finfo.fdCreator = c.creator;
    ASSERT_EQ(noErr, FSpSetFInfo(&target, &finfo));
    chmod(aliased.c_str(), c.programMode);
    chmod((root_->path() + "/opt/probe").c_str(), c.folderMode);

    FSSpec folder;
    SInt32 folderID;
    ASSERT_EQ(noErr, ZUtilityLaunch::GetUtilityAliasFolder(&folder, &folderID));
    FSSpec aliasFile;
    // The octal 014 is 12, the length of "Launch Probe".
    FSMakeFSSpec(folder.vRefNum, folderID, reinterpret_cast<ConstStr255Param>("\014Launch Probe"), &aliasFile);
    // The alias file itself keeps the expected creator in every round, so the lookup finds it each
    // time and the outcome depends on the target alone.
    ASSERT_EQ(noErr, CreateAliasFile(&target, &aliasFile, kUtilityAliasFileType, kProbeSignature, true, nullptr));

    // Text left from the previous round would satisfy the wait at once and show the wrong program,
    // so the report goes before each launch.
    std::remove(report_.c_str());
    gQuits = 0;
    UtilityDescriptor d = Descriptor(kProbeType, kProbeSignature, "Launch Probe");
    ASSERT_EQ(noErr, launcher.FindAndLaunchUtility(d, 11, 0, nullptr, false));
    ASSERT_TRUE(ChildReported("terminal:")) << Slurp(report_);
    EXPECT_TRUE(Contains(Slurp(report_), "argv: [" + (c.refused ? fallback : aliased) + "]")) << Slurp(report_);
    EXPECT_EQ(1, gQuits);
    FSpDelete(&aliasFile);
  }
}

TEST_F(FrameworkLaunch, ProgramsNearTheCallerAreFound) {
  // A caller in /opt/suite/Caller/: its folder, its subfolders, its parent
  // and the parent's subfolders are searched, nothing further down.
  std::string caller = InstallProbe(*root_, "/opt/suite/Caller", "Caller");
  FSSpec app = SpecOf(caller);
  struct Case {
    const char* folder;
    bool found;
  };
  // The last two rows mark the limits: two levels below the parent is too deep, and the parent's
  // own parent is too far up.
  const Case cases[] = {
      {"/opt/suite/Caller", true},
      {"/opt/suite/Caller/Sub", true},
      {"/opt/suite", true},
      {"/opt/suite/Other", true},
      {"/opt/suite/Other/Deeper", false},
      {"/opt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::string sibling = InstallProbe(*root_, c.folder, "Sibling");
    FSSpec self = SpecOf(sibling);
    FInfo finfo;
    FSpGetFInfo(&self, &finfo);
    // The sibling gets a creator of its own, so the caller, which is a probe of the same type in a
    // searched folder, cannot be taken for a match.
    finfo.fdCreator = 'HvkS';
    FSpSetFInfo(&self, &finfo);
    FSSpec found{};
    EXPECT_EQ(c.found ? noErr : fnfErr, FindUtilityNear(&app, kProbeType, 'HvkS', &found));
    if (c.found) { EXPECT_EQ(sibling, RealPath(PathOf(found))); }
    // A copy left in a searched folder would be found in the later rounds too, and the rows that
    // expect fnfErr would fail.
    FSpDelete(&self);
  }
}

// LaunchUtility looks up its descriptor by number: 13 belongs to 'Util' resource 21013. No program
// with creator 'HvkN' is installed, so the search ends at the choose dialog, and an unanswered
// dialog counts as neither a hand-over nor an error to report.
TEST_F(FrameworkLaunch, NobodyToChooseLeavesTheProgramRunningSilently) {
  UseResources(Slurp(std::string(HALVIK_SOURCE_DIR) + "/resources/shared/UtilityLaunch.r") +
               "resource 'Util' 21013 { int16 0 ostype 'APPL' ostype 'HvkN' int32 0 pstring \"Nowhere\" pstring \"\" }\n");
  launcher_.LaunchUtility(13, nullptr, 0, nullptr);
  EXPECT_EQ(0, gQuits);
  EXPECT_EQ(0, alerts_);
  EXPECT_FALSE(Contains(Slurp(report_), "argv:"));
}

WindowRef gOther = nullptr;
int gUpdates = 0;
// The callback for events of windows other than the dialog. It returns false for anything but an
// update, which leaves the event to the caller, and counts the updates of gOther.
Boolean DrawOther(EventRecord* event) {
  if (event->what != updateEvt) return false;
  WindowRef w = GetWindowFromEventMessage(event->message);
  if (w == gOther) ++gUpdates;
  // The BeginUpdate and EndUpdate pair clears the window's update region even though nothing is
  // drawn. Without it the same update event would keep coming back and gUpdates would go past 1.
  BeginUpdate(w);
  EndUpdate(w);
  return true;
}

// A launch that fails is reported by the alert of its error; meanwhile other
// windows are drawn through the caller's callback (updates come once no key
// waits; then nobody is left to answer).
TEST_F(FrameworkLaunch, ProgramThatCannotRunIsReported) {
  UseResources(Slurp(std::string(HALVIK_SOURCE_DIR) + "/resources/shared/UtilityLaunch.r") +
               "resource 'Util' 21011 { int16 0 ostype 'APPL' ostype 'HvkP' int32 0 pstring \"Launch Probe\" "
               "pstring \"\" }\n");
  std::string probe = InstallProbe(*root_, "/Applications/Launch Probe");
  chmod(probe.c_str(), 0644);  // not executable: the launch fails both times
  const Rect bounds{80, 80, 200, 300};
  gOther = NewCWindow(nullptr, &bounds, reinterpret_cast<ConstStr255Param>("\005Other"), true, 0,
                      kFirstWindowOfClass, false, 0);
  ASSERT_NE(nullptr, gOther);
  Rect all{};
  GetWindowPortBounds(gOther, &all);
  // Marks the whole window as needing a redraw, so that an update is pending when the alert runs
  // its event loop.
  InvalWindowRect(gOther, &all);
  gUpdates = 0;
  launcher_.LaunchUtility(11, DrawOther, 0, nullptr);
  EXPECT_EQ(0, gQuits);
  EXPECT_EQ(1, alerts_);
  EXPECT_EQ(1, gUpdates);
  // The text is matched up to the minus sign, so the test requires a negative error number but
  // does not fix which one.
  EXPECT_TRUE(Contains(alertText_, "Launch Probe could not be opened (error -")) << alertText_;
  DisposeWindow(gOther);
  // The pointer is global and outlives the test, so it must not go on naming a disposed window.
  gOther = nullptr;
}

// Follows one alias through its life: absent, written, left alone while it resolves, and rewritten
// once its record is stale or damaged. The process registers as 'HvkT', the creator in descriptor
// 21007, so utility number 7 stands for the test program itself.
TEST_F(FrameworkLaunch, OwnAliasIsWrittenRepairedAndLeftWhenSound) {
  UseResources("resource 'Util' 21007 { int16 0 ostype 'APPL' ostype 'HvkT' int32 0 pstring \"Launch Tests\" "
               "pstring \"\" }\n");
  ScopedProcessRegistration me('HvkT', kProbeType, "Launch Tests");
  ASSERT_EQ(noErr, me.result());
  FSSpec app;
  ASSERT_EQ(noErr, ZUtilityLaunch::GetApplicationSpecs(&app, nullptr));
  // On Linux this link leads to the running executable, which gives the expected path without
  // going through the launcher.
  std::string self = RealPath("/proc/self/exe");
  EXPECT_EQ(self, RealPath(PathOf(app)));
  FSSpec appFolder;
  ASSERT_EQ(noErr, ZUtilityLaunch::GetApplicationSpecs(nullptr, &appFolder));
  EXPECT_EQ(self.substr(0, self.rfind('/')), RealPath(PathOf(appFolder)));
  std::string name(reinterpret_cast<char*>(app.name + 1), app.name[0]);

  EXPECT_FALSE(ZUtilityLaunch::HasUtilityAlias(7));
  ASSERT_EQ(noErr, ZUtilityLaunch::WriteOwnUtilityAlias(7));
  std::string aliasPath = root_->path() + kAliasFolder + "/" + name;
  std::string companion = root_->path() + kAliasFolder + "/._" + name;
  for (const std::string& p : {aliasPath, companion}) {
    struct stat st;
    ASSERT_EQ(0, stat(p.c_str(), &st)) << p;
    // The mode must be exactly 0666 for both files. Under a common umask of 022 plain creation
    // would give 0644, so the writer has to set the mode itself.
    EXPECT_EQ(0666u, st.st_mode & 07777) << p;
    EXPECT_EQ(getuid(), st.st_uid) << p;
  }
  FSSpec aliasFile = SpecOf(aliasPath);
  FInfo finfo;
  ASSERT_EQ(noErr, FSpGetFInfo(&aliasFile, &finfo));
  EXPECT_EQ(OSType('fapa'), finfo.fdType);
  EXPECT_EQ(OSType('HvkT'), finfo.fdCreator);
  EXPECT_TRUE(finfo.fdFlags & kIsAlias);
  // Opening a resource file makes it the current one, so the previous one is remembered and put
  // back after the close. Get1Resource below searches just the current file, which ensures the
  // record comes from the alias file.
  SInt16 saved = CurResFile();
  SInt16 ref = FSpOpenResFile(&aliasFile, fsRdPerm);
  ASSERT_GT(ref, 0);
  Handle alis = Get1Resource('alis', 0);
  ASSERT_NE(nullptr, alis);
  ResID id;
  ResType type;
  Str255 resName;
  GetResInfo(alis, &id, &type, resName);
  EXPECT_EQ(name, std::string(reinterpret_cast<char*>(resName + 1), resName[0]));
  CloseResFile(ref);
  UseResFile(saved);
  EXPECT_TRUE(ZUtilityLaunch::HasUtilityAlias(7));
  FSSpec resolved = aliasFile;
  // Both flags start with the opposite of the expected value, so the call has to set them for the
  // check on isFolder to pass.
  Boolean isFolder = true, wasAliased = false;
  ASSERT_EQ(noErr, ResolveAliasFileWithMountFlags(&resolved, true, &isFolder, &wasAliased, kResolveAliasFileNoUI));
  EXPECT_EQ(self, RealPath(PathOf(resolved)));
  EXPECT_FALSE(isFolder);
  // Resolving replaces the spec with that of the target, so each new attempt has to start from a
  // fresh copy of the alias file's spec.
  resolved = aliasFile;
  EXPECT_EQ(paramErr, ResolveAliasFileWithMountFlags(&resolved, true, &isFolder, &wasAliased, 0x100));

  // Sound: not written again.
  std::vector<uint8_t> before = testsupport::ReadFile(companion);
  // The mode serves as a marker. Rewriting the same content would go unnoticed in a byte
  // comparison, but it would bring back 0666; finding 0644 afterwards shows that the file was not
  // touched.
  chmod(companion.c_str(), 0644);
  ASSERT_EQ(noErr, ZUtilityLaunch::WriteOwnUtilityAlias(7));
  EXPECT_EQ(before, testsupport::ReadFile(companion));
  struct stat st;
  stat(companion.c_str(), &st);
  EXPECT_EQ(0644u, st.st_mode & 07777);

  // Stale (its target gone) and damaged records are rewritten in place.
  testsupport::TempDir gone;
  testsupport::WriteFile(gone.path() + "/old", "x");
  FSSpec old = SpecOf(gone.path() + "/old");
  AliasHandle stale = nullptr;
  // The record is made while the file exists and the file is removed afterwards, which leaves a
  // well-formed alias that leads nowhere.
  ASSERT_EQ(noErr, NewAlias(nullptr, &old, &stale));
  Boolean owned = false;
  ASSERT_EQ(noErr, WriteAliasResource(&aliasFile, stale, &owned));
  // The owned flag tells whether the resource file took over the handle. If it did not, the handle
  // still belongs to the test and must be disposed of here.
  if (!owned) DisposeHandle(reinterpret_cast<Handle>(stale));
  std::remove((gone.path() + "/old").c_str());
  Handle junk = NewHandle(3);
  std::memset(*junk, 0xEE, 3);
  // The null round uses the stale record already in the file; the second round replaces the
  // repaired record with three junk bytes.
  for (Handle record : {static_cast<Handle>(nullptr), junk}) {
    if (record) {
      ASSERT_EQ(noErr, WriteAliasResource(&aliasFile, reinterpret_cast<AliasHandle>(record), &owned));
      if (!owned) DisposeHandle(record);
    }
    resolved = aliasFile;
    // Confirms that the alias is really broken before the repair, so the success below cannot come
    // from the earlier state.
    EXPECT_NE(noErr, ResolveAliasFile(&resolved, true, &isFolder, &wasAliased));
    ASSERT_EQ(noErr, ZUtilityLaunch::WriteOwnUtilityAlias(7));
    resolved = aliasFile;
    ASSERT_EQ(noErr, ResolveAliasFile(&resolved, true, &isFolder, &wasAliased));
    EXPECT_EQ(self, RealPath(PathOf(resolved)));
    stat(companion.c_str(), &st);
    EXPECT_EQ(0666u, st.st_mode & 07777);
  }
}

// The full HFS-style path ("Volume:folder:name") of a POSIX path.
std::string HfsPathOf(const std::string& posix) {
  std::string out;
  CFURLRef url = CFURLCreateWithPOSIXPath(posix, false);
  if (!url) return out;
  if (CFStringRef path = CFURLCopyFileSystemPath(url, kCFURLHFSPathStyle)) {
    CFStringCopyUTF8(path, &out);
    CFRelease(path);
  }
  CFRelease(url);
  return out;
}

// A path names anything: only a safely placed application is started.
TEST_F(FrameworkLaunch, LaunchByPathStartsOnlySafeApplications) {
  struct Case {
    const char* what;
    const char* name;  // under the folder; the probe is installed as "Probe"
    mode_t programMode;
    mode_t folderMode;
    OSType type;
    OSErr result;
  };
  const Case cases[] = {
      {"sound", "Probe", 0755, 0755, 'APPL', noErr},
      {"missing", "Absent", 0755, 0755, 'APPL', fnfErr},
      {"world-writable program", "Probe", 0757, 0755, 'APPL', permErr},
      {"group-writable folder", "Probe", 0755, 0775, 'APPL', permErr},
      {"not an application", "Probe", 0755, 0755, 'TEXT', permErr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string probe = InstallProbe(*root_, "/opt/bypath", "Probe");
    std::string folder = probe.substr(0, probe.rfind('/'));
    FSSpec spec = SpecOf(probe);
    FInfo finfo;
    ASSERT_EQ(noErr, FSpGetFInfo(&spec, &finfo));
    finfo.fdType = c.type;
    ASSERT_EQ(noErr, FSpSetFInfo(&spec, &finfo));
    chmod(probe.c_str(), c.programMode);
    chmod(folder.c_str(), c.folderMode);
    std::remove(report_.c_str());

    // The folder is converted and the name added after a colon, so that the missing case can name
    // a file that does not exist.
    std::string path = HfsPathOf(folder) + ":" + c.name;
    // The path goes into a Pascal string whose length is one byte; a longer temporary path would
    // be cut off silently.
    ASSERT_LE(path.size(), 255u) << path;
    Str255 name;
    name[0] = UInt8(path.size());
    std::memcpy(name + 1, path.data(), path.size());
    ProcessSerialNumber psn{0, 0};
    EXPECT_EQ(c.result, ZUtilityLaunch::LaunchApplicationByPath(name, -1, &psn));
    if (c.result == noErr) {
      EXPECT_NE(0u, psn.lowLongOfPSN);
      ASSERT_TRUE(ChildReported("terminal:")) << Slurp(report_);
      EXPECT_TRUE(Contains(Slurp(report_), "argv: [" + probe + "]")) << Slurp(report_);
    } else {
      // That nothing starts cannot be waited for, so a child started by mistake gets 100 ms to
      // write its report before the check.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      EXPECT_FALSE(Contains(Slurp(report_), "argv:")) << Slurp(report_);
    }
  }
  EXPECT_EQ(0, gQuits) << "launching by path is no hand-over";
}

TEST_F(FrameworkLaunch, SystemRequestsAreLoggedNotCarriedOut) {
  EXPECT_TRUE(ZUtilityLaunch::RequestShutDown());
  EXPECT_TRUE(ZUtilityLaunch::RequestRestart());
  EXPECT_TRUE(ZUtilityLaunch::RequestLogOut());
  // One entry for each request; the count of three presumes a log that is empty when the test
  // begins.
  EXPECT_EQ(3u, ReadSystemActionLog().size());
}

// What the launcher accepts from a shared alias or a folder search: a file of
// the descriptor's type and creator, or a bundle of its signature, owned by
// the user or root, and neither it nor its folder writable by group or others.
TEST(FrameworkLaunchTargets, OnlySafeTargetsOfTheirKind) {
  testsupport::TempDir dir;
  std::string folder = RealPath(dir.path()) + "/apps";
  testsupport::MakeDirs(folder + "/Tool.app/Contents/MacOS");
  // The bundle states its type and signature in this property list, whereas the plain file below
  // gets them as Finder information.
  testsupport::WriteFile(folder + "/Tool.app/Contents/Info.plist",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                         "<key>CFBundlePackageType</key><string>APPL</string>"
                         "<key>CFBundleExecutable</key><string>Tool</string>"
                         "<key>CFBundleSignature</key><string>HvkB</string></dict></plist>\n");
  testsupport::WriteFile(folder + "/Tool.app/Contents/MacOS/Tool", "#");
  testsupport::WriteFile(folder + "/tool", "#");
  FSSpec file = SpecOf(folder + "/tool");
  FInfo finfo{};
  finfo.fdType = 'APPL';
  finfo.fdCreator = 'HvkF';
  ASSERT_EQ(noErr, FSpSetFInfo(&file, &finfo));
  FSSpec bundle = SpecOf(folder + "/Tool.app");

  struct Case {
    const char* what;
    const FSSpec* target;
    const char* path;
    mode_t mode;
    mode_t folderMode;
    OSType type, creator;
    bool trusted;
  };
  // Each refused row departs from an accepted one in a single respect. For the bundle, the mode is
  // also applied to parts inside it: the executable, its folder and the property list each have to
  // be closed to other writers. The sticky bit of 01777 does not make a writable folder
  // acceptable.
  const Case cases[] = {
      {"file", &file, "/tool", 0755, 0755, 'APPL', 'HvkF', true},
      {"file of another creator", &file, "/tool", 0755, 0755, 'APPL', 'HvkX', false},
      {"file of another type", &file, "/tool", 0755, 0755, 'APPX', 'HvkF', false},
      {"group-writable file", &file, "/tool", 0775, 0755, 'APPL', 'HvkF', false},
      {"world-writable file", &file, "/tool", 0757, 0755, 'APPL', 'HvkF', false},
      {"world-writable folder", &file, "/tool", 0755, 01777, 'APPL', 'HvkF', false},
      {"bundle", &bundle, "/Tool.app", 0755, 0755, 'APPL', 'HvkB', true},
      {"bundle of another signature", &bundle, "/Tool.app", 0755, 0755, 'APPL', 'HvkF', false},
      {"world-writable bundle", &bundle, "/Tool.app", 0777, 0755, 'APPL', 'HvkB', false},
      {"world-writable executable", &bundle, "/Tool.app/Contents/MacOS/Tool", 0757, 0755, 'APPL', 'HvkB', false},
      {"group-writable executables' folder", &bundle, "/Tool.app/Contents/MacOS", 0775, 0755, 'APPL', 'HvkB', false},
      {"world-writable information", &bundle, "/Tool.app/Contents/Info.plist", 0646, 0755, 'APPL', 'HvkB', false},
  };
  for (const Case& c : cases) {
    chmod((folder + c.path).c_str(), c.mode);
    chmod(folder.c_str(), c.folderMode);
    EXPECT_EQ(c.trusted, IsTrustedUtilityTarget(c.target, c.type, c.creator)) << c.what;
    // Puts the changed item back to 0755, so that the next row fails or passes through its own
    // change alone.
    chmod((folder + c.path).c_str(), 0755);
  }
  chmod(folder.c_str(), 0755);
  // Changing a file's owner needs root, so for other users the test ends here.
  if (!testsupport::IsRoot()) return;
  // Someone else's program is refused even when nobody else may write it.
  ASSERT_EQ(0, chown((folder + "/tool").c_str(), 12345, 12345));
  EXPECT_FALSE(IsTrustedUtilityTarget(&file, 'APPL', 'HvkF'));
}

TEST_F(FrameworkLaunch, ChosenProgramIsLaunchedAndTheDialogShowsOnlyItsKind) {
  UseResources(Slurp(std::string(HALVIK_SOURCE_DIR) + "/resources/shared/UtilityLaunch.r"));
  // This folder is not among those searched and no alias leads to it, so the launcher has to reach
  // the choose dialog.
  std::string chosen = InstallProbe(*root_, "/opt/chosen");
  std::string other = InstallProbe(*root_, "/opt/chosen", "Other");
  root_->MakeDir("/opt/chosen/Folder");
  FSSpec otherSpec = SpecOf(other);
  FInfo finfo;
  ASSERT_EQ(noErr, FSpGetFInfo(&otherSpec, &finfo));
  // The second program differs in its creator alone, which is enough to keep it out of the
  // dialog's list.
  finfo.fdCreator = 'HvkX';
  ASSERT_EQ(noErr, FSpSetFInfo(&otherSpec, &finfo));

  NavScriptedAnswer answer;
  FSRef ref;
  ASSERT_EQ(noErr, FSPathMakeRef(reinterpret_cast<const UInt8*>(chosen.c_str()), &ref, nullptr));
  answer.items.push_back(ref);
  // The answer is queued before the launch because the dialog opens and closes within the call
  // below.
  NavPushScriptedAnswer(answer);
  UtilityDescriptor d = Descriptor(kProbeType, kProbeSignature, "Launch Probe");
  EXPECT_EQ(noErr, launcher_.FindAndLaunchUtility(d, 11, 0, nullptr, false));
  NavClearScriptedAnswers();
  ASSERT_TRUE(ChildReported("terminal:")) << Slurp(report_);
  EXPECT_TRUE(Contains(Slurp(report_), "argv: [" + chosen + "]")) << Slurp(report_);
  EXPECT_EQ(1, gQuits);
  std::vector<std::string> listed = NavLastListing();
  // Folders stay in the list so that the user can move through them. "Other" is filtered out, and
  // the "._" companions do not show either.
  EXPECT_EQ((std::vector<std::string>{"Folder", "LaunchProbe"}), listed);
}

// The alias folder is made open to every user (sticky); a file in its place
// is an error. Alias files are found by creator with either alias type; one
// naming a folder is found but not usable.
TEST_F(FrameworkLaunch, AliasFolderAndLookups) {
  // The descriptors for utility numbers 3, 11 and 12: a folder behind the alias, a program behind
  // it, and no alias at all.
  UseResources(
      "resource 'Util' 21003 { int16 0 ostype 'APPL' ostype 'HvkC' int32 0 pstring \"Folder Tool\" pstring \"\" }\n"
      "resource 'Util' 21011 { int16 0 ostype 'APPL' ostype 'HvkP' int32 0 pstring \"Launch Probe\" pstring \"\" }\n"
      "resource 'Util' 21012 { int16 0 ostype 'APPL' ostype 'HvkW' int32 0 pstring \"Nowhere\" pstring \"\" }\n");
  EXPECT_FALSE(ZUtilityLaunch::HasUsableCoreUtilityAlias());
  FSSpec folder;
  SInt32 folderID = 0;
  ASSERT_EQ(noErr, ZUtilityLaunch::GetUtilityAliasFolder(&folder, &folderID));
  struct stat st;
  ASSERT_EQ(0, stat((root_->path() + kAliasFolder).c_str(), &st));
  EXPECT_EQ(01777u, st.st_mode & 07777);

  std::string probe = InstallProbe(*root_, "/opt/probe");
  // A bare folder despite its name: with no property list inside, it does not count as an
  // application.
  std::string bundle = root_->MakeDir("/opt/Tool.app");
  FSSpec probeSpec = SpecOf(probe), bundleSpec = SpecOf(bundle), aliasFile;
  FSMakeFSSpec(folder.vRefNum, folderID, reinterpret_cast<ConstStr255Param>("\003Old"), &aliasFile);
  // The alias is called "Old" while the descriptor says "Launch Probe", so finding it proves that
  // the lookup goes by creator and not by file name.
  ASSERT_EQ(noErr, CreateAliasFile(&probeSpec, &aliasFile, kUtilityAliasOtherFileType, 'HvkP', true, nullptr));
  FSMakeFSSpec(folder.vRefNum, folderID, reinterpret_cast<ConstStr255Param>("\004Tool"), &aliasFile);
  ASSERT_EQ(noErr, CreateAliasFile(&bundleSpec, &aliasFile, kUtilityAliasFileType, 'HvkC', true, nullptr));

  struct Case {
    UInt8 number;
    bool has, usable;
  };
  for (const Case& c : {Case{11, true, true}, Case{3, true, false}, Case{12, false, false}}) {
    EXPECT_EQ(c.has, bool(ZUtilityLaunch::HasUtilityAlias(c.number))) << int(c.number);
    EXPECT_EQ(c.usable, bool(ZUtilityLaunch::IsUtilityAliasUsable(c.number))) << int(c.number);
  }
  // 3 comes first but names a folder; 11 is usable.
  EXPECT_TRUE(ZUtilityLaunch::HasUsableCoreUtilityAlias());

  // Something else where the folder should be.
  std::string aliases = root_->path() + kAliasFolder;
  ASSERT_EQ(0, testsupport::Run({"rm", "-rf", aliases}).exitCode);
  testsupport::WriteFile(aliases, "not a folder");
  EXPECT_EQ(dirNFErr, ZUtilityLaunch::GetUtilityAliasFolder(&folder, &folderID));
  EXPECT_FALSE(ZUtilityLaunch::HasUsableCoreUtilityAlias());
}

// Anyone may put files in the alias folder: a link planted where the alias
// file or its companion goes is never written through.
TEST_F(FrameworkLaunch, PlantedLinksAreNotWrittenThrough) {
  ScopedProcessRegistration me('HvkT', kProbeType, "Launch Tests");
  ASSERT_EQ(noErr, me.result());
  FSSpec app, folder;
  SInt32 folderID;
  ASSERT_EQ(noErr, ZUtilityLaunch::GetApplicationSpecs(&app, nullptr));
  ASSERT_EQ(noErr, ZUtilityLaunch::GetUtilityAliasFolder(&folder, &folderID));
  std::string name(reinterpret_cast<char*>(app.name + 1), app.name[0]);
  std::string aliases = root_->path() + kAliasFolder;
  std::string victim = root_->path() + "/victim";
  // The companion and the alias file are tried one at a time, so each write has to be refused on
  // its own account.
  for (const std::string& planted : {aliases + "/._" + name, aliases + "/" + name}) {
    SCOPED_TRACE(planted);
    testsupport::WriteFile(victim, "precious");
    ASSERT_EQ(0, symlink(victim.c_str(), planted.c_str()));
    EXPECT_NE(noErr, ZUtilityLaunch::WriteOwnUtilityAlias(7));
    EXPECT_EQ("precious", Slurp(victim));
    struct stat st;
    ASSERT_EQ(0, stat(victim.c_str(), &st));
    // The alias writer gives its files mode 0666. Finding that mode on the victim would mean the
    // permission change had followed the link, even with the content intact.
    EXPECT_NE(0666u, st.st_mode & 07777);
    // Removes the link and not the file it points to. Left in place, the first link would make the
    // second round fail for the wrong reason.
    unlink(planted.c_str());
  }
}

int gLaunchEvents = 0;
OSErr CountLaunchEvent(const AppleEvent*, AppleEvent*, SRefCon) {
  ++gLaunchEvents;
  return noErr;
}

// Handing over to a running program by sending the event instead of quitting.
TEST_F(FrameworkLaunch, SendingToTheRunningProgramInsteadOfQuitting) {
  ScopedProcessRegistration me('HvkT', kProbeType, "Launch Tests");
  ASSERT_EQ(noErr, me.result());
  gLaunchEvents = 0;
  // The test process is registered as the target 'HvkT', so the event sent to the running program
  // arrives at this handler.
  AEInstallEventHandler('RWae', 'RWlm', CountLaunchEvent, 0, false);
  FSSpec app;
  ASSERT_EQ(noErr, ZUtilityLaunch::GetApplicationSpecs(&app, nullptr));
  // The last argument selects sending over quitting. The handler is removed straight after, so the
  // event has to be delivered before this call returns.
  EXPECT_EQ(noErr, launcher_.HandOverToUtility(kProbeType, 'HvkT', &app, 0, nullptr, false, true));
  AERemoveEventHandler('RWae', 'RWlm', CountLaunchEvent, false);
  EXPECT_EQ(1, gLaunchEvents);
  EXPECT_EQ(0, gQuits);
  // With no event to send, the call reports success.
  EXPECT_EQ(noErr, ZUtilityLaunch::SendLaunchEvent(nullptr));
}
