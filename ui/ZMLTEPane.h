// The toolkit's Unicode text field ('zmlt'): the class library's MLTE pane
// with the edit field's look and contract. A theme frame and focus ring, a
// maximum length in UTF-16 units, key filters answering the toolkit's key
// statuses, a value message broadcast after each change the user makes,
// grey text while inactive.
//
// Typing comes as Carbon text-input events on the window's target: kind 2
// (one typed character; the terminal sends one per key) and kind 1 (inline
// input: the fixed text an input method commits). The pane's own handlers
// run before the text object's, decide by the key status, let the object
// insert, then filter and cut what it inserted. The pane keeps its limit and
// filter itself; the text object keeps only its own engine limit.
//
// Stream data after the class library MLTE pane's: text (pstring, Mac
// Roman), text traits ID (int16), maximum characters (int16; 0 no limit),
// attributes (uint8: bit 7 box, bit 6 word wrap, bit 2 inline input), value
// message (int32), key filter kind (uint8: 1 digits, 2 letters and digits,
// 3 printing, 5 printing and Return; other values none).
#pragma once

#include "platform/events/AppleEvents.h"
#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LMLTEPane.h"
#include "platform/ui/core/TEventHandler.h"

class ZMLTEPane;

constexpr ClassIDT kZMLTEPaneClassID = FourCC("zmlt");

// A key filter of the pane: the key event's character code (key code in the
// high byte; 0 for text already inserted), the character, the modifiers.
typedef EKeyStatus (*MLTEKeyFilterFunc)(ZMLTEPane* pane, UInt16 charCode, UniChar* charPtr, UInt16 modifiers);

// Common to all four: Backspace 1, arrows 2, Home, End, Page Up, Page Down,
// forward delete and Clear 3; Command keys and other control characters 6.
EKeyStatus MLTEIntegerKeyFilter(ZMLTEPane* pane, UInt16 charCode, UniChar* charPtr, UInt16 modifiers);
EKeyStatus MLTEAlphaNumericKeyFilter(ZMLTEPane* pane, UInt16 charCode, UniChar* charPtr, UInt16 modifiers);
EKeyStatus MLTEPrintingKeyFilter(ZMLTEPane* pane, UInt16 charCode, UniChar* charPtr, UInt16 modifiers);
EKeyStatus MLTEPrintingOrReturnKeyFilter(ZMLTEPane* pane, UInt16 charCode, UniChar* charPtr, UInt16 modifiers);
// Kinds 1, 2, 3 and 5 as in the stream; null for the others.
MLTEKeyFilterFunc MLTEKeyFilterForKind(UInt8 kind);

enum : UInt8 { mlteAttr_Box = 0x80, mlteAttr_WordWrap = 0x40, mlteAttr_InlineInput = 0x04 };

class ZMLTEPane : public LMLTEPane, public LBroadcaster {
 public:
  // Handlers built, not installed; no limit, no message, box and word wrap.
  ZMLTEPane();
  explicit ZMLTEPane(LStream* stream);
  // A pane with bottom-line input; the text is all selected.
  ZMLTEPane(const SPaneInfo& info, LCommander* super, TXNFrameOptions options, ConstStringPtr text,
            ResIDT textTraitsID, SInt16 maxChars, Boolean hasBox, Boolean wordWrap, MessageT valueMessage,
            UInt8 keyFilterKind);
  ~ZMLTEPane() override;

  // The text as a decimal number (0 when empty); parsed in 64 bits, so a
  // value past 32 bits gives the nearest 32-bit one, never a wrapped one.
  SInt32 GetValue() const override;
  void SetValue(SInt32 value) override;
  // A 'TEXT' descriptor of the whole selection's UTF-16 units.
  virtual OSErr GetSelection(AEDesc& outDesc) const;

  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;
  void MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) override;
  void ClickSelf(const SMouseDownEvent& mouseDown) override;
  Boolean FocusDraw(LPane* subPane = nullptr) override;
  void DrawSelf() override;

  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;
  Boolean HandleKeyPress(const EventRecord& keyEvent) override;

  virtual void SetMaxChars(SInt16 maxChars);
  virtual void SetTextTraitsID(ResIDT textTraitsID);
  virtual void SetWordWrap(Boolean wordWrap);
  virtual Boolean HasSelection() const;
  virtual void SelectAll();
  // Deletes `count` units before the selection start (a surrogate pair cut
  // there goes whole) and leaves the insertion point where they began.
  virtual void DeleteBeforeInsertion(UInt32 count);
  // Filters the `count` units before the selection start, deleting what the
  // key filter rejects (with one beep); answers the units kept.
  virtual UInt32 FilterInsertedText(UInt32 count);
  virtual void RefreshWithRing();
  virtual void OnTextChanged();
  virtual OSStatus HandleUnicodeForKeyEvent(EventHandlerCallRef call, EventRef event);
  virtual OSStatus HandleUpdateActiveInputArea(EventHandlerCallRef call, EventRef event);
  virtual void DrawFrame();
  virtual void FinishInit() {}
  // Whether replacing the selection with `added` units passes the limit.
  virtual Boolean TooManyCharacters(UInt32 added) const;

  // UTF-16 units in the text.
  UInt32 TextLength() const;

  SInt16 GetMaxChars() const { return fMaxChars; }
  MessageT GetValueMessage() const { return fValueMessage; }
  void SetValueMessage(MessageT message) { fValueMessage = message; }
  Boolean HasBox() const { return fHasBox; }
  Boolean GetWordWrap() const { return fWordWrap; }
  ResIDT GetTextTraitsID() const { return fTextTraitsID; }
  MLTEKeyFilterFunc GetKeyFilter() const { return fKeyFilter; }
  void SetKeyFilter(MLTEKeyFilterFunc filter) { fKeyFilter = filter; }

 protected:
  void HideSelf() override;
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void EnableSelf() override;
  void DisableSelf() override;
  void BeTarget() override;
  void DontBeTarget() override;

 private:
  void ApplyAttributes(UInt8 attributes);
  void InstallHandlers();
  void SetInitialText(ConstStringPtr text);
  // The text object's focus, keeping the pane's handlers ahead of the
  // object's own (which it installs when it takes the focus).
  void FocusText(bool on);
  void ColorWholeText(const RGBColor& color);
  void GetSel(UInt32& start, UInt32& end) const;
  Rect FrameOutset(SInt16 by) const;
  // Units the text object inserted in place of a selection of `selected`
  // units, when it held `before` units.
  UInt32 InsertedSince(UInt32 before, UInt32 selected) const;
  // Hands a key to the commander chain; true when one handled it.
  Boolean PassUp(const EventRecord& keyEvent);

  SInt16 fMaxChars = 0;
  MessageT fValueMessage = 0;
  Boolean fHasBox = true;
  Boolean fWordWrap = true;
  ResIDT fTextTraitsID = 0;
  TEventHandler<ZMLTEPane> fKeyHandler;
  TEventHandler<ZMLTEPane> fInlineHandler;
  MLTEKeyFilterFunc fKeyFilter = nullptr;
  bool fTextFocused = false;
};

// Registers 'zmlt' with the registrar.
void RegisterMLTEClasses();
