// Small helpers the recovery program's windows share: Pascal strings to
// and from std::string, showing, enabling and titling panes, the clock.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LPane.h"

namespace jm {

inline std::string Pascal(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Longer texts are cut at 255 bytes.
inline void ToPascal(const std::string& text, Str255 out) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out[0] = UInt8(n);
  std::memcpy(out + 1, text.data(), n);
}

inline void ShowIf(LPane* pane, bool show) {
  if (pane == nullptr) return;
  if (show) pane->Show();
  else pane->Hide();
}

inline void EnableIf(LPane* pane, bool enable) {
  if (pane == nullptr) return;
  if (enable) pane->Enable();
  else pane->Disable();
}

inline UInt32 Now() {
  unsigned long now = 0;
  GetDateTime(&now);
  return UInt32(now);
}

}  // namespace jm
