// Small helpers the recovery program's windows share: Pascal strings to
// and from std::string, showing, enabling and titling panes, texts with
// "^0" marks filled in, the clock.
#pragma once

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "platform/resources/TextResources.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LPane.h"

namespace jm {

inline std::string Pascal(ConstStringPtr text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// Item `item` of the 'STR#' resource `list` ("" when there is none).
inline std::string IndexedText(SInt16 list, SInt16 item) {
  Str255 text;
  GetIndString(text, list, item);
  return Pascal(text);
}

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

// The text with each "^0" ... "^9" replaced by that argument (a mark
// without one stays as it is).
inline std::string Substitute(const std::string& text, std::initializer_list<std::string> arguments) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t n = i + 1 < text.size() && text[i] == '^' ? size_t(text[i + 1] - '0') : arguments.size();
    if (n < arguments.size()) {
      out += *(arguments.begin() + n);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

inline UInt32 Now() {
  unsigned long now = 0;
  GetDateTime(&now);
  return UInt32(now);
}

}  // namespace jm
