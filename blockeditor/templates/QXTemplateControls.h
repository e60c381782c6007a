// The controls a template row holds beside its fields: a check box for one
// bit of a field's value, a button that jumps to the place a field names,
// and the Unicode name field.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LButtons.h"
#include "ui/LMouseTracker.h"
#include "ui/ZMLTEPane.h"

enum : MessageT { msg_NameChanged = FourCC("nmCG") };  // ioParam: the name field

// Check box for bit 0 to 63 of a field's value. Stream data ('dcbx'): the
// check box's, then the bit number (u8). It broadcasts its value message
// with itself; told 'smkP' by a field, it shows the field's bit.
class QXCheckBox : public LCheckBox, public LListener {
 public:
  static constexpr ClassIDT class_ID = FourCC("dcbx");

  explicit QXCheckBox(LStream* stream);
  QXCheckBox(const SPaneInfo& info, MessageT valueMessage, ConstStringPtr title, UInt8 bit);

  UInt8 GetBitNumber() const { return fBit; }
  // Clamped to the control's range, changed quietly (no broadcast).
  void SetValue(SInt32 value) override;
  void BroadcastValueMessage() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  // What a click does: the value flips, then the broadcast.
  void HotSpotResult(SInt16 hotSpot) override;

 private:
  UInt8 fBit = 0;
};

// The place a jump button leads to: a 64-bit location as high and low word,
// or a record template and index.
struct QXJumpTarget {
  UInt32 first = 0;
  UInt32 second = 0;
};

// Stream data ('qxjb'): the bevel button's, then the target (two u32). Its
// value message carries the address of the target.
class QXJumpButton : public LBevelButton {
 public:
  static constexpr ClassIDT class_ID = FourCC("qxjb");

  explicit QXJumpButton(LStream* stream);
  QXJumpButton(const SPaneInfo& info, MessageT valueMessage, ConstStringPtr title);

  virtual void SetTarget(UInt32 first, UInt32 second);
  QXJumpTarget GetTarget() const { return fTarget; }
  void BroadcastValueMessage() override;

 private:
  QXJumpTarget fTarget;
};

// A Unicode name in the block: width (u16, bytes the name may take, 0 no
// limit) and offset (u16) after the toolkit pane's stream data ('QXNm').
// The text shows the escape form; a commit that changed it broadcasts
// 'nmCG'.
class QXMLTENameField : public ZMLTEPane {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXNm");

  explicit QXMLTENameField(LStream* stream);
  QXMLTENameField(const SPaneInfo& info, LCommander* super, UInt16 width, UInt16 offset);

  void SetMaxChars(SInt16 maxChars) override;
  UInt16 GetWidth() const { return fWidth; }
  void SetWidth(UInt16 width) { fWidth = width; }
  UInt16 GetOffset() const { return fOffset; }
  void SetOffset(UInt16 offset) { fOffset = offset; }
  // Sets the text; the first text set is also the name.
  void SetNameText(const std::u16string& text);
  // Takes the typed name: cut to the width (item 8) or the maximum (item 3),
  // shown again escaped; 'nmCG' when it changed.
  virtual void CommitName();
  const std::u16string& GetName() const { return fName; }

  Boolean IsInBuffer() const { return fInBuffer; }
  void SetInBuffer(Boolean inside) { fInBuffer = inside; }
  // A paste is tested as the text it makes, with its escapes decoded.
  Boolean ObeyCommand(CommandT command, void* ioParam) override;

 protected:
  void DontBeTarget() override;
  Boolean TooManyCharacters(UInt32 added) const override;
  void OnTextChanged() override;

 private:
  void Init();
  std::u16string fPasted;
  Boolean fPasting = false;

  UInt16 fWidth = 0;
  UInt16 fOffset = 0;
  std::u16string fName;
  Boolean fNameSet = false;
  Boolean fNeedsCommit = true;
  Boolean fInBuffer = true;
};

// What the captionable buttons tell their attachments (ioParam: the button):
// the mouse entered, left, or the button was pressed.
enum : MessageT {
  msg_MouseEntered = FourCC("moME"),
  msg_MouseLeft = FourCC("moML"),
  msg_ButtonPressed = FourCC("moPS"),
};

// Bevel and popup buttons whose attachments hear the mouse come and go
// (hover comes from the front end's motion reports), so that a window's
// caption can say what the button does. A disabled button counts as left.
template <class Button>
class QXCaptionable : public Button, public LMouseTracker {
 public:
  explicit QXCaptionable(LStream* stream) : Button(stream) { StartIdling(); }
  void MouseEnter(Point, const EventRecord&) override { this->ExecuteAttachments(msg_MouseEntered, this); }
  void MouseLeave() override { this->ExecuteAttachments(msg_MouseLeft, this); }
  void HotSpotResult(SInt16 hotSpot) override {
    Button::HotSpotResult(hotSpot);
    this->ExecuteAttachments(msg_ButtonPressed, this);
  }

 protected:
  void DisableSelf() override {
    Button::DisableSelf();
    this->ExecuteAttachments(msg_MouseLeft, this);
  }
};

class QXCaptionableBevelButton : public QXCaptionable<LBevelButton> {
 public:
  static constexpr ClassIDT class_ID = FourCC("Dbbb");
  using QXCaptionable::QXCaptionable;
};

class QXCaptionablePopupButton : public QXCaptionable<LPopupButton> {
 public:
  static constexpr ClassIDT class_ID = FourCC("Dcpm");
  using QXCaptionable::QXCaptionable;
};
