// A template field: an edit field that knows where its bytes lie in the
// block (offset), how many there are (width), what they are (kind) and how
// to show them (format). It keeps the text of its last commit; a commit
// checks the typed text against the field's rules, repairs it in place with
// a message of STR# 2001, and tells its listeners with 'teCG'.
//
// Stream data ('QXSm'): the toolkit edit field's, then format (u8: 0
// decimal, 1 hex, 2 the view's choice, 3 characters), kind (u8: 0 integer,
// 1 string with a length byte, 2 bare characters, 3 string with a 16-bit
// length and UTF-16 units), width (u16) and offset (u16).
#pragma once

#include "blockeditor/base/QXIntegerScrapFixer.h"
#include "platform/ui/core/LBroadcaster.h"
#include "ui/ZEditField.h"

enum : UInt8 { kSmartDecimal = 0, kSmartHex = 1, kSmartDefault = 2, kSmartCharacters = 3 };
enum : UInt8 { kSmartInteger = 0, kSmartPascal = 1, kSmartBare = 2, kSmartUnicode = 3 };

enum : MessageT {
  msg_SmartKeyPressed = FourCC("smkP"),  // ioParam: the field
  msg_SmartTextChanged = FourCC("teCG"), // ioParam: the field
  msg_BitCheckBox = FourCC("dcbx"),      // ioParam: the box
};

// Whether any template field was committed with a change since the flag was
// last cleared (the whole program's).
Boolean GetSmartFieldEdited();
void SetSmartFieldEdited(Boolean edited);

class QXSmartField : public ZEditField, public LListener, public QXIntegerScrapFixer {
 public:
  static constexpr ClassIDT class_ID = FourCC("QXSm");

  // Format 2, kind 0, width 4, offset 0.
  QXSmartField();
  explicit QXSmartField(LStream* stream);
  QXSmartField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, LCommander* super,
               MessageT valueMessage, UInt8 format, UInt8 kind, UInt16 width, UInt16 offset);

  virtual Boolean ObeyBaseCommand(CommandT command, void* ioParam);
  void ListenToMessage(MessageT message, void* ioParam) override;
  virtual void BroadcastValue();
  virtual UInt16 GetWidth() const { return fWidth; }
  virtual void SetWidth(UInt16 width);
  virtual void SetMaxCharsForFormat(UInt8 effectiveFormat);
  virtual void SetMinimum(UInt64 minimum) { fMinimum = minimum; }
  virtual UInt64 GetMinimum() const { return fMinimum; }
  virtual void SetMaximumLimit(UInt64 limit);
  virtual UInt64 GetMaximum() const { return fMaximum; }
  virtual void GetRange(UInt64& minimum, UInt64& maximum) const;
  virtual void SetRange(UInt64 minimum, UInt64 maximum);
  virtual UInt16 GetOffset() const { return fOffset; }
  virtual void SetOffset(UInt16 offset) { fOffset = offset; }
  virtual UInt64 GetValue64() const;
  virtual void SetValue64(UInt64 value);
  virtual UInt8 GetHexDisplay() const { return fHexDisplay; }
  virtual void SetHexDisplay(UInt8 hex);
  virtual UInt8 GetFormat() const { return fFormat; }
  virtual UInt8 GetEffectiveFormat() const;
  virtual UInt8 GetKind() const { return fKind; }
  virtual void SetKind(UInt8 kind);
  virtual void SetStoreFullUnicode(UInt8 full) { fStoreFullUnicode = full; }
  virtual UInt8 GetStoreFullUnicode() const { return fStoreFullUnicode; }

  // Takes the typed text: true when it was accepted (a refused number puts
  // the last committed text back).
  virtual Boolean CommitText();

  // Whether the field's bytes lie inside the buffer it was last bound to;
  // a field outside shows nothing, is disabled and is never stored.
  Boolean IsInBuffer() const { return fInBuffer; }
  void SetInBuffer(Boolean inside) { fInBuffer = inside; }
  Boolean IsDirty() const { return fDirty; }
  // The shown text becomes the committed and the bound text: the bytes
  // were just read, or just written.
  void TakeTextAsBound();
  // Whether the text differs from the one the bytes last gave.
  Boolean ChangedSinceBound() const;
  void GetCommittedText(Str255 text) const;

  void FinishCreateSelf() override;
  void GetForeAndBackColors(RGBColor* outFore, RGBColor* outBack) const override;
  void SetDescriptor(ConstStringPtr text) override;
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  Boolean HostObeyCommand(CommandT command, void* ioParam) override;
  Boolean ValidateInput() override { return CommitText(); }

 protected:
  void DontBeTarget() override;
  void UserChangedText() override;

 private:
  void Init();
  std::vector<UInt8> Text() const;
  void SetShownText(ConstStr255Param text);
  // The length a typed or pasted insertion may reach.
  SInt16 LengthLimit(const UInt8* inserted, UInt32 count) const;
  Boolean CommitInteger(Str255 text);

  UInt8 fFormat = kSmartDefault;
  UInt8 fKind = kSmartInteger;
  UInt16 fWidth = 4;
  UInt16 fOffset = 0;
  UInt8 fHexDisplay = 0;
  UInt64 fMinimum = 0;
  UInt64 fMaximum = 0;
  Str255 fCommitted{};
  Boolean fDirty = true;
  UInt8 fStoreFullUnicode = 0;
  Boolean fInBuffer = true;
  Boolean fCommitting = false;
  Str255 fBound{};
  Boolean fHasBound = false;
};
