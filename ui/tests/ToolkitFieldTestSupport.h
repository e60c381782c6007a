// Helpers of the field tests: key events, stream data written field by
// field, and a port with a top view that holds the fields.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/Events.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/TextEdit.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "ui/ToolkitClasses.h"

namespace fieldtest {

// Packs the message as the Event Manager does, with the character in bits 0 to 7 and the key code
// in bits 8 to 15: 'k' with key code 40 gives 0x286B.
inline EventRecord Key(UInt8 ch, UInt16 modifiers = 0, UInt8 keyCode = 0, EventKind what = keyDown) {
  EventRecord e{};
  e.what = what;
  e.message = (UInt32(keyCode) << 8) | ch;
  e.modifiers = modifiers;
  return e;
}

inline std::string Text(const LEditField* field) {
  const std::vector<UInt8> t = field->GetText();
  return std::string(t.begin(), t.end());
}

inline void SetText(LEditField* field, const std::string& s) { field->SetText(s.data(), SInt32(s.size())); }

// The selection as "start-end".
inline std::string SelectionRange(const LEditField* field) {
  // The selection offsets are read straight from the TextEdit record; equal numbers mean an
  // insertion point.
  const TERec& r = **field->GetTextHandle();
  return std::to_string(r.selStart) + "-" + std::to_string(r.selEnd);
}

// Stream data, big-endian, as the layout compiler writes it.
class Bytes {
 public:
  Bytes& U8(UInt8 v) { fData.push_back(v); return *this; }
  // The high byte goes first, so 0x1234 is appended as 12 34. U32 builds on this, and each call
  // returns the object so that calls can be chained.
  Bytes& U16(UInt16 v) { return U8(UInt8(v >> 8)).U8(UInt8(v)); }
  Bytes& U32(UInt32 v) { return U16(UInt16(v >> 16)).U16(UInt16(v)); }
  Bytes& PString(const std::string& s) {
    // The length takes one byte, so a string may have at most 255 characters.
    U8(UInt8(s.size()));
    fData.insert(fData.end(), s.begin(), s.end());
    return *this;
  }
  // The pane data: ID, size, visible, enabled, no bindings, place, user
  // constant, no superview.
  Bytes& Pane(PaneIDT id, SInt16 width, SInt16 height, SInt32 left, SInt32 top) {
    U32(UInt32(id)).U16(UInt16(width)).U16(UInt16(height)).U8(1).U8(1).U8(0).U8(0).U8(0).U8(0);
    return U32(UInt32(left)).U32(UInt32(top)).U32(0).U32(0);
  }
  Bytes& EditField(const std::string& text, SInt16 maxChars, UInt8 attributes, UInt8 filterKind) {
    // Data of the concrete class, such as the value message and the range, is appended by the
    // caller after this.
    return PString(text).U16(0).U16(UInt16(maxChars)).U8(attributes).U8(filterKind);
  }
  Bytes& Attachment(MessageT message, bool executeHost, bool ownedByHost) {
    // Six bytes: four for the message and one for each flag.
    return U32(message).U8(executeHost).U8(ownedByHost);
  }
  const std::vector<UInt8>& Data() const { return fData; }

 private:
  std::vector<UInt8> fData;
};

// A 320 x 200 port with an active top view, and the toolkit's classes.
class FieldFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterToolkitClasses();
    fPort = CreateNewPort();
    // If this fails, the test body is skipped but TearDown still runs, which is why the pointers
    // below start as null.
    ASSERT_TRUE(SetPortCanvasSize(fPort, 320, 200));
    SPaneInfo info;
    info.paneID = 1;
    info.width = 320;
    info.height = 200;
    fTop = new LView(info, SViewInfo{{320, 200}, {0, 0}, {1, 1}, false});
    fTop->SetMacPort(fPort);
    fCommander = new LCommander(nullptr);
  }
  void TearDown() override {
    // The target is cleared while the commanders still exist, so it cannot be left pointing at a
    // deleted one.
    LCommander::SwitchTarget(nullptr);
    delete fTop;
    delete fCommander;
    // Another port is made current before the fixture's port is disposed of, so the current port
    // stays valid.
    SetPort(ScreenPort());
    DisposePort(fPort);
  }
  SPaneInfo Info(PaneIDT id, SInt32 left = 10, SInt32 top = 10, SInt16 width = 100, SInt16 height = 22) const {
    SPaneInfo info;
    info.paneID = id;
    info.left = left;
    info.top = top;
    info.width = width;
    info.height = height;
    info.superView = fTop;
    return info;
  }
  static void Type(LCommander* target, const std::string& keys) {
    // Keys go straight to the given commander, with no modifiers and key code 0.
    for (char c : keys) target->ProcessKeyPress(Key(UInt8(c)));
  }

  uitest::Session fSession;
  GrafPtr fPort = nullptr;
  LView* fTop = nullptr;
  LCommander* fCommander = nullptr;
};

}  // namespace fieldtest
