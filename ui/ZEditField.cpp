#include "ui/ZEditField.h"

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Regions.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/TextEdit.h"
#include "ui/Z3DUtilities.h"
#include "ui/ZClipFrameAttachment.h"

namespace {

UInt8 AttributesOf(Boolean hasBox, Boolean wordWrap) {
  return static_cast<UInt8>((hasBox ? editAttr_Box : 0) | (wordWrap ? editAttr_WordWrap : 0));
}

// The box and the focus ring lie outside the field's frame, where the clip
// that focusing sets would cut them off: while they draw, the clip is the
// frame widened by the ring, within the field's view.
class StRingClip {
 public:
  explicit StRingClip(LPane* field) {
    GetClip(fSaved);
    Rect ring, outer;
    if (!field->CalcPortFrameRect(ring)) return;
    InsetRect(&ring, -4, -4);
    if (LView* super = field->GetSuperView()) super->GetRevealedRect(outer);
    else outer = ring;
    Rect clip;
    if (!SectRect(&ring, &outer, &clip)) return;
    Point origin{0, 0};
    field->PortToLocalPoint(origin);
    OffsetRect(&clip, origin.h, origin.v);
    ClipRect(&clip);
  }
  ~StRingClip() {
    SetClip(fSaved);
    DisposeRgn(fSaved);
  }
  StRingClip(const StRingClip&) = delete;
  StRingClip& operator=(const StRingClip&) = delete;

 private:
  RgnHandle fSaved = NewRgn();
};

// Saves the theme drawing state, normalises it, and puts it back.
class StThemeDrawingState {
 public:
  StThemeDrawingState() {
    if (GetThemeDrawingState(&fState) != noErr) fState = nullptr;
    NormalizeThemeDrawingState();
  }
  ~StThemeDrawingState() {
    if (fState) SetThemeDrawingState(fState, true);
  }
  StThemeDrawingState(const StThemeDrawingState&) = delete;
  StThemeDrawingState& operator=(const StThemeDrawingState&) = delete;

 private:
  ThemeDrawingState fState = nullptr;
};

}  // namespace

ZEditField::ZEditField()
    : LEditField(SPaneInfo{}, nullptr, 0, 255, 0, &UKeyFilters::PrintingCharField,
                 LCommander::GetDefaultCommander()) {}

ZEditField::ZEditField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, SInt16 maxChars,
                       Boolean hasBox, Boolean wordWrap, TEKeyFilterFunc keyFilter, LCommander* super,
                       MessageT valueMessage)
    : LEditField(info, text, textTraitsID, maxChars, AttributesOf(hasBox, wordWrap), keyFilter, super),
      fValueMessage(valueMessage) {
  InitField();
}

ZEditField::ZEditField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, SInt16 maxChars,
                       UInt8 attributes, TEKeyFilterFunc keyFilter, LCommander* super, MessageT valueMessage)
    : LEditField(info, text, textTraitsID, maxChars, attributes, keyFilter, super), fValueMessage(valueMessage) {
  InitField();
}

ZEditField::ZEditField(LStream* stream) : LEditField(stream) {
  *stream >> fValueMessage;
  InitField();
}

ZEditField::~ZEditField() = default;

// The attachment belongs to the field and dies with it. A field made in
// an inactive view starts grey, as deactivating it would have made it; in
// an active one black, whatever mode its port was left in.
void ZEditField::InitField() {
  if (HasBox()) new ZClipFrameAttachment(this, true, nullptr);
  (**GetTextHandle()).txMode = IsActive() ? srcOr : grayishTextOr;
}

Boolean ZEditField::ValidateInput() { return true; }

Boolean ZEditField::ThemeDrawingAvailable() {
  return Z3DUtilities::UseThemeDrawing();
}

SInt16 ZEditField::FocusRingOutset() const { return IsTarget() && ThemeDrawingAvailable() ? 4 : 2; }

void ZEditField::RefreshWithRing() {
  Rect frame{0, 0, 0, 0};
  if (!CalcPortFrameRect(frame)) return;
  if (HasBox()) {
    const SInt16 outset = FocusRingOutset();
    InsetRect(&frame, -outset, -outset);
  }
  InvalPortRect(&frame);
}

void ZEditField::RefreshThemeRingArea() {
  Rect frame{0, 0, 0, 0};
  if (!CalcPortFrameRect(frame)) return;
  InsetRect(&frame, -4, -4);
  InvalPortRect(&frame);
}

void ZEditField::RefreshFocusRing() {
  if (!HasBox()) return;
  Rect frame{0, 0, 0, 0};
  if (!CalcPortFrameRect(frame)) return;
  Rect ring = frame;
  const SInt16 outset = FocusRingOutset();
  InsetRect(&ring, -outset, -outset);
  RgnHandle inner = NewRgn();
  RgnHandle outer = NewRgn();
  RectRgn(inner, &frame);
  RectRgn(outer, &ring);
  DiffRgn(outer, inner, outer);
  InvalPortRgn(outer);
  DisposeRgn(outer);
  DisposeRgn(inner);
}

void ZEditField::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  const bool ring = refresh && HasBox();
  if (ring) RefreshWithRing();
  LEditField::ResizeFrameBy(dWidth, dHeight, refresh);
  if (ring) RefreshWithRing();
}

void ZEditField::MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) {
  const bool ring = refresh && HasBox();
  if (ring) RefreshWithRing();
  LEditField::MoveBy(dh, dv, refresh);
  if (ring) RefreshWithRing();
}

void ZEditField::SetTextTraitsID(ResIDT id) {
  LEditField::SetTextTraitsID(id);
  if (!IsActiveForLook()) (**GetTextHandle()).txMode = grayishTextOr;
}

void ZEditField::ActivateSelf() {
  LEditField::ActivateSelf();
  (**GetTextHandle()).txMode = srcOr;
  RefreshWithRing();
}

void ZEditField::DeactivateSelf() {
  LEditField::DeactivateSelf();
  (**GetTextHandle()).txMode = grayishTextOr;
  RefreshWithRing();
}

// The frame's grey follows the enabled state as it follows the active one.
void ZEditField::EnableSelf() { RefreshWithRing(); }

void ZEditField::DisableSelf() { RefreshWithRing(); }

void ZEditField::DrawThemeBox(const Rect& frame, Boolean active, Boolean ring) {
  StThemeDrawingState themeState;
  Rect r = frame;
  InsetRect(&r, -1, -1);
  EraseRect(&r);
  InsetRect(&r, 1, 1);
  TEUpdate(&r, GetTextHandle());
  DrawThemeEditTextFrame(&r, active ? kThemeStateActive : kThemeStateInactive);
  if (ring) DrawThemeFocusRect(&r, true);
}

void ZEditField::DrawBox() {
  Rect frame{0, 0, 0, 0};
  if (!CalcLocalFrameRect(frame) || EmptyRect(&frame)) return;
  StRingClip clip(this);
  const Boolean live = IsActiveForLook() && IsEnabledForLook();
  if (!ThemeDrawingAvailable()) {
    InsetRect(&frame, -1, -1);
    Z3DUtilities::Draw3DFrame(frame, !live);
    return;
  }
  DrawThemeBox(frame, live, IsTarget());
}

void ZEditField::BeTarget() {
  Rect frame{0, 0, 0, 0};
  if (HasBox() && ThemeDrawingAvailable() && FocusText() && CalcLocalFrameRect(frame) && !EmptyRect(&frame)) {
    StRingClip clip(this);
    ApplyForeAndBackColors();
    DrawThemeFocusRect(&frame, true);
    // The ring drawn at once lies over the panes beside the field (a field
    // a row below another shares its cells with that one's frame): the
    // area is drawn again in pane order at the next update, as afresh.
    RefreshThemeRingArea();
  }
  LEditField::BeTarget();
}

void ZEditField::DontBeTarget() {
  Rect frame{0, 0, 0, 0};
  if (HasBox() && ThemeDrawingAvailable() && FocusText() && CalcLocalFrameRect(frame) && !EmptyRect(&frame)) {
    StRingClip clip(this);
    ApplyForeAndBackColors();
    DrawThemeFocusRect(&frame, false);
    DrawThemeBox(frame, IsEnabledForLook(), false);
    RefreshThemeRingArea();
  }
  LEditField::DontBeTarget();
}

void ZEditField::UserChangedText() {
  if (fValueMessage != 0) BroadcastMessage(fValueMessage, this);
}
