// The file dialogs on a host folder, answered by keys and by script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/events/EventLoop.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/EventQueue.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/rez/RezCompiler.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/PlatformRoot.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/canvas/GlyphPlane.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/Navigation.h"
#include "platform/ui/core/Windows.h"
#include "tests/fixtures/TestSupport.h"

namespace {

FSRef RefOf(const std::string& path) {
  FSRef ref{};
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr) << path;
  return ref;
}

std::string PathOf(const FSRef& ref) {
  UInt8 path[4096];
  if (FSRefMakePath(&ref, path, sizeof path) != noErr) return "?";
  return reinterpret_cast<const char*>(path);
}

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

CFStringRef CF(const std::string& utf8) { return CFStringCreateWithUTF8(utf8); }

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    ResetScreens();
    ResetWindows();
    NavClearScriptedAnswers();
    NavForgetRememberedFolders();
    for (const char* name : {"alpha", "beta", "gamma"}) Touch(dir / name);
    testsupport::MakeDirs(dir / "sub");
  }
  void TearDown() override {
    NavClearScriptedAnswers();
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }

  // Runs a dialog made by `make`, started in the test folder, and answers
  // the reply's items as paths; false when it was cancelled.
  template <typename Make>
  bool Run(Make make, std::vector<std::string>* paths, NavReplyRecord* keep = nullptr) {
    NavDialogRef d = nullptr;
    EXPECT_EQ(make(&d), noErr);
    if (!d) return false;
    FSRef start = RefOf(dir.path());
    AEDesc where;
    AECreateDesc(typeFSRef, &start, sizeof start, &where);
    EXPECT_EQ(NavCustomControl(d, kNavCtlSetLocation, &where), noErr);
    AEDisposeDesc(&where);
    EXPECT_EQ(NavDialogRun(d), noErr);
    NavReplyRecord reply;
    const OSStatus err = NavDialogGetReply(d, &reply);
    NavDialogDispose(d);
    EXPECT_EQ(reply.version, 2);
    paths->clear();
    if (err != noErr || !reply.validRecord) {
      EXPECT_FALSE(reply.validRecord);
      return false;
    }
    long count = 0;
    AECountItems(&reply.selection, &count);
    for (long i = 1; i <= count; ++i) {
      FSRef ref;
      Size size = 0;
      DescType type = 0;
      EXPECT_EQ(AEGetNthPtr(&reply.selection, i, typeFSRef, nullptr, &type, &ref, sizeof ref, &size), noErr);
      EXPECT_EQ(size, Size(sizeof ref));
      paths->push_back(PathOf(ref));
    }
    if (keep) *keep = reply;
    else NavDisposeReply(&reply);
    return true;
  }

  testsupport::TempDir dir{"nav"};
};

// Keys as text: 'v' Down, '^' Up, 'V' Shift-Down, '<' Command-Up, '>' Command-Down,
// 'A' Command-A, '.' Command-period, 'R' Command-R, anything else typed.
void PostNavKeys(const std::string& keys) {
  for (char c : keys) {
    switch (c) {
      case 'v': PostKeyDown(0x1F, 0x7D); break;
      case '^': PostKeyDown(0x1E, 0x7E); break;
      case 'V': PostKeyDown(0x1F, 0x7D, shiftKey); break;
      case '<': PostKeyDown(0x1E, 0x7E, cmdKey); break;
      case '>': PostKeyDown(0x1F, 0x7D, cmdKey); break;
      case 'A': PostKeyDown('a', 0x00, cmdKey); break;
      case '.': PostKeyDown('.', 0x2F, cmdKey); break;
      case 'R': PostKeyDown('r', 0x0F, cmdKey); break;
      default: PostKeyDown(UInt8(c), 0);
    }
  }
}

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

using NavigationGetFile = NavigationTest;

// A terminal that went while the dialog waits ends it as Cancel.
TEST_F(NavigationGetFile, NobodyToAnswerCancels) {
  SetNavigationFrontEnd(true);
  SetAnswererGone(true);
  std::vector<std::string> paths;
  EXPECT_FALSE(Run([](NavDialogRef* d) { return NavCreateGetFileDialog(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, d); },
                   &paths));
  SetAnswererGone(false);
  SetNavigationFrontEnd(false);
}

// The get-file dialog lists the folder (catalog order) and answers by keys.
TEST_F(NavigationGetFile, AnswersByKeys) {
  NavClearScriptedAnswers();
  auto make = [](bool multiple) {
    return [multiple](NavDialogRef* d) {
      NavDialogCreationOptions o;
      NavGetDefaultDialogCreationOptions(&o);
      if (!multiple) o.optionFlags &= ~kNavAllowMultipleFiles;
      return NavCreateGetFileDialog(&o, nullptr, nullptr, nullptr, nullptr, nullptr, d);
    };
  };
  std::vector<std::string> listed;
  {
    std::vector<std::string> paths;
    PostNavKeys("\x1b");
    EXPECT_FALSE(Run(make(true), &paths));
    listed = NavLastListing();
    ASSERT_EQ(Sorted(listed), (std::vector<std::string>{"alpha", "beta", "gamma", "sub"}));
  }
  auto at = [&](const std::string& name) {
    return int(std::find(listed.begin(), listed.end(), name) - listed.begin());
  };
  // Down arrows to reach a name.
  auto to = [&](const std::string& name) { return std::string(size_t(at(name)) + 1, 'v'); };
  struct Case {
    std::string keys;
    bool multiple;
    std::vector<std::string> chosen;  // empty: cancelled
  } cases[] = {
      {"", true, {}},  // nobody answers
      {".", true, {}},
      {to("beta") + "\r", true, {"beta"}},
      {to("sub") + "\r", true, {}},                  // opens the folder, then nobody answers
      {to("sub") + ">\x1b", true, {}},               // Command-Down opens; Escape cancels
      {to("sub") + "><^\r", true, {"gamma"}},  // in and out again: the folder left is selected
      {"\r", true, {}},                              // nothing selected: refused
      {"A\r", true, {}},                             // a folder among the files: refused
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ResetEventQueue();
    PostNavKeys(c.keys);
    std::vector<std::string> paths;
    const bool ok = Run(make(c.multiple), &paths);
    EXPECT_EQ(ok, !c.chosen.empty());
    std::vector<std::string> want;
    for (const std::string& n : c.chosen) want.push_back(dir / n);
    EXPECT_EQ(paths, want);
  }
  // Several files by Shift-Down, in listing order; one only without the option.
  std::vector<std::string> files;
  for (const std::string& n : listed)
    if (n != "sub") files.push_back(n);
  const int first = at(files[0]), second = at(files[1]);
  if (second == first + 1) {
    ResetEventQueue();
    PostNavKeys(to(files[0]) + "V\r");
    std::vector<std::string> paths;
    ASSERT_TRUE(Run(make(true), &paths));
    EXPECT_EQ(paths, (std::vector<std::string>{dir / files[0], dir / files[1]}));
    ResetEventQueue();
    PostNavKeys(to(files[0]) + "V\r");
    ASSERT_TRUE(Run(make(false), &paths));
    EXPECT_EQ(paths, (std::vector<std::string>{dir / files[1]}));
  }
}

struct SeenNames {
  std::vector<std::string> names;
  std::vector<NavEventCallbackMessage> messages;
  std::vector<EventKind> events;
  WindowRef dialogWindow = nullptr;
  std::string deleteOnSelect;
};

Boolean HideB(AEDesc* item, void*, void* ud, NavFilterModes) {
  FSRef ref;
  if (item->descriptorType != typeFSRef || AEGetDescData(item, &ref, sizeof ref) != noErr) return false;
  HFSUniStr255 name;
  FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, nullptr);
  std::string n;
  for (int i = 0; i < name.length; ++i) n += char(name.unicode[i]);
  static_cast<SeenNames*>(ud)->names.push_back(n);
  return n.empty() || n[0] != 'b';
}

void Events(NavEventCallbackMessage m, NavCBRecPtr rec, void* ud) {
  SeenNames* seen = static_cast<SeenNames*>(ud);
  seen->messages.push_back(m);
  if (m == kNavCBStart) seen->dialogWindow = rec->window;
  if (m == kNavCBEvent && rec->eventData.eventDataParms.event)
    seen->events.push_back(rec->eventData.eventDataParms.event->what);
  if (m == kNavCBSelectEntry && !seen->deleteOnSelect.empty()) std::remove(seen->deleteOnSelect.c_str());
}

// The filter is asked about every item; invisible items need the option;
// the type list narrows the files.
TEST_F(NavigationGetFile, FilterInvisibleItemsAndTypes) {
  FSRef gamma = RefOf(dir / "gamma");
  FSCatalogInfo c;
  ASSERT_EQ(FSGetCatalogInfo(&gamma, kFSCatInfoFinderInfo, &c, nullptr, nullptr, nullptr), noErr);
  FInfo fi;
  UnpackFInfo(c.finderInfo, &fi);
  fi.fdFlags |= kIsInvisible;
  fi.fdType = 'TEXT';
  PackFInfo(fi, c.finderInfo);
  ASSERT_EQ(FSSetCatalogInfo(&gamma, kFSCatInfoFinderInfo, &c), noErr);

  Handle types = NewHandle(12);
  NavTypeList* t = reinterpret_cast<NavTypeList*>(*types);
  t->componentSignature = '****';
  t->osTypeCount = 1;
  t->osType[0] = 'TEXT';
  struct Case {
    bool invisible;
    bool typed;
    std::vector<std::string> listed;
  } cases[] = {
      {false, false, {"alpha", "sub"}},
      {true, false, {"alpha", "gamma", "sub"}},
      {true, true, {"gamma", "sub"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.invisible) + std::to_string(k.typed));
    SeenNames seen;
    std::vector<std::string> paths;
    EXPECT_FALSE(Run(
        [&](NavDialogRef* d) {
          NavDialogCreationOptions o;
          NavGetDefaultDialogCreationOptions(&o);
          if (k.invisible) o.optionFlags |= kNavAllowInvisibleFiles;
          return NavCreateGetFileDialog(&o, k.typed ? reinterpret_cast<NavTypeListHandle>(types) : nullptr, Events,
                                        nullptr, NewNavObjectFilterUPP(HideB), &seen, d);
        },
        &paths));
    EXPECT_EQ(Sorted(NavLastListing()), k.listed);
    // Asked, and hidden; the type list leaves it out before the filter.
    EXPECT_EQ(std::count(seen.names.begin(), seen.names.end(), "beta"), k.typed ? 0 : 1);
  }
  // A count that runs past the block, or a negative one: no dialog.
  for (SInt16 count : {SInt16(2), SInt16(-1)}) {
    t = reinterpret_cast<NavTypeList*>(*types);
    t->osTypeCount = count;
    NavDialogRef d = reinterpret_cast<NavDialogRef>(1);
    EXPECT_EQ(NavCreateGetFileDialog(nullptr, reinterpret_cast<NavTypeListHandle>(types), nullptr, nullptr, nullptr,
                                     nullptr, &d),
              paramErr);
    EXPECT_EQ(d, nullptr);
  }
  DisposeHandle(types);
}

// The event procedure hears the run's messages, null events and other
// windows' updates; an item gone before it was chosen is not answered.
TEST_F(NavigationGetFile, EventProcedureAndItemsGone) {
  Rect r{100, 100, 200, 200};
  WindowRef other = NewCWindow(nullptr, &r, reinterpret_cast<const UInt8*>("\x05Other"), true, 0,
                               reinterpret_cast<WindowRef>(-1), false, 0);
  ASSERT_NE(other, nullptr);
  SeenNames seen;
  seen.deleteOnSelect = dir / "alpha";
  std::vector<std::string> paths;
  const std::string keys = "v\r";  // alpha or whichever is first; only alpha is removed
  PostNavKeys(keys);
  InvalWindowRect(other, &r);
  EXPECT_FALSE(Run(
      [&](NavDialogRef* d) {
        NavDialogCreationOptions o;
        NavGetDefaultDialogCreationOptions(&o);
        // Only alpha and the folder are offered, so Down selects alpha.
        return NavCreateGetFileDialog(&o, nullptr, Events, nullptr,
                                      NewNavObjectFilterUPP([](AEDesc* item, void*, void*, NavFilterModes) -> Boolean {
                                        FSRef ref;
                                        AEGetDescData(item, &ref, sizeof ref);
                                        const std::string p = PathOf(ref);
                                        return p.find("beta") == std::string::npos &&
                                               p.find("gamma") == std::string::npos;
                                      }),
                                      &seen, d);
      },
      &paths));
  const std::vector<NavEventCallbackMessage>& m = seen.messages;
  ASSERT_FALSE(m.empty());
  EXPECT_EQ(m.front(), kNavCBStart);
  EXPECT_EQ(m.back(), kNavCBTerminate);
  EXPECT_NE(std::find(m.begin(), m.end(), kNavCBCancel), m.end());
  EXPECT_NE(std::find(seen.events.begin(), seen.events.end(), updateEvt), seen.events.end());
  EXPECT_NE(std::find(seen.events.begin(), seen.events.end(), nullEvent), seen.events.end());
  EXPECT_GE(SysBeepCount(), 1u);  // Return on the removed item was refused
  DisposeWindow(other);

  // A folder gone before it is opened: refused, the dialog stays where it
  // is and lists the folder again.
  ResetEventQueue();
  SeenNames gone;
  gone.deleteOnSelect = dir / "sub";
  const UInt32 beeps = SysBeepCount();
  PostNavKeys("vvv>\x1b");  // beta, gamma, sub (removed as soon as a row is selected), open
  EXPECT_FALSE(Run(
      [&](NavDialogRef* d) { return NavCreateGetFileDialog(nullptr, nullptr, Events, nullptr, nullptr, &gone, d); },
      &paths));
  EXPECT_EQ(SysBeepCount(), beeps + 1);
  EXPECT_EQ(NavLastListing(), (std::vector<std::string>{"beta", "gamma"}));
}

// Clicks: a row selects, a double click opens a folder or chooses a file,
// the buttons answer when let go on them.
TEST_F(NavigationGetFile, AnswersByClicks) {
  constexpr Point kOrigin{64, 96};  // the content's top-left
  auto row = [&](int i) { return Point{SInt16(kOrigin.v + 48 + 16 + 16 * i + 8), SInt16(kOrigin.h + 100)}; };
  const Point cancel{SInt16(kOrigin.v + 296), SInt16(kOrigin.h + 328)};
  const Point open{SInt16(kOrigin.v + 296), SInt16(kOrigin.h + 424)};
  auto click = [](Point p) {
    PostMouseDown(p);
    PostMouseUp(p);
  };
  // Rows in name order: alpha, beta, gamma, sub.
  struct Case {
    const char* what;
    std::vector<Point> clicks;
    std::vector<std::string> chosen;
  } cases[] = {
      {"row then Open", {row(1), open}, {"beta"}},
      {"double click", {row(2), row(2)}, {"gamma"}},
      {"row then Cancel", {row(0), cancel}, {}},
      {"into the folder, nothing there", {row(3), row(3), row(0), open}, {}},
      {"Open with nothing selected", {open}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetEventQueue();
    for (Point p : c.clicks) click(p);
    std::vector<std::string> paths;
    const bool ok = Run(
        [&](NavDialogRef* d) {
          NavDialogCreationOptions o;
          NavGetDefaultDialogCreationOptions(&o);
          o.location = kOrigin;
          return NavCreateGetFileDialog(&o, nullptr, nullptr, nullptr, nullptr, nullptr, d);
        },
        &paths);
    std::vector<std::string> want;
    for (const std::string& n : c.chosen) want.push_back(dir / n);
    EXPECT_EQ(ok, !want.empty());
    EXPECT_EQ(paths, want);
  }
}

// The window's layout comes from 'DLOG' / 'DITL' -5800 of the resource
// chain: a program's own pair moves the list and the buttons; a pair that
// lacks an item, or puts one outside the window, leaves the built-in one.
TEST_F(NavigationGetFile, LayoutFromTheResourceChain) {
  constexpr Point kOrigin{64, 96};
  const char* const kDialog =
      "resource 'DLOG' -5800 { int16 0 int16 0 int16 320 int16 480 int16 5 int8 1 int8 0 int8 0 int8 0 int32 0 "
      "int16 -5800 pstring \"\" }\n";
  // Buttons on top, lines under them, the list at the bottom.
  const std::string moved = std::string(kDialog) +
                            "resource 'DITL' -5800 { button { bounds { 8, 384, 24, 464 } text \"\" }"
                            " button { bounds { 8, 288, 24, 368 } text \"\" } userItem { bounds { 96, 16, 304, 464 } }"
                            " staticText { bounds { 32, 16, 48, 464 } text \"\" }"
                            " staticText { bounds { 48, 16, 64, 464 } text \"\" }"
                            " staticText { bounds { 64, 16, 80, 464 } text \"\" } }\n";
  const std::string missing = std::string(kDialog) +
                              "resource 'DITL' -5800 { button { bounds { 8, 384, 24, 464 } text \"\" }"
                              " button { bounds { 8, 288, 24, 368 } text \"\" } }\n";
  const std::string outside = std::string(kDialog) +
                              "resource 'DITL' -5800 { button { bounds { 8, 384, 24, 464 } text \"\" }"
                              " button { bounds { 8, 288, 24, 368 } text \"\" } userItem { bounds { 96, 16, 400, 464 } }"
                              " staticText { bounds { 32, 16, 48, 464 } text \"\" }"
                              " staticText { bounds { 48, 16, 64, 464 } text \"\" }"
                              " staticText { bounds { 64, 16, 80, 464 } text \"\" } }\n";
  auto at = [&](SInt16 v, SInt16 h) { return Point{SInt16(kOrigin.v + v), SInt16(kOrigin.h + h)}; };
  struct Case {
    const char* what;
    std::string source;
    SInt16 listTop, buttonTop;
  } cases[] = {
      {"moved", moved, 96, 8},
      {"an item missing: built in", missing, 48, 288},
      {"the list outside the window: built in", outside, 48, 288},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RezCompiler rez;
    rez.AddSource("layout.r", c.source);
    std::vector<uint8_t> fork;
    ASSERT_EQ(rez.BuildFork(&fork), noErr);
    testsupport::TempDir files{"navlayout"};
    testsupport::WriteFile(files / "layout.rsrc", fork);
    const SInt16 file = OpenResFileAtPath((files / "layout.rsrc").c_str(), kResFileDataFork, fsRdPerm);
    ASSERT_GT(file, 0);
    ResetEventQueue();
    // Row 1 (beta), then Open.
    for (Point p : {at(SInt16(c.listTop + 32 + 8), 100), at(SInt16(c.buttonTop + 8), 424)}) {
      PostMouseDown(p);
      PostMouseUp(p);
    }
    std::vector<std::string> paths;
    Run(
        [&](NavDialogRef* d) {
          NavDialogCreationOptions o;
          NavGetDefaultDialogCreationOptions(&o);
          o.location = kOrigin;
          return NavCreateGetFileDialog(&o, nullptr, nullptr, nullptr, nullptr, nullptr, d);
        },
        &paths);
    CloseResFile(file);
    EXPECT_EQ(paths, std::vector<std::string>{dir / "beta"});
  }
}

// A link to its own folder is listed and never followed round; the older
// get-file call takes version-0 options, answers -128 on cancel and its
// items read as FSSpecs.
TEST_F(NavigationGetFile, LinkLoopAndOlderCall) {
  ASSERT_EQ(symlink(".", (dir / "loop").c_str()), 0);
  NavDialogOptions options;
  ASSERT_EQ(NavGetDefaultDialogOptions(&options), noErr);
  EXPECT_EQ(options.version, 0);
  std::memcpy(options.windowTitle, "\x04Pick", 5);
  options.dialogOptionFlags = 0x1017;
  FSRef start = RefOf(dir.path());
  AEDesc where;
  AECreateDesc(typeFSRef, &start, sizeof start, &where);
  NavReplyRecord reply;
  PostNavKeys("\x1b");
  NavChooseFile(&where, &reply, &options, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(NavLastListing(), (std::vector<std::string>{"alpha", "beta", "gamma", "loop", "sub"}));
  // Rows: alpha, beta, gamma, loop, sub. Into the link again and again, then cancel.
  for (int i = 0; i < 6; ++i) PostNavKeys("vvvv>");
  PostNavKeys("\x1b");
  EXPECT_EQ(NavChooseFile(&where, &reply, &options, nullptr, nullptr, nullptr, nullptr, nullptr), userCanceledErr);
  EXPECT_FALSE(reply.validRecord);
  NavPushScriptedAnswer(NavScriptedAnswer{false, {RefOf(dir / "beta")}, "", true});
  ASSERT_EQ(NavChooseFile(&where, &reply, &options, nullptr, nullptr, nullptr, nullptr, nullptr), noErr);
  ASSERT_TRUE(reply.validRecord);
  FSSpec spec;
  Size size = 0;
  DescType type = 0;
  ASSERT_EQ(AEGetNthPtr(&reply.selection, 1, typeFSS, nullptr, &type, &spec, sizeof spec, &size), noErr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(spec.name + 1), spec.name[0]), "beta");
  NavDisposeReply(&reply);
  options.version = 1;
  EXPECT_EQ(NavChooseFile(&where, &reply, &options, nullptr, nullptr, nullptr, nullptr, nullptr), paramErr);
  AEDisposeDesc(&where);
}

// A preference key brings the next dialog back to the last folder and place.
TEST_F(NavigationGetFile, PreferenceKeyRemembers) {
  auto make = [](NavDialogRef* d) {
    NavDialogCreationOptions o;
    NavGetDefaultDialogCreationOptions(&o);
    o.preferenceKey = 'Tst1';
    return NavCreateGetFileDialog(&o, nullptr, nullptr, nullptr, nullptr, nullptr, d);
  };
  NavPushScriptedAnswer(NavScriptedAnswer{false, {RefOf(dir / "sub")}, "", true});
  std::vector<std::string> paths;
  EXPECT_FALSE(Run(make, &paths));  // a folder is opened, not answered
  NavPushScriptedAnswer(NavScriptedAnswer{false, {RefOf(dir / "alpha")}, "", true});
  ASSERT_TRUE(Run(make, &paths));
  FSRef folder;
  ASSERT_TRUE(NavRememberedFolder('Tst1', &folder));
  EXPECT_EQ(PathOf(folder), dir.path());
  Rect bounds;
  EXPECT_TRUE(NavRememberedBounds('Tst1', &bounds));
  EXPECT_FALSE(NavRememberedFolder('Tst2', &folder));
}

// Under a private platform root the dialog shows its folder as the one
// volume and never leaves it: a start outside it, Command-Up from its top
// and a scripted item outside it all stay inside.
TEST_F(NavigationGetFile, PrivateRootHoldsTheDialog) {
  testsupport::MakeDirs(dir / "root/inner");
  Touch(dir / "root/doc");
  SetPlatformRootOverride(dir / "root");
  auto make = [](NavDialogRef* d) {
    NavDialogCreationOptions o;
    NavGetDefaultDialogCreationOptions(&o);
    return NavCreateGetFileDialog(&o, nullptr, nullptr, nullptr, nullptr, nullptr, d);
  };
  struct Case {
    std::string keys;
    std::vector<std::string> listed;  // empty: the volumes, of which there is one
  } cases[] = {
      {"\x1b", {}},               // the start (the test folder) lies outside: the volumes
      {"v>\x1b", {"doc", "inner"}},  // the one volume opens on the root's folder
      {"v><\x1b", {}},            // its top goes up to the volumes, not to the host's folders
      {"v><<\x1b", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ResetEventQueue();
    PostNavKeys(c.keys);
    std::vector<std::string> paths;
    EXPECT_FALSE(Run(make, &paths));
    const std::vector<std::string> listed = NavLastListing();
    if (c.listed.empty()) EXPECT_EQ(listed.size(), 1u) << testing::PrintToString(listed);
    else EXPECT_EQ(Sorted(listed), c.listed);
  }
  // The root's file, chosen inside it; one outside is no answer.
  ResetEventQueue();
  NavPushScriptedAnswer(NavScriptedAnswer{false, {RefOf(dir / "root/doc")}, "", true});
  std::vector<std::string> paths;
  EXPECT_TRUE(Run(make, &paths));
  EXPECT_EQ(paths, std::vector<std::string>{dir / "root/doc"});
  NavPushScriptedAnswer(NavScriptedAnswer{false, {RefOf(dir / "alpha")}, "", true});
  EXPECT_FALSE(Run(make, &paths));
  SetPlatformRootOverride("");
}

using NavigationPutFile = NavigationTest;

// Put-file names by script against the host volume's rules; replacing an
// existing file is asked about unless the options say not to.
TEST_F(NavigationPutFile, NamesAndReplacement) {
  struct Case {
    std::string name;
    bool replace;
    bool dontConfirm;
    bool ok;
    bool replacing;
  } cases[] = {
      {"new file", true, false, true, false},
      {"a/b", true, false, false, false},
      {std::string("a\0b", 3), true, false, false, false},
      {"", true, false, false, false},
      {"..", true, false, false, false},
      {std::string(255, 'n'), true, false, true, false},
      {std::string(256, 'n'), true, false, false, false},
      {std::string(127, 'n') + "\xC3\xA9", true, false, true, false},  // 129 bytes
      {"\xFF", true, false, false, false},                              // not UTF-8
      {"alpha", true, false, true, true},
      {"alpha", false, false, false, false},
      {"alpha", false, true, true, true},  // not asked
      {"sub", true, true, false, false},   // a folder is never replaced
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.name));
    NavScriptedAnswer a;
    a.items = {RefOf(dir.path())};
    a.saveName = c.name;
    a.replace = c.replace;
    NavPushScriptedAnswer(a);
    std::vector<std::string> paths;
    NavReplyRecord reply;
    const bool ok = Run(
        [&](NavDialogRef* d) {
          NavDialogCreationOptions o;
          NavGetDefaultDialogCreationOptions(&o);
          if (c.dontConfirm) o.optionFlags |= kNavDontConfirmReplacement;
          return NavCreatePutFileDialog(&o, 'TEXT', 'ttxt', nullptr, nullptr, d);
        },
        &paths, &reply);
    EXPECT_EQ(ok, c.ok);
    if (!ok) continue;
    EXPECT_EQ(paths, std::vector<std::string>{dir.path()});
    std::string name;
    ASSERT_TRUE(CFStringCopyUTF8(reply.saveFileName, &name));
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(bool(reply.replacing), c.replacing);
    NavDisposeReply(&reply);
  }
  // The dialog made nothing.
  std::vector<std::string> listing;
  NavPushScriptedAnswer(NavScriptedAnswer{true, {}, "", true});
  std::vector<std::string> paths;
  EXPECT_FALSE(Run([](NavDialogRef* d) { return NavCreateGetFileDialog(nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                       nullptr, d); },
                   &paths));
  EXPECT_EQ(Sorted(NavLastListing()), (std::vector<std::string>{"alpha", "beta", "gamma", "sub"}));
}

// Typed names: the default name edited by keys; the replacement question
// answered by keys.
TEST_F(NavigationPutFile, TypedNameAndQuestion) {
  struct Case {
    std::string keys;
    std::string name;  // empty: cancelled
    bool replacing;
  } cases[] = {
      {"\r", "untitled", false},
      {"\b\b\b\b\b\b\b\bbeta\r", "", false},            // asked; nobody answers
      {"\b\b\b\b\b\b\b\bbeta\r\r\x1b", "", false},      // asked; Return keeps the file
      {"\b\b\b\b\b\b\b\bbeta\rR", "beta", true},        // Command-R replaces
      {"\b\b\b\b\b\b\b\bbe/ta\r", "", false},           // refused
      {"\b\b\b\b\b\b\b\bdelta\r", "delta", false},
      {"\b\b\b\b\b\b\b\bcaf\x8E\r", "caf\xC3\xA9", false},  // Mac OS Roman keys
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ResetEventQueue();
    PostNavKeys(c.keys);
    std::vector<std::string> paths;
    NavReplyRecord reply;
    CFStringRef untitled = CF("untitled");
    const bool ok = Run(
        [&](NavDialogRef* d) {
          NavDialogCreationOptions o;
          NavGetDefaultDialogCreationOptions(&o);
          o.saveFileName = untitled;
          return NavCreatePutFileDialog(&o, 'TEXT', 'ttxt', nullptr, nullptr, d);
        },
        &paths, &reply);
    CFRelease(untitled);
    EXPECT_EQ(ok, !c.name.empty());
    if (!ok) continue;
    std::string name;
    CFStringCopyUTF8(reply.saveFileName, &name);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(bool(reply.replacing), c.replacing);
    NavDisposeReply(&reply);
  }
}

std::string gShown;
void CaptureText(NavEventCallbackMessage m, NavCBRecPtr rec, void*) {
  if (m == kNavCBEvent && rec->eventData.eventDataParms.event &&
      rec->eventData.eventDataParms.event->what == nullEvent)
    gShown = GlyphTextInRect(GetWindowPort(rec->window), Rect{0, 0, 320, 480});
}

// What the window shows: the caller's message, the name, the folder's items,
// the buttons; the replacement question in place of the name; what Return
// among the volumes does.
TEST_F(NavigationPutFile, WindowShowsItsTexts) {
  struct Case {
    std::string keys;
    std::vector<std::string> shown;
  } cases[] = {
      {"", {"Pick a place", "Save As: untitled", "alpha", "sub:", "Cancel", "Save"}},
      {"\b\b\b\b\b\b\b\balpha\r", {"\"alpha\" already exists.", "Do you want to replace it?", "Replace"}},
      // Among the volumes Return says where a file can go, until the next
      // key; on a selected volume it opens it.
      {std::string(24, '<') + "\r", {"Open a volume to save the file in it.", "Volumes"}},
      {std::string(24, '<') + "\rv", {"Pick a place", "Volumes"}},
      {std::string(24, '<') + "v\r", {"Pick a place", "Where: "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.keys));
    ResetEventQueue();
    PostNavKeys(c.keys);
    gShown.clear();
    std::vector<std::string> paths;
    CFStringRef untitled = CF("untitled"), message = CF("Pick a place");
    EXPECT_FALSE(Run(
        [&](NavDialogRef* d) {
          NavDialogCreationOptions o;
          NavGetDefaultDialogCreationOptions(&o);
          o.saveFileName = untitled;
          o.message = message;
          return NavCreatePutFileDialog(&o, 'TEXT', 'ttxt', CaptureText, nullptr, d);
        },
        &paths));
    CFRelease(untitled);
    CFRelease(message);
    for (const std::string& text : c.shown) EXPECT_NE(gShown.find(text), std::string::npos) << text << "\n" << gShown;
  }
}

using NavigationChoose = NavigationTest;

// Folders, volumes and objects by script; items not offered cancel.
TEST_F(NavigationChoose, ScriptedAnswers) {
  const FSRef sub = RefOf(dir / "sub"), alpha = RefOf(dir / "alpha"), gamma = RefOf(dir / "gamma");
  FSRef root{};
  ASSERT_EQ(FSGetVolumeInfo(0, 1, nullptr, kFSVolInfoNone, nullptr, nullptr, &root), noErr);
  FSRef gone = RefOf(dir / "beta");
  std::remove((dir / "beta").c_str());
  enum Form { kFolder, kVolume, kObject, kGet };
  struct Case {
    Form form;
    std::vector<FSRef> items;
    bool ok;
  } cases[] = {
      {kFolder, {sub}, true},         {kFolder, {alpha}, false},  // files are not offered
      {kVolume, {root}, true},        {kVolume, {sub}, false},
      {kObject, {alpha}, true},       {kObject, {sub}, true},
      {kObject, {alpha, sub}, true},  {kFolder, {sub, sub}, false},  // one folder only
      {kGet, {gone}, false},           {kGet, {alpha, gamma}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    NavScriptedAnswer a;
    a.items = c.items;
    NavPushScriptedAnswer(a);
    std::vector<std::string> paths;
    const bool ok = Run(
        [&](NavDialogRef* d) {
          switch (c.form) {
            case kFolder: return NavCreateChooseFolderDialog(nullptr, nullptr, nullptr, nullptr, d);
            case kVolume: return NavCreateChooseVolumeDialog(nullptr, nullptr, nullptr, nullptr, d);
            case kObject: return NavCreateChooseObjectDialog(nullptr, nullptr, nullptr, nullptr, nullptr, d);
            default: return NavCreateGetFileDialog(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, d);
          }
        },
        &paths);
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      ASSERT_EQ(paths.size(), c.items.size());
      for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(paths[i], PathOf(c.items[i]));
    }
  }
}

}  // namespace
