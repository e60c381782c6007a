// The class library's standard controls. Each reads the control data
// (value message, value, minimum, maximum) after the pane's, then its own
// fields as PPobClasses.h lists them, and draws through an implementation
// (LControlImp.h) whose ID the stream constructor takes, so that a
// program's class can keep the data and change the look.
//
// What a click does (HotSpotResult):
//   push button, bevel button (push), icon buttons   broadcast the value message
//   check box, toggle, bevel button (toggles)        value 1 <-> 0 (mixed goes to 1)
//   radio button, bevel button (sticky)              value 1
//   disclosure triangle                              toggles when it auto-toggles,
//                                                    else broadcasts
//   pop-up menus                                     the chosen item becomes the value
// A radio button turned on also broadcasts msg_ControlClicked, which its
// radio group hears. Check boxes, radio buttons, triangles, toggles and
// toggling or sticky bevel buttons have a maximum of at least 1 (a layout's
// default 0 would leave them dead).
#pragma once

#include "platform/ui/core/Controls.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/Menus.h"

// Control Manager definition IDs name the kind of an LStdControl; the
// value message then goes out as the kind's click says above.
class LStdControl : public LControlPane {
 public:
  LStdControl(const SPaneInfo& info, MessageT valueMessage, SInt32 value, SInt32 minValue, SInt32 maxValue,
              SInt16 procID, ResIDT textTraitsID, ConstStringPtr title, SInt32 refCon);
  // Stream data: control, procID, textTraits, title, refCon. An unknown
  // procID throws paramErr.
  explicit LStdControl(LStream* stream);
  SInt16 GetProcID() const { return fProcID; }
  SInt32 GetRefCon() const { return fRefCon; }
  void SetValue(SInt32 value) override;
  void HotSpotResult(SInt16 hotSpot) override;
  // The implementation ID of a definition ID, 0 when there is none.
  static ClassIDT ImpIDForProcID(SInt16 procID);

 protected:
  void InitStdControl(ResIDT textTraitsID, ConstStringPtr title);

  SInt16 fProcID = 0;
  SInt32 fRefCon = 0;
};

// Pop-up menus: the menu of the control's minimum value (its 'MENU' from the
// resource chain, else a new empty one the control owns); the value is the
// chosen item, from 1 to the item count.
class LStdPopupMenu : public LStdControl {
 public:
  explicit LStdPopupMenu(LStream* stream);
  ~LStdPopupMenu() override;
  MenuRef GetMacMenuH() const;
  // Items added or removed keep the value on an item that exists.
  void AppendMenu(ConstStr255Param itemText);
  void InsertMenuItem(ConstStr255Param itemText, MenuItemIndex afterItem);
  void DeleteMenuItem(MenuItemIndex item);
  void SetMenuMinMax();
  void HotSpotResult(SInt16 hotSpot) override;

 private:
  MenuRef fOwnedMenu = nullptr;
};

class LPushButton : public LControlPane {
 public:
  LPushButton(const SPaneInfo& info, MessageT valueMessage, ConstStringPtr title, ResIDT textTraitsID = 0,
              ClassIDT impID = FourCC("ipbt"));
  // Stream data: control, title, textTraits, isDefault.
  explicit LPushButton(LStream* stream, ClassIDT impID = FourCC("ipbt"));
  Boolean IsDefaultButton() const;
  // The ring around the default button (drawn 4 pixels outside the frame).
  void SetDefaultButton(Boolean isDefault);
  void HotSpotResult(SInt16 hotSpot) override;
  // A default button's clip takes in its ring, within its view; so does
  // what it refreshes.
  Boolean FocusDraw(LPane* subPane = nullptr) override;
  void Refresh() override;

 private:
  void RefreshRing();
};

// Behaviour: push 0, toggles 0x0100, sticky 0x0200 (the Control Manager's).
enum : SInt16 { kControlBehaviorPushbutton = 0, kControlBehaviorToggles = 0x0100, kControlBehaviorSticky = 0x0200 };

class LBevelButton : public LControlPane {
 public:
  // Stream data: control, then the bevel fields of PPobClasses.h.
  explicit LBevelButton(LStream* stream, ClassIDT impID = FourCC("ibbt"));
  LBevelButton(const SPaneInfo& info, MessageT valueMessage, SInt16 bevelProc, SInt16 behavior,
               ConstStringPtr title, ClassIDT impID = FourCC("ibbt"));
  SInt16 GetBehavior() const { return fBehavior; }
  OSStatus SetContentInfo(const ControlButtonContentInfo& info);
  OSStatus GetContentInfo(ControlButtonContentInfo& outInfo) const;
  void HotSpotResult(SInt16 hotSpot) override;

 private:
  SInt16 fBehavior = kControlBehaviorPushbutton;
};

class LCheckBox : public LControlPane {
 public:
  // Stream data: control, title, textTraits.
  explicit LCheckBox(LStream* stream, ClassIDT impID = FourCC("icbx"));
  LCheckBox(const SPaneInfo& info, MessageT valueMessage, SInt32 value, ConstStringPtr title,
            ClassIDT impID = FourCC("icbx"));
  void HotSpotResult(SInt16 hotSpot) override;
};

class LRadioButton : public LControlPane {
 public:
  explicit LRadioButton(LStream* stream, ClassIDT impID = FourCC("irdb"));
  LRadioButton(const SPaneInfo& info, MessageT valueMessage, SInt32 value, ConstStringPtr title,
               ClassIDT impID = FourCC("irdb"));
  void SetValue(SInt32 value) override;
  void HotSpotResult(SInt16 hotSpot) override;
};

class LDisclosureTriangle : public LControlPane {
 public:
  // Stream data: control, autoToggle, facesLeft.
  explicit LDisclosureTriangle(LStream* stream, ClassIDT impID = FourCC("idst"));
  LDisclosureTriangle(const SPaneInfo& info, MessageT valueMessage, SInt32 value, Boolean autoToggle,
                      ClassIDT impID = FourCC("idst"));
  Boolean GetAutoToggle() const { return fAutoToggle; }
  void HotSpotResult(SInt16 hotSpot) override;

 private:
  Boolean fAutoToggle = true;
};

// Stream data: the pane's only.
class LSeparatorLine : public LControlPane {
 public:
  explicit LSeparatorLine(LStream* stream, ClassIDT impID = FourCC("isep"));
  explicit LSeparatorLine(const SPaneInfo& info, ClassIDT impID = FourCC("isep"));
};

// Stream data: control, title, textTraits, menuID, titleWidth,
// titleJustification, fixedWidth. The menu as LStdPopupMenu's.
class LPopupButton : public LControlPane {
 public:
  explicit LPopupButton(LStream* stream, ClassIDT impID = FourCC("ipop"));
  ~LPopupButton() override;
  MenuRef GetMacMenuH() const;
  void AppendMenu(ConstStr255Param itemText);
  void InsertMenuItem(ConstStr255Param itemText, MenuItemIndex afterItem);
  void DeleteMenuItem(MenuItemIndex item);
  void SetMenuMinMax();
  SInt32 GetCurrentMenuItem() const { return GetValue(); }
  void SetCurrentMenuItem(SInt32 item) { SetValue(item); }

 private:
  MenuRef fOwnedMenu = nullptr;
};

// Stream data: the pane's, then textTraits, text.
class LStaticText : public LControlPane {
 public:
  explicit LStaticText(LStream* stream, ClassIDT impID = FourCC("istx"));
  LStaticText(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID = 0, ClassIDT impID = FourCC("istx"));
  // Any Unicode text (the Mac Roman descriptor keeps what it can).
  void SetCFDescriptor(CFStringRef text) override;
  CFStringRef CopyCFDescriptor() const override;
};

// Stream data: control, indeterminate.
class LProgressBar : public LControlPane {
 public:
  explicit LProgressBar(LStream* stream, ClassIDT impID = FourCC("ipgb"));
  LProgressBar(const SPaneInfo& info, SInt32 value, SInt32 minValue, SInt32 maxValue, Boolean indeterminate,
               ClassIDT impID = FourCC("ipgb"));
  Boolean IsIndeterminate() const;
  void SetIndeterminateFlag(Boolean indeterminate, Boolean refresh = true);
};

// Icon buttons drawn from icon resources: normal, and pushed while pressed.
// Stream data: control, graphicsType, normalID, pushedID ('butn'), or
// normalID, pushedID ('cicn' colour icons).
class LButton : public LControl {
 public:
  explicit LButton(LStream* stream);
  LButton(const SPaneInfo& info, MessageT valueMessage, ResIDT normalID, ResIDT pushedID);
  void DrawSelf() override;
  void HotSpotAction(SInt16 hotSpot, Boolean currInside, Boolean prevInside) override;
  void HotSpotResult(SInt16 hotSpot) override;
  Boolean IsPushed() const { return fPushed; }
  ResIDT GetNormalID() const { return fNormalID; }
  ResIDT GetPushedID() const { return fPushedID; }

 protected:
  LButton(LStream* stream, Boolean hasGraphicsType);

  OSType fGraphicsType = FourCC("ICN#");
  ResIDT fNormalID = 0;
  ResIDT fPushedID = 0;
  Boolean fPushed = false;
};

class LCicnButton : public LButton {
 public:
  explicit LCicnButton(LStream* stream);
};

// Icons for off, on, and each pressed; a click flips the value.
// Stream data: control, graphicsType, onID, onClickID, offID, offClickID,
// transitionID.
class LToggleButton : public LControl {
 public:
  explicit LToggleButton(LStream* stream);
  void DrawSelf() override;
  void HotSpotAction(SInt16 hotSpot, Boolean currInside, Boolean prevInside) override;
  void HotSpotResult(SInt16 hotSpot) override;
  // The icon shown now.
  ResIDT CurrentIconID() const;

 private:
  OSType fGraphicsType = FourCC("ICN#");
  ResIDT fOnID = 0, fOnClickID = 0, fOffID = 0, fOffClickID = 0, fTransitionID = 0;
  Boolean fPushed = false;
};
