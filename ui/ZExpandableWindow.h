// A window whose panel (a ZExpandPanel) a disclosure control shows and
// hides. Collapsing takes the panel's height out of the window: panes below
// the panel move up, panes reaching across its edge adapt by their bindings,
// and the window and its minimum height shrink; expanding reverses it. The
// state is the scriptable property 'Expd' and bytes 8-9 of the saved state.
//
// ZExpandSepWindow adds a horizontal separator above the panel whose
// position is the property 'Splt' and bytes 10-13 of the saved state.
//
// Scripts see them as objects of their own classes, 'ZXwn' and 'ZXSw'
// (elements of the application by that class, and among its windows).
#pragma once

#include "platform/ui/core/LBroadcaster.h"
#include "ui/ZWindow.h"

class LControl;
class ZExpandPanel;
class ZHViewSeparator;

constexpr ClassIDT kZExpandableWindowClassID = FourCC("ZXwn");
// Their Apple-event object classes.
constexpr DescType cExpandableWindow = FourCC("ZXwn");
constexpr DescType cExpandSepWindow = FourCC("ZXSw");
constexpr DescType pExpanded = FourCC("Expd");
constexpr DescType pSplitPosition = FourCC("Splt");
constexpr MessageT msg_ExpandPanel = FourCC("Xpnd");
constexpr MessageT msg_SplitMoved = FourCC("Splt");

constexpr UInt32 kExpandableWindowStateSize = 10;
constexpr UInt32 kExpandSepWindowStateSize = 14;

class ZExpandableWindow : public ZWindow, public LListener {
 public:
  explicit ZExpandableWindow(LStream* stream);
  ZExpandableWindow(const SWindowInfo& info, PaneIDT panelID, PaneIDT controlID, Boolean recordSelect,
                    Boolean contentsFollowActivation);
  ZExpandableWindow(ResIDT windID, UInt32 attributes, LCommander* superCommander, PaneIDT panelID,
                    PaneIDT controlID, Boolean recordSelect, Boolean contentsFollowActivation);
  ~ZExpandableWindow() override;

  void FinishCreate() override;
  void FinishCreateSelf() override;
  bool AEPropertyExists(DescType property) const override;
  void GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outPropertyDesc) const override;
  void SetAEProperty(DescType property, const AEDesc& value, AEDesc& outAEReply) override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  void CaptureWindowState(UInt8* outBlock, UInt32& outSize) override;
  void ApplyWindowState(const UInt8* block, UInt32 size) override;

  virtual void DoExpand();
  virtual void DoCollapse();
  virtual Boolean CalcExpandedFrame(Rect& outFrame);
  virtual Boolean CalcCollapsedFrame(Rect& outFrame);
  virtual void Expand(Boolean execute);
  virtual void Collapse(Boolean execute);
  virtual void ResizeForPanel(SInt16 delta, SInt32 splitLine);
  virtual void GrowWindowBy(SInt16 delta);
  virtual void ShrinkWindowBy(SInt16 delta);
  virtual void InvalidateGrowBox();
  virtual void PanelExpanded() {}
  virtual void PanelCollapsing() {}

  // 1 expanded, 0 collapsed, 2 to collapse when the window is finished.
  UInt8 GetExpandedState() const { return fExpanded; }
  Boolean IsExpanded() const { return fExpanded == 1; }
  ZExpandPanel* GetPanel() const { return fPanel; }
  LControl* GetDisclosureControl() const { return fControl; }
  MessageT GetControlMessage() const { return fControlMessage; }

 protected:
  // Sends 'core'/'setd' of the property with the value to this program;
  // executed, or only recorded.
  void SendSetProperty(DescType property, const AEDesc& value, Boolean execute) const;
  void SetControlValueQuietly(SInt32 value);
  SInt16 PanelHeight() const;

  ZExpandPanel* fPanel = nullptr;
  LControl* fControl = nullptr;
  PaneIDT fPanelID = 0;
  PaneIDT fControlID = 0;
  MessageT fControlMessage = 0;
  UInt8 fExpanded = 1;
};

class ZExpandSepWindow : public ZExpandableWindow {
 public:
  explicit ZExpandSepWindow(LStream* stream);
  ZExpandSepWindow(ResIDT windID, UInt32 attributes, LCommander* superCommander, PaneIDT panelID,
                   PaneIDT controlID, PaneIDT separatorID, Boolean recordSelect, Boolean contentsFollowActivation);

  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;
  void FinishCreateSelf() override;
  void GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outPropertyDesc) const override;
  void SetAEProperty(DescType property, const AEDesc& value, AEDesc& outAEReply) override;
  bool AEPropertyExists(DescType property) const override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  void CaptureWindowState(UInt8* outBlock, UInt32& outSize) override;
  void ApplyWindowState(const UInt8* block, UInt32 size) override;
  void PanelExpanded() override;
  void PanelCollapsing() override;

  virtual SInt16 GetSplitPosition() const;
  virtual void SetSplitPosition(SInt16 position, Boolean refresh);
  virtual void SetSplitPositionRecorded(SInt16 position, Boolean execute);

  ZHViewSeparator* GetSeparator() const { return fSeparator; }

 private:
  ZHViewSeparator* fSeparator = nullptr;
  PaneIDT fSeparatorID = 0;
  // The message heard from the separator; raised by 1 (or 0) while the
  // window moves the separator itself, so that the move is not recorded.
  MessageT fSeparatorMessage = 0;
};

// Registers 'ZXwn' and 'ZExP' (the separator window has no class ID).
void RegisterExpandClasses();
