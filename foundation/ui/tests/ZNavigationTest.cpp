// The dialog objects: options, texts, type lists, the update-event callback,
// and the answers of each dialog form on a host folder (scripted).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/ui/ZNavigation.h"
#include "platform/events/EventLoop.h"
#include "platform/events/EventQueue.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/ui/canvas/Devices.h"
#include "platform/ui/core/Windows.h"
#include "tests/fixtures/TestSupport.h"

namespace {

// Fails the test when the path does not exist, so an answer can only name an item already made in
// the folder.
FSRef RefOf(const std::string& path) {
  FSRef ref{};
  EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr) << path;
  return ref;
}

// Answers "?" on failure, which equals none of the absolute paths the tests compare with.
std::string PathOf(const FSRef& ref) {
  UInt8 path[4096];
  if (FSRefMakePath(&ref, path, sizeof path) != noErr) return "?";
  return reinterpret_cast<const char*>(path);
}

// Byte 0 of a Pascal string is its length and the text starts at byte 1, so "\x05hello" gives
// "hello".
std::string NameText(ConstStr255Param s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// Starts each test with an empty event queue, a driven clock, no scripted answers and a folder
// holding three files and one subfolder. Scripted answers are used up one per dialog run, so each
// must be pushed before the call that takes it.
class ZNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(true);
    SetDrivenTicks(1000);
    ResetScreens();
    ResetWindows();
    NavClearScriptedAnswers();
    // Each file contains its own name. The folder's contents matter to the tests: "two" must exist
    // for the replace cases, and two of the three names begin with 't' for the filter case.
    for (const char* name : {"one", "three", "two"}) std::ofstream(dir / name) << name;
    testsupport::MakeDirs(dir / "sub");
  }
  void TearDown() override {
    NavClearScriptedAnswers();
    // A failed ASSERT leaves a test early with its callback still installed and the Heard it
    // writes to gone. Removing the callback here keeps later dialogs from reaching it.
    SetUpdateEventCallback(nullptr);
    ResetWindows();
    ResetEventQueue();
    EventLoop::Main().Reset();
    DriveClock(false);
  }
  // Queues one accepted answer. An empty name stands for the test folder itself, which is how the
  // put tests give the folder to save in.
  void Answer(std::vector<std::string> names, std::string saveName = "", bool replace = true) {
    NavScriptedAnswer a;
    for (const std::string& n : names) a.items.push_back(RefOf(n.empty() ? dir.path() : dir / n));
    a.saveName = saveName;
    a.replace = replace;
    NavPushScriptedAnswer(a);
  }
  // Queues an answer that cancels the next dialog run.
  void Cancel() { NavPushScriptedAnswer(NavScriptedAnswer{true, {}, "", true}); }

  testsupport::TempDir dir{"znav"};
};

using ZNavigationOptions = ZNavigationTest;

// Each setter changes its own flag only, three of them inverted.
TEST_F(ZNavigationOptions, FlagSettersChangeOneFlag) {
  // Each row pairs a setter and getter with the bit they use. A row marked inverted has a bit that
  // turns its feature off, so passing true clears it.
  ZNavigation nav(0);
  struct Flag {
    void (ZNavigation::*set)(bool);
    bool (ZNavigation::*get)() const;
    NavDialogOptionFlags mask;
    bool inverted;
  } flags[] = {
      {&ZNavigation::SetShowTypePopup, &ZNavigation::GetShowTypePopup, 0x1, true},
      {&ZNavigation::SetAutoTranslate, &ZNavigation::GetAutoTranslate, 0x2, true},
      {&ZNavigation::SetAddTranslateItems, &ZNavigation::GetAddTranslateItems, 0x4, true},
      {&ZNavigation::SetAllFilesInPopup, &ZNavigation::GetAllFilesInPopup, 0x10, false},
      {&ZNavigation::SetAllowStationery, &ZNavigation::GetAllowStationery, 0x20, false},
      {&ZNavigation::SetAllowPreviews, &ZNavigation::GetAllowPreviews, 0x40, false},
      {&ZNavigation::SetAllowMultipleFiles, &ZNavigation::GetAllowMultipleFiles, 0x80, false},
      {&ZNavigation::SetAllowInvisibleFiles, &ZNavigation::GetAllowInvisibleFiles, 0x100, false},
      {&ZNavigation::SetResolveAliases, &ZNavigation::GetResolveAliases, 0x200, true},
      {&ZNavigation::SetSelectDefaultLocation, &ZNavigation::GetSelectDefaultLocation, 0x400, false},
      {&ZNavigation::SetSelectAllReadableItem, &ZNavigation::GetSelectAllReadableItem, 0x800, false},
      {&ZNavigation::SetSupportPackages, &ZNavigation::GetSupportPackages, 0x1000, false},
      {&ZNavigation::SetAllowOpenPackages, &ZNavigation::GetAllowOpenPackages, 0x2000, false},
      {&ZNavigation::SetDontAddRecents, &ZNavigation::GetDontAddRecents, 0x4000, false},
      {&ZNavigation::SetDontUseCustomFrame, &ZNavigation::GetDontUseCustomFrame, 0x8000, false},
      {&ZNavigation::SetDontConfirmReplacement, &ZNavigation::GetDontConfirmReplacement, 0x10000, false},
      {&ZNavigation::SetPreserveSaveFileExtension, &ZNavigation::GetPreserveSaveFileExtension, 0x20000, false},
  };
  for (const Flag& f : flags) {
    SCOPED_TRACE(f.mask);
    // All clear, all set and a mixed pattern: a setter that touched a neighbouring bit would show
    // against at least one of these.
    for (NavDialogOptionFlags start : {0u, 0xFFFFFFFFu, 0x5555AAAAu}) {
      for (bool on : {false, true}) {
        nav.SetOptionFlags(start);
        (nav.*f.set)(on);
        // For mask 0x10, not inverted, true on a start of 0 gives 0x10. For mask 0x1, inverted,
        // true on 0xFFFFFFFF gives 0xFFFFFFFE.
        const NavDialogOptionFlags want = (on != f.inverted) ? (start | f.mask) : (start & ~f.mask);
        EXPECT_EQ(nav.GetOptionFlags(), want);
        EXPECT_EQ((nav.*f.get)(), on);
      }
    }
  }
}

// Text options: the same string is kept without a release; an empty
// length-prefixed text clears; reading stops before a character the
// application's encoding lacks.
TEST_F(ZNavigationOptions, TextOptions) {
  ZNavigationPut nav(0, 'TEXT', 'ttxt');
  CFStringRef s = CFStringCreateWithUTF8("Caf\xC3\xA9 \xE4\xB8\xAD x");
  // Counts are compared with this starting value, not with a fixed number, so only the option's
  // own references are measured.
  const CFIndex before = CFGetRetainCount(s);
  nav.SetMessageCFString(s);
  // The option holds one reference of its own, so the caller's stays the caller's to release.
  EXPECT_EQ(CFGetRetainCount(s), before + 1);
  nav.SetMessageCFString(s);
  EXPECT_EQ(CFGetRetainCount(s), before + 1);
  Str255 out;
  nav.GetMessage(out);
  EXPECT_EQ(NameText(out), "Caf\x8E ");  // Mac OS Roman e-acute; stops at the CJK character
  // The first byte is the length, here zero. Clearing must also give back the option's reference,
  // which the retain count below confirms.
  nav.SetMessage(reinterpret_cast<const UInt8*>("\0"));
  EXPECT_EQ(nav.Options().message, nullptr);
  EXPECT_EQ(CFGetRetainCount(s), before);
  nav.SetSaveFileName(reinterpret_cast<const UInt8*>("\x05hello"));
  nav.GetSaveFileName(out);
  EXPECT_EQ(NameText(out), "hello");
  nav.SetWindowTitleFromResource(-32000, 1);  // no such list: cleared
  EXPECT_EQ(nav.Options().windowTitle, nullptr);
  CFStringRef longer = CFStringCreateWithUTF8(std::string(300, 'a'));
  nav.SetClientNameCFString(longer);
  nav.GetClientName(out);
  // A length byte cannot exceed 255, so the 300 characters are cut to fit instead of the length
  // wrapping to 44.
  EXPECT_EQ(out[0], 255);
  CFRelease(longer);
  CFRelease(s);
}

// SetTypes makes, resizes and drops an owned block; a failed allocation
// answers the Memory Manager's error and leaves no list.
TEST_F(ZNavigationOptions, SetTypes) {
  ZNavigationGet nav(0);
  ASSERT_EQ(nav.SetTypes(2, OSType('TEXT'), OSType('PICT')), noErr);
  NavTypeListHandle list = nav.TypeList();
  ASSERT_NE(list, nullptr);
  // The list has an 8-byte head (signature, a reserved word and the count) followed by 4 bytes for
  // each type: 8 + 2 * 4 = 16.
  EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(list)), 16);
  EXPECT_EQ((*list)->componentSignature, OSType('****'));
  EXPECT_EQ((*list)->osTypeCount, 2);
  EXPECT_EQ((*list)->osType[1], OSType('PICT'));
  // Growing the block may move or replace it, so the list is fetched again below and the earlier
  // handle is not used.
  ASSERT_EQ(nav.SetTypes(3, OSType('a   '), OSType('b   '), OSType('c   ')), noErr);
  EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(nav.TypeList())), 20);
  EXPECT_EQ((*nav.TypeList())->osType[2], OSType('c   '));
  EXPECT_EQ(nav.SetTypes(0), noErr);
  EXPECT_EQ(nav.TypeList(), nullptr);
  // A countdown of 1 makes the next allocation fail, and setting it to 0 ends the simulation so
  // that later calls succeed.
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(nav.SetTypes(1, OSType('TEXT')), memFullErr);
  SetMemoryFailureCountdown(0);
  EXPECT_EQ(nav.TypeList(), nullptr);
  ASSERT_EQ(nav.SetTypes(1, OSType('TEXT')), noErr);
  SetMemoryFailureCountdown(1);
  EXPECT_EQ(nav.SetTypes(2, OSType('TEXT'), OSType('PICT')), memFullErr);  // the resize fails
  SetMemoryFailureCountdown(0);
  // The earlier one-type list is gone too: a failed resize must not leave a list that disagrees
  // with the types last asked for.
  EXPECT_EQ(nav.TypeList(), nullptr);
  // A caller's block is never resized or disposed by SetTypes.
  Handle mine = NewHandleClear(12);
  // Passing false leaves the block in the caller's ownership, so SetTypes has to make a new one
  // and the test disposes of this one itself.
  nav.SetTypeList(reinterpret_cast<NavTypeListHandle>(mine), false);
  ASSERT_EQ(nav.SetTypes(1, OSType('TEXT')), noErr);
  EXPECT_NE(nav.TypeList(), reinterpret_cast<NavTypeListHandle>(mine));
  EXPECT_EQ(GetHandleSize(mine), 12);
  DisposeHandle(mine);
}

// With no location set the answer is noErr and a null descriptor, not an error. Each setter
// replaces the location left by the one before, whatever its form, and each descriptor handed out
// is the caller's to dispose of.
TEST_F(ZNavigationOptions, DefaultLocation) {
  ZNavigationGet nav(0);
  AEDesc d;
  ASSERT_EQ(nav.GetDefaultLocation(&d), noErr);
  EXPECT_EQ(d.descriptorType, typeNull);
  const FSRef ref = RefOf(dir / "sub");
  nav.SetDefaultLocationFSRef(ref);
  ASSERT_EQ(nav.GetDefaultLocation(&d), noErr);
  EXPECT_EQ(d.descriptorType, typeFSRef);
  // An FSRef is an opaque record of 80 bytes.
  EXPECT_EQ(AEGetDescDataSize(&d), 80);
  AEDisposeDesc(&d);
  FSSpec spec;
  ASSERT_EQ(FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
  nav.SetDefaultLocation(spec);
  ASSERT_EQ(nav.GetDefaultLocation(&d), noErr);
  EXPECT_EQ(d.descriptorType, typeFSS);
  // An FSSpec is 70 bytes without padding: 2 for the volume, 4 for the parent ID and 64 for the
  // name with its length byte.
  EXPECT_EQ(AEGetDescDataSize(&d), 70);
  AEDisposeDesc(&d);
  nav.SetDefaultLocationDesc(nullptr);
  ASSERT_EQ(nav.GetDefaultLocation(&d), noErr);
  EXPECT_EQ(d.descriptorType, typeNull);
}

using ZNavigationDialogs = ZNavigationTest;

// The get forms by script: counts, single selection for a run, FSSpecs.
TEST_F(ZNavigationDialogs, GetForms) {
  // The nonzero key matters at the end of the test, where a second object with the same key has to
  // find the folder this one used.
  ZNavigationGet nav('test');
  // Two asked of three chosen.
  Answer({"one", "three", "two"});
  FSRef refs[3];
  // Read as the room in the array and written as the number returned, so it has to be set again
  // before each call.
  ItemCount count = 2;
  ASSERT_TRUE(nav.GetFilesFSRef(refs, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(PathOf(refs[0]), dir / "one");
  EXPECT_EQ(PathOf(refs[1]), dir / "three");
  // GetFile with multiple selection on: one item, and the option stays on.
  nav.SetAllowMultipleFiles(true);
  Answer({"two"});
  FSSpec spec;
  ASSERT_TRUE(nav.GetFile(&spec));
  EXPECT_EQ(NameText(spec.name), "two");
  // A single-file run has to turn multiple selection off while it is up. The caller's setting must
  // be back afterwards, whether the run succeeds or, as below, fails.
  EXPECT_TRUE(nav.GetAllowMultipleFiles());
  Answer({"one", "two"});  // two items where one is allowed: not answered
  EXPECT_FALSE(nav.GetFile(&spec));
  EXPECT_TRUE(nav.GetAllowMultipleFiles());
  FSSpec specs[3];
  count = 3;
  Answer({"one", "two"});
  ASSERT_TRUE(nav.GetFilesFSSpec(specs, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(NameText(specs[1].name), "two");
  AEDescList selection;
  Answer({"three"});
  ASSERT_TRUE(nav.RunGetFileDialog(&selection));
  long n = 0;
  AECountItems(&selection, &n);
  EXPECT_EQ(n, 1);
  // A successful run hands the selection list to the caller, who must dispose of it.
  AEDisposeDesc(&selection);
  // Cancelled: false, count 0, a null descriptor.
  for (int form = 0; form < 4; ++form) {
    SCOPED_TRACE(form);
    Cancel();
    // Set to a nonzero value so that the zero expected from the cancelled list form must have been
    // written by the call.
    count = 3;
    switch (form) {
      case 0: EXPECT_FALSE(nav.GetFilesFSRef(refs, &count)); EXPECT_EQ(count, 0u); break;
      case 1: EXPECT_FALSE(nav.RunGetFileDialog(&selection)); EXPECT_EQ(selection.descriptorType, typeNull); break;
      case 2: EXPECT_EQ(nav.ChooseVolume(), 0); break;
      case 3: EXPECT_FALSE(nav.ChooseObject(&spec)); break;
    }
  }
  // The folder, the object and the volume forms.
  Answer({"sub"});
  FSRef ref;
  ASSERT_TRUE(nav.ChooseFolderFSRef(&ref));
  EXPECT_EQ(PathOf(ref), dir / "sub");
  Answer({"one"});
  ASSERT_TRUE(nav.ChooseObject(&spec));
  EXPECT_EQ(NameText(spec.name), "one");
  FSRef root;
  FSVolumeRefNum vRefNum = 0;
  // A volume reference of 0 makes the call choose by index, and index 1 is the first mounted
  // volume.
  ASSERT_EQ(FSGetVolumeInfo(0, 1, &vRefNum, kFSVolInfoNone, nullptr, nullptr, &root), noErr);
  NavPushScriptedAnswer(NavScriptedAnswer{false, {root}, "", true});
  EXPECT_EQ(nav.ChooseVolume(), vRefNum);
  // A default location naming a file as an FSSpec: the dialog starts in
  // its folder with it selected, so Return takes it.
  const FSRef three = RefOf(dir / "three");
  ASSERT_EQ(FSGetCatalogInfo(&three, kFSCatInfoNone, nullptr, nullptr, &spec, nullptr), noErr);
  nav.SetDefaultLocation(spec);
  // No scripted answer is waiting here, so the dialog takes its input from the event queue and
  // this key reaches it.
  PostKeyDown('\r', 0x24);
  ASSERT_TRUE(nav.GetFileFSRef(&ref));
  EXPECT_EQ(PathOf(ref), dir / "three");
  // The key remembers the last folder: a new object starts there.
  ZNavigationGet again('test');
  NavPushScriptedAnswer(NavScriptedAnswer{true, {}, "", true});
  EXPECT_FALSE(again.GetFileFSRef(&ref));
  // The second object was given no location, so finding "one" in its listing shows that the
  // remembered folder was opened.
  const std::vector<std::string> listed = NavLastListing();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "one"), listed.end());
}

// A filter the subclass overrides hides items from the dialog.
class OnlyT : public ZNavigationGet {
 public:
  OnlyT() : ZNavigationGet(0) {}
  // Paths of the items the dialog offered to the filter, in the order asked, including those then
  // refused.
  std::vector<std::string> asked;
  // Lets every folder through and, of the files, only names beginning with 't'. The descriptor's
  // data is read straight into an FSRef, so this relies on the dialog passing items in that form.
  Boolean Filter(AEDesc* item, const NavFileOrFolderInfo* info, NavFilterModes) override {
    FSRef ref;
    AEGetDescData(item, &ref, sizeof ref);
    HFSUniStr255 name;
    FSGetCatalogInfo(&ref, kFSCatInfoNone, nullptr, &name, nullptr, nullptr);
    asked.push_back(PathOf(ref));
    // The length is tested first, because a name that could not be read has no valid first
    // character.
    return info->isFolder || (name.length > 0 && name.unicode[0] == 't');
  }
};

TEST_F(ZNavigationDialogs, FilterOverride) {
  OnlyT nav;
  Answer({"one"});
  FSRef ref;
  EXPECT_FALSE(nav.GetFileFSRef(&ref));  // not offered
  // Separates an item the filter refused from one it was never asked about, since both would be
  // absent from the listing.
  EXPECT_NE(std::find(nav.asked.begin(), nav.asked.end(), dir / "one"), nav.asked.end());
  std::vector<std::string> listed = NavLastListing();
  // Sorted because the test is about which items remain, not their order. "sub" stays as a folder,
  // while "one" is filtered out.
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"sub", "three", "two"}));
  Answer({"two"});
  ASSERT_TRUE(nav.GetFileFSRef(&ref));
  EXPECT_EQ(PathOf(ref), dir / "two");
}

// The put forms by script, with the flags and names restored after a run.
TEST_F(ZNavigationDialogs, PutForms) {
  ZNavigationPut nav(0, 'TEXT', 'ttxt');
  // Starts from no flags, so a flag that PutFile turns on for the run and fails to restore shows
  // in the check below.
  nav.SetOptionFlags(0);
  nav.SetSaveFileName(reinterpret_cast<const UInt8*>("\x06stored"));
  Answer({""}, "made", true);
  FSRef parent;
  CFStringRef name = nullptr;
  // Starts as true so that the false expected below must have been written by the call.
  Boolean replacing = true;
  // A name for this run only. The stored name set above must survive it, which is checked after
  // the run.
  CFStringRef once = CFStringCreateWithUTF8("once");
  ASSERT_TRUE(nav.PutFile(&parent, &name, &replacing, once));
  CFRelease(once);
  EXPECT_EQ(PathOf(parent), dir.path());
  std::string text;
  CFStringCopyUTF8(name, &text);
  EXPECT_EQ(text, "made");
  EXPECT_FALSE(replacing);
  // The returned name comes with a reference that the caller has to release.
  CFRelease(name);
  EXPECT_EQ(nav.GetOptionFlags(), 0u);
  Str255 stored;
  nav.GetSaveFileName(stored);
  EXPECT_EQ(NameText(stored), "stored");

  // "two" is already in the folder, so accepting it reports a replacement, unlike "made" above.
  Answer({""}, "two", true);
  HFSUniStr255 uni;
  ASSERT_TRUE(nav.PutFileUnicode(&parent, &uni, &replacing));
  EXPECT_EQ(uni.length, 3);
  EXPECT_TRUE(replacing);
  Answer({""}, "two", false);  // declined: nothing
  EXPECT_FALSE(nav.PutFileUnicode(&parent, &uni, &replacing));
  // The previous run left this true, so a refused replacement has to reset it and not just return
  // false.
  EXPECT_FALSE(replacing);

  UniChar chars[4];
  UniCharCount count = 0;
  // Exactly fills the four-character buffer. No terminator is written, so count is the only record
  // of the length.
  Answer({""}, "abcd", true);
  ASSERT_TRUE(nav.PutFileCharacters(&parent, chars, 4, &count));
  EXPECT_EQ(count, 4u);
  Answer({""}, "abcde", true);
  EXPECT_FALSE(nav.PutFileCharacters(&parent, chars, 4, &count));  // never cut
  EXPECT_EQ(count, 0u);

  // An FSSpec name holds at most 31 bytes in the application's encoding, so 31 letters pass and 32
  // do not.
  struct Case {
    std::string name;
    bool ok;
  } cases[] = {
      {std::string(31, 'x'), true},
      {std::string(32, 'x'), false},
      {"Caf\xC3\xA9", true},
      {"\xE4\xB8\xAD", false},  // not in the application's encoding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answer({""}, c.name, true);
    FSSpec spec;
    EXPECT_EQ(nav.PutFileFSSpec(&spec), c.ok);
    if (!c.ok) continue;
    FSCatalogInfo info;
    const FSRef folder = RefOf(dir.path());
    ASSERT_EQ(FSGetCatalogInfo(&folder, kFSCatInfoVolume | kFSCatInfoNodeID, &info, nullptr, nullptr, nullptr),
              noErr);
    EXPECT_EQ(spec.vRefNum, info.volume);
    // An FSSpec names the item by its parent, so parID must be the node ID of the chosen folder.
    EXPECT_EQ(UInt32(spec.parID), info.nodeID);
    // The text is five bytes in UTF-8 but four in Mac OS Roman, where the accented letter is one
    // byte.
    EXPECT_EQ(spec.name[0], c.name == "Caf\xC3\xA9" ? 4 : c.name.size());
  }
}

struct Heard {
  std::vector<WindowRef> windows;
  std::vector<EventKind> kinds;
};
// The callback is a plain function with no argument for its own data, so it finds its record here.
// This must point to a live Heard while HearUpdate is installed.
Heard* gHeard = nullptr;

Boolean HearUpdate(EventRecord* e) {
  gHeard->kinds.push_back(e->what);
  // The message names a window only for update events, so it is not read as one for the other
  // kinds recorded above.
  if (e->what == updateEvt) gHeard->windows.push_back(GetWindowFromEventMessage(e->message));
  return true;
}

// Another window's update reaches the callback while a dialog is up; the
// dialog's own updates do not.
TEST_F(ZNavigationDialogs, UpdateEventCallback) {
  Heard heard;
  gHeard = &heard;
  // The setter returns the callback it replaces, which is none here because TearDown removes it
  // after each test.
  EXPECT_EQ(SetUpdateEventCallback(HearUpdate), nullptr);
  EXPECT_EQ(GetUpdateEventCallback(), HearUpdate);
  Rect r{100, 100, 200, 200};
  // The behind argument of -1 places the window in front of the others.
  WindowRef other = NewCWindow(nullptr, &r, reinterpret_cast<const UInt8*>("\x05Other"), true, 0,
                               reinterpret_cast<WindowRef>(-1), false, 0);
  ASSERT_NE(other, nullptr);
  Rect all{0, 0, 100, 100};
  // Leaves an update pending before the dialog opens. The rectangle is in the window's own
  // coordinates, so it covers the whole 100 by 100 content area.
  InvalWindowRect(other, &all);
  // Whatever the callback does not take goes to HandleEvent.
  class Recorder : public ZNavigationGet {
   public:
    Recorder() : ZNavigationGet(0) {}
    std::vector<NavEventCallbackMessage> messages;
    std::vector<WindowRef> updates;
    WindowRef dialog = nullptr;
    void HandleEvent(NavEventCallbackMessage selector, NavCBRecPtr parms) override {
      messages.push_back(selector);
      dialog = parms->window;
      // This member is meaningful only for event messages, so the selector is tested below before
      // the pointer is followed.
      EventRecord* e = parms->eventData.eventDataParms.event;
      if (selector == kNavCBEvent && e && e->what == updateEvt) updates.push_back(GetWindowFromEventMessage(e->message));
    }
  } nav;
  FSRef ref;
  EXPECT_FALSE(nav.GetFileFSRef(&ref));  // headless: cancelled
  EXPECT_NE(std::find(heard.windows.begin(), heard.windows.end(), other), heard.windows.end());
  for (WindowRef w : heard.windows) EXPECT_EQ(w, other);
  // Start must come first and terminate last, so a subclass can set up and clean up around
  // everything between them.
  EXPECT_EQ(nav.messages.front(), kNavCBStart);
  EXPECT_EQ(nav.messages.back(), kNavCBTerminate);
  EXPECT_NE(std::find(nav.messages.begin(), nav.messages.end(), kNavCBCancel), nav.messages.end());
  // Keeps the loop below from passing merely because no update arrived.
  EXPECT_FALSE(nav.updates.empty());
  for (WindowRef w : nav.updates) EXPECT_EQ(w, nav.dialog);  // its own updates only
  // The callback also gets null events, so despite its name it cannot assume that each record is
  // an update.
  EXPECT_NE(std::find(heard.kinds.begin(), heard.kinds.end(), nullEvent), heard.kinds.end());
  // Removed before the window and the record it refers to go away.
  EXPECT_EQ(SetUpdateEventCallback(nullptr), HearUpdate);
  DisposeWindow(other);
  gHeard = nullptr;
}

}  // namespace
