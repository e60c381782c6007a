// Edit fields ('edit'): a one-line (or word-wrapped) TextEdit field that is
// a commander: the target takes keys and the editing commands, and answers
// yes to the tab group's question (201). A key filter decides what each key
// does (its key status); a field holds at most its maximum characters.
// Stream data after the pane's: text (pstring), text traits ID, maximum
// characters (int16), attributes (bit 7 a box, bit 6 word wrap), key filter
// kind (1 integer, 2 alphanumeric, 3 printing, 4 integer with a minus sign,
// 5 printing and Return; other values printing).
#pragma once

#include "platform/events/KeyCodes.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LPane.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LTEStyleTextAction.h"

// What a key filter answers for a key.
enum EKeyStatus : UInt8 {
  keyStatus_Input = 0,       // insert it (a beep past the maximum length)
  keyStatus_TEDelete = 1,    // Backspace
  keyStatus_TECursor = 2,    // arrow keys
  keyStatus_ExtraEdit = 3,   // Home, End, Page Up, Page Down, forward delete, Clear
  keyStatus_PassUp = 4,      // dropped: neither inserted nor beeped
  keyStatus_Reject = 5,      // beep
  keyStatus_NotPrinting = 6, // handed to the super commander
};

class LEditField;
typedef EKeyStatus (*TEKeyFilterFunc)(LEditField* field, UInt16 charCode, UInt8* charPtr, UInt16 modifiers);

// The filters of the class library. Common to all: Backspace -> 1, arrows
// -> 2, Home/End/Page Up/Page Down/forward delete/Clear -> 3, other
// control characters and Command keys -> 6.
struct UKeyFilters {
  static EKeyStatus IntegerField(LEditField*, UInt16 charCode, UInt8* charPtr, UInt16 modifiers);
  static EKeyStatus AlphaNumericField(LEditField*, UInt16 charCode, UInt8* charPtr, UInt16 modifiers);
  static EKeyStatus PrintingCharField(LEditField*, UInt16 charCode, UInt8* charPtr, UInt16 modifiers);
  // Digits, and '-' only as the first character (inserted at offset 0 with
  // no minus there yet).
  static EKeyStatus NegativeIntegerField(LEditField*, UInt16 charCode, UInt8* charPtr, UInt16 modifiers);
  static EKeyStatus PrintingCharAndCRField(LEditField*, UInt16 charCode, UInt8* charPtr, UInt16 modifiers);
  // The status of the keys every filter treats alike; keyStatus_Input for
  // a printing character (the filter decides those).
  static EKeyStatus EditKeyStatus(UInt16 charCode, UInt16 modifiers);
  // The filter of a stream's key filter kind.
  static TEKeyFilterFunc ForKind(UInt8 kind);
};

enum : UInt8 { editAttr_Box = 0x80, editAttr_WordWrap = 0x40 };

class LEditField : public LPane, public LCommander, public LPeriodical, public LTextActionHost {
 public:
  LEditField(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID, SInt16 maxChars, UInt8 attributes,
             TEKeyFilterFunc keyFilter, LCommander* super);
  explicit LEditField(LStream* stream);
  ~LEditField() override;

  // Text (Mac Roman bytes); setting it keeps the maximum and ends typing.
  StringPtr GetDescriptor(Str255 outText) const override;
  void SetDescriptor(ConstStringPtr text) override;
  void SetText(const void* text, SInt32 length);
  std::vector<UInt8> GetText() const;
  // The text as a decimal number (0 when it is none).
  SInt32 GetValue() const override;
  void SetValue(SInt32 value) override;
  void SelectAll();
  TEHandle GetTextHandle() const override { return fTE; }
  SInt16 GetMaxChars() const { return fMaxChars; }
  void SetMaxChars(SInt16 maxChars) { fMaxChars = maxChars < 0 ? 0 : maxChars; }
  Boolean HasBox() const { return (fAttributes & editAttr_Box) != 0; }
  TEKeyFilterFunc GetKeyFilter() const { return fKeyFilter; }
  void SetKeyFilter(TEKeyFilterFunc filter) { fKeyFilter = filter; }
  ResIDT GetTextTraitsID() const { return fTextTraitsID; }
  virtual void SetTextTraitsID(ResIDT id);

  // Raised while windows are redrawn after text traits changed: fields
  // then apply their text traits again when they draw.
  static void SetReapplyTextTraits(Boolean on) { sReapplyTextTraits = on; }
  static Boolean GetReapplyTextTraits() { return sReapplyTextTraits; }

  // Commander.
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;

  void DrawSelf() override;
  void ClickSelf(const SMouseDownEvent& mouseDown) override;
  void SpendTime(const EventRecord& event) override;
  // Its caret blinks, unless a front end shows it with a cursor of its own.
  UInt32 TicksUntilDue() const override;
  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;
  void MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) override;

  void TextRestored() override;
  // Makes the port current and points the record at it; false without one.
  Boolean FocusText() override;
  void TypingActionDeleted(LTEStyleTextAction* action) override;

 protected:
  void BeTarget() override;
  void DontBeTarget() override;
  void ActivateSelf() override;
  void DeactivateSelf() override;
  virtual void DrawBox();
  // A change the user made (typing, cut, paste, clear, undo).
  virtual void UserChangedText() {}
  void AlignTextEditRects();
  void ApplyTextTraits();
  // Ends the current typing run (the next key starts a new action).
  void EndTyping();
  // Posts an action of `kind` taken before an edit.
  void PostTextAction(ETextActionKind kind);

 private:
  void Init(ConstStringPtr text, ResIDT textTraitsID, SInt16 maxChars, UInt8 attributes, TEKeyFilterFunc keyFilter);
  void TypeKey(UInt8 ch);

  TEHandle fTE = nullptr;
  ResIDT fTextTraitsID = 0;
  SInt16 fMaxChars = 255;
  UInt8 fAttributes = 0;
  TEKeyFilterFunc fKeyFilter = nullptr;
  LTEStyleTextAction* fTypingAction = nullptr;
  static Boolean sReapplyTextTraits;
};
