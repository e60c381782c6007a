// Text-edit views ('txtv'): a view whose image is a TextEdit record's
// text, styled or plain, selectable and editable as its attributes say, and
// a commander: keys and the editing commands go to it while it is the
// target; edits post text actions (816) for undo. The image is as tall as
// the text. Stream data after the view's: text attributes (uint16), text
// traits ID, 'TEXT' ID (with a 'styl' of the same ID for a styled view).
//
// LTextView is the read-only form: styled text from 'TEXT' / 'styl' that
// can be selected and copied, never edited.
//
// LCaption ('capt'): one text drawn in its frame with its text traits.
#pragma once

#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/LPeriodical.h"
#include "platform/ui/core/LTEStyleTextAction.h"
#include "platform/ui/core/LView.h"

enum : UInt16 {
  textAttr_MultiStyle = 0x8000,
  textAttr_Editable = 0x4000,
  textAttr_Selectable = 0x2000,
  textAttr_WordWrap = 0x1000,
};

class LTextEditView : public LView, public LCommander, public LPeriodical, public LTextActionHost {
 public:
  LTextEditView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, UInt16 textAttributes, ResIDT textTraitsID,
                LCommander* super);
  explicit LTextEditView(LStream* stream);
  ~LTextEditView() override;

  TEHandle GetTextHandle() const override { return fTE; }
  UInt16 GetAttributes() const { return fAttributes; }
  Boolean IsEditable() const { return (fAttributes & textAttr_Editable) != 0; }
  Boolean IsSelectable() const { return (fAttributes & textAttr_Selectable) != 0; }
  // Text (and a style scrap for a styled view; null keeps one style).
  void SetTextPtr(const void* text, SInt32 length, StScrpHandle styles = nullptr);
  std::vector<UInt8> GetText() const;
  // Loads 'TEXT' `textID` and, for a styled view, its 'styl' if there is
  // one; false when the text is missing or the pair is damaged (the text is
  // then left as it was).
  Boolean LoadText(ResIDT textID);
  virtual void SelectAll();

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
  void ScrollImageBy(SInt32 dh, SInt32 dv, Boolean refresh) override;

  void TextRestored() override;
  // Makes the port current and points the record at it; false without one.
  Boolean FocusText() override;
  void TypingActionDeleted(LTEStyleTextAction* action) override;

 protected:
  void BeTarget() override;
  void DontBeTarget() override;
  virtual void UserChangedText();
  // The record's rectangles follow the frame and image; the image's height
  // follows the text.
  virtual void AlignTextEditRects();
  // The frame in the view's own image coordinates, which the record uses.
  Rect FrameInImage() const;
  void AdjustImageToText();
  // Scrolls the image so that the selection's end shows.
  virtual void ScrollSelectionIntoView();
  void EndTyping();

  // Subclasses that edit in their own way post their own actions.
  void PostTextAction(ETextActionKind kind);

  TEHandle fTE = nullptr;
  UInt16 fAttributes = 0;
  ResIDT fTextTraitsID = 0;
  LTEStyleTextAction* fTypingAction = nullptr;  // the run of typing that undo takes back whole

 private:
  void Init(UInt16 textAttributes, ResIDT textTraitsID);
  void TypeKey(UInt8 ch);
};

class LTextView : public LTextEditView {
 public:
  LTextView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, ResIDT textID, ResIDT textTraitsID,
            LCommander* super);
  // The text-edit view's stream data; editing is switched off.
  explicit LTextView(LStream* stream);
};

class LCaption : public LPane {
 public:
  LCaption(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID);
  // Stream data after the pane's: text (pstring), text traits ID.
  explicit LCaption(LStream* stream);
  StringPtr GetDescriptor(Str255 outText) const override;
  void SetDescriptor(ConstStringPtr text) override;
  ResIDT GetTextTraitsID() const { return fTextTraitsID; }
  void DrawSelf() override;

 private:
  Str255 fText{};
  ResIDT fTextTraitsID = 0;
};

// Registers 'edit', 'txtv' and 'capt'.
void RegisterTextPaneClasses();
