// Windows of the class library: the top view of a pane tree over a Window
// Manager window, and a commander under the application. A window is built
// from a layout whose first object is 'wind' (its data: the 'WIND' ID, the
// layer, the attribute word, minimum, maximum and standard sizes, user
// constant); the panes of the layout go inside it.
//
// The window's update region is the Window Manager's: the Inval/Valid calls
// of its panes go there, and UpdatePort draws what is invalid. When the
// window comes to the front it activates its panes and makes its latent
// sub-commander chain the target again; going to the back it hands the
// target to its super commander, remembering the sub it came through.
//
// A window is a model object ('cwin') of the application: scripts read its
// name ('pnam', the title), its content's global bounds ('pbnd', a
// 'qdrt'), whether it is visible ('pvis') and its place front to back
// ('pidx'); name and bounds can be set.
#pragma once

#include <map>
#include <vector>

#include "platform/events/LModelObject.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LView.h"
#include "platform/ui/core/Windows.h"

// Bits of the attribute word of a 'wind' record.
enum : UInt32 {
  windAttr_Modal = 1u << 31,
  windAttr_Resizable = 1u << 26,
  windAttr_SizeBox = 1u << 25,
  windAttr_Zoomable = 1u << 24,
  windAttr_EraseOnUpdate = 1u << 17,
};

// The layer field of a 'wind' record.
enum : SInt32 { windLayer_Modal = 0, windLayer_Floating = 1, windLayer_Regular = 2 };

// The window's class and properties as model objects.
enum : FourCharCode {
  cWindow = 'cwin',
  pBounds = 'pbnd',
  pVisible = 'pvis',
  typeQDRectangle = 'qdrt',
};

class LControlPane;

class LWindow : public LView, public LCommander, public LModelObject {
 public:
  // Reads the 'wind' data and makes the window from its 'WIND' resource,
  // hidden until the layout is built; throws resNotFound when the 'WIND'
  // is missing or damaged.
  explicit LWindow(LStream* stream);
  // Over an existing window (taken over: disposed with this object).
  LWindow(WindowRef window, UInt32 attributes, LCommander* super);
  ~LWindow() override;

  // Builds the layout `layoutID` (its first object a window) under `super`,
  // shows it when its 'WIND' says so, and answers it. Throws paramErr
  // (deleting what was built) when the first object is not a window.
  static LWindow* CreateWindow(ResIDT layoutID, LCommander* super);
  static LWindow* CreateWindow(const UInt8* data, size_t size, LCommander* super);
  // The window object over a Window Manager window, or null.
  static LWindow* FetchWindowObject(WindowRef window);
  // The layout the window was made from (0: made otherwise).
  ResIDT GetLayoutID() const { return fLayoutID; }

  WindowRef GetMacWindow() const { return fMacWindow; }
  UInt32 GetAttributes() const { return fAttributes; }
  Boolean HasAttribute(UInt32 attr) const { return (fAttributes & attr) != 0; }
  void SetAttribute(UInt32 attr) { fAttributes |= attr; }
  void ClearAttribute(UInt32 attr) { fAttributes &= ~attr; }
  SInt32 GetLayer() const { return fLayer; }

  // Sizes of the content, in pixels.
  void GetMinMaxSize(Rect& outLimits) const;  // left, top: minimum; right, bottom: maximum
  void SetMinMaxSize(const Rect& limits);
  SDimension16 GetStandardSize() const { return fStandardSize; }
  void SetStandardSize(SDimension16 size) { fStandardSize = size; }

  // The content's rectangle on the screen.
  void GetGlobalBounds(Rect& outBounds) const;
  // Moves and sizes the content (the size kept within the minimum and
  // maximum); the panes follow their bindings.
  virtual void DoSetBounds(const Rect& globalBounds);
  // Puts it in front of its layer (activation follows from the Window
  // Manager's activate events).
  virtual void Select();
  // Asks the super commander whether it may go; then DoClose.
  virtual void AttemptClose();
  // Deletes the window.
  virtual void DoClose();
  // Between the standard size and the size the user gave it.
  virtual void DoZoom();
  // To the standard size (true) or the size the user gave it (false).
  virtual void DoSetZoom(Boolean toStandard);
  // The content's bounds in the standard state: at its top-left, the
  // standard size within the minimum and maximum sizes and the room the
  // main screen leaves right of and below that corner. False (the bounds
  // as they are) without a standard size.
  Boolean CalcStandardBounds(Rect& outStdBounds) const;
  Boolean IsInStandardState() const;
  // The screens changed (the terminal was resized): a window that was in
  // its standard state zooms to the new one.
  virtual void ScreenChanged(Boolean wasInStandardState);

  // A mouse-down in one of its frame parts (global point in the event).
  virtual void HandleClick(const EventRecord& event, WindowPartCode part);
  virtual void ClickInContent(const EventRecord& event);

  // Title.
  void SetDescriptor(ConstStringPtr title) override;
  StringPtr GetDescriptor(Str255 outTitle) const override;

  // Top of the tree.
  GrafPtr GetMacPort() const override;
  void InvalPortRect(const Rect* portRect) override;
  void ValidPortRect(const Rect* portRect) override;
  void InvalPortRgn(RgnHandle portRgn) override;
  void ValidPortRgn(RgnHandle portRgn) override;
  Boolean PortUpdatePendingIn(const Rect& portRect) const override;
  void UpdatePort() override;
  // Global to port coordinates of the content.
  Point GlobalToPortPoint(Point global) const;

  void Show() override;
  void Hide() override;
  void Activate() override;
  void Deactivate() override;

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  // The keyboard focus, one stop at a time in pane order: the controls
  // that take it (LControlPane::TakesKeyFocus), a run of radio buttons in
  // one view being one stop, entered at its chosen button; and the panes
  // of its tab groups that say yes to msg_TabSelect. A control with the focus shows it; while the window is
  // the target it takes Space, and the arrows of a radio group choose the
  // group's next or previous button. Tab and Shift-Tab step (a tab group
  // hands its Tab here); false when nothing takes the focus.
  virtual Boolean RotateKeyFocus(Boolean backward);
  // Keeps the focus where it is when its pane lies whole in `view`'s frame,
  // or moves it to the first (last, `backward`) stop that does; false when
  // none does.
  Boolean FocusStopWithin(const LView* view, Boolean backward);
  LControlPane* GetKeyFocusControl() const;
  // Null takes the focus from every control. False when the target would
  // not leave a pane for the window.
  Boolean SetKeyFocusControl(LControlPane* control);
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  // The key given to the control with the focus while the window is the
  // target (Space presses it; Return, the arrows and Space open a pop-up);
  // false when it did not take it. A dialog asks first, before its default
  // and cancel buttons.
  Boolean HandleFocusedControlKey(const EventRecord& keyEvent);
  // A pane of the window that becomes the target takes the focus from
  // the control that had it.
  Boolean AllowTargetSwitch(LCommander* newTarget) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  Boolean AttemptQuitSelf(SInt32 saveOption) override;

  // The model object: the application's window ('cwin').
  StringPtr GetModelName(Str255 outModelName) const override;
  bool AEPropertyExists(DescType property) const override;
  void GetAEProperty(DescType property, const AEDesc& requestedType, AEDesc& outPropertyDesc) const override;
  void SetAEProperty(DescType property, const AEDesc& value, AEDesc& outAEReply) override;
  // The windows with an object, front to back (what scripts count).
  static std::vector<LWindow*> ModelWindows();

 protected:
  // The theme background for the active or inactive state.
  virtual ThemeBrush BackgroundBrush(Boolean active) const;
  // The frame size again after the Window Manager changed the content.
  void SyncFrameToWindow(Boolean refresh);

  WindowRef fMacWindow = nullptr;
  UInt32 fAttributes = 0;
  SInt32 fLayer = windLayer_Regular;
  SDimension16 fMinSize{0, 0};
  SDimension16 fMaxSize{32767, 32767};
  SDimension16 fStandardSize{0, 0};
  Boolean fShowWhenBuilt = false;
  Rect fUserBounds{0, 0, 0, 0};
  ResIDT fLayoutID = 0;

 private:
  void AttachWindow();
  static std::map<WindowRef, LWindow*>& Windows();
};

// Registers the window classes ('wind') with the registrar.
void RegisterWindowClasses();
