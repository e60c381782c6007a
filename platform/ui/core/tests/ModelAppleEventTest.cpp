// Windows and the application as model objects: events sent to this
// program read and set a window's properties through the model director.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/events/tests/AETestSupport.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/tests/LoopTestSupport.h"

namespace {

using aetest::MakeLong;
using aetest::MakeText;
using aetest::MakeType;
using aetest::Owned;
using aetest::Spec;

// A PPob number picks a window layout and its windID picks the WIND: 200 leads to "Doc" and 201 to
// "Tools". Bounds run top, left, bottom, right, so "Doc" is 300 wide and 200 high. The tests look
// these titles and numbers up again, so change both together.
const char kAppleEventResources[] = R"(
resource 'aedt' 128 { 'core' 'getd' 2008 'core' 'setd' 2013 'aevt' 'quit' 1004 }
resource 'WIND' 128 { bounds { 40, 20, 240, 320 } procID 8 visible true goAway true refCon 0 title "Doc" }
resource 'WIND' 129 { bounds { 60, 400, 160, 600 } procID 4 visible true goAway false refCon 0 title "Tools" }
resource 'PPob' 200 { object 'wind' { windID 128 } }
resource 'PPob' 201 { object 'wind' { windID 129 } }
)";

class ModelAppleEvents : public looptest::LoopTest {
 protected:
  // The order matters: the resources must be in place before CreateWindow reads PPob 200 and 201,
  // and the application must exist to be the windows' super. "Tools" is made last and so stands in
  // front, which makes it window 1 and "Doc" window 2.
  void SetUp() override {
    LoopTest::SetUp();
    UseResources(kAppleEventResources);
    fApp = fSession->MakeApplication();
    fDoc = LWindow::CreateWindow(200, fApp);
    fTools = LWindow::CreateWindow(201, fApp);  // in front
  }
  // Sends a 'core' or 'aevt' event to this program; answers AESend's result.
  static OSErr Send(AEEventClass cls, AEEventID id, AEDesc* direct, AppleEvent* reply, const AEDesc* data = nullptr) {
    Owned event;
    aetest::NewSelfEvent(cls, id, &event);
    if (direct) AEPutParamDesc(&event, keyDirectObject, direct);
    if (data) AEPutParamDesc(&event, keyAEData, data);
    // Waiting for the reply means that it is filled in when AESend returns, so callers can inspect
    // it at once. An error from the handler is read from the reply with ErrorNumber.
    return AESend(&event, reply, kAEWaitReply, kAENormalPriority, kAEDefaultTimeout, nullptr, nullptr);
  }
  // property `p` of window `which` (a name or a position)
  static void WindowProperty(DescType p, const std::string& name, SInt32 index, AEDesc* out) {
    Owned window;
    AEDesc key, prop;
    // An empty name means that `index` picks the window. Positive positions count from the front
    // and negative ones from the back, so with two windows -1 is the same as 2.
    if (name.empty()) {
      MakeLong(index, &key);
      Spec(cWindow, nullptr, formAbsolutePosition, &key, &window);
    } else {
      MakeText(name, &key);
      Spec(cWindow, nullptr, formName, &key, &window);
    }
    MakeType(p, &prop);
    // The window specifier becomes the container of the property specifier, so the event is
    // resolved from the outside in: first the window, then its property.
    Spec(cProperty, &window, formPropertyID, &prop, out);
  }
  // The reply's result as bytes (a type as its four characters), or its error.
  static std::string Result(const AppleEvent* reply, DescType type) {
    Owned result;
    // Asking for the parameter also coerces it to `type`. When there is no result to get, the
    // reply's error number stands in for it, so a table row can expect a failure as plain text.
    if (AEGetParamDesc(reply, keyDirectObject, type, &result) != noErr)
      return "error " + std::to_string(aetest::ErrorNumber(reply));
    std::string bytes = aetest::Text(&result);
    // A type code is held as a 32-bit number in native byte order. Shifting from the high byte
    // down spells it the same on any machine: 0x6377696E becomes "cwin".
    if (type == typeType && bytes.size() == 4) {
      DescType t;
      memcpy(&t, bytes.data(), 4);
      bytes = {char(t >> 24), char(t >> 16), char(t >> 8), char(t)};
    }
    return bytes;
  }

  LApplication* fApp = nullptr;
  LWindow* fDoc = nullptr;
  LWindow* fTools = nullptr;
};

TEST_F(ModelAppleEvents, GetDataReadsAWindowsProperties) {
  Rect docBounds{40, 20, 240, 320};
  // The rectangle is compared as raw memory, because Result hands back the descriptor's bytes
  // unchanged for this type.
  const std::string bounds(reinterpret_cast<const char*>(&docBounds), sizeof docBounds);
  struct Case {
    const char* what;
    DescType property;
    std::string name;
    SInt32 index;
    DescType type;
    std::string expected;
  } cases[] = {
      {"name of window 1", pName, "", 1, typeText, "Tools"},
      {"name of window -1", pName, "", -1, typeText, "Doc"},
      {"bounds of window \"doc\"", pBounds, "doc", 0, typeQDRectangle, bounds},
      {"class of window 2", pClass, "", 2, typeType, "cwin"},
      {"name of window 3", pName, "", 3, typeText, "error " + std::to_string(errAENoSuchObject)},
      {"name of window \"Nope\"", pName, "Nope", 0, typeText, "error " + std::to_string(errAENoSuchObject)},
  };
  // The rows cover both ways of naming a window and a miss for each. "doc" finds "Doc", so names
  // match without regard to case, while window 3 of two gives errAENoSuchObject.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Owned spec, reply;
    WindowProperty(c.property, c.name, c.index, &spec);
    Send(kAECoreSuite, kAEGetData, &spec, &reply);
    EXPECT_EQ(c.expected, Result(&reply, c.type));
  }
}

TEST_F(ModelAppleEvents, SetDataRenamesAndMovesAWindow) {
  Owned nameSpec, nameValue, reply1;
  WindowProperty(pName, "Doc", 0, &nameSpec);
  MakeText("Renamed", &nameValue);
  EXPECT_EQ(noErr, Send(kAECoreSuite, kAESetData, &nameSpec, &reply1, &nameValue));
  Str255 title;
  fDoc->GetDescriptor(title);
  // A Str255 keeps its length in byte 0 and its text from byte 1; here title[0] is 7.
  EXPECT_EQ("Renamed", std::string(reinterpret_cast<char*>(title + 1), title[0]));

  Owned boundsSpec, boundsValue, reply2;
  // The window is now looked up by its new title, which works only if the rename reached the
  // window itself. The new bounds are 230 - 30 = 200 wide, the width the frame must then have.
  WindowProperty(pBounds, "Renamed", 0, &boundsSpec);
  Rect moved{50, 30, 150, 230};
  AECreateDesc(typeQDRectangle, &moved, sizeof moved, &boundsValue);
  EXPECT_EQ(noErr, Send(kAECoreSuite, kAESetData, &boundsSpec, &reply2, &boundsValue));
  Rect now;
  fDoc->GetGlobalBounds(now);
  EXPECT_EQ(moved.top, now.top);
  EXPECT_EQ(moved.left, now.left);
  EXPECT_EQ(moved.right, now.right);
  EXPECT_EQ(moved.bottom, now.bottom);
  EXPECT_EQ(200, fDoc->GetFrameSize().width) << "the panes follow";

  // A bounds value of the wrong kind changes nothing.
  Owned bad, reply3;
  MakeText("wide", &bad);
  // The send's own result is not checked here; the refusal is read from the reply.
  Send(kAECoreSuite, kAESetData, &boundsSpec, &reply3, &bad);
  EXPECT_EQ(errAEWrongDataType, aetest::ErrorNumber(&reply3));
  fDoc->GetGlobalBounds(now);
  EXPECT_EQ(moved.right, now.right);
}

// Quitting takes no direct object. The state has changed by the time Send returns, without a turn
// of the event loop.
TEST_F(ModelAppleEvents, TheQuitEventQuits) {
  Owned reply;
  EXPECT_EQ(noErr, Send(kCoreEventClass, kAEQuitApplication, nullptr, &reply));
  EXPECT_EQ(LApplication::programState_Quitting, fApp->GetState());
}

}  // namespace
