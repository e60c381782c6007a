// The application base in a headless session: Apple events sent to this
// program, font changes, volume events and property handlers.
#include "appframework/ZApplication.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "appframework/ZApplicationVersion.h"
#include "appframework/ZModelDirector.h"
#include "appframework/ZModelObject.h"
#include "platform/events/tests/AETestSupport.h"
#include "platform/resources/ResourceManager.h"
#include "foundation/ui/ZNavigation.h"
#include "platform/system/CFBundle.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/UEnvironment.h"
#include "platform/ui/core/tests/LoopTestSupport.h"

namespace {

using aetest::MakeType;
using aetest::Owned;
using aetest::Spec;

// Runs a real application object in a headless session and checks it from outside, mostly through
// Apple events the program sends to itself. The fixture prepares process-wide state (bundle
// information, the Appearance feature, the version caches) before the application exists and
// restores it after each test. Send and GetProperty carry a request through the event dispatch and
// back as a reply, while TestApp counts the overrides the application calls. Property handlers are
// exercised on model objects directly, and the font-trait and error-text tables call plain
// functions without a session.
const char kResources[] = R"(
resource 'aedt' 128 { 'core' 'getd' 2008 'core' 'setd' 2013 'aevt' 'oapp' 1001 'aevt' 'quit' 1004 }
resource 'vers' 1 { version 1.2.3 stage beta 4 region 0 short "1.2.3b4" long "1.2.3b4, long" }
resource 'Txtr' 140 { size 10 style 0 justification 0 mode 1 color { 0, 0, 0 } fontNumber 0 fontName "" }
resource 'Txtr' 141 { size 10 style 0 justification 0 mode 1 color { 0, 0, 0 } fontNumber -2 fontName "" }
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'PPob' 200 { object 'wind' { windID 128 } }
)";

class TestApp : public ZApplication {
 public:
  int refreshes = 0;
  int themeChanges = 0;
  int volumeEvents = 0;
  bool throwOnVolume = false;
  // The count goes up before the base is called, so the real redraw still runs, and a test can
  // look at its after-effects as well as the number of redraws.
  void RefreshAllWindows() override {
    ++refreshes;
    ZApplication::RefreshAllWindows();
  }
  void ThemeChanged() override { ++themeChanges; }
  // Both outcomes are failures on purpose: an error result, or an exception once throwOnVolume is
  // set. The count comes first, so a throwing call is still recorded.
  OSStatus VolumesChanged(EventHandlerCallRef, EventRef, void*) override {
    ++volumeEvents;
    if (throwOnVolume) throw std::runtime_error("program failure");
    return -1;
  }
};

class FrameworkAppTest : public looptest::LoopTest {
 protected:
  // The feature must be on before the application is made and initialized, because an application
  // started without Appearance does not take 'appr' events. The version caches are cleared so that
  // no earlier test's answer is reused.
  void SetUp() override {
    LoopTest::SetUp();
    UseResources(kResources);
    fSavedInfo = GetMainBundleInfo();
    fHadAppearance = UEnvironment::HasFeature(env_HasAppearance);
    UEnvironment::SetFeature(env_HasAppearance, true);
    appversion::ResetVersionCaches();
    fApp = fSession->MakeApplication<TestApp>();
    fApp->OnInitialize();
  }
  // The bundle information goes back here because a test may have installed a pointer to its own
  // local variable. The caches are cleared last, so no version computed from that information
  // survives.
  void TearDown() override {
    LoopTest::TearDown();
    SetMainBundleInfo(fSavedInfo);
    UEnvironment::SetFeature(env_HasAppearance, fHadAppearance);
    appversion::ResetVersionCaches();
  }
  // Waits for the reply, so the caller can check reply and counters as soon as this returns. A
  // null direct leaves the direct parameter out. Callers read a handler's error from the reply,
  // not from this result.
  static OSErr Send(AEEventClass cls, AEEventID id, AEDesc* direct, AppleEvent* reply) {
    Owned event;
    aetest::NewSelfEvent(cls, id, &event);
    if (direct) AEPutParamDesc(&event, keyDirectObject, direct);
    return AESend(&event, reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
  }
  // The application's property `p` through a 'core'/'getd' event.
  static std::string GetProperty(DescType p) {
    Owned spec, reply;
    AEDesc key;
    MakeType(p, &key);
    Spec(cProperty, nullptr, formPropertyID, &key, &spec);
    Send(kAECoreSuite, kAEGetData, &spec, &reply);
    Owned result;
    // A reply with no text result counts as a failure, and its error number becomes part of the
    // returned string. One string comparison thus covers both outcomes.
    if (AEGetParamDesc(&reply, keyDirectObject, typeText, &result) != noErr)
      return "error " + std::to_string(aetest::ErrorNumber(&reply));
    return aetest::Text(&result);
  }

  const MainBundleInfo* fSavedInfo = nullptr;
  bool fHadAppearance = false;
  TestApp* fApp = nullptr;
};

TEST_F(FrameworkAppTest, VersionPropertyAnswersTheShortVersion) {
  // From the program's own 'vers' 1 whatever the bundle says; from
  // CFBundleVersion for a program without one.
  const SInt16 application = LMGetCurApRefNum();
  // Makes the current resource file, which supplies the test's 'vers' 1, count as the program's
  // own. The caches must be cleared after such a change or the old answer stays.
  LMSetCurApRefNum(CurResFile());
  appversion::ResetVersionCaches();
  EXPECT_EQ(GetProperty(pVersion), "1.2.3b4");
  MainBundleInfo info{'HLVK', 'APPL', "Test", "test.app", "4.0.1", "4.0.1", 0};
  SetMainBundleInfo(&info);
  appversion::ResetVersionCaches();
  EXPECT_EQ(GetProperty(pVersion), "1.2.3b4");
  // With -1 the program has no resource file of its own. The first answer stays "1.2.3b4" because
  // it is cached; after the reset the bundle's "4.0.1" takes over.
  LMSetCurApRefNum(-1);
  EXPECT_EQ(GetProperty(pVersion), "1.2.3b4") << "computed once per process";
  appversion::ResetVersionCaches();
  EXPECT_EQ(GetProperty(pVersion), "4.0.1");
  LMSetCurApRefNum(application);
  EXPECT_EQ(GetProperty('zzzz'), "error " + std::to_string(errAENoSuchObject));

  // self starts with the type 'xxxx', so finding typeNull afterwards proves that the call wrote
  // it.
  AEDesc super{typeNull, nullptr}, self{'xxxx', nullptr};
  fApp->MakeSelfSpecifier(super, self);
  EXPECT_EQ(self.descriptorType, typeNull);
}

// Fills a Pascal string: a length byte, then the characters with no terminator. "No such object."
// stores 15 followed by 15 characters; other errors store length 0, meaning no text.
void NoSuchObjectText(SInt32 error, Str255 out) {
  const std::string s = error == errAENoSuchObject ? "No such object." : "";
  out[0] = UInt8(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

TEST_F(FrameworkAppTest, FailedEventsTakeTheErrorTextHook) {
  // Asks for a property that does not exist and returns the reply's error string, or "none" when
  // the reply carries no such parameter. Running it before and after the hook is set shows that
  // the text comes from the hook.
  auto errorText = [] {
    Owned spec, reply, text;
    AEDesc key;
    MakeType('zzzz', &key);
    Spec(cProperty, nullptr, formPropertyID, &key, &spec);
    Send(kAECoreSuite, kAEGetData, &spec, &reply);
    return AEGetParamDesc(&reply, keyErrorString, typeText, &text) == noErr ? aetest::Text(&text) : "none";
  };
  EXPECT_EQ(errorText(), "none");
  fApp->SetErrorTextProc(&NoSuchObjectText);
  EXPECT_EQ(errorText(), "No such object.");
}

TEST_F(FrameworkAppTest, StartUpHooksFollowTheEnvironment) {
  EXPECT_EQ(GetUpdateEventCallback(), &ZApplication::DispatchEventDuringModal);
  EXPECT_FALSE(ZApplication::DispatchEventDuringModal(nullptr));
  // A second application on a platform without Appearance takes no 'appr'.
  fSession.reset();
  // From here on use app, not fApp, which still points at the application of the session just
  // ended. The new session gets its resources again before its application starts.
  fSession = std::make_unique<uitest::Session>();
  UseResources(kResources);
  // Must come before OnInitialize. The 'thme' event below then ends in errAEEventNotHandled and
  // ThemeChanged is not called.
  UEnvironment::SetFeature(env_HasAppearance, false);
  auto* app = fSession->MakeApplication<TestApp>();
  app->OnInitialize();
  Owned reply;
  Send('appr', 'thme', nullptr, &reply);
  EXPECT_EQ(aetest::ErrorNumber(&reply), errAEEventNotHandled);
  EXPECT_EQ(app->themeChanges, 0);
  fSession.reset();
  EXPECT_EQ(GetUpdateEventCallback(), nullptr) << "removed with the application";
}

TEST(FrameworkAppFontsTest, TextTraitsAffectedByFontChange) {
  // Builds trait data with the font number big-endian in bytes 14 and 15, so -2 becomes FF FE.
  // With size 15 the bytes are all zero and the number is incomplete, so a match on font 0 would
  // reveal a read without a length check.
  auto traits = [](SInt16 font, size_t size = 16) {
    std::vector<uint8_t> d(size, 0);
    if (size >= 16) {
      d[14] = uint8_t(UInt16(font) >> 8);
      d[15] = uint8_t(font);
    }
    return d;
  };
  struct Case {
    SInt32 refCon;
    std::vector<uint8_t> data;
    bool affected;
  };
  // In these rows 3101 matches font 0 alone, 3102 matches 1 and -2, 3103 matches -2 but not 0, and
  // 3100 does not match font 0.
  const Case cases[] = {
      {3101, traits(0), true},   {3101, traits(1), false},  {3101, traits(-2), false},
      {3102, traits(1), true},   {3102, traits(-2), true},  {3102, traits(0), false},
      {3103, traits(-2), true},  {3103, traits(0), false},  {3100, traits(0), false},
      {3101, traits(0, 15), false},  // no room for the font number
      {3101, {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextTraitsUseChangedFont(c.data.data(), c.data.size(), c.refCon), c.affected)
        << c.refCon << " size " << c.data.size();
}

TEST_F(FrameworkAppTest, AppearanceEventsRedrawOnlyForTraitsInUse) {
  LWindow* window = LWindow::CreateWindow(200, fApp);
  ASSERT_NE(window, nullptr);
  // Nothing in use yet: no font change redraws.
  struct Step {
    AEEventID id;
    bool loadTraits;
    int refreshes;
    int themes;
  };
  // The counts are running totals over one application, so the order of the rows matters. The
  // first 'sysf' finds no loaded traits and leaves refreshes at 0; the third row loads them and
  // the same event raises it to 1.
  const Step steps[] = {
      {'sysf', false, 0, 0},
      {'thme', false, 0, 1},
      {'sysf', true, 1, 1},  // 'Txtr' 140 uses the system font
      {'vfnt', true, 2, 1},  // 141 uses the views font
      {'ssfn', false, 2, 1},  // released by the previous change: no longer in use
  };
  for (const Step& s : steps) {
    if (s.loadTraits) {
      // Loading is what puts the traits in use. It is repeated for 'vfnt' because the redraw
      // before it released them.
      ASSERT_NE(GetResource('Txtr', 140), nullptr);
      ASSERT_NE(GetResource('Txtr', 141), nullptr);
    }
    Owned reply;
    EXPECT_EQ(Send('appr', s.id, nullptr, &reply), noErr);
    EXPECT_EQ(fApp->refreshes, s.refreshes);
    EXPECT_EQ(fApp->themeChanges, s.themes);
  }
  EXPECT_FALSE(LEditField::GetReapplyTextTraits()) << "restored after the redraw";
}

// Two rounds of one mount and one unmount make 4 calls. The second round throws from the override,
// and the events must still be delivered. RunUntilIdle finishes a round before throwOnVolume
// changes.
TEST_F(FrameworkAppTest, VolumeEventsAreAlwaysHandled) {
  for (bool throws : {false, true}) {
    fApp->throwOnVolume = throws;
    fSession->VolumeMounted(-5);
    fSession->VolumeUnmounted(-5);
    fSession->RunUntilIdle();
  }
  EXPECT_EQ(fApp->volumeEvents, 4);
  EXPECT_EQ(ZApplication::VolumeEventHandler(nullptr, nullptr, nullptr), noErr);
}

// A model object with a handler for 'hndl' only.
class Owner : public ZModelObject {
 public:
  explicit Owner(LModelObject* handler) : ZModelObject(nullptr, 'ownr'), fHandler(handler) {}
  LModelObject* FindPropertyHandler(DescType p) const override { return p == 'hndl' ? fHandler : nullptr; }

 private:
  LModelObject* fHandler;
};

// Gives answers that can be recognised as its own: the count 7, a fixed text and the number of the
// last event. A test can then tell a forwarded call from one the owner answered itself.
class Handler : public LModelObject {
 public:
  Handler() : LModelObject(nullptr, 'hdlr') {}
  SInt32 CountSubModels(DescType) const override { return 7; }
  void GetAEProperty(DescType, const AEDesc&, AEDesc& out) const override {
    // 12 is the length of the text in bytes, without the terminating null, since a typeText
    // descriptor carries its own size.
    ThrowIfOSErr(AECreateDesc(typeText, "from handler", 12, &out));
  }
  void HandleAppleEvent(const AppleEvent&, AppleEvent&, AEDesc&, SInt32 number) override { lastEvent = number; }
  SInt32 lastEvent = 0;
};

TEST_F(FrameworkAppTest, PropertyHandlersTakeTheirProperties) {
  Handler handler;
  Owner owner(&handler);
  Owner orphan(nullptr);

  // The caller owns the object GetModelProperty returns, hence the unique_ptr. The count of 7
  // below comes through it from the handler.
  std::unique_ptr<LModelObject> handled(owner.GetModelProperty('hndl'));
  ASSERT_NE(dynamic_cast<ZModelProperty*>(handled.get()), nullptr);
  EXPECT_EQ(handled->CountSubModels(typeWildCard), 7);
  // A property object resolves to its owner's handler, an ordinary object to itself, and null to
  // null.
  EXPECT_EQ(ResolvePropertyHandler(handled.get()), &handler);
  EXPECT_EQ(ResolvePropertyHandler(&handler), &handler);
  EXPECT_EQ(ResolvePropertyHandler(nullptr), nullptr);

  Owned value;
  owner.GetAEProperty('hndl', AEDesc{typeNull, nullptr}, value.d);
  EXPECT_EQ(aetest::Text(&value), "from handler");

  // Empty descriptors are enough, because Handler looks at the event number alone.
  AppleEvent event{typeNull, nullptr}, reply{typeNull, nullptr};
  AEDesc result{typeNull, nullptr};
  handled->HandleAppleEvent(event, reply, result, 5000);
  EXPECT_EQ(handler.lastEvent, 5000);

  // Other properties: the base's objects; a handled one whose owner lost its
  // handler refuses events it cannot forward.
  EXPECT_EQ(dynamic_cast<ZModelProperty*>(std::unique_ptr<LModelObject>(owner.GetModelProperty(pClass)).get()),
            nullptr);
  EXPECT_EQ(owner.GetModelProperty('none'), nullptr);
  ZModelProperty lost('hndl', &orphan, false);
  // A try block is used instead of a plain throw check because the error code matters too;
  // ADD_FAILURE catches the case where nothing is thrown.
  try {
    lost.HandleAppleEvent(event, reply, result, 5000);
    ADD_FAILURE() << "no throw";
  } catch (const ToolboxException& e) {
    EXPECT_EQ(e.GetErrorCode(), errAEEventNotHandled);
  }
  EXPECT_EQ(ResolvePropertyHandler(&lost), nullptr);
}

void TextFor(SInt32 error, Str255 out) {
  const std::string s = error == -43 ? "The file was not found." : "";
  out[0] = UInt8(s.size());
  std::memcpy(out + 1, s.data(), s.size());
}

TEST(FrameworkAppDirectorTest, ErrorTextOnlyForShortErrorsWithoutText) {
  struct Case {
    SInt32 code;
    std::string existing;
    ErrorTextProc proc;
    std::string text;
  };
  // 65536 - 43 is 65493, which would turn into -43 if cut to 16 bits and so gain the file text.
  // The empty result shows that the range is respected. Text already in the exception is kept, and
  // a null function adds nothing.
  const Case cases[] = {
      {-43, "", &TextFor, "The file was not found."},
      {-43, "own text", &TextFor, "own text"},
      {-43, "", nullptr, ""},
      {-36, "", &TextFor, ""},            // the function has nothing
      {65536 - 43, "", &TextFor, ""},     // does not fit in 16 bits
      {'fail', "", &TextFor, ""},
  };
  for (const Case& c : cases) {
    ToolboxException e(c.code, c.existing);
    AddErrorText(e, c.proc);
    EXPECT_EQ(e.GetErrorString(), c.text) << c.code;
  }
}

}  // namespace
