// The draw log: the high-level calls drawn since it was started, so that
// tests can say what was drawn without pixel arithmetic. Off until a test
// starts it; each test starts and stops its own.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/canvas/QuickDrawTypes.h"

struct GrafPort;

enum class DrawLogKind {
  kText,        // DrawChar, DrawString, DrawText, theme text
  kThemeFrame,  // edit text and list box frames, placards, separators
  kFocusRing,   // DrawThemeFocusRect: value 1 drawn, 0 erased
  kButton,      // DrawThemeButton: value = kind, extra = state, extra2 = button value
  kIcon,        // PlotIconRef, PlotIconSuite, PlotIconID, PlotCIcon: value = transform, extra = alignment
  kPicture,     // DrawPicture: value = 1 when its bitmap was drawn
  kBeep,        // SysBeep: value = duration
  kThemeSound,  // PlayThemeSound and the drag sounds: value = the sound's code
  kOverlayText, // text drawn through an overlay context
  kCursor,      // SetCursor / SetThemeCursor: value = resource ID or theme cursor
};

struct DrawLogEntry {
  DrawLogKind kind;
  std::string call;  // the call's name, as "DrawString"
  std::string text;  // UTF-8 text, or a name (an icon's type, a sound's code)
  GrafPort* port = nullptr;
  Rect rect{0, 0, 0, 0};   // local coordinates
  Point point{0, 0};       // local coordinates (a text's pen position)
  SInt16 font = 0;
  SInt16 size = 0;
  Style face = 0;
  SInt16 mode = 0;
  RGBColor color{0, 0, 0};
  SInt32 value = 0;
  SInt32 extra = 0;
  SInt32 extra2 = 0;
};

void StartDrawLog();  // clears it and starts recording
void StopDrawLog();
bool IsDrawLogOn();
const std::vector<DrawLogEntry>& DrawLogEntries();
void ClearDrawLog();
// Adds an entry when the log is on.
void LogDraw(DrawLogEntry entry);
// The entries of one kind.
std::vector<DrawLogEntry> DrawLogEntriesOf(DrawLogKind kind);
