// Carbon events: handler chains over the target tree, parameters, the
// text-input event of a typed key, the queue calls with their time-outs.
#include <string>
#include <vector>

#include "platform/events/CarbonEvents.h"
#include "platform/events/EventModifiers.h"
#include "platform/events/tests/EventsFixture.h"

namespace {

using CarbonEvents = EventsTest;

// A handler that logs its name and answers a fixed status; "next" calls the
// rest of the chain first and logs what came back.
struct Logger {
  // Every Logger of a test points at the same vector, so the order of the entries is the order of
  // calls across all targets.
  std::vector<std::string>* log;
  std::string name;
  OSStatus answer;
  bool callNext = false;
};

// The name is logged before the rest of the chain runs and the "after" entry once it has returned,
// so nested calls show up between the two. The status of the rest is only logged; the handler
// returns its own answer whatever came back.
OSStatus LogHandler(EventHandlerCallRef call, EventRef event, void* data) {
  Logger* l = static_cast<Logger*>(data);
  l->log->push_back(l->name);
  if (l->callNext) {
    const OSStatus rest = CallNextEventHandler(call, event);
    l->log->push_back(l->name + " after " + std::to_string(rest));
  }
  return l->answer;
}

// The caller owns the returned reference and must release it. The check is EXPECT_EQ because the
// ASSERT macros return without a value, which a function returning EventRef does not allow.
EventRef NewCarbonEvent(UInt32 eventClass, UInt32 kind) {
  EventRef e = nullptr;
  EXPECT_EQ(CreateEvent(nullptr, eventClass, kind, 0, kEventAttributeNone, &e), noErr);
  return e;
}

TEST_F(CarbonEvents, UnhandledEventsGoUpTheTargetTree) {
  std::vector<std::string> log;
  EventTargetRef window = NewEventTarget(GetApplicationEventTarget());
  EventTargetRef control = NewEventTarget(window);
  const EventTypeSpec hit{kEventClassControl, kEventControlHit};
  const EventTypeSpec other{kEventClassControl, 99};
  // The statuses steer the walk: eventNotHandledErr passes the event on to the next handler or the
  // parent target, noErr ends it. Only "control 2" sets callNext.
  Logger app{&log, "app", noErr}, win{&log, "window", eventNotHandledErr}, first{&log, "control 1", eventNotHandledErr},
      second{&log, "control 2", noErr, true}, unrelated{&log, "unrelated", noErr};
  ASSERT_EQ(InstallApplicationEventHandler(LogHandler, 1, &hit, &app, nullptr), noErr);
  ASSERT_EQ(InstallEventHandler(window, LogHandler, 1, &hit, &win, nullptr), noErr);
  ASSERT_EQ(InstallEventHandler(control, LogHandler, 1, &hit, &first, nullptr), noErr);
  EventHandlerRef secondRef = nullptr;
  ASSERT_EQ(InstallEventHandler(control, LogHandler, 1, &hit, &second, &secondRef), noErr);
  // Same class but kind 99, so its absence from the log shows that handlers are matched by kind as
  // well as class.
  ASSERT_EQ(InstallEventHandler(control, LogHandler, 1, &other, &unrelated, nullptr), noErr);

  EventRef e = NewCarbonEvent(kEventClassControl, kEventControlHit);
  // "control 2" calls on: "control 1" and "window" decline, then "app" answers noErr, which comes
  // back down the chain and is logged as "after 0".
  EXPECT_EQ(SendEventToEventTarget(e, control), noErr);
  // Newest first; the second handler ran the rest itself, so nothing runs twice.
  EXPECT_EQ(log, (std::vector<std::string>{"control 2", "control 1", "window", "app", "control 2 after 0"}));

  log.clear();
  ASSERT_EQ(RemoveEventHandler(secondRef), noErr);
  // A handler reference is good for one removal; a second one is refused with paramErr.
  EXPECT_EQ(RemoveEventHandler(secondRef), paramErr);
  // The handler was installed with a pointer to app, so changing the struct changes its next
  // answer. Now no handler takes the event and the sender gets eventNotHandledErr.
  app.answer = eventNotHandledErr;
  EXPECT_EQ(SendEventToEventTarget(e, control), eventNotHandledErr);
  EXPECT_EQ(log, (std::vector<std::string>{"control 1", "window", "app"}));

  // A disposed window leaves its control's events to the application.
  log.clear();
  DisposeEventTarget(window);
  EXPECT_EQ(SendEventToEventTarget(e, control), eventNotHandledErr);
  EXPECT_EQ(log, (std::vector<std::string>{"control 1", "app"}));
  // Sending straight to the disposed target is an error, unlike passing through it from a child.
  EXPECT_EQ(SendEventToEventTarget(e, window), paramErr);
  ReleaseEvent(e);
  DisposeEventTarget(control);
}

TEST_F(CarbonEvents, ParametersKeepTheirType) {
  EventRef e = NewCarbonEvent(kEventClassVolume, kEventVolumeMounted);
  // Negative, so a read that lost the sign or the 16-bit width would not compare equal.
  const FSVolumeRefNum vol = -104;
  ASSERT_EQ(SetEventParameter(e, kEventParamDirectObject, typeFSVolumeRefNum, sizeof vol, &vol), noErr);
  FSVolumeRefNum got = 0;
  EventParamType type = 0;
  UInt32 size = 0;
  EXPECT_EQ(GetEventParameter(e, kEventParamDirectObject, typeFSVolumeRefNum, &type, sizeof got, &size, &got), noErr);
  EXPECT_EQ(got, -104);
  EXPECT_EQ(type, UInt32(typeFSVolumeRefNum));
  EXPECT_EQ(size, 2u);
  // Cleared so that the next read has to write the value again to pass.
  got = 0;
  // typeWildCard accepts whatever type is stored and reports it through type; a null size pointer
  // is allowed.
  EXPECT_EQ(GetEventParameter(e, kEventParamDirectObject, typeWildCard, &type, sizeof got, nullptr, &got), noErr);
  EXPECT_EQ(got, -104);
  SInt32 wide = 0;
  // The parameter exists under another type, so the read fails instead of widening the 2-byte
  // value. A parameter that was not set gets a different status, as the next check shows.
  EXPECT_EQ(GetEventParameter(e, kEventParamDirectObject, typeSInt32, nullptr, sizeof wide, nullptr, &wide), -1700);
  EXPECT_EQ(GetEventParameter(e, kEventParamKeyCode, typeUInt32, nullptr, 4, nullptr, &wide), eventParameterNotFoundErr);
  // A short buffer gets what fits and learns the whole size.
  const char text[] = "abcdef";
  // Six bytes leave out the terminating zero of the seven-byte array.
  SetEventParameter(e, 'ttxt', typeChar, 6, text);
  char two[2] = {0, 0};
  // The status is noErr even though four of the six bytes did not fit, so a caller must compare
  // size with its buffer to notice the cut.
  EXPECT_EQ(GetEventParameter(e, 'ttxt', typeChar, nullptr, 2, &size, two), noErr);
  EXPECT_EQ(size, 6u);
  EXPECT_EQ(std::string(two, 2), "ab");

  EventRecord r;
  EXPECT_FALSE(ConvertEventRefToEventRecord(e, &r));  // no classic form
  EXPECT_EQ(GetEventClass(e), UInt32(kEventClassVolume));
  EXPECT_EQ(GetEventKind(e), 1u);
  ReleaseEvent(e);
}

// The four vectors run in parallel: TextHandler appends to each on every call, so one index
// describes one key event.
struct TextCapture {
  std::vector<UniChar> typed;
  std::vector<UInt32> codes, modifiers;
  std::vector<EventRecord> records;
  OSStatus answer = noErr;
};

// Reads the character from the text-input event itself, and the key code, modifiers and classic
// record from the raw keyboard event that it carries as a parameter.
OSStatus TextHandler(EventHandlerCallRef, EventRef event, void* data) {
  TextCapture* c = static_cast<TextCapture*>(data);
  UniChar ch = 0;
  EventRef raw = nullptr;
  // The statuses of the reads below are not checked; a parameter that could not be read stays 0
  // and fails the test's comparisons.
  UInt32 code = 0, mods = 0;
  GetEventParameter(event, kEventParamTextInputSendText, typeUnicodeText, nullptr, sizeof ch, nullptr, &ch);
  GetEventParameter(event, kEventParamTextInputSendKeyboardEvent, typeEventRef, nullptr, sizeof raw, nullptr, &raw);
  GetEventParameter(raw, kEventParamKeyCode, typeUInt32, nullptr, sizeof code, nullptr, &code);
  GetEventParameter(raw, kEventParamKeyModifiers, typeUInt32, nullptr, sizeof mods, nullptr, &mods);
  EventRecord r{};
  ConvertEventRefToEventRecord(raw, &r);
  c->typed.push_back(ch);
  c->codes.push_back(code);
  c->modifiers.push_back(mods);
  c->records.push_back(r);
  return c->answer;
}

TEST_F(CarbonEvents, TypedKeysReachTheFocusAsText) {
  EventTargetRef window = NewEventTarget(GetApplicationEventTarget());
  // Keyboard text goes to the focus target, so without this call the handler on window would not
  // be reached.
  SetUserFocusEventTarget(window);
  TextCapture capture;
  const EventTypeSpec unicode{kEventClassTextInput, kEventTextInputUnicodeForKeyEvent};
  ASSERT_EQ(InstallEventHandler(window, TextHandler, 1, &unicode, &capture, nullptr), noErr);

  // The key is posted as a Mac Roman byte but reaches the handler as Unicode, so 0x8E is expected
  // back as 0x00E9.
  PostKeyDown(0x8E, 14, optionKey);  // é in Mac Roman
  PostKeyDown('.', 47, cmdKey);
  PostKeyUp('.', 47, cmdKey);
  EventRecord e;
  // The handler takes both keys; only the key-up (no text) is delivered.
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, keyUp);
  EXPECT_FALSE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(capture.typed, (std::vector<UniChar>{0x00E9, '.'}));
  EXPECT_EQ(capture.codes, (std::vector<UInt32>{14, 47}));
  ASSERT_EQ(capture.records.size(), 2u);
  EXPECT_EQ(capture.records[1].what, keyDown);
  // The key code sits in the second byte and the character in the lowest: 47 is 0x2F and '.' is
  // 0x2E, giving 0x2F2E.
  EXPECT_EQ(capture.records[1].message, UInt32(47 << 8 | '.'));
  // Masked because other bits, such as btnState, may be set as well.
  EXPECT_EQ(capture.records[1].modifiers & cmdKey, cmdKey);

  // Not handled: the key event is delivered.
  capture.answer = eventNotHandledErr;
  // The last argument gives the Unicode character directly, and the text event carries it in place
  // of 'a'.
  PostKeyDown('a', 0, 0, 0x3B1);  // a character with no Mac Roman form
  ASSERT_TRUE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(capture.typed.back(), 0x3B1);

  // An active input area event (only tests make one) goes to the focus too.
  int areas = 0;
  const EventTypeSpec area{kEventClassTextInput, kEventTextInputUpdateActiveInputArea};
  ASSERT_EQ(InstallEventHandler(
                window, [](EventHandlerCallRef, EventRef event, void* data) {
                  // The value is added to the counter, so 4 at the end means exactly one delivery;
                  // none would leave 0 and two would give 8.
                  SInt32 fixed = 0;
                  GetEventParameter(event, kEventParamTextInputSendFixLen, typeSInt32, nullptr, sizeof fixed, nullptr,
                                    &fixed);
                  *static_cast<int*>(data) += fixed;
                  return OSStatus(noErr);
                },
                1, &area, &areas, nullptr),
            noErr);
  EventRef input = nullptr;
  ASSERT_EQ(CreateEvent(nullptr, kEventClassTextInput, kEventTextInputUpdateActiveInputArea, 0, 0, &input), noErr);
  const SInt32 fixed = 4;
  SetEventParameter(input, kEventParamTextInputSendFixLen, typeSInt32, sizeof fixed, &fixed);
  ASSERT_EQ(PostEventToQueue(GetMainEventQueue(), input, kEventPriorityStandard), noErr);
  // The queue holds its own reference, so the test can drop its one before the event is
  // dispatched.
  ReleaseEvent(input);
  // The call dispatches the posted event to the focus target but has nothing to deliver to the
  // caller, so only areas shows that it ran.
  EXPECT_FALSE(GetNextEvent(everyEvent, &e));
  EXPECT_EQ(areas, 4);

  // Disposing of the focused target hands the focus back to the application target.
  DisposeEventTarget(window);
  EXPECT_EQ(GetUserFocusEventTarget(), GetApplicationEventTarget());
}

TEST_F(CarbonEvents, ReceiveNextEventWaitsOnTheDrivenClock) {
  EventRef out = nullptr;
  const EventTypeSpec vol{kEventClassVolume, kEventVolumeUnmounted};
  // Time-outs are in seconds and the clock counts 60 ticks to the second: from 1000, a wait of 2.0
  // ends at 1120.
  EXPECT_EQ(ReceiveNextEvent(1, &vol, 2.0, true, &out), eventLoopTimedOutErr);
  EXPECT_EQ(TickCount(), 1120u);
  EXPECT_EQ(ReceiveNextEvent(1, &vol, kEventDurationForever, true, &out), eventLoopTimedOutErr);  // nothing can come

  // This key is queued first but does not match vol, so it must neither end the wait nor be lost.
  PostKeyDown('k', 40);
  EventLoop::Main().AddTimer(30, 0, [] { PostVolumeUnmounted(-105); });
  // The timer fires 30 ticks on, at 1150, and its post ends the wait long before the 10 seconds
  // are up. That 1150 also shows that the endless wait above moved the clock by nothing.
  ASSERT_EQ(ReceiveNextEvent(1, &vol, 10.0, false, &out), noErr);
  EXPECT_EQ(TickCount(), 1150u);
  EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 2u);  // looked at, not pulled
  ASSERT_EQ(ReceiveNextEvent(1, &vol, kEventDurationNoWait, true, &out), noErr);
  FSVolumeRefNum vRefNum = 0;
  GetEventParameter(out, kEventParamDirectObject, typeFSVolumeRefNum, nullptr, sizeof vRefNum, nullptr, &vRefNum);
  EXPECT_EQ(vRefNum, -105);
  ReleaseEvent(out);
  // Any event: the key, as a raw keyboard event with its record.
  ASSERT_EQ(ReceiveNextEvent(0, nullptr, kEventDurationNoWait, true, &out), noErr);
  EXPECT_EQ(GetEventClass(out), UInt32(kEventClassKeyboard));
  EventRecord r;
  ASSERT_TRUE(ConvertEventRefToEventRecord(out, &r));
  // The message also holds the key code above the character, so only the character byte is
  // compared.
  EXPECT_EQ(r.message & charCodeMask, UInt32('k'));
  ReleaseEvent(out);
  EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 0u);
}

struct LoopLog {
  std::vector<std::string> seen;
  // 0 means no quit: the handler compares after appending, when seen has at least one entry.
  int quitAfter = 0;
};

OSStatus LoopHandler(EventHandlerCallRef, EventRef event, void* data) {
  LoopLog* log = static_cast<LoopLog*>(data);
  const UInt32 c = GetEventClass(event);
  // The class is a four-character code held as an integer. On a little-endian machine its bytes
  // lie in reverse, hence the reversed copy below. 'vol ' ends in a space, so its entries read
  // "vol  1" with two spaces.
  std::string name(reinterpret_cast<const char*>(&c), 4);
  log->seen.push_back(std::string(name.rbegin(), name.rend()) + " " + std::to_string(GetEventKind(event)));
  if (int(log->seen.size()) == log->quitAfter) QuitEventLoop(GetCurrentEventLoop());
  return noErr;
}

TEST_F(CarbonEvents, RunCurrentEventLoopDispatchesUntilQuitOrTimeOut) {
  LoopLog log;
  const EventTypeSpec types[] = {{kEventClassVolume, kEventVolumeMounted},
                                 {kEventClassApplication, kEventAppActivated},
                                 {kEventClassApplication, kEventAppDeactivated},
                                 {kEventClassControl, kEventControlHit}};
  // The count must match the number of entries in types.
  ASSERT_EQ(InstallApplicationEventHandler(LoopHandler, 4, types, &log, nullptr), noErr);
  PostVolumeMounted(-101);
  PostSuspend();
  PostResume();
  // The handlers run inside the loop, which then waits out its second: 60 ticks, from 1000 to
  // 1060.
  EXPECT_EQ(RunCurrentEventLoop(1.0), eventLoopTimedOutErr);
  EXPECT_EQ(TickCount(), 1060u);
  EXPECT_EQ(log.seen, (std::vector<std::string>{"vol  1", "appl 2", "appl 1"}));

  // A control's hit posted for a control target goes there; quit ends the loop.
  EventTargetRef control = NewEventTarget(GetApplicationEventTarget());
  EventRef hit = NewCarbonEvent(kEventClassControl, kEventControlHit);
  // Posting takes no target argument, so the event carries the one it is meant for as a parameter.
  SetEventParameter(hit, kEventParamPostTarget, typeEventTargetRef, sizeof control, &control);
  ASSERT_EQ(PostEventToQueue(GetMainEventQueue(), hit, kEventPriorityStandard), noErr);
  // An event can be in the queue only once; the refused second post leaves the first in place.
  EXPECT_EQ(PostEventToQueue(GetMainEventQueue(), hit, kEventPriorityStandard), eventAlreadyPostedErr);
  ReleaseEvent(hit);
  PostVolumeMounted(-102);
  log.seen.clear();
  // With seen just cleared, the hit is the first entry and asks for the quit, so the volume event
  // behind it stays queued.
  log.quitAfter = 1;
  EXPECT_EQ(RunCurrentEventLoop(kEventDurationForever), eventLoopQuitErr);
  EXPECT_EQ(log.seen, (std::vector<std::string>{"cntl 1"}));  // the control's target passed it up
  EXPECT_EQ(GetNumEventsInQueue(GetMainEventQueue()), 1u);
  DisposeEventTarget(control);

  // WaitNextEvent runs the 'appl' handlers and still delivers the resume.
  PostResume();
  EventRecord e;
  // quitAfter is still 1 but seen already has one entry, so the handler calls made here do not ask
  // for another quit.
  ASSERT_TRUE(WaitNextEvent(osMask, &e, 0, nullptr));
  EXPECT_EQ(e.message, 0x01000001u);
  // The queued volume event went to its handler on the way.
  EXPECT_EQ(log.seen, (std::vector<std::string>{"cntl 1", "vol  1", "appl 1"}));
}

}  // namespace
