// Views: panes that hold subpanes over a scrollable image. The image has
// a 32-bit size and a scroll position (the image point at the frame's
// top-left corner) moved in scroll units. A view deletes its subpanes.
//
// A view without a superview can be the top of a tree: give it a port
// (SetMacPort) and it keeps that port's update region; UpdatePort draws
// what is invalid and validates it. The window layer makes its windows the
// top instead, overriding the Inval/Valid calls and UpdatePort.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LPane.h"

class LCommander;

struct SViewInfo {
  SDimension32 imageSize{0, 0};
  SPoint32 scrollPos{0, 0};
  SPoint32 scrollUnit{1, 1};
  Boolean reconcileOverhang = false;
};

class LView : public LPane {
 public:
  LView();
  LView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo);
  // Stream data: pane fields, then the view fields of PPobClasses.h.
  explicit LView(LStream* stream);
  ~LView() override;

  // Subpanes, back to front.
  const std::vector<LPane*>& GetSubPanes() const { return fSubPanes; }
  virtual void AddSubPane(LPane* sub);
  virtual void RemoveSubPane(LPane* sub);
  void DeleteAllSubPanes();
  LPane* FindPaneByID(PaneIDT id) override;
  // The frontmost subpane hit by the port point (direct subpanes only).
  virtual LPane* FindSubPaneHitBy(SInt32 hPort, SInt32 vPort);
  // The deepest visible pane under the point, or null (not this view).
  virtual LPane* FindDeepSubPaneContaining(SInt32 hPort, SInt32 vPort);

  // Image.
  SDimension32 GetImageSize() const { return fImageSize; }
  SPoint32 GetScrollPosition() const { return fScrollPos; }
  SPoint32 GetScrollUnit() const { return fScrollUnit; }
  void SetScrollUnit(const SPoint32& unit);
  Boolean GetReconcileOverhang() const { return fReconcileOverhang; }
  void SetReconcileOverhang(Boolean reconcile) { fReconcileOverhang = reconcile; }
  // Port location of the image's top-left corner.
  SPoint32 GetImageLocation() const;
  // Adds to the port coordinates to give this view's image (local) ones.
  SPoint32 GetPortOrigin() const;
  virtual void ScrollImageBy(SInt32 dh, SInt32 dv, Boolean refresh);
  void ScrollImageTo(SInt32 h, SInt32 v, Boolean refresh);
  // Scrolls no further than the image's edges (a position already beyond
  // one is not pulled back); true when it moved.
  virtual Boolean ScrollPinnedImageBy(SInt32 dh, SInt32 dv, Boolean refresh);
  virtual void ResizeImageBy(SInt32 dWidth, SInt32 dHeight, Boolean refresh);
  void ResizeImageTo(SInt32 width, SInt32 height, Boolean refresh);
  // With reconcile overhang on: where the frame shows beyond the image's
  // bottom or right edge, scrolls back so that the image fills it.
  virtual void ReconcileFrameAndImage(Boolean refresh);

  // Overrides.
  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;
  void PortToLocalPoint(Point& ioPoint) const override;
  void LocalToPortPoint(Point& ioPoint) const override;
  GrafPtr GetMacPort() const override;
  void Draw(RgnHandle superDrawRgn) override;
  void Click(SMouseDownEvent& mouseDown) override;
  void AdjustMouse(Point portMouse, const EventRecord& event, RgnHandle outMouseRgn) override;
  void FinishCreate() override;
  void SuperShow() override;
  void SuperHide() override;
  void SuperEnable() override;
  void SuperDisable() override;
  void SuperActivate() override;
  void SuperDeactivate() override;

  // Top of a tree. The port belongs to the caller.
  void SetMacPort(GrafPtr port);
  void InvalPortRect(const Rect* portRect) override;
  void ValidPortRect(const Rect* portRect) override;
  void InvalPortRgn(RgnHandle portRgn) override;
  void ValidPortRgn(RgnHandle portRgn) override;
  Boolean PortUpdatePendingIn(const Rect& portRect) const override;
  // Draws the invalid part of the port and validates it.
  virtual void UpdatePort();
  // The pending update region (port coordinates), null when nothing is
  // pending; owned by the view.
  RgnHandle GetUpdateRgn() const { return fUpdateRgn; }

 protected:
  void InitView(const SViewInfo& info);
  // Each subpane in turn, also when one removes another.
  template <typename F>
  void ForEachSubPane(F f);

  std::vector<LPane*> fSubPanes;
  SDimension32 fImageSize{0, 0};
  SPoint32 fScrollPos{0, 0};
  SPoint32 fScrollUnit{1, 1};
  Boolean fReconcileOverhang = false;
  GrafPtr fPort = nullptr;
  RgnHandle fUpdateRgn = nullptr;
};

// The class library's other views, here so that layouts can name them.

// Marks where a pane is put in at run time ('plac'; data: alignment).
class LPlaceHolder : public LView {
 public:
  explicit LPlaceHolder(LStream* stream);
  SInt16 GetAlignment() const { return fAlignment; }
  // Puts `pane` in, its frame aligned in the placeholder's frame (the
  // alignment's low nibble: 0 centre, 1 left / top kept as they are).
  void InstallOccupant(LPane* pane);
  LPane* GetOccupant() const { return fSubPanes.empty() ? nullptr : fSubPanes.front(); }

 private:
  SInt16 fAlignment = 0;
};

// A view that draws its subpanes into an off-screen world and copies the
// result to the port in one step ('offv').
class LOffscreenView : public LView {
 public:
  explicit LOffscreenView(LStream* stream);
  LOffscreenView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo);
  void Draw(RgnHandle superDrawRgn) override;
};

// Panels from 'PPob' layouts, one shown at a time ('mpvw'; data: switch
// message, initial panel, the panels' layout IDs). Listens for the switch
// message (ioParam: SInt32* panel number). Panels are built under the
// commander that was the default when the view was made (while it lives).
class LMultiPanelView : public LView, public LListener {
 public:
  explicit LMultiPanelView(LStream* stream);
  ~LMultiPanelView() override;
  UInt16 GetPanelCount() const { return UInt16(fPanelIDs.size()); }
  UInt16 GetCurrentIndex() const { return fCurrentIndex; }
  LView* GetCurrentPanel() const;
  LView* GetPanel(UInt16 index) const;
  // Builds the panel's layout when first shown; the others are hidden.
  void SwitchToPanel(UInt16 index, Boolean refresh = true);
  void FinishCreateSelf() override;
  MessageT GetSwitchMessage() const { return fSwitchMessage; }
  void ListenToMessage(MessageT message, void* ioParam) override;

 private:
  MessageT fSwitchMessage = 0;
  UInt16 fCurrentIndex = 0;
  UInt16 fInitialIndex = 1;
  std::vector<ResIDT> fPanelIDs;
  std::vector<LView*> fPanels;  // null until built
  LCommander* fPanelCommander = nullptr;
  std::unique_ptr<StDeletionWatch> fPanelCommanderWatch;
};

// A page layout for printing ('prnt'; data: width, height, attributes,
// user constant). Page set-up and printing do nothing on this platform.
class LPrintout : public LView {
 public:
  explicit LPrintout(LStream* stream);
  UInt32 GetAttributes() const { return fAttributes; }
  // Nothing to print to: answers false, prints nothing.
  Boolean DoPrintJob() { return false; }

 private:
  UInt32 fAttributes = 0;
};
