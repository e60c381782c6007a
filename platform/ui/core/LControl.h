// Controls of the class library: panes with a 32-bit value in [min, max]
// that broadcast a value message, and hot spots a click tracks.
//
// A click finds a hot spot (FindHotSpot, 0: none) and tracks it while the
// button is down: HotSpotAction(hot spot, inside now, inside before) at the
// start and at every step, DoneTracking when the button goes up, and, when
// it went up inside, HotSpotResult. SimulateHotSpotClick does the same for
// a key (the default button's Return): pressed, 8 ticks, released, result;
// only when the control is enabled and active.
//
// Changing the value (SetValue, or a bound that pins it) broadcasts the
// value message with the new value (ioParam: SInt32*); message 0 sends
// nothing. A control whose value or state the user changed also broadcasts
// msg_ControlClicked (203, ioParam: the LControl*) where its class says so.
//
// LControlPane draws and tracks through an implementation object found by
// its four-character implementation ID in the registrar's table of
// implementations (URegistrar::RegisterImp), so a program can give a pane
// class another look without deriving from it.
#pragma once

#include <algorithm>

#include "platform/ui/canvas/Appearance.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LPane.h"

class LControlImp;

enum : MessageT {
  msg_ControlClicked = 203,  // ioParam: the LControl*
};

// The value the hot spot's feedback lasts for a simulated click.
constexpr UInt32 kHotSpotFeedbackTicks = 8;

class LControl : public LPane, public LBroadcaster {
 public:
  LControl(const SPaneInfo& info, MessageT valueMessage, SInt32 value, SInt32 minValue, SInt32 maxValue);
  // Stream data: the pane's, then valueMessage, value, minValue, maxValue.
  explicit LControl(LStream* stream);
  // Without control data: the pane's only (value 0 of 0..0).
  LControl(LStream* stream, Boolean withControlData);

  MessageT GetValueMessage() const { return fValueMessage; }
  void SetValueMessage(MessageT message) { fValueMessage = message; }
  virtual void BroadcastValueMessage();

  SInt32 GetValue() const override { return fValue; }
  // Pinned to [min, max]; a change is drawn and broadcast.
  void SetValue(SInt32 value) override;
  SInt32 GetMinValue() const { return fMinValue; }
  SInt32 GetMaxValue() const { return fMaxValue; }
  // A maximum below the minimum is raised to it; the value follows.
  virtual void SetMinValue(SInt32 minValue);
  virtual void SetMaxValue(SInt32 maxValue);

  // Hot spots, in local coordinates.
  virtual SInt16 FindHotSpot(Point local) const;
  virtual Boolean PointInHotSpot(Point local, SInt16 hotSpot) const;
  // Follows the mouse until the button goes up; true when it went up in
  // the hot spot.
  virtual Boolean TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers);
  virtual void HotSpotAction(SInt16 /*hotSpot*/, Boolean /*currInside*/, Boolean /*prevInside*/) {}
  virtual void HotSpotResult(SInt16 /*hotSpot*/) {}
  virtual void DoneTracking(SInt16 /*hotSpot*/, Boolean /*goodTrack*/) {}
  virtual void SimulateHotSpotClick(SInt16 hotSpot);

  void ClickSelf(const SMouseDownEvent& mouseDown) override;

 protected:
  // The value changed (already pinned and stored): draw it.
  virtual void ValueChanged() { Refresh(); }
  // Pins, stores and draws a new value; true when it changed (nothing is
  // broadcast yet).
  Boolean StoreValue(SInt32 value);
  // A radio turned on: msg_ControlClicked first, so that its group turns
  // the other off before this one's value message goes out last.
  void SetRadioValue(SInt32 value);
  // The mouse in local coordinates (focuses the pane).
  Point LocalMouse();
  // Draws the pane at once (feedback while tracking).
  void DrawNow();
  void PinValue();
  // On / off controls: a layout's maximum of 0 (its default) becomes 1.
  void RaiseMaxToOne() {
    if (fMaxValue < 1) fMaxValue = std::max<SInt32>(1, fMinValue);
  }

  MessageT fValueMessage = msg_Nothing;
  SInt32 fValue = 0;
  SInt32 fMinValue = 0;
  SInt32 fMaxValue = 0;
  // The value a layout gave, before pinning: a pop-up's range comes from
  // its menu afterwards.
  SInt32 fLayoutValue = 0;
};

// What a pane tells its implementation when it makes it.
struct SControlImpInfo {
  Str255 title{0};
  ResIDT textTraitsID = 0;
  SInt16 kind = 0;  // the implementation's own variant (bevel size, procID, ...)
};

class LControlPane : public LControl {
 public:
  LControlPane(const SPaneInfo& info, MessageT valueMessage, SInt32 value, SInt32 minValue, SInt32 maxValue);
  explicit LControlPane(LStream* stream);
  LControlPane(LStream* stream, Boolean withControlData);
  ~LControlPane() override;

  LControlImp* GetControlImp() const { return fControlImp; }
  // Builds the implementation `impID` (throws kErrUnknownClassID when none
  // is registered) and gives it `info`; replaces the one there was.
  void MakeControlImp(ClassIDT impID, const SControlImpInfo& info, LStream* stream = nullptr);

  StringPtr GetDescriptor(Str255 outDescriptor) const override;
  void SetDescriptor(ConstStringPtr descriptor) override;

  // Data by tag, as the Control Manager's calls take them.
  virtual OSStatus SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data);
  virtual OSStatus GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer, Size* outSize) const;

  SInt16 FindHotSpot(Point local) const override;
  Boolean PointInHotSpot(Point local, SInt16 hotSpot) const override;
  Boolean TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers) override;
  void HotSpotAction(SInt16 hotSpot, Boolean currInside, Boolean prevInside) override;
  void DoneTracking(SInt16 hotSpot, Boolean goodTrack) override;
  void DrawSelf() override;

  // The base's tracking, for implementations that keep it.
  Boolean TrackHotSpotAsControl(SInt16 hotSpot, Point local, SInt16 modifiers) {
    return LControl::TrackHotSpot(hotSpot, local, modifiers);
  }
  // Scroll-bar style parts call this at each step while pressed.
  virtual void DoTrackAction(SInt16 /*hotSpot*/, SInt32 /*value*/) {}

  // The keyboard focus of its window (LWindow): a kind that takes it
  // (push, bevel, check box, radio, triangle, pop-up), visible, enabled
  // and active. The focus shows as the title in reverse. Its key: Space
  // presses the pane as a click would; Space and the Up and Down arrows
  // open a pop-up. True when the pane took the key.
  virtual Boolean TakesKeyFocus() const;
  Boolean HasKeyFocus() const { return fKeyFocus; }
  void SetKeyFocus(Boolean focus);
  virtual Boolean HandleFocusKey(const EventRecord& keyEvent);
  // A press as the keyboard makes it.
  void PressForKey();
  using LControl::DrawNow;
  using LControl::LocalMouse;

 protected:
  void ActivateSelf() override { Refresh(); }
  void DeactivateSelf() override { Refresh(); }
  void EnableSelf() override { Refresh(); }
  void DisableSelf() override { Refresh(); }

  LControlImp* fControlImp = nullptr;
  Boolean fKeyFocus = false;
};
