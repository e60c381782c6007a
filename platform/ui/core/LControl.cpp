/*
 * Keeps a control's value inside its range, tells listeners when it changes, and turns clicks and
 * key presses into calls on hot spots. A value setter pins first, stores and redraws on a real
 * change, and broadcasts last. A click runs from ClickSelf through FindHotSpot and TrackHotSpot to
 * HotSpotResult, and a key reaches the same result through PressForKey. LControlPane passes
 * drawing, hit testing and tracking to the implementation object it owns, and falls back on plain
 * behaviour while it has none. Broadcasts and actions can delete the control, so code that goes on
 * afterwards asks an StDeletionWatch first.
 */
#include "platform/ui/core/LControl.h"

#include <algorithm>

#include "platform/events/Events.h"
#include "platform/events/KeyCodes.h"
#include "platform/events/Mouse.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/core/LControlImp.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/URegistrar.h"
#include "platform/ui/core/UReanimator.h"

LControl::LControl(const SPaneInfo& info, MessageT valueMessage, SInt32 value, SInt32 minValue, SInt32 maxValue)
    : LPane(info), fValueMessage(valueMessage), fValue(value), fMinValue(minValue), fMaxValue(maxValue) {
  PinValue();
}

LControl::LControl(LStream* stream) : LControl(stream, true) {}

LControl::LControl(LStream* stream, Boolean withControlData) : LPane(stream) {
  if (withControlData) *stream >> fValueMessage >> fValue >> fMinValue >> fMaxValue;
  // Taken before pinning: a layout value of 3 with the range 0..0 leaves fValue at 0, but the 3
  // can still be read once the range is known.
  fLayoutValue = fValue;
  PinValue();
}

void LControl::PinValue() {
  // The bounds are put in order first, because std::clamp is undefined when its lower bound is
  // above the upper one.
  if (fMaxValue < fMinValue) fMaxValue = fMinValue;
  fValue = std::clamp(fValue, fMinValue, fMaxValue);
}

void LControl::BroadcastValueMessage() {
  if (fValueMessage == msg_Nothing) return;
  // Listeners get the address of a copy, so what they write through it leaves fValue alone; the
  // pointer is good only during the broadcast.
  SInt32 value = fValue;
  BroadcastMessage(fValueMessage, &value);
}

Boolean LControl::StoreValue(SInt32 value) {
  value = std::clamp(value, fMinValue, fMaxValue);
  if (value == fValue) return false;
  fValue = value;
  ValueChanged();
  return true;
}

void LControl::SetValue(SInt32 value) {
  if (StoreValue(value)) BroadcastValueMessage();
}

void LControl::SetRadioValue(SInt32 value) {
  if (!StoreValue(value)) return;
  if (fValue == 1) {
    // A listener to the click may delete this control; sending the value message below would then
    // read freed members.
    StDeletionWatch watch(static_cast<LBroadcaster*>(this));
    BroadcastMessage(msg_ControlClicked, this);
    if (watch.Gone()) return;
  }
  BroadcastValueMessage();
}

void LControl::SetMinValue(SInt32 minValue) {
  const SInt32 old = fValue;
  fMinValue = minValue;
  // PinValue also lifts a maximum that is now too low: with 0..10 and a value of 4, a minimum of
  // 20 gives 20..20 and the value 20, which is broadcast.
  PinValue();
  if (fValue != old) {
    ValueChanged();
    BroadcastValueMessage();
  } else {
    Refresh();
  }
}

void LControl::SetMaxValue(SInt32 maxValue) {
  const SInt32 old = fValue;
  // The minimum wins here: asking for a maximum of 2 in 5..10 gives 5..5, not a lower minimum.
  fMaxValue = std::max(maxValue, fMinValue);
  PinValue();
  if (fValue != old) {
    ValueChanged();
    BroadcastValueMessage();
  } else {
    Refresh();
  }
}

SInt16 LControl::FindHotSpot(Point) const { return 1; }

Boolean LControl::PointInHotSpot(Point local, SInt16) const {
  Rect frame;
  return CalcLocalFrameRect(frame) && PtInRect(local, &frame);
}

Point LControl::LocalMouse() {
  Point p{0, 0};
  GetGlobalMouse(&p);
  // GlobalToLocal works from the current port, so the pane is focused first; when that fails the
  // point stays in global coordinates.
  if (FocusDraw()) GlobalToLocal(&p);
  return p;
}

void LControl::DrawNow() {
  if (!IsVisible()) return;
  Draw(nullptr);
}

Boolean LControl::TrackHotSpot(SInt16 hotSpot, Point, SInt16) {
  StDeletionWatch watch(this);
  HotSpotAction(hotSpot, true, false);
  if (watch.Gone()) return false;
  Boolean prevInside = true, currInside = true;
  while (WaitMouseUp()) {
    currInside = PointInHotSpot(LocalMouse(), hotSpot);
    // The action is called only when the mouse crosses the edge of the hot spot, not at each pass
    // of the loop.
    if (currInside != prevInside) HotSpotAction(hotSpot, currInside, prevInside);
    if (watch.Gone()) return false;
    prevInside = currInside;
  }
  // Looked at once more after the release, since the mouse may have moved after the last pass;
  // this position decides the result.
  currInside = PointInHotSpot(LocalMouse(), hotSpot);
  if (currInside != prevInside) HotSpotAction(hotSpot, currInside, prevInside);
  if (watch.Gone()) return false;
  DoneTracking(hotSpot, currInside);
  if (watch.Gone()) return false;
  return currInside;
}

void LControl::ClickSelf(const SMouseDownEvent& mouseDown) {
  if (!IsActive()) return;
  const SInt16 hotSpot = FindHotSpot(mouseDown.whereLocal);
  if (hotSpot <= 0) return;
  FocusDraw();
  StDeletionWatch watch(this);
  if (TrackHotSpot(hotSpot, mouseDown.whereLocal, SInt16(mouseDown.macEvent.modifiers)) && !watch.Gone())
    HotSpotResult(hotSpot);
}

void LControl::SimulateHotSpotClick(SInt16 hotSpot) {
  if (!IsEnabled() || !IsActive()) return;
  StDeletionWatch watch(this);
  HotSpotAction(hotSpot, true, false);
  if (watch.Gone()) return;
  unsigned long ticks = 0;
  // Delay holds the program here, which keeps the pressed look on screen for the 8 ticks.
  Delay(kHotSpotFeedbackTicks, &ticks);
  // The release is shown by an action with the mouse outside; DoneTracking is not called on this
  // path.
  HotSpotAction(hotSpot, false, true);
  if (watch.Gone()) return;
  HotSpotResult(hotSpot);
}

// ---- LControlPane ---------------------------------------------------------

LControlPane::LControlPane(const SPaneInfo& info, MessageT valueMessage, SInt32 value, SInt32 minValue,
                           SInt32 maxValue)
    : LControl(info, valueMessage, value, minValue, maxValue) {}

LControlPane::LControlPane(LStream* stream) : LControl(stream) {}

LControlPane::LControlPane(LStream* stream, Boolean withControlData) : LControl(stream, withControlData) {}

LControlPane::~LControlPane() { delete fControlImp; }

void LControlPane::MakeControlImp(ClassIDT impID, const SControlImpInfo& info, LStream* stream) {
  // Lookup and creation come before the delete, so that when either one fails the pane keeps the
  // implementation it had.
  ImpCreatorFunc creator = URegistrar::FindImpCreator(impID);
  if (!creator) ThrowOSErr(kErrUnknownClassID);
  LControlImp* imp = static_cast<LControlImp*>(creator(stream));
  if (!imp) ThrowOSErr(memFullErr);
  delete fControlImp;
  fControlImp = imp;
  fControlImp->Init(this, info);
}

StringPtr LControlPane::GetDescriptor(Str255 outDescriptor) const {
  if (fControlImp) return fControlImp->GetDescriptor(outDescriptor);
  outDescriptor[0] = 0;
  return outDescriptor;
}

void LControlPane::SetDescriptor(ConstStringPtr descriptor) {
  if (!fControlImp) return;
  fControlImp->SetDescriptor(descriptor);
  Refresh();
}

OSStatus LControlPane::SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) {
  if (!fControlImp) return errDataNotSupported;
  const OSStatus err = fControlImp->SetDataTag(part, tag, size, data);
  if (err == noErr) Refresh();
  return err;
}

OSStatus LControlPane::GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer,
                                  Size* outSize) const {
  return fControlImp ? fControlImp->GetDataTag(part, tag, bufferSize, buffer, outSize) : errDataNotSupported;
}

SInt16 LControlPane::FindHotSpot(Point local) const {
  return fControlImp ? fControlImp->FindHotSpot(local) : LControl::FindHotSpot(local);
}

Boolean LControlPane::PointInHotSpot(Point local, SInt16 hotSpot) const {
  return fControlImp ? fControlImp->PointInHotSpot(local, hotSpot) : LControl::PointInHotSpot(local, hotSpot);
}

Boolean LControlPane::TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers) {
  return fControlImp ? fControlImp->TrackHotSpot(hotSpot, local, modifiers)
                     : LControl::TrackHotSpot(hotSpot, local, modifiers);
}

void LControlPane::HotSpotAction(SInt16 hotSpot, Boolean currInside, Boolean prevInside) {
  if (fControlImp) fControlImp->HotSpotAction(hotSpot, currInside, prevInside);
}

void LControlPane::DoneTracking(SInt16 hotSpot, Boolean goodTrack) {
  if (fControlImp) fControlImp->DoneTracking(hotSpot, goodTrack);
}

void LControlPane::DrawSelf() {
  if (!fControlImp) return;
  // The mark is an inversion: its area is erased first, so that a pane
  // drawn again over itself (a press, a new value) never inverts it back
  // or keeps an old one.
  const Rect mark = fControlImp->GetKeyFocusMark();
  if (!EmptyRect(&mark)) EraseRect(&mark);
  fControlImp->DrawSelf();
  if (fKeyFocus && TakesKeyFocus() && !EmptyRect(&mark)) InvertRect(&mark);
}

Boolean LControlPane::TakesKeyFocus() const {
  return fControlImp && fControlImp->GetKeyFocusPart() != 0 && IsVisible() && IsEnabled() && IsActive();
}

void LControlPane::SetKeyFocus(Boolean focus) {
  if (fKeyFocus == focus) return;
  fKeyFocus = focus;
  Refresh();
}

void LControlPane::PressForKey() {
  const SInt16 part = fControlImp ? fControlImp->GetKeyFocusPart() : 0;
  if (part == 0) return;
  if (part != kControlMenuPart) {
    SimulateHotSpotClick(part);
    return;
  }
  // A pop-up opens its menu, which then takes the keys.
  Rect frame;
  CalcLocalFrameRect(frame);
  // A key has no mouse position, so the middle of the frame stands in for the click.
  const Point middle{SInt16((frame.top + frame.bottom) / 2), SInt16((frame.left + frame.right) / 2)};
  FocusDraw();
  StDeletionWatch watch(this);
  if (TrackHotSpot(part, middle, 0) && !watch.Gone()) HotSpotResult(part);
}

Boolean LControlPane::HandleFocusKey(const EventRecord& keyEvent) {
  // Command, Option and Control combinations are left to others; Shift does not stop the key.
  if (!TakesKeyFocus() || (keyEvent.modifiers & (cmdKey | optionKey | controlKey))) return false;
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  const Boolean popup = fControlImp->GetKeyFocusPart() == kControlMenuPart;
  const Boolean opens = ch == kUpArrowCharCode || ch == kDownArrowCharCode || ch == kReturnCharCode ||
                       ch == kEnterCharCode;
  if (ch != kSpaceCharCode && !(popup && opens)) return false;
  // The press may delete the pane, so nothing of it is used after this.
  PressForKey();
  return true;
}
