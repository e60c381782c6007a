/*
 * Wraps a TextEdit record in a scrolling view that takes keys and editing commands, and draws
 * captions. The record works in the view's image coordinates: its text lies fixed on the image and
 * its view rectangle follows the frame, so resizing, scrolling and drawing set that rectangle
 * again. Calls that draw or change the selection go through FocusText first, which points the
 * record at the current port. User edits post an undo action before they touch the record, then
 * fit the image's height to the text. A run of typing shares one action until EndTyping closes it.
 */
#include "platform/ui/core/LTextEditView.h"

#include <algorithm>
#include <cstring>

#include "platform/events/EventModifiers.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/MemoryManager.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/TextCaret.h"
#include "platform/ui/core/URegistrar.h"

namespace {


// An ID of 0 or a missing resource leaves the port's text settings as they are. The justification
// is read but not passed on.
void ApplyTraits(ResIDT id) {
  if (id == 0) return;
  if (Handle h = GetResource(kTextTraitsType, id)) {
    SInt16 just = 0;
    SetPortTextTraits(h, &just);
  }
}

}  // namespace

LTextEditView::LTextEditView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, UInt16 textAttributes,
                             ResIDT textTraitsID, LCommander* super)
    : LView(paneInfo, viewInfo), LCommander(super) {
  Init(textAttributes, textTraitsID);
}

LTextEditView::LTextEditView(LStream* stream) : LView(stream), LCommander(LCommander::GetDefaultCommander()) {
  UInt16 attributes = 0;
  SInt16 traits = 0, textID = 0;
  *stream >> attributes >> traits >> textID;
  Init(attributes, traits);
  // Needs the record that Init makes, so it comes last.
  if (textID != 0) LoadText(textID);
}

void LTextEditView::Init(UInt16 textAttributes, ResIDT textTraitsID) {
  fAttributes = textAttributes;
  fTextTraitsID = textTraitsID;
  GrafPtr saved = CurrentTextPort();
  // A new record takes its font settings from the current port, so the view's port and traits are
  // set before it is made and the caller's port is put back after.
  FocusDraw();
  ApplyTraits(textTraitsID);
  Rect r{0, 0, 0, 0};
  fTE = ThrowIfNil((textAttributes & textAttr_MultiStyle) ? TEStyleNew(&r, &r) : TENew(&r, &r));
  SetPort(saved);
  // A negative crOnly makes TextEdit break lines at returns only, not at the right edge.
  // AlignTextEditRects tests it too, so it is set first.
  if (!(textAttributes & textAttr_WordWrap)) (**fTE).crOnly = -1;
  AlignTextEditRects();
  // The record stays inactive until BeTarget activates it.
  TEDeactivate(fTE);
}

LTextEditView::~LTextEditView() { TEDispose(fTE); }

// Callers skip their TextEdit call when this returns false.
Boolean LTextEditView::FocusText() {
  if (!FocusDraw()) return false;
  (**fTE).inPort = GetMacPort();
  return true;
}

Rect LTextEditView::FrameInImage() const {
  const SPoint32 pos = GetScrollPosition();
  const SDimension16 size = GetFrameSize();
  // Adds in 64 bits and stops at INT32_MAX, so a far scroll position plus the frame's size cannot
  // overflow.
  auto far = [](SInt32 at, SInt32 n) { return SInt32(std::min<SInt64>(SInt64(at) + n, INT32_MAX)); };
  return PortRectFrom32(pos.h, pos.v, far(pos.h, size.width), far(pos.v, size.height));
}

void LTextEditView::AlignTextEditRects() {
  // Local coordinates of a view are its image's: the text lies on the
  // image, the view rectangle is the part the frame shows.
  const Rect frame = FrameInImage();
  TERec& r = **fTE;
  r.viewRect = frame;
  const SDimension32 image = GetImageSize();
  // Text wraps at the wider of image and frame: an image 200 wide in a frame 300 wide wraps at
  // 300. The cap of 32000 below keeps the edge within 16 bits.
  const SInt32 width = std::max<SInt32>(image.width, frame.right - frame.left);
  r.destRect = Rect{0, 0, 0, static_cast<SInt16>(std::min<SInt32>(width, 32000))};
  r.destRect.bottom = 32000;
  // Without word wrap the right edge is moved far out, so long lines are not cut at the image's
  // width.
  if (r.crOnly < 0) r.destRect.right = 32000;
  // The line breaks depend on the rectangle just set, and AdjustImageToText relies on the line
  // count this brings up to date.
  TECalText(fTE);
}

// Empty text still counts as one line, so the image keeps room for the caret. The image is resized
// only when its height really differs.
void LTextEditView::AdjustImageToText() {
  TERec& r = **fTE;
  const SInt32 height = TEGetHeight(std::max<SInt32>(r.nLines, 1), 1, fTE);
  const SDimension32 image = GetImageSize();
  if (image.height != height) ResizeImageTo(image.width, height, true);
}

// Moves no further than needed. With a line height of 12 and a frame from 50 to 150, a line bottom
// at 180 scrolls down 30; one at 55 has its top at 43 and scrolls up 7.
void LTextEditView::ScrollSelectionIntoView() {
  const Rect frame = FrameInImage();
  const TERec& r = **fTE;
  const Point bottom = TEGetPoint(r.selEnd, fTE);  // on the line's bottom
  const SInt32 top = SInt32(bottom.v) - r.lineHeight;
  SInt32 dv = 0;
  if (bottom.v > frame.bottom) dv = bottom.v - frame.bottom;
  else if (top < frame.top) dv = top - frame.top;
  SInt32 dh = 0;
  // The right edge lies just outside the frame, so a caret exactly on it scrolls by 1 to show.
  if (bottom.h >= frame.right) dh = bottom.h - frame.right + 1;
  else if (bottom.h < frame.left) dh = bottom.h - frame.left;
  if (dh != 0 || dv != 0) ScrollPinnedImageBy(dh, dv, true);
}

void LTextEditView::ResizeFrameBy(SInt16 dWidth, SInt16 dHeight, Boolean refresh) {
  LView::ResizeFrameBy(dWidth, dHeight, refresh);
  // The new width can change the line breaks, so the text is laid out before its height is
  // measured.
  AlignTextEditRects();
  AdjustImageToText();
}

// Only the view rectangle moves. The text keeps its place on the image, so no new layout is
// needed.
void LTextEditView::ScrollImageBy(SInt32 dh, SInt32 dv, Boolean refresh) {
  LView::ScrollImageBy(dh, dv, refresh);
  const Rect frame = FrameInImage();
  (**fTE).viewRect = frame;
}

// Replaces the whole text without posting an undo action and leaves the caret at the start. A
// negative length counts as 0, and one above kTEMaxLength is cut to it.
void LTextEditView::SetTextPtr(const void* text, SInt32 length, StScrpHandle styles) {
  EndTyping();
  length = std::clamp<SInt32>(length, 0, kTEMaxLength);
  TESetText(text, length, fTE);
  if (styles) TEUseStyleScrap(0, length, styles, false, fTE);
  TESetSelect(0, 0, fTE);
  AdjustImageToText();
  Refresh();
}

// Returns a copy of the bytes, without styles; it does not change with later edits.
std::vector<UInt8> LTextEditView::GetText() const {
  const TERec& r = **fTE;
  if (r.teLength <= 0) return {};
  return std::vector<UInt8>(*r.hText, *r.hText + r.teLength);
}

Boolean LTextEditView::LoadText(ResIDT textID) {
  Handle text = GetResource(kTextType, textID);
  if (!text) return false;
  // A plain record never looks for styles, even when a resource with the same ID exists.
  Handle styles = (**fTE).styled ? GetResource(kStyleType, textID) : nullptr;
  if (!styles) {
    // Plain text, or a styled view's text without a 'styl': one style.
    SetTextPtr(*text, static_cast<SInt32>(std::min<Size>(GetHandleSize(text), kTEMaxLength)));
    return true;
  }
  StyledText checked;
  // Checked before SetTextPtr runs, so a refused pair leaves the present text alone.
  if (ReadStyledText(text, styles, &checked) != noErr) return false;
  // The checked pair is safe to hand to the record; a 'styl' that does not
  // fit its text was refused above.
  SetTextPtr(checked.text.data(), static_cast<SInt32>(checked.text.size()), styles);
  return true;
}

void LTextEditView::SelectAll() {
  if (!IsSelectable()) return;
  EndTyping();
  // TextEdit pins the end to the text's length, so the largest length selects everything.
  if (FocusText()) TESetSelect(0, kTEMaxLength, fTE);
}

// Only forgets the action, without deleting it; the next typed key then starts a new one.
void LTextEditView::EndTyping() { fTypingAction = nullptr; }

void LTextEditView::TypingActionDeleted(LTEStyleTextAction* action) {
  // An older action may be deleted while a newer run is open; that run must stay.
  if (fTypingAction == action) fTypingAction = nullptr;
}

// Called before the record is changed, as cut, clear and paste do. Ending the typing run first
// keeps later keys out of an action older than this one.
void LTextEditView::PostTextAction(ETextActionKind kind) {
  EndTyping();
  PostAction(this, new LTEStyleTextAction(this, this, kind));
}

// Closes the typing run, so keys typed after the text is put back start an action of their own.
void LTextEditView::TextRestored() {
  EndTyping();
  AdjustImageToText();
  Refresh();
  UserChangedText();
}

// Subclasses can override this to hear of changes; it runs after typing, cut, clear, paste and a
// restore.
void LTextEditView::UserChangedText() { AdjustImageToText(); }

// The first key of a run posts the action and later keys only change the text, so typing "abc"
// posts one action, not three.
void LTextEditView::TypeKey(UInt8 ch) {
  if (!fTypingAction) {
    auto* action = new LTEStyleTextAction(this, this, textAction_Typing);
    // Set before posting, so that TypingActionDeleted can clear it if the action is deleted during
    // PostAction.
    fTypingAction = action;
    StDeletionWatch watch(this);
    PostAction(this, action);
    // Posting can lead to this view's deletion; no member may be touched after that.
    if (watch.Gone()) return;
  }
  if (FocusText()) {
    TEKey(ch, fTE);
  }
  UserChangedText();
  ScrollSelectionIntoView();
}

// The tests run from the least demanding to the most: moving the caret needs a selectable view,
// changing the text an editable one. Keys not used here go to LCommander's handler.
Boolean LTextEditView::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 ch = keyEvent.message & charCodeMask;
  const UInt8 keyCode = (keyEvent.message & keyCodeMask) >> 8;
  const bool toEnd = ch == kDownArrowCharCode || ch == kEndCharCode;
  if ((keyEvent.modifiers & cmdKey) && IsSelectable() &&
      (toEnd || ch == kUpArrowCharCode || ch == kHomeCharCode)) {
    // Command with Up, Down, Home or End: to the text's start or end.
    EndTyping();
    if (FocusText()) {
      const SInt32 at = toEnd ? (**fTE).teLength : 0;
      TESetSelect(at, at, fTE);
    }
    ScrollSelectionIntoView();
    return true;
  }
  // Comes after the Command keys for start and end above, so only the other Command keys are
  // passed on.
  if ((keyEvent.modifiers & cmdKey) || !IsSelectable()) return LCommander::HandleKeyPress(keyEvent);
  const TERec& r = **fTE;
  // Arrows, Home and End (to the line's start and end) and the pages; Shift
  // extends the selection.
  if ((ch >= kLeftArrowCharCode && ch <= kDownArrowCharCode) || ch == kHomeCharCode || ch == kEndCharCode ||
      ch == kPageUpCharCode || ch == kPageDownCharCode) {
    // Moving the caret ends the run, so typing at the new place is undone separately.
    EndTyping();
    if (FocusText()) TEKey(ch, fTE);
    ScrollSelectionIntoView();
    return true;
  }
  if (!IsEditable()) return LCommander::HandleKeyPress(keyEvent);
  // The Clear key sends the same character as Escape; only the key code tells them apart.
  if (ch == kEscapeCharCode && keyCode == kClearKeyCode) return ProcessCommand(cmd_Clear, nullptr);
  if (ch == kBackspaceCharCode) {
    // A caret at the start has nothing before it to delete, so no empty action is posted. The key
    // still counts as handled.
    if (!(r.selStart == r.selEnd && r.selStart == 0)) TypeKey(ch);
    return true;
  }
  if (ch == kDeleteCharCode) {
    // The same for forward delete with the caret at the end.
    if (!(r.selStart == r.selEnd && r.selEnd == r.teLength)) TypeKey(ch);
    return true;
  }
  if ((ch >= 32 && ch != kDeleteCharCode) || ch == kReturnCharCode) {  // Tab goes up, to a tab group
    // The selection is replaced, so it does not count. In a full text a caret gives one too many
    // and beeps, while one selected character can still be typed over.
    if (r.teLength - (r.selEnd - r.selStart) + 1 > kTEMaxLength) {
      SysBeep(1);
      return true;
    }
    TypeKey(ch);
    return true;
  }
  return LCommander::HandleKeyPress(keyEvent);
}

// Commands that cannot apply now, such as Cut without a selection, still return true, so they do
// not travel on to the next commander.
Boolean LTextEditView::ObeyCommand(CommandT command, void* ioParam) {
  const TERec& r = **fTE;
  switch (command) {
    // With a parameter the view answers false there when it cannot take the focus; otherwise it
    // selects the text.
    case msg_TabSelect:
      // Tabbed into, the whole text is selected: typing replaces it.
      if (ioParam && !(IsEnabled() && IsVisible() && IsSelectable())) *static_cast<Boolean*>(ioParam) = false;
      else SelectAll();
      return true;
    case cmd_Cut:
    case cmd_Clear:
      if (!IsEditable() || r.selStart == r.selEnd) return true;
      // Posted ahead of the change, while the selection is still in place.
      PostTextAction(command == cmd_Cut ? textAction_Cut : textAction_Clear);
      if (FocusText()) command == cmd_Cut ? TECut(fTE) : TEDelete(fTE);
      UserChangedText();
      return true;
    case cmd_Copy:
      // Copying needs no editable view, so read-only text can be copied too.
      if (r.selStart != r.selEnd && FocusText()) TECopy(fTE);
      return true;
    case cmd_Paste: {
      if (!IsEditable()) return true;
      ScrapRef scrap = nullptr;
      Size size = 0;
      if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) != noErr)
        return true;
      // Tested before posting, so a paste that does not fit leaves no action behind. As with
      // typing, the selection's length is given back first.
      if (r.teLength - (r.selEnd - r.selStart) + size > kTEMaxLength) {
        SysBeep(1);
        return true;
      }
      PostTextAction(textAction_Paste);
      if (FocusText()) {
        if ((**fTE).styled)
          TEStylePaste(fTE);
        else
          TEPaste(fTE);
      }
      UserChangedText();
      ScrollSelectionIntoView();
      return true;
    }
    case cmd_SelectAll:
      SelectAll();
      return true;
    default:
      return LCommander::ObeyCommand(command, ioParam);
  }
}

// Uses the same conditions as ObeyCommand, so keep the two in step. The length limit for Paste is
// tested only when the command runs.
void LTextEditView::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                      StringPtr outName) {
  const TERec& r = **fTE;
  switch (command) {
    case cmd_Cut:
    case cmd_Clear:
      outEnabled = IsEditable() && r.selStart != r.selEnd;
      return;
    case cmd_Copy:
      outEnabled = r.selStart != r.selEnd;
      return;
    case cmd_Paste: {
      ScrapRef scrap = nullptr;
      Size size = 0;
      outEnabled = IsEditable() && GetCurrentScrap(&scrap) == noErr &&
                   GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) == noErr;
      return;
    }
    case cmd_SelectAll:
      outEnabled = IsSelectable() && r.teLength > 0;
      return;
    default:
      LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
}

// Sets the port and view rectangle again, so the record matches the frame as it stands, and erases
// first because TEUpdate draws the text over what is there.
void LTextEditView::DrawSelf() {
  const Rect frame = FrameInImage();
  (**fTE).inPort = GetMacPort();
  (**fTE).viewRect = frame;
  EraseRect(&frame);
  TEUpdate(&frame, fTE);
}

void LTextEditView::ClickSelf(const SMouseDownEvent& mouseDown) {
  if (!IsSelectable()) return;
  if (!IsTarget()) SwitchTarget(this);
  // The switch can be refused, and then the click must not move the caret.
  if (!IsTarget()) return;
  EndTyping();
  // Shift extends the selection to the click.
  if (FocusText()) TEClick(mouseDown.whereLocal, (mouseDown.macEvent.modifiers & shiftKey) != 0, fTE);
}

// TEIdle blinks the caret and does nothing until its blink time has passed.
void LTextEditView::SpendTime(const EventRecord&) {
  if (FocusText()) TEIdle(fTE);
}

UInt32 LTextEditView::TicksUntilDue() const { return TextCaretShownByFrontEnd() ? kNeverDue : 0; }

void LTextEditView::BeTarget() {
  if (FocusText()) TEActivate(fTE);
  StartIdling();
}

// Closes the typing run, so typing after the focus returns is a separate undo, and stops the idle
// calls that BeTarget started.
void LTextEditView::DontBeTarget() {
  EndTyping();
  if (FocusText()) TEDeactivate(fTE);
  StopIdling();
}

// Leaves out textAttr_Editable, so typing, Cut, Clear and Paste do nothing to the text. A text ID
// of 0 leaves the view empty.
LTextView::LTextView(const SPaneInfo& paneInfo, const SViewInfo& viewInfo, ResIDT textID, ResIDT textTraitsID,
                     LCommander* super)
    : LTextEditView(paneInfo, viewInfo, textAttr_MultiStyle | textAttr_Selectable | textAttr_WordWrap, textTraitsID,
                    super) {
  if (textID != 0) LoadText(textID);
}

LTextView::LTextView(LStream* stream) : LTextEditView(stream) {}

LCaption::LCaption(const SPaneInfo& info, ConstStringPtr text, ResIDT textTraitsID)
    : LPane(info), fTextTraitsID(textTraitsID) {
  // A Pascal string's first byte is its length, so a 3-character text copies 4 bytes. A null text
  // leaves the caption empty.
  if (text) std::memcpy(fText, text, text[0] + 1);
}

LCaption::LCaption(LStream* stream) : LPane(stream) {
  stream->ReadPString(fText);
  *stream >> fTextTraitsID;
}

StringPtr LCaption::GetDescriptor(Str255 outText) const {
  std::memcpy(outText, fText, fText[0] + 1);
  return outText;
}

// The text must not be null, as its length byte is read at once.
void LCaption::SetDescriptor(ConstStringPtr text) {
  std::memcpy(fText, text, text[0] + 1);
  Refresh();
}

void LCaption::DrawSelf() {
  Rect frame{0, 0, 0, 0};
  if (!CalcLocalFrameRect(frame)) return;
  // Stays in force when there is no traits resource to change it.
  SInt16 just = teFlushDefault;
  if (fTextTraitsID != 0)
    if (Handle h = GetResource(kTextTraitsType, fTextTraitsID)) SetPortTextTraits(h, &just);
  TETextBox(fText + 1, fText[0], &frame, just);
}

void RegisterTextPaneClasses() {
  URegistrar::RegisterClass<LEditField>(FourCC("edit"));
  URegistrar::RegisterClass<LTextEditView>(FourCC("txtv"));
  URegistrar::RegisterClass<LCaption>(FourCC("capt"));
}
