// A field for a 64-bit number within a range, in decimal or hexadecimal.
// Its stored value changes only to a value inside the range: text that is
// no number or lies outside brings the stored value back with a beep when
// the edit is taken (Return or Enter, the field losing the focus, a dialog
// accepting its contents). In decimal mode, text with a hexadecimal prefix
// is read as hexadecimal that once. Pastes pass the number test first.
// A key the field cannot take and every refused edit are said in words
// (STR# 2001): what was wrong and the range the field takes.
//
// A committed change broadcasts the value message.
//
// Stream data ('D64s'): the 'QXif' data, then the initial radix (1 byte,
// non-zero hexadecimal).
#pragma once

#include "blockeditor/base/QX64SmartBase.h"
#include "blockeditor/base/QXIntegerField.h"
#include "blockeditor/base/QXIntegerScrapFixer.h"

class QX64SmartField : public QXIntegerField, public QX64SmartBase, public QXIntegerScrapFixer {
 public:
  static constexpr ClassIDT class_ID = FourCC("D64s");

  explicit QX64SmartField(LStream* stream);
  QX64SmartField(const SPaneInfo& info, ResIDT textTraitsID, LCommander* super, MessageT valueMessage, Boolean hex);

  // Enabled when the two differ, disabled when equal.
  void SetRange(UInt64 minimum, UInt64 maximum);
  UInt64 GetMinimum() const { return fMinimum; }
  UInt64 GetMaximum() const { return fMaximum; }
  // The value the field holds (its text may differ while it is typed).
  UInt64 GetStoredValue() const { return fValue; }

  // Inside the range (unsigned): the value is stored, true.
  Boolean SetValueIfInRange(UInt64 value);
  Boolean AcceptValue64(UInt64 value) override;
  void SetKeyFilter(Boolean hex) override;
  using LEditField::SetKeyFilter;
  void SetHex(Boolean hex) override;
  void SetText(ConstStr255Param text) override;
  using LEditField::SetText;
  void GetText(Str255 text) override;
  using LEditField::GetText;

  // The edit is taken: the stored value and its text, or the old ones back
  // with a beep. The value message follows a change.
  virtual void CommitText();

  // Where the words of a refusal go: the item of STR# 2001 and its text,
  // placeholders filled. The default shows a caution alert; null restores it.
  using RefusalSink = void (*)(SInt16 item, ConstStr255Param text);
  static RefusalSink SetRefusalSink(RefusalSink sink);

  Boolean HandleKeyPress(const EventRecord& keyEvent) override;

  static Boolean HasBadHexText(ConstStr255Param text);
  static Boolean HasBadDecimalText(ConstStr255Param text);

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  Boolean HostObeyCommand(CommandT command, void* ioParam) override;
  Boolean ValidateInput() override;

 protected:
  // Return broadcasts the value message right after: the commit does not.
  void FinishEdit() override { Commit(false); }
  void DontBeTarget() override;

 private:
  void Commit(Boolean broadcast);
  // A beep and the words of STR# 2001 `item`, %0 `what` and %1 and %2 the
  // range; the shown value comes back when `restore`.
  void Refuse(SInt16 item, ConstStr255Param what, Boolean restore);
  // Whether a typed character can be part of a number of the field.
  Boolean TakesCharacter(UInt8 ch) const;

  Boolean fRefusing = false;

  UInt64 fMaximum = 0;
  UInt64 fMinimum = 0;
  UInt64 fValue = 0;
};
