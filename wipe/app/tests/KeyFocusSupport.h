// What the dialogs' keyboard tests share: a key pressed on the target, the
// pane whose control has the key focus, and whether a button's title shows
// in reverse video as the terminal renders the window.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events/Events.h"
#include "platform/ui/canvas/CellSampler.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LWindow.h"

namespace keyfocus {

inline void Press(UInt8 ch, UInt16 modifiers = 0) {
  EventRecord event{};
  event.what = keyDown;
  event.message = ch;
  event.modifiers = modifiers;
  LCommander::GetTarget()->ProcessKeyPress(event);
}

inline PaneIDT Focused(LWindow* window) {
  LControlPane* control = window->GetKeyFocusControl();
  return control != nullptr ? control->GetPaneID() : 0;
}

// The title on the cell row of the window's pixel row `top`: its first
// cell in reverse video or not.
inline bool Reversed(LWindow* window, SInt16 top, const std::string& title) {
  window->UpdatePort();
  const SInt32 row = top / cellsampler::kCellHeight;
  GrafPort* port = GetWindowPort(window->GetMacWindow());
  const SInt32 columns = port != nullptr ? port->canvas.width / cellsampler::kCellWidth : 0;
  std::string text;
  std::vector<bool> inverted;
  for (SInt32 col = 0; col < columns; ++col) {
    const SampledCell cell = cellsampler::Sample(port, col, row);
    text += cell.glyph.empty() ? ' ' : char(cell.glyph[0]);
    inverted.push_back(cell.inverted);
  }
  const size_t at = text.find(title);
  EXPECT_NE(at, std::string::npos) << text;
  return at != std::string::npos && inverted[at];
}

}  // namespace keyfocus
