// The toolkit's one-line text field: the class library's edit field with the
// theme's edit-text frame and focus ring drawn by the field itself, grey text
// while inactive, a value message broadcast on every change the user makes,
// and a validation hook dialogs call before they accept their contents.
//
// Stream data ('Zedt'): the edit field's (text, text traits, maximum
// characters, attributes, key filter kind), then the value message (32).
// A framed field (attribute bit 7) gets a clip frame attachment that keeps
// the window's background erase off its frame.
#pragma once

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LEditField.h"

class LStream;

class ZEditField : public LEditField, public LBroadcaster {
 public:
  static constexpr ClassIDT class_ID = FourCC("Zedt");

  // An empty unframed field of 255 characters with the printing filter.
  ZEditField();
  ZEditField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, SInt16 maxChars, Boolean hasBox,
             Boolean wordWrap, TEKeyFilterFunc keyFilter, LCommander* super, MessageT valueMessage);
  ZEditField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, SInt16 maxChars, UInt8 attributes,
             TEKeyFilterFunc keyFilter, LCommander* super, MessageT valueMessage);
  explicit ZEditField(LStream* stream);
  ~ZEditField() override;

  // Whether the contents may be accepted; subclasses correct or refuse the
  // text here. The base accepts any text.
  virtual Boolean ValidateInput();
  // Invalidates the ring around a framed field (nothing for an unframed one).
  virtual void RefreshFocusRing();

  MessageT GetValueMessage() const { return fValueMessage; }
  void SetValueMessage(MessageT message) { fValueMessage = message; }

  // Theme drawing: the Appearance Manager present and not in compatibility
  // mode (Gestalt 'appr' bit 0 set, bit 1 clear).
  static Boolean ThemeDrawingAvailable();
  // 4 pixels while the field is the target and theme drawing is there, else 2.
  SInt16 FocusRingOutset() const;

  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;
  void MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) override;
  void SetTextTraitsID(ResIDT id) override;

 protected:
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;
  void BeTarget() override;
  void DontBeTarget() override;
  void DrawBox() override;
  void UserChangedText() override;

  // Invalidates the port frame, outset by the ring for a framed field.
  void RefreshWithRing();
  // Invalidates the port frame outset by a theme focus ring (4 pixels).
  void RefreshThemeRingArea();
  // Active and visible, enabled and visible, as the look asks.
  Boolean IsActiveForLook() const { return IsActive() && IsVisible(); }
  Boolean IsEnabledForLook() const { return IsEnabled() && IsVisible(); }

 private:
  void InitField();
  // The theme look of `frame` (local): erase it outset by 1, redraw the
  // text, the edit-text frame (active when `active`), the ring when `ring`.
  void DrawThemeBox(const Rect& frame, Boolean active, Boolean ring);

  MessageT fValueMessage = 0;
};

