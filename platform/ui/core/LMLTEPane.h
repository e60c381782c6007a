// MLTE panes ('mlte'): a pane holding a multilingual text object, and a
// commander: as the target it has the window's typing, which arrives as
// text-input events (a raw key-down goes to the focus as one), and it obeys
// cut, copy, paste, clear and select all.
//
// A pane starts the text engine when the program has not, and the last pane
// to go stops the engine it started.
//
// The text object's frame is the pane's frame in local coordinates, so
// everything that reaches the object (typing, clicks, drawing) comes after
// FocusDraw has set the port's origin for this pane.
//
// Stream data after the pane's: frame options (uint32), text traits ID
// (font size, style and colour of the text; 0 the engine's), 'TEXT'
// resource ID of the initial text (Mac Roman; 0 none), maximum characters
// (int16; 0 the engine's limit), key filter kind (uint8: 1 digits,
// 2 letters and digits, 3 printing characters, 5 printing characters and
// Return; other values none), read-only (bool).
#pragma once

#include <string>

#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LPane.h"
#include "platform/ui/core/MLTE.h"

class LMLTEPane : public LPane, public LCommander {
 public:
  LMLTEPane(const SPaneInfo& info, LCommander* super, TXNFrameOptions options = 0, ResIDT textTraitsID = 0);
  explicit LMLTEPane(LStream* stream);
  ~LMLTEPane() override;

  TXNObject GetTextObject() const { return fText; }
  TXNFrameID GetFrameID() const { return fFrameID; }
  std::u16string GetText() const;
  // Not a user edit: no filter, yet the maximum length holds.
  void SetText(const std::u16string& text);
  void SetMaxChars(UInt32 maxChars);
  // A kind as in the stream data; other kinds take the filter away.
  void SetKeyFilterKind(UInt8 kind);
  UInt8 GetKeyFilterKind() const { return fFilterKind; }
  void SetTextTraitsID(ResIDT id);
  void SelectAll();

  // The text as a decimal number (0 when it is none); its decimal text.
  SInt32 GetValue() const override;
  void SetValue(SInt32 value) override;

  Boolean HandleKeyPress(const EventRecord& keyEvent) override;
  Boolean ObeyCommand(CommandT command, void* ioParam) override;
  void FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                         StringPtr outName) override;

  void DrawSelf() override;
  void ClickSelf(const SMouseDownEvent& mouseDown) override;
  void ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) override;
  void MoveBy(SInt32 dh, SInt32 dv, Boolean refresh) override;

  // The filters of the kinds, for the engine's key filter.
  static Boolean IntegerFilter(UniChar ch, void*);
  static Boolean AlphaNumericFilter(UniChar ch, void*);
  static Boolean PrintingFilter(UniChar ch, void*);
  static Boolean PrintingOrReturnFilter(UniChar ch, void*);

 protected:
  void BeTarget() override;
  void DontBeTarget() override;
  void ActivateSelf() override;
  void DeactivateSelf() override;
  // After each change the user made (typing, cut, paste, clear).
  virtual void UserChangedText() {}

 private:
  void Init(TXNFrameOptions options, ResIDT textTraitsID);
  void AlignFrame();
  // Sets the port's origin for the pane; false when it has no port.
  Boolean FocusText();
  template <class F>
  void UserEdit(F&& edit);
  static OSStatus InputHandler(EventHandlerCallRef call, EventRef event, void* userData);

  TXNObject fText = nullptr;
  TXNFrameID fFrameID = 0;
  WindowRef fWindow = nullptr;
  EventHandlerRef fHandler = nullptr;
  ResIDT fTextTraitsID = 0;
  UInt8 fFilterKind = 0;
};
