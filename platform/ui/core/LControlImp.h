// Control implementations: the look and the hot spots of an LControlPane,
// made by implementation ID through URegistrar::RegisterImp, whose creators
// answer an LControlImp* (as void*; UControlRegistry::RegisterImp<T> makes
// such a creator). The base draws
// nothing and has one hot spot, the frame (1); the standard ones follow the
// Control Manager's parts (button 10, check box 11, radio 12, triangle 13,
// menu 2, arrows 20 and 21, pages 22 and 23, thumb 129).
//
//   'ipbt' push button       'icbx' check box      'irdb' radio button
//   'ibbt' bevel button      'ipop' pop-up button  'isba' scroll bar
//   'isep' separator line    'idst' disclosure triangle
//   'istx' static text       'ipgb' progress bar
#pragma once

#include <vector>

#include "platform/ui/core/Controls.h"
#include "platform/ui/core/LControl.h"

class LStream;

class LControlImp : public LDeletionWatched {
 public:
  explicit LControlImp(LStream* stream = nullptr);
  virtual ~LControlImp() = default;
  LControlImp(const LControlImp&) = delete;
  LControlImp& operator=(const LControlImp&) = delete;

  virtual void Init(LControlPane* pane, const SControlImpInfo& info);
  LControlPane* GetControlPane() const { return fPane; }

  virtual void DrawSelf() {}
  virtual SInt16 FindHotSpot(Point local) const;
  virtual Boolean PointInHotSpot(Point local, SInt16 hotSpot) const;
  // The pane's tracking by default.
  virtual Boolean TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers);
  // Pressed while inside, drawn at once.
  virtual void HotSpotAction(SInt16 hotSpot, Boolean currInside, Boolean prevInside);
  virtual void DoneTracking(SInt16 hotSpot, Boolean goodTrack);
  SInt16 GetPressedPart() const { return fPressedPart; }

  // The keyboard focus: the part a key presses while the pane has it (0:
  // the kind takes no focus), and the area (local) inverted to show it.
  virtual SInt16 GetKeyFocusPart() const { return 0; }
  virtual Rect GetKeyFocusMark() const { return Rect{0, 0, 0, 0}; }

  StringPtr GetDescriptor(Str255 outTitle) const;
  virtual void SetDescriptor(ConstStringPtr title);
  ResIDT GetTextTraitsID() const { return fTextTraitsID; }

  // errDataNotSupported unless the kind keeps the tag.
  virtual OSStatus SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data);
  virtual OSStatus GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer, Size* outSize) const;

 protected:
  // Inactive when the pane is not both active and enabled; pressed when
  // `part` (or, with 0, any part) is pressed.
  ThemeDrawState DrawState(SInt16 part = 0) const;
  Rect LocalFrame() const;
  void ApplyTextTraits() const;
  // A theme button of `kind` over the frame with the title in its content.
  void DrawThemeButtonKind(ThemeButtonKind kind, ThemeButtonValue value, ThemeButtonAdornment adornment) const;
  void DrawTitleIn(const Rect& box, ConstStringPtr text) const;
  // A theme button's focus mark: its title's width of the content.
  Rect ButtonFocusMark(ThemeButtonKind kind) const;
  static ThemeButtonValue ButtonValueOf(SInt32 value);

  LControlPane* fPane = nullptr;
  Str255 fTitle{0};
  ResIDT fTextTraitsID = 0;
  SInt16 fKind = 0;
  SInt16 fPressedPart = 0;
};

// One hot spot over the whole frame.
class LAMPushButtonImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  void DrawSelf() override;
  SInt16 FindHotSpot(Point local) const override;
  SInt16 GetKeyFocusPart() const override;
  Rect GetKeyFocusMark() const override;
  // 'dflt' (Boolean): the default button's ring.
  OSStatus SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) override;
  OSStatus GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer, Size* outSize) const override;
  Boolean IsDefault() const { return fDefault; }

 private:
  Boolean fDefault = false;
};

class LAMCheckBoxImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  void DrawSelf() override;
  SInt16 FindHotSpot(Point local) const override;
  SInt16 GetKeyFocusPart() const override;
  Rect GetKeyFocusMark() const override;
};

class LAMRadioButtonImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  void DrawSelf() override;
  SInt16 FindHotSpot(Point local) const override;
  SInt16 GetKeyFocusPart() const override;
  Rect GetKeyFocusMark() const override;
};

// Kind: the bevel size (0 small, 1 normal, 2 large). 'cont' (content info).
class LAMBevelButtonImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  // Gives back the icon reference its content holds.
  ~LAMBevelButtonImp() override;
  void DrawSelf() override;
  SInt16 FindHotSpot(Point local) const override;
  SInt16 GetKeyFocusPart() const override;
  Rect GetKeyFocusMark() const override;
  OSStatus SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) override;
  OSStatus GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer, Size* outSize) const override;

 private:
  ControlButtonContentInfo fContent{kControlContentTextOnly, {0}};
};

// The pane's value is the chosen item (from 1) of its menu ('mhan'); a
// click pops the menu up over the control and a choice sets the value.
class LAMPopupButtonImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  void DrawSelf() override;
  SInt16 FindHotSpot(Point local) const override;
  SInt16 GetKeyFocusPart() const override;
  Rect GetKeyFocusMark() const override;
  Boolean PointInHotSpot(Point local, SInt16 hotSpot) const override;
  Boolean TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers) override;
  OSStatus SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) override;
  OSStatus GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer, Size* outSize) const override;
  MenuRef GetMenu() const { return fMenu; }
  void SetMenu(MenuRef menu) { fMenu = menu; }
  // The title (the descriptor) stands in the frame's first `width` pixels,
  // justified as `just` says (teFlushLeft, teCenter, teFlushRight); the
  // pop-up box fills the rest. Width 0: no title shown.
  void SetTitleArea(SInt16 width, SInt16 just);

 private:
  MenuRef fMenu = nullptr;
  SInt16 fTitleWidth = 0;
  SInt16 fTitleJust = 0;
};

// Arrows at each end, the thumb between them at the value's place, pages
// either side. Arrows and pages call the pane's DoTrackAction at every step
// while pressed; the thumb follows the mouse and sets the value when the
// button goes up (at every step when live: kind 1).
class LAMScrollBarImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  struct Parts {
    Rect up, down, pageUp, pageDown, thumb;
  };
  Parts CalcParts() const;
  void DrawSelf() override;
  SInt16 FindHotSpot(Point local) const override;
  Boolean PointInHotSpot(Point local, SInt16 hotSpot) const override;
  Boolean TrackHotSpot(SInt16 hotSpot, Point local, SInt16 modifiers) override;

 private:
  Boolean TrackThumb(Point local);
  SInt32 ValueAtThumb(SInt32 thumbStart) const;
};

class LAMSeparatorLineImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  void DrawSelf() override;
  SInt16 FindHotSpot(Point) const override { return 0; }
};

// Kind: 1 faces left. The triangle points down when the value is 1.
class LGADisclosureTriangleImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  void DrawSelf() override;
  SInt16 FindHotSpot(Point local) const override;
  SInt16 GetKeyFocusPart() const override;
  Rect GetKeyFocusMark() const override;
};

// Text of the pane's title (Mac Roman), or of any Unicode text given by
// 'cfst'; 'text' sets and gets it as bytes.
class LAMStaticTextImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  void Init(LControlPane* pane, const SControlImpInfo& info) override;
  void DrawSelf() override;
  SInt16 FindHotSpot(Point) const override { return 0; }
  void SetDescriptor(ConstStringPtr title) override;
  OSStatus SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) override;
  OSStatus GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer, Size* outSize) const override;
  const std::vector<UniChar>& GetText() const { return fText; }

 private:
  std::vector<UniChar> fText;
};

// 'inde' (Boolean): indeterminate, the whole track showing activity.
class LAMProgressBarImp : public LControlImp {
 public:
  using LControlImp::LControlImp;
  void DrawSelf() override;
  SInt16 FindHotSpot(Point) const override { return 0; }
  OSStatus SetDataTag(SInt16 part, FourCharCode tag, Size size, const void* data) override;
  OSStatus GetDataTag(SInt16 part, FourCharCode tag, Size bufferSize, void* buffer, Size* outSize) const override;
  Boolean IsIndeterminate() const { return fIndeterminate; }

 private:
  Boolean fIndeterminate = false;
};
