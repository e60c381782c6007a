/*
 * Resizes an enclosing view or window by the difference between the height a static text needs and
 * the height its pane has. The target is settled in the constructor or in FinishCreateSelf;
 * without one, Adjust does nothing. SetDescriptor converts its text and goes through
 * SetCFDescriptor, which skips an equal text and otherwise adjusts before storing. The pane is not
 * resized here, so its frame has to follow the target's.
 */
#include "ui/ZStaticTextResizer.h"

#include <algorithm>

#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LWindow.h"
#include "platform/ui/core/UDrawingState.h"
#include "platform/ui/core/URegistrar.h"

namespace {

// Null when the pane has no superview.
LView* OutermostView(LPane* pane) {
  LView* view = pane->GetSuperView();
  while (view && view->GetSuperView()) view = view->GetSuperView();
  return view;
}

bool SameText(CFStringRef a, CFStringRef b) {
  // CFStringCompare needs two strings, so a null equals only another null.
  if (!a || !b) return a == b;
  return CFStringCompare(a, b, 0) == kCFCompareEqualTo;
}

}  // namespace

ZStaticTextResizer::ZStaticTextResizer(LStream* stream, ClassIDT impID) : ZStaticText(stream, impID) {
  *stream >> fTargetID;
}

ZStaticTextResizer::ZStaticTextResizer(const SPaneInfo& info, ConstStringPtr text, LView* target,
                                       ResIDT textTraitsID, UInt8 redrawMode, ClassIDT impID)
    : ZStaticText(info, text, textTraitsID, redrawMode, impID) {
  if (!target) {
    fTarget = OutermostView(this);
  } else {
    // A target that is not among the enclosing views leaves fTarget null.
    for (LView* v = GetSuperView(); v; v = v->GetSuperView())
      if (v == target) fTarget = target;
  }
  Adjust(nullptr);
}

void ZStaticTextResizer::RegisterClass() {
  URegistrar::RegisterClass(FourCC("Zstr"),
                            [](LStream* stream) { return SReanimated::Of(new ZStaticTextResizer(stream)); });
}

void ZStaticTextResizer::FinishCreateSelf() {
  fTarget = nullptr;
  // The nearest enclosing view with the ID wins. Only when none matches does -1 mean the outermost
  // view, so a view whose own ID is -1 comes first.
  for (LView* v = GetSuperView(); v && !fTarget; v = v->GetSuperView())
    if (v->GetPaneID() == fTargetID) fTarget = v;
  if (!fTarget && fTargetID == -1) fTarget = OutermostView(this);
  Adjust(nullptr);
}

void ZStaticTextResizer::Adjust(CFStringRef text) {
  if (!fTarget) return;
  CFStringRef owned = nullptr;
  // The copy belongs to this method and is released after measuring; a text passed in stays the
  // caller's.
  if (!text) text = owned = CopyCFText();
  if (!text) return;
  StGrafPortSaver savePort;
  FocusDraw();
  if (ResIDT traits = GetControlImp() ? GetControlImp()->GetTextTraitsID() : 0)
    if (Handle h = GetResource(kTextTraitsType, traits)) {
      SInt16 just = 0;
      SetPortTextTraits(h, &just);
    }
  // The horizontal part goes in as the width to wrap to; the call fills in the height as the
  // vertical part.
  Point bounds{0, SInt16(GetFrameSize().width)};
  SInt16 baseline = 0;
  GetThemeTextDimensions(text, kThemeCurrentPortFont, kThemeStateActive, true, &bounds, &baseline);
  if (owned) CFRelease(owned);
  const SInt32 delta = SInt32(bounds.v) - GetFrameSize().height;
  if (delta == 0) return;
  if (auto* window = dynamic_cast<LWindow*>(fTarget)) {
    Rect global;
    window->GetGlobalBounds(global);
    // Only the bottom edge moves, held between the top and 32767, so the window cannot turn upside
    // down. A bottom of 300 with a delta of 16 becomes 316.
    global.bottom = SInt16(std::clamp<SInt32>(global.bottom + delta, global.top, 32767));
    window->DoSetBounds(global);
  } else {
    fTarget->ResizeFrameBy(0, SInt16(std::clamp<SInt32>(delta, -32768, 32767)), true);
  }
}

void ZStaticTextResizer::SetCFDescriptor(CFStringRef text) {
  if (!text) return;
  CFStringRef current = CopyCFText();
  const bool same = SameText(current, text);
  if (current) CFRelease(current);
  if (same) return;
  // The new text is passed along because the pane still holds the old one, which a null argument
  // would measure.
  Adjust(text);
  ZStaticText::SetCFDescriptor(text);
}

void ZStaticTextResizer::SetDescriptor(ConstStringPtr text) {
  if (!text) return;
  CFStringRef s = CFStringCreateWithPascalString(nullptr, text, kCFStringEncodingMacRoman);
  if (!s) return;
  SetCFDescriptor(s);
  CFRelease(s);
}
