// The text engine's object and the helpers its files share. Not for other
// callers.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/core/MLTE.h"

namespace mlte_internal {

struct RunStyle {
  SInt16 font = 0;
  SInt16 size = 0;
  Style face = 0;
  RGBColor color{0, 0, 0};
};

constexpr TXNFrameID kFrameID = 1;  // one frame an object

}  // namespace mlte_internal

struct OpaqueTXNObject {
  WindowRef window = nullptr;
  GrafPtr port = nullptr;
  Rect frame{0, 0, 0, 0};
  TXNFrameOptions options = 0;
  TXNObjectRefcon refCon = nullptr;
  std::u16string text;
  std::vector<mlte_internal::RunStyle> styles;  // one a unit
  mlte_internal::RunStyle baseStyle;            // of an empty text
  mlte_internal::RunStyle typingStyle;          // of the next typed text, when set
  bool hasTypingStyle = false;
  UInt32 selStart = 0, selEnd = 0;
  UInt32 anchor = 0;  // the fixed end while a selection is extended
  bool focused = false;
  bool active = true;
  UInt32 just = kTXNFlushDefault;
  bool fontSubstitution = false;
  bool wordWrap = true;
  UInt32 inlineState = kTXNUseInline;
  bool readOnly = false;
  UInt32 maxLength = 0;
  MLTECharFilterProc filter = nullptr;
  void* filterRef = nullptr;
  RGBColor background{0xFFFF, 0xFFFF, 0xFFFF};
  std::vector<UInt32> lineStarts{0};  // each line's start; the empty line after a final return counts
  EventHandlerRef handler = nullptr;
  UInt32 clickTime = 0;
  UInt32 clickOffset = 0xFFFFFFFFu;
};

namespace mlte_internal {

bool Valid(TXNObject o);
// Every live object, in no order.
void ForEachObject(const std::function<void(const OpaqueTXNObject&)>& f);
UInt32 Limit(const OpaqueTXNObject& o);
// The offset within the text, never inside a surrogate pair.
UInt32 Snap(const OpaqueTXNObject& o, UInt32 offset);
UInt32 NextOffset(const OpaqueTXNObject& o, UInt32 offset);
UInt32 PrevOffset(const OpaqueTXNObject& o, UInt32 offset);
// Replaces [from, to) with the text made well formed, cut to the maximum;
// a user edit also goes through the key filter and beeps at what it drops.
// The selection becomes the insertion point after the new text; lays out,
// does not draw. False when a user edit changed nothing.
bool Replace(OpaqueTXNObject& o, UInt32 from, UInt32 to, const std::u16string& text, bool user);
void SetSelection(OpaqueTXNObject& o, UInt32 start, UInt32 end);

// Layout and drawing (MLTEDraw.cpp).
void Layout(OpaqueTXNObject& o);
UInt32 LineOf(const OpaqueTXNObject& o, UInt32 offset);
Point PointOf(const OpaqueTXNObject& o, UInt32 offset);  // local: left edge, line top
UInt32 OffsetAt(const OpaqueTXNObject& o, Point local);
void Redraw(OpaqueTXNObject& o);

// Input (MLTEInput.cpp).
void InstallInputHandler(OpaqueTXNObject& o);
void RemoveInputHandler(OpaqueTXNObject& o);

}  // namespace mlte_internal
