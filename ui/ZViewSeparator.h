// A draggable separator between two sibling panes that share the space of
// their superview along one axis. ZHViewSeparator ('HVSp') sits between an
// upper and a lower view and moves vertically; ZVViewSeparator ('VVSp')
// between a left and a right view and moves horizontally.
//
// Positions are the separator's centre along its axis, in the superview's
// image coordinates; the extent is the superview's frame size on that axis.
// While enabled the separator alone sizes the views along its axis; while
// disabled they follow their own bindings.
#pragma once

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LPane.h"
#include "ui/Z3DUtilities.h"

constexpr ClassIDT kZHViewSeparatorClassID = FourCC("HVSp");
constexpr ClassIDT kZVViewSeparatorClassID = FourCC("VVSp");

enum : UInt8 {
  kSeparatorStyleGroove = 0,
  kSeparatorStyleLine = 1,
  kSeparatorStyleSolid = 2,
  kSeparatorStyleGrey = 3,
};

enum : UInt8 {
  kSeparatorResizeProportional = 0,
  kSeparatorResizeKeepFirst = 1,
  kSeparatorResizeKeepSecond = 2,
};

// How far (pixels) the mouse may leave the superview across the axis
// before the band snaps back to where the drag began.
constexpr SInt16 kSeparatorDragTolerance = 16;

class ZViewSeparator : public LPane, public LBroadcaster, public Z3DUtilities {
 public:
  ~ZViewSeparator() override;

  void ClickSelf(const SMouseDownEvent& mouseDown) override;
  void AdjustMouseSelf(Point portMouse, const EventRecord& event, RgnHandle outMouseRgn) override;
  void Enable() override;
  void Disable() override;
  void DrawSelf() override;
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;
  void AdaptToSuperFrameSize(SInt32 dWidth, SInt32 dHeight, Boolean refresh) override;

  virtual SInt16 GetSplitPosition() const;
  virtual void SetSplitPosition(SInt16 position, Boolean refresh);
  virtual void SetViewBindings(LPane* pane);
  virtual SInt16 GetSplitExtent() const;
  virtual void TrackSeparator(Point mouseDown, const Rect& separatorRect, const Rect& limitRect, Boolean soundStarted);

  void SetSplit(SInt16 position, Boolean refresh);
  void SetSplitClamped(SInt16 position, Boolean refresh);
  void BroadcastSplit();
  void SetFirstMinimum(SInt16 minimum, Boolean percent, Boolean refresh);
  void SetSecondMinimum(SInt16 minimum, Boolean percent, Boolean refresh);
  void SetStyle(UInt8 style);
  void SetResizeMode(UInt8 mode) { fResizeMode = mode; }
  void SetFirstView(LPane* pane);
  void SetSecondView(LPane* pane);
  void SetMessage(MessageT message) { fMessage = message; }
  void SetFullLengthBand(Boolean full) { fFullLengthBand = full; }

  LPane* GetFirstView() const { return fFirstView; }
  LPane* GetSecondView() const { return fSecondView; }
  SInt16 GetCursorID() const { return fCursorID; }
  SInt16 GetDragCursorID() const { return fDragCursorID; }
  UInt8 GetStyle() const { return fStyle; }
  UInt8 GetResizeMode() const { return fResizeMode; }
  MessageT GetMessage() const { return fMessage; }
  Boolean IsVertical() const { return fVertical; }

  // The minimum of the first / second view in pixels for this extent.
  SInt16 FirstMinimumPixels(SInt32 extent) const;
  SInt16 SecondMinimumPixels(SInt32 extent) const;

 protected:
  ZViewSeparator(LStream* stream, Boolean vertical);
  ZViewSeparator(const SPaneInfo& info, Boolean vertical, LPane* first, LPane* second);

 private:
  void SetUp();
  void DrawGroove(const Rect& frame, SInt16 depth, Boolean color, Boolean active);

  MessageT fMessage = 0;
  LPane* fFirstView = nullptr;
  LPane* fSecondView = nullptr;
  SInt16 fCursorID = 0;
  SInt16 fDragCursorID = 0;
  SInt16 fFirstMinimum = 0;
  SInt16 fSecondMinimum = 0;
  UInt8 fStyle = kSeparatorStyleGroove;
  UInt8 fResizeMode = kSeparatorResizeProportional;
  Boolean fFirstPercent = false;
  Boolean fSecondPercent = false;
  Boolean fFullLengthBand = false;
  Boolean fVertical = false;
};

class ZHViewSeparator : public ZViewSeparator {
 public:
  explicit ZHViewSeparator(LStream* stream) : ZViewSeparator(stream, false) {}
  ZHViewSeparator(const SPaneInfo& info, LPane* upper, LPane* lower) : ZViewSeparator(info, false, upper, lower) {}
};

class ZVViewSeparator : public ZViewSeparator {
 public:
  explicit ZVViewSeparator(LStream* stream) : ZViewSeparator(stream, true) {}
  ZVViewSeparator(const SPaneInfo& info, LPane* left, LPane* right) : ZViewSeparator(info, true, left, right) {}
};

// Registers 'HVSp' and 'VVSp'.
void RegisterSeparatorClasses();
