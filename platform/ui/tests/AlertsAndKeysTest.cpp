/*
 * The alert test reads back what was shown from a record, and the key test reads a key map. Both
 * work on state that outlives a test, so each clears the record or the keyboard at its start and
 * end. The echo to standard error is off only in between.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/Alerts.h"
#include "platform/events/EventModifiers.h"

namespace {
const unsigned char* P(const char* s) {
  // Four buffers used in turn let one ParamText call hold four results; a fifth P() overwrites the
  // first. A text may have at most 255 bytes.
  static unsigned char buf[4][256];
  static int next = 0;
  unsigned char* b = buf[next++ % 4];
  b[0] = UInt8(strlen(s));
  memcpy(b + 1, s, b[0]);
  return b;
}
}  // namespace

TEST(Alerts, ParametersFillTheTextAndTheAlertIsRecorded) {
  SetAlertsEchoToStandardError(false);
  ClearShownAlerts();
  SetAlertText(30001, "Version ^0 cannot run on ^1.^2^9");
  ParamText(P("1.0b2"), P("^0 10.4.0"), nullptr, nullptr);
  EXPECT_EQ(StopAlert(30001, nullptr), 1);
  ParamText(P("a"), nullptr, P("c"), nullptr);
  StopAlert(30002, nullptr);  // no text known: the parameters
  ASSERT_EQ(ShownAlerts().size(), 2u);
  EXPECT_EQ(ShownAlerts()[0].alertID, 30001);
  EXPECT_EQ(ShownAlerts()[0].kind, AlertKind::kStop);
  // A parameter is not searched for placeholders again.
  EXPECT_EQ(ShownAlerts()[0].text, "Version 1.0b2 cannot run on ^0 10.4.0.^9");
  EXPECT_EQ(ShownAlerts()[1].text, "a c");
  ClearShownAlerts();
  SetAlertsEchoToStandardError(true);
}

TEST(EventModifiers, GetKeysShowsModifiersAndHeldKeys) {
  ClearKeyboardState();
  KeyMap keys;
  GetKeys(keys);
  for (UInt8 b : keys) EXPECT_EQ(b, 0);

  SetCurrentEventModifiers(cmdKey | optionKey);
  SetKeyHeld(45, true);
  SetKeyHeld(200, true);  // not a key code: ignored
  GetKeys(keys);
  // Key code k is bit k % 8 of byte k / 8: 55 is 6 * 8 + 7, so byte 6 has 0x80.
  EXPECT_EQ(keys[6], 0x80);  // 55 command
  EXPECT_EQ(keys[7], 0x04);  // 58 option
  EXPECT_EQ(keys[5], 0x20);  // 45
  int total = 0;
  for (UInt8 b : keys) total += __builtin_popcount(b);
  EXPECT_EQ(total, 3);
  SetKeyHeld(45, false);
  SetCurrentEventModifiers(shiftKey | controlKey | alphaLock);
  GetKeys(keys);
  EXPECT_EQ(keys[5], 0);
  EXPECT_EQ(keys[7], 0x01 | 0x02 | 0x08);  // 56 shift, 57 caps lock, 59 control
  ClearKeyboardState();
}
