// Panes: rectangles of a window's content, in a tree of views. A pane has
// an ID, a frame (size, and position in its superview's image), four frame
// bindings, visible / enabled / active tri-states, and draws into the port
// of the top of its tree.
//
// Coordinates:
//   port    the top view's port, origin at the port's top-left corner;
//   local   what the pane draws in: a pane's local coordinates are its
//           superview's image coordinates (a view's are its own image's),
//           so FocusDraw sets the port's origin to match;
//   image   a view's scrollable content; subpanes sit at 32-bit image
//           positions, so a large image scrolls exactly.
// A pane's position is kept only as its place in the superview's image;
// port frames follow from the chain above, so scrolling and moving a view
// moves every subpane without a walk.
//
// States: a pane shown under a hidden superview is latent (triState_Latent)
// and comes on when the superview does; the same for enabled and active.
//
// Invalidation: Refresh and friends go to InvalPortRect / ValidPortRect
// (and the region forms), which a pane passes to its superview; the top of
// the tree keeps the port's update region (LView), or hands it to the
// window layer by overriding them.
#pragma once

#include "platform/events/Events.h"
#include "platform/text/CFString.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/UModelTypes.h"

class LView;
class LStream;

struct SPaneInfo {
  PaneIDT paneID = 0;
  SInt16 width = 0;
  SInt16 height = 0;
  Boolean visible = true;
  Boolean enabled = true;
  SBooleanRect bindings{false, false, false, false};
  SInt32 left = 0;  // in the superview's image
  SInt32 top = 0;
  SInt32 userCon = 0;
  LView* superView = nullptr;
};

struct SMouseDownEvent {
  EventRecord macEvent{};
  Point wherePort{0, 0};
  Point whereLocal{0, 0};
  Boolean delaySelect = false;
};

// Two clicks are one double click when on the same pane, within the Event
// Manager's double-click time and at most this many pixels apart each way.
constexpr SInt16 kDoubleClickDistance = 4;

class LPane : public virtual LAttachable {
 public:
  LPane();
  explicit LPane(const SPaneInfo& info);
  // Stream data: the pane fields of PPobClasses.h. superView -1 puts it in
  // the reader's default view, 0 in none, another ID in that view of the
  // default view's tree.
  explicit LPane(LStream* stream);
  ~LPane() override;
  LPane(const LPane&) = delete;
  LPane& operator=(const LPane&) = delete;

  // Identity and tree.
  PaneIDT GetPaneID() const { return fPaneID; }
  void SetPaneID(PaneIDT id) { fPaneID = id; }
  SInt32 GetUserCon() const { return fUserCon; }
  void SetUserCon(SInt32 userCon) { fUserCon = userCon; }
  LView* GetSuperView() const { return fSuperView; }
  // Moves the pane into `view` (null: out of any); its place in the
  // image stays. States follow the new superview's.
  virtual void PutInside(LView* view, Boolean orient = true);
  virtual LPane* FindPaneByID(PaneIDT id);
  // The top of the pane's tree.
  LPane* GetTopPane();
  // The view the object reader puts new panes in (stream superView -1).
  static LView* GetDefaultView() { return sDefaultView; }
  static void SetDefaultView(LView* view) { sDefaultView = view; }

  // States.
  Boolean IsVisible() const { return fVisible == triState_On; }
  ETriState GetVisibleState() const { return fVisible; }
  virtual void Show();
  virtual void Hide();
  Boolean IsEnabled() const { return fEnabled == triState_On; }
  ETriState GetEnabledState() const { return fEnabled; }
  virtual void Enable();
  virtual void Disable();
  Boolean IsActive() const { return fActive == triState_On; }
  ETriState GetActiveState() const { return fActive; }
  virtual void Activate();
  virtual void Deactivate();
  // The superview changed state (views pass these on to their subpanes).
  virtual void SuperShow();
  virtual void SuperHide();
  virtual void SuperEnable();
  virtual void SuperDisable();
  virtual void SuperActivate();
  virtual void SuperDeactivate();

  // Frame.
  SDimension16 GetFrameSize() const { return fFrameSize; }
  SPoint32 GetPositionInSuperImage() const { return fPosition; }
  // Port location of the frame's top-left corner.
  SPoint32 GetFrameLocation() const;
  SBooleanRect GetFrameBinding() const { return fBindings; }
  void SetFrameBinding(const SBooleanRect& bindings) { fBindings = bindings; }
  // False when the frame lies beyond 16-bit port coordinates (the
  // rectangle is then cut at the edge).
  virtual Boolean CalcPortFrameRect(Rect& outRect) const;
  Boolean CalcLocalFrameRect(Rect& outRect) const;
  virtual void PortToLocalPoint(Point& ioPoint) const;
  virtual void LocalToPortPoint(Point& ioPoint) const;
  // The part of the frame not hidden by the superviews' frames (nor the
  // port's edges), in port coordinates; empty when none.
  void GetRevealedRect(Rect& outRect) const;
  virtual void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh);
  void ResizeFrameTo(SInt16 width, SInt16 height, Boolean refresh);
  virtual void MoveBy(SInt32 dh, SInt32 dv, Boolean refresh);
  // Places the frame's top-left corner at a point of the superview's frame
  // (or image).
  void PlaceInSuperFrameAt(SInt32 h, SInt32 v, Boolean refresh);
  void PlaceInSuperImageAt(SInt32 h, SInt32 v, Boolean refresh);
  // The superview's frame changed by (dWidth, dHeight): follow the bindings.
  virtual void AdaptToSuperFrameSize(SInt32 dWidth, SInt32 dHeight, Boolean refresh);

  // Port and drawing.
  virtual GrafPtr GetMacPort() const;
  // Makes the port current with this pane's local coordinates and clips to
  // its revealed rectangle; false when there is no port.
  virtual Boolean FocusDraw(LPane* subPane = nullptr);
  // Draws when visible and its revealed part meets the region (port
  // coordinates; null: everywhere): attachments (811) first, then DrawSelf.
  virtual void Draw(RgnHandle superDrawRgn);
  virtual void DrawSelf() {}
  // Marks the revealed frame (or a part of it, port coordinates) for
  // drawing, or as drawn.
  virtual void Refresh();
  void RefreshRect(const Rect& portRect);
  virtual void DontRefresh();
  // The port's update area, in port coordinates; passed up the tree.
  virtual void InvalPortRect(const Rect* portRect);
  virtual void ValidPortRect(const Rect* portRect);
  virtual void InvalPortRgn(RgnHandle portRgn);
  virtual void ValidPortRgn(RgnHandle portRgn);
  // Whether part of the rectangle waits to be drawn (scrolling bits over a
  // pending update would move stale pixels).
  virtual Boolean PortUpdatePendingIn(const Rect& portRect) const;
  virtual void ApplyForeAndBackColors() const;
  virtual void GetForeAndBackColors(RGBColor* outFore, RGBColor* outBack) const;

  // Mouse.
  // A mouse-down in the pane: sets the local point and the click count,
  // runs the click attachments (812), then ClickSelf when enabled.
  virtual void Click(SMouseDownEvent& mouseDown);
  virtual void ClickSelf(const SMouseDownEvent&) {}
  static SInt16 GetClickCount() { return sClickCount; }
  static void ResetClickCount();
  virtual Boolean PointIsInFrame(SInt32 hPort, SInt32 vPort) const;
  virtual Boolean Contains(SInt32 hPort, SInt32 vPort) const { return PointIsInFrame(hPort, vPort); }
  // Visible and containing the point.
  virtual Boolean IsHitBy(SInt32 hPort, SInt32 vPort);
  // The cursor is over the pane: attachments (813), then AdjustMouseSelf.
  virtual void AdjustMouse(Point portMouse, const EventRecord& event, RgnHandle outMouseRgn);
  virtual void AdjustMouseSelf(Point, const EventRecord&, RgnHandle) {}
  virtual void MouseEnter(Point, const EventRecord&) {}
  virtual void MouseWithin(Point, const EventRecord&) {}
  virtual void MouseLeave() {}
  // Tells the pane under the mouse (deepest in `top`'s tree) and the one
  // that was under it before about the mouse: Leave, Enter or Within.
  static void TrackMouseOver(LPane* top, Point portMouse, const EventRecord& event);
  static LPane* GetPaneUnderMouse() { return sPaneUnderMouse; }

  // Value and descriptor.
  virtual SInt32 GetValue() const { return 0; }
  virtual void SetValue(SInt32) {}
  virtual StringPtr GetDescriptor(Str255 outDescriptor) const;
  virtual void SetDescriptor(ConstStringPtr) {}
  // Follows the Create rule; built from GetDescriptor unless overridden.
  virtual CFStringRef CopyCFDescriptor() const;
  virtual void SetCFDescriptor(CFStringRef text);

  // Creation: once the whole tree exists (subpanes first, then the pane
  // itself: FinishCreateSelf, then the 817 attachments).
  virtual void FinishCreate();
  virtual void FinishCreateSelf() {}

 protected:
  virtual void ShowSelf() {}
  virtual void HideSelf() {}
  virtual void EnableSelf() {}
  virtual void DisableSelf() {}
  virtual void ActivateSelf() {}
  virtual void DeactivateSelf() {}
  // The superview's state of each kind (on when there is none).
  ETriState SuperVisibleState() const;
  ETriState SuperEnabledState() const;
  ETriState SuperActiveState() const;
  void InitPane(const SPaneInfo& info);

  PaneIDT fPaneID = 0;
  SDimension16 fFrameSize{0, 0};
  SPoint32 fPosition{0, 0};  // in the superview's image (port, at the top)
  SBooleanRect fBindings{false, false, false, false};
  SInt32 fUserCon = 0;
  LView* fSuperView = nullptr;
  ETriState fVisible = triState_Off;
  ETriState fEnabled = triState_Off;
  ETriState fActive = triState_On;

 private:
  friend class LView;
  static SInt16 sClickCount;
  static LPane* sLastClickedPane;
  static UInt32 sLastClickTime;
  static Point sLastClickPoint;
  static LPane* sPaneUnderMouse;
  static LView* sDefaultView;
};

// Rectangle helpers in 32 bits, cut to 16-bit coordinates at the end.
Rect PortRectFrom32(SInt32 left, SInt32 top, SInt32 right, SInt32 bottom);
