/*
 * Shows a block held by someone else as lines of text and turns keys, clicks and commands into
 * changes of its bytes. The base view keeps a text image, the selection as a half-open range of
 * characters, and the scroll position; the derived views supply the text, and the hex and
 * character views also map bytes to characters and back. The buffer is never written here: a
 * change is broadcast, a listener carries it out, and the view then rereads the bytes and
 * announces the change. SetData must come first, because the mappings depend on the length and
 * text it sets.
 */
#include "blockeditor/templates/HQXTextView.h"

#include <algorithm>
#include <cstring>

#include "blockeditor/base/HexText.h"
#include "blockeditor/templates/HQXSectorPage.h"
#include "blockeditor/templates/HQXTextAction.h"
#include "blockeditor/templates/SmartFieldText.h"
#include "platform/events/KeyCodes.h"
#include "platform/resources/ResourceManager.h"
#include "platform/resources/TextResources.h"
#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/canvas/Ports.h"
#include "platform/ui/canvas/Shapes.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/canvas/Text.h"
#include "platform/ui/core/LStream.h"
#include "platform/ui/core/Scrap.h"
#include "platform/ui/core/UModelTypes.h"

namespace {

constexpr SInt16 kLineHeight = 16;
constexpr SInt16 kCharWidth = 8;
constexpr SInt16 kAscent = 12;
constexpr UInt8 kReturn = 13;
constexpr SInt16 kBadPasteList = 5000;
// The offsets' text traits, and the bytes' (both columns).
constexpr ResIDT kOffsetTraits = 130, kByteTraits = 131;

// Codes from 128 up count as printing; only control codes and forward delete do not.
bool IsPrinting(UInt8 c) { return c >= kSpaceCharCode && c != kDeleteCharCode; }

// The keys both columns treat alike; kKeyInput for any other.
UInt8 EditingKeyKind(UInt8 c) {
  switch (c) {
    case kBackspaceCharCode: return kKeyDelete;
    case kLeftArrowCharCode:
    case kRightArrowCharCode:
    case kUpArrowCharCode:
    case kDownArrowCharCode: return kKeyArrow;
    case kHomeCharCode:
    case kEndCharCode:
    case kPageUpCharCode:
    case kPageDownCharCode:
    case kDeleteCharCode: return kKeyMove;
    default: return kKeyInput;
  }
}

}  // namespace

// Text view --------------------------------------------------------------------

HQXTextView::HQXTextView(LStream* stream) : LPane(stream) {
  // The stream is read in a fixed order: these three fields first, then the ones a derived
  // constructor reads for itself.
  UInt16 attributes = 0;
  SInt16 traits = 0;
  *stream >> attributes >> traits >> fBytesPerLine;
  fSelectable = (attributes & 0x2000) != 0;
  fEditable = (attributes & 0x4000) != 0;
  fTextTraitsID = traits;
  // The line length is a divisor in the mappings, so zero can't stay.
  if (fBytesPerLine == 0) fBytesPerLine = 16;
}

HQXTextView::HQXTextView(const SPaneInfo& info, UInt32 bytesPerLine, Boolean selectable, Boolean editable)
    : LPane(info), fBytesPerLine(bytesPerLine == 0 ? 16 : bytesPerLine), fSelectable(selectable), fEditable(editable) {}

HQXTextView::~HQXTextView() {
  // Whoever owns the run (an undoer, the fixer) may outlive the view.
  if (fTypingAction != nullptr) fTypingAction->ForgetView();
}

UInt8 HQXTextView::FilterKey(const EventRecord&) { return kKeyPassUp; }

UInt32 HQXTextView::FirstSelectedByte() const { return CharToByte(fSelStart, true); }
UInt32 HQXTextView::LastSelectedByte() const { return CharToByte(fSelEnd, false); }

// Keeps the caller's pointer, not a copy, so the buffer must outlive its use here. The valid
// length is only cut here, never raised, so a longer buffer keeps the old one.
void HQXTextView::SetData(UInt8* buffer, UInt32 length) {
  fBuffer = buffer;
  fLength = buffer != nullptr ? length : 0;
  fValidLength = std::min(fValidLength, fLength);
  // Other bytes, perhaps another block: the run's positions mean nothing now.
  if (fTypingAction != nullptr) fTypingAction->Spoil();
  RebuildText();
}

// Starts over with byte 0 selected, without broadcasting it. The last range sent becomes -1, which
// no byte range equals, so the next broadcast goes out even when it is byte 0 again.
void HQXTextView::RebuildText() {
  fText = fLength > 0 ? MakeText(0, fLength - 1) : std::vector<UInt8>();
  ScanLines();
  fSelStart = fSelEnd = 0;
  fLastStart = fLastEnd = -1;
  fTopLine = std::min<UInt32>(fTopLine, LineCount() > 0 ? LineCount() - 1 : 0);
  Refresh();
}

// A return belongs to the line it ends, and an empty text still has one line starting at 0. The
// starts ascend, as LineOfChar's binary search needs.
void HQXTextView::ScanLines() {
  fLineStarts.assign(1, 0);
  for (UInt32 i = 0; i < fText.size(); ++i)
    if (fText[i] == kReturn) fLineStarts.push_back(i + 1);
}

UInt32 HQXTextView::LineOfChar(UInt32 offset) const {
  auto it = std::upper_bound(fLineStarts.begin(), fLineStarts.end(), offset);
  return it == fLineStarts.begin() ? 0 : UInt32(it - fLineStarts.begin() - 1);
}

// A line cut off at the bottom is not counted, but the result is at least 1, so callers may
// subtract 1 from it.
UInt32 HQXTextView::VisibleLines() const { return std::max<UInt32>(1, UInt32(GetFrameSize().height) / kLineHeight); }

void HQXTextView::SetTopLine(UInt32 line) {
  const UInt32 lines = LineCount();
  const UInt32 visible = VisibleLines();
  const UInt32 top = lines > visible ? std::min(line, lines - visible) : 0;
  if (top == fTopLine) return;
  fTopLine = top;
  Refresh();
}

// Goes through the page when there is one, so that the columns stay on the same line. The sum is
// made in 64 bits, where scrolling above the top gives a negative number to clamp instead of a
// wrapped one.
void HQXTextView::ScrollBy(SInt32 lines) {
  const SInt64 target = std::max<SInt64>(0, SInt64(fTopLine) + lines);
  if (fPage != nullptr)
    fPage->ScrollToLine(UInt32(target));
  else
    SetTopLine(UInt32(target));
}

void HQXTextView::ScrollSelectionIntoView() {
  const UInt32 line = LineOfChar(fSelStart);
  const UInt32 visible = VisibleLines();
  if (line < fTopLine)
    ScrollBy(SInt32(line) - SInt32(fTopLine));
  else if (line >= fTopLine + visible)
    ScrollBy(SInt32(line - (fTopLine + visible - 1)));
}

// Clamps the characters to the text and sends them as an inclusive byte range. Nothing is sent
// when the bytes equal the last range sent, so moving between the two digits of one byte stays
// silent.
void HQXTextView::SelectChars(UInt32 start, UInt32 end, Boolean redraw, Boolean broadcast) {
  if (!fSelectable) return;
  const UInt32 length = UInt32(fText.size());
  start = std::min(start, length);
  end = std::min(std::max(end, start), length);
  if (start == end) {  // an empty range is one character
    if (end < length)
      ++end;
    else if (start > 0)
      --start;
  }
  fSelStart = start;
  fSelEnd = end;
  if (redraw) Refresh();
  if (fLength == 0) return;
  const SInt64 first = CharToByte(start, true);
  const SInt64 last = CharToByte(end, false);
  if (broadcast && (first != fLastStart || last != fLastEnd)) {
    fLastStart = first;
    fLastEnd = last;
    HQXByteRange range{UInt64(first), UInt64(last), nullptr};
    BroadcastMessage(msg_BytesSelected, &range);
  }
}

void HQXTextView::SetSelection(UInt32 first, UInt32 last, Boolean redraw, Boolean broadcast) {
  if (fLength == 0) return;
  first = std::min(first, fLength - 1);
  last = std::min(std::max(last, first), fLength - 1);
  SelectChars(ByteToChar(first, true), ByteToChar(last, false), redraw, broadcast);
}

void HQXTextView::SelectAll() { SelectChars(0, UInt32(fText.size()), true, true); }

void HQXTextView::ClickAt(Point local, Boolean extend) {
  if (!fSelectable || fLength == 0) return;
  const UInt32 line = std::min<UInt32>(fTopLine + UInt32(std::max<SInt16>(local.v, 0) / kLineHeight),
                                       LineCount() - 1);
  const UInt32 lineStart = fLineStarts[line];
  const UInt32 lineEnd = line + 1 < LineCount() ? fLineStarts[line + 1] - 1 : UInt32(fText.size());
  const UInt32 offset = std::min(lineStart + UInt32(std::max<SInt16>(local.h, 0) / kCharWidth), lineEnd);
  UInt32 byte = std::min(CharToByte(std::min(offset, UInt32(fText.size()) - 1), true), fLength - 1);
  // A click on a space or at a line's end belongs to the byte before.
  if (offset < fText.size() && (fText[offset] == ' ' || fText[offset] == kReturn) && byte > 0 &&
      ByteToChar(byte, true) > offset)
    --byte;
  UInt32 first = byte, last = byte;
  // A shift-click only widens the selection: with 10 to 12 selected, a click on 20 gives 10 to 20,
  // and a click on 15 then leaves that as it is.
  if (extend) {
    first = std::min(byte, FirstSelectedByte());
    last = std::max(byte, LastSelectedByte());
  }
  SetSelection(first, last, true, true);
}

void HQXTextView::ClickSelf(const SMouseDownEvent& mouseDown) {
  if (!fSelectable) return;
  if (!IsTarget()) SwitchTarget(this);
  ClickAt(mouseDown.whereLocal, (mouseDown.macEvent.modifiers & shiftKey) != 0);
}

// Rewrites the characters of these bytes in place, which works because a byte's text has the same
// length whatever its value. TextLengthForBytes(first) counts the separators before the range, so
// it is where the new text goes.
void HQXTextView::UpdateRange(UInt32 first, UInt32 last) {
  if (fLength == 0 || first > last || first >= fLength) return;
  last = std::min(last, fLength - 1);
  const std::vector<UInt8> text = MakeText(first, last);
  const UInt32 at = TextLengthForBytes(first);
  // The offset view returns its whole text for whatever range, so a range beginning past byte 0
  // does not fit and leads to a full rebuild.
  if (at + text.size() > fText.size()) {
    RebuildText();
    return;
  }
  std::copy(text.begin(), text.end(), fText.begin() + at);
  Refresh();
}

void HQXTextView::ListenToMessage(MessageT message, void* ioParam) {
  auto* range = static_cast<HQXByteRange*>(ioParam);
  if (range == nullptr) return;
  if (message == msg_BytesSelected) {
    if (fSelectable && range->first <= UInt32(~0u) && range->last <= UInt32(~0u)) {
      // Not broadcast: two views that listen to each other would otherwise echo the selection.
      SetSelection(UInt32(range->first), UInt32(range->last), true, false);
      // The other view's selection: nothing to send back to it.
      fLastStart = SInt64(range->first);
      fLastEnd = SInt64(range->last);
      ScrollSelectionIntoView();
    }
  } else if (message == msg_BytesChanged) {
    if (range->first < fLength) UpdateRange(UInt32(range->first), UInt32(std::min<UInt64>(range->last, fLength - 1)));
  }
}

// Overwrites without changing the length. A listener must have written the bytes into the buffer
// by the time msg_ReplaceBytes returns, because UpdateRange reads them back from there. The
// `bytes` pointer may be to a caller's local variable, as in TypeChar, so it is good only during
// that broadcast.
void HQXTextView::ReplaceBytes(UInt32 first, const UInt8* bytes, UInt32 count) {
  if (count == 0 || first >= fLength) return;
  count = std::min(count, fLength - first);
  HQXByteRange range{first, UInt64(first) + count - 1, bytes};
  BroadcastMessage(msg_ReplaceBytes, &range);
  UpdateRange(first, first + count - 1);
  HQXByteRange changed{range.first, range.last, nullptr};
  BroadcastMessage(msg_BytesChanged, &changed);
}

// Keeps the order of ReplaceBytes: the listener zeroes the buffer, the text is remade from it, and
// then the change is announced.
void HQXTextView::ZeroSelection() {
  if (fLength == 0) return;
  HQXByteRange range{FirstSelectedByte(), LastSelectedByte(), nullptr};
  BroadcastMessage(msg_ZeroBytes, &range);
  UpdateRange(UInt32(range.first), UInt32(range.last));
  BroadcastMessage(msg_BytesChanged, &range);
}

// Writes from the first selected byte on and ignores where the selection ends. With 512 bytes and
// byte 510 selected, 4 pasted bytes are cut to 2, after an alert.
void HQXTextView::PasteBytes(const std::vector<UInt8>& bytes) {
  if (fLength == 0 || bytes.empty()) return;
  const UInt32 first = FirstSelectedByte();
  UInt32 count = UInt32(std::min<size_t>(bytes.size(), fLength));
  if (count > fLength - first) {
    count = fLength - first;
    ShowSmartFieldAlert(5, nullptr);
  }
  ReplaceBytes(first, bytes.data(), count);
  SetSelection(first, first + count - 1, true, true);
  ScrollSelectionIntoView();
}

Boolean HQXTextView::ScrapText(std::vector<UInt8>* text) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) != noErr || size <= 0)
    return false;
  text->resize(size_t(size));
  if (GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, text->data()) != noErr) return false;
  text->resize(std::min(text->size(), size_t(size)));
  return !text->empty();
}

void HQXTextView::PutScrapText(const UInt8* text, UInt32 length) {
  ClearCurrentScrap();
  // The reference is fetched after the clearing, which makes earlier ones invalid.
  ScrapRef scrap = nullptr;
  if (GetCurrentScrap(&scrap) == noErr) PutScrapFlavor(scrap, kScrapFlavorTypeText, 0, Size(length), text);
}

Boolean HQXTextView::HandleKeyPress(const EventRecord& keyEvent) {
  const UInt8 ch = UInt8(keyEvent.message & charCodeMask);
  const UInt8 keyCode = UInt8((keyEvent.message & keyCodeMask) >> 8);
  // The Clear key sends the same character as Escape, so only its key code tells them apart.
  if (keyCode == kClearKeyCode && (keyEvent.modifiers & cmdKey) == 0) return ObeyCommand(cmd_Clear, nullptr);
  // Command combinations go up before the column's filter sees them, or Command-A would be typed
  // as a hex digit.
  UInt8 kind = (keyEvent.modifiers & cmdKey) != 0 ? UInt8(kKeyPassUp) : FilterKey(keyEvent);
  // Backspace goes up even from an editable view. A view that can't be edited keeps only the keys
  // that move.
  if (kind == kKeyDelete || (!fEditable && kind != kKeyArrow && kind != kKeyMove)) kind = kKeyPassUp;
  switch (kind) {
    case kKeyInput:
      if (fLength == 0) return true;
      if (fTypingAction == nullptr) {
        // Stored before posting: if the action is deleted during PostAction, cmd_ActionDeleted
        // finds it here and clears the pointer, hence the second test below.
        fTypingAction = new HQXTypingAction(this);
        // Nobody may take it: then it is gone again (command 20).
        PostAction(this, fTypingAction);
      }
      // Must come before TypeChar, which overwrites the value to be saved.
      if (fTypingAction != nullptr) fTypingAction->RecordByte(FirstSelectedByte());
      TypeChar(ch);
      ScrollSelectionIntoView();
      return true;
    case kKeyArrow:
    case kKeyMove:
      HandleCursorKey(ch);
      return true;
    case kKeyRefused:
      SysBeep(1);
      return true;
    default:
      return LCommander::HandleKeyPress(keyEvent);
  }
}

// Moves start from the near edge of the selection and leave one byte selected: from 10 to 12, left
// gives 9 and right gives 13.
void HQXTextView::HandleCursorKey(UInt8 key) {
  if (fLength == 0) return;
  const UInt32 s = FirstSelectedByte();
  const UInt32 e = LastSelectedByte();
  const UInt32 last = fLength - 1;
  const UInt32 L = fBytesPerLine;
  auto select = [&](UInt32 byte) { SetSelection(byte, byte, true, true); };
  auto home = [&] {
    if (s != 0 || e != 0) select(0);
  };
  auto end = [&] {
    if (s != last || e != last) select(last);
  };
  switch (key) {
    case kLeftArrowCharCode:
      if (s > 0) select(s - 1);
      else if (e > 0) select(0);
      break;
    case kRightArrowCharCode:
      if (e < last) select(e + 1);
      else if (s < last) select(last);
      break;
    case kUpArrowCharCode:
      if (s >= L) select(s - L);
      else home();
      break;
    case kDownArrowCharCode:
      // The first test keeps the subtraction from wrapping in a buffer shorter than a line. With
      // 512 bytes and 16 a line, down from 495 gives 511, and from 496 on it goes to the last
      // byte.
      if (fLength >= L && e < fLength - L) select(e + L);
      else end();
      break;
    case kHomeCharCode:
      home();
      break;
    case kEndCharCode:
      end();
      break;
    case kPageUpCharCode:
      // Paging leaves the selection alone and returns early, as ScrollSelectionIntoView would undo
      // the scrolling.
      ScrollBy(-SInt32(std::max<UInt32>(VisibleLines() - 1, 1)));
      return;
    case kPageDownCharCode:
      ScrollBy(SInt32(std::max<UInt32>(VisibleLines() - 1, 1)));
      return;
    default:  // forward delete moves nothing
      break;
  }
  ScrollSelectionIntoView();
}

Boolean HQXTextView::ObeyCommand(CommandT command, void* ioParam) {
  switch (command) {
    case cmd_Cut:
      return true;
    case cmd_Paste:
      return true;
    case cmd_Copy:
      if (fSelectable && fSelEnd > fSelStart) PutScrapText(fText.data() + fSelStart, fSelEnd - fSelStart);
      return true;
    case cmd_Clear:
      if (fEditable) ZeroSelection();
      return true;
    case cmd_SelectAll:
      SelectAll();
      return true;
    case msg_TabSelect:
      // The answer goes back through ioParam: false when the view can't take the keys, and
      // otherwise whatever the caller put there.
      if (ioParam != nullptr && !(IsVisible() && IsEnabled() && fSelectable)) *static_cast<Boolean*>(ioParam) = false;
      return true;
    case cmd_ActionDeleted:
      // HQXTextAction's destructor sends itself as a void pointer, so the typing action is cast to
      // that same class before comparing. The pointer is only compared, since the derived part is
      // already gone.
      if (ioParam != nullptr && ioParam == static_cast<HQXTextAction*>(fTypingAction)) fTypingAction = nullptr;
      return true;
    default:
      return LCommander::ObeyCommand(command, ioParam);
  }
}

void HQXTextView::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark, UInt16& outMark,
                                    StringPtr outName) {
  switch (command) {
    case cmd_Cut:
      outEnabled = false;
      break;
    case cmd_Copy:
    case cmd_SelectAll:
      outEnabled = fSelectable && fLength > 0;
      break;
    case cmd_Paste:
      outEnabled = fEditable && fLength > 0;
      break;
    case cmd_Clear:
      outEnabled = fEditable && fLength > 0;
      break;
    default:
      LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
  }
}

void HQXTextView::BeTarget() {
  // The selection is drawn differently with and without the target.
  if (fSelectable) Refresh();
}

void HQXTextView::DontBeTarget() {
  if (fSelectable) Refresh();
}

void HQXTextView::DrawLine(UInt32 line, SInt16 top, SInt16 left) {
  const UInt32 start = fLineStarts[line];
  UInt32 end = line + 1 < LineCount() ? fLineStarts[line + 1] - 1 : UInt32(fText.size());
  const UInt32 count = end - start;
  // Bytes at and past the valid length are there but drawn white.
  const UInt32 invalidFrom = fValidLength < fLength ? TextLengthForBytes(fValidLength) : UInt32(fText.size());
  const RGBColor black{0, 0, 0}, white{0xFFFF, 0xFFFF, 0xFFFF};
  const bool target = IsTarget();
  const bool selected = fSelEnd > fSelStart && fSelStart < end + (line + 1 < LineCount() ? 1u : 0u) && fSelEnd > start;
  const UInt32 selFrom = selected ? std::max(fSelStart, start) - start : 0;
  const UInt32 selTo = selected ? std::min(fSelEnd, end) - start : 0;
  if (selected && !target && selTo > selFrom) {
    // The other column's selection: a grey band behind the text.
    const RGBColor grey{0xBBBB, 0xBBBB, 0xBBBB};
    Rect band{top, SInt16(left + SInt16(selFrom) * kCharWidth), SInt16(top + kLineHeight),
              SInt16(left + SInt16(selTo) * kCharWidth)};
    RGBForeColor(&grey);
    PaintRect(&band);
  }
  // Held between start and end, so a line wholly past the valid bytes is drawn all white and one
  // wholly within them all black.
  const UInt32 visibleEnd = std::min(end, std::max(start, invalidFrom));
  RGBForeColor(&black);
  MoveTo(left, SInt16(top + kAscent));
  if (visibleEnd > start) DrawText(fText.data() + start, 0, SInt16(visibleEnd - start));
  if (end > visibleEnd) {
    RGBForeColor(&white);
    DrawText(fText.data() + visibleEnd, 0, SInt16(end - visibleEnd));
    RGBForeColor(&black);
  }
  (void)count;
  // Inverting comes after the text so that the characters turn over with their background; the
  // grey band comes before it, or it would cover them.
  if (selected && target && selTo > selFrom) {
    Rect band{top, SInt16(left + SInt16(selFrom) * kCharWidth), SInt16(top + kLineHeight),
              SInt16(left + SInt16(selTo) * kCharWidth)};
    InvertRect(&band);
  }
}

void HQXTextView::DrawSelf() {
  Rect frame;
  if (!CalcLocalFrameRect(frame)) return;
  const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, black{0, 0, 0};
  if (fTextTraitsID != 0)
    if (Handle traits = GetResource(kTextTraitsType, fTextTraitsID)) {
      SInt16 justification = 0;
      (void)SetPortTextTraits(traits, &justification);
    }
  RGBBackColor(&white);
  RGBForeColor(&black);
  EraseRect(&frame);
  const UInt32 visible = VisibleLines();
  for (UInt32 i = 0; i < visible && fTopLine + i < LineCount(); ++i)
    DrawLine(fTopLine + i, SInt16(frame.top + SInt16(i) * kLineHeight), frame.left);
}

// Hex view ---------------------------------------------------------------------

HQXHexView::HQXHexView(LStream* stream) : HQXTextView(stream) {
  fTextTraitsID = kByteTraits;
  *stream >> fBytesPerGroup;
  // A group must divide the line evenly, so that each full line ends a group and the return takes
  // the place of a space. Groups of 3 in a line of 16 become groups of 1.
  if (fBytesPerGroup == 0 || fBytesPerLine % fBytesPerGroup != 0) fBytesPerGroup = 1;
}

HQXHexView::HQXHexView(const SPaneInfo& info, UInt32 bytesPerLine, UInt32 bytesPerGroup)
    : HQXTextView(info, bytesPerLine, true, true), fBytesPerGroup(bytesPerGroup) {
  fTextTraitsID = kByteTraits;
  if (fBytesPerGroup == 0 || fBytesPerLine % fBytesPerGroup != 0) fBytesPerGroup = 1;
}

// The length of the text before byte k, separators included: two digits a byte and one separator a
// group. 512 bytes in groups of 1 give 1024 + 512 - 1 = 1535.
UInt32 HQXHexView::TextLengthForBytes(UInt32 k) const {
  if (k == 0) return 0;
  // The separator after the last byte is not written; a block that ends
  // inside a group has none to drop.
  return 2 * k + k / fBytesPerGroup - (k == fLength && k % fBytesPerGroup == 0 ? 1 : 0);
}

std::vector<UInt8> HQXHexView::MakeText(UInt32 first, UInt32 last) const {
  if (fBuffer == nullptr || first > last || last >= fLength)
    throw ToolboxException(SInt32(FourCC("nilP")), "hex view: no bytes");
  static const char kDigits[] = "0123456789ABCDEF";
  std::vector<UInt8> text(TextLengthForBytes(last + 1) - TextLengthForBytes(first));
  size_t at = 0;
  for (UInt32 i = first; i <= last; ++i) {
    text[at++] = UInt8(kDigits[fBuffer[i] >> 4]);
    text[at++] = UInt8(kDigits[fBuffer[i] & 15]);
    if (i + 1 == fLength) break;
    if ((i + 1) % fBytesPerLine == 0)
      text[at++] = kReturn;
    else if ((i + 1) % fBytesPerGroup == 0)
      text[at++] = ' ';
  }
  text.resize(at);
  return text;
}

// With groups of 4, byte 5 starts at 10 + 1 = 11 and ends before 13.
UInt32 HQXHexView::ByteToChar(UInt32 b, Boolean start) const {
  return 2 * b + b / fBytesPerGroup + (start ? 0 : 2);
}

// Undoes ByteToChar: takes out one separator for each full group, then halves. With groups of 4,
// start 11 gives (11 - 1) / 2 = 5, and end 13 gives 6, less 1 because an end is exclusive. A start
// on a separator belongs to the byte before.
UInt32 HQXHexView::CharToByte(UInt32 c, Boolean start) const {
  if (fLength == 0) return 0;
  const std::vector<UInt8>& text = GetTextImage();
  c = std::min(c, UInt32(text.size()));
  SInt64 b = (c - c / (2 * fBytesPerGroup + 1)) / 2;
  const bool blank = c < text.size() && (text[c] == ' ' || text[c] == kReturn);
  if (start) {
    if (blank || c == text.size()) --b;
  } else {
    // The second digit of a byte: its place within the group is odd.
    const UInt32 inGroup = c % (2 * fBytesPerGroup + 1);
    const bool second = inGroup < 2 * fBytesPerGroup && inGroup % 2 == 1 && c < text.size();
    // An end between a byte's two digits keeps that byte: with groups of 4, end 12 gives 5.
    if (!second) --b;
  }
  // The signed type lets the step back from byte 0 reach -1 before it is clamped.
  return UInt32(std::clamp<SInt64>(b, 0, fLength - 1));
}

void HQXHexView::SetSelection(UInt32 first, UInt32 last, Boolean redraw, Boolean broadcast) {
  fSecondDigit = false;
  HQXTextView::SetSelection(first, last, redraw, broadcast);
}

UInt8 HQXHexView::FilterKey(const EventRecord& event) {
  const UInt8 c = UInt8(event.message & charCodeMask);
  if (IsHexDigit(c, false)) return kKeyInput;
  if (const UInt8 kind = EditingKeyKind(c); kind != kKeyInput) return kind;
  return IsPrinting(c) ? kKeyRefused : kKeyPassUp;
}

// The first digit is written at once as the whole byte, and the second shifts it up: typing 4
// gives 04, then F gives 15 + 16 * 4 = 79, which is 4F.
void HQXHexView::TypeChar(UInt8 key) {
  const UInt32 b = FirstSelectedByte();
  const UInt8 v = HexDigitValue(key);
  if (!fSecondDigit) {
    ReplaceBytes(b, &v, 1);
    if (LastSelectedByte() != b) SetSelection(b, b, true, true);
    // Set last, because SetSelection clears it.
    fSecondDigit = true;
  } else {
    const UInt8 value = UInt8(v + 16 * fBuffer[b]);
    ReplaceBytes(b, &value, 1);
    if (b + 1 < fLength) SetSelection(b + 1, b + 1, true, true);
  }
}

Boolean HQXHexView::ObeyCommand(CommandT command, void* ioParam) {
  if (command != cmd_Paste) return HQXTextView::ObeyCommand(command, ioParam);
  if (!IsEditable() || fLength == 0) return true;
  std::vector<UInt8> text;
  if (!ScrapText(&text)) {
    SysBeep(1);
    return true;
  }
  // Line ends of either kind, and tabs, count as blanks.
  for (UInt8& c : text)
    if (c == '\n' || c == '\t') c = ' ';
  if (!IsHexText(text.data(), UInt32(text.size()), false, true)) {
    ShowEditorListAlert(kBadPasteList, 1, nullptr);
    return true;
  }
  // Room for the densest text, single digits with a blank between: the 5 characters of 1 2 3 need
  // at most 3 bytes.
  std::vector<UInt8> bytes((text.size() + 1) / 2);
  UInt32 count = 0;
  HexTextToBytes(text.data(), UInt32(text.size()), bytes.data(), &count);
  bytes.resize(count);
  PasteBytes(bytes);
  return true;
}

// Character view ---------------------------------------------------------------

HQXAsciiView::HQXAsciiView(LStream* stream) : HQXTextView(stream) {
  fTextTraitsID = kByteTraits;
  *stream >> fSubstitute;
}

HQXAsciiView::HQXAsciiView(const SPaneInfo& info, UInt32 bytesPerLine, UInt8 substitute)
    : HQXTextView(info, bytesPerLine, true, true), fSubstitute(substitute) {
  fTextTraitsID = kByteTraits;
}

// One character a byte and one return a line: 512 bytes at 16 a line give 512 + 32 - 1 = 543.
UInt32 HQXAsciiView::TextLengthForBytes(UInt32 k) const {
  if (k == 0) return 0;
  return k + k / fBytesPerLine - (k == fLength && k % fBytesPerLine == 0 ? 1 : 0);
}

std::vector<UInt8> HQXAsciiView::MakeText(UInt32 first, UInt32 last) const {
  if (fBuffer == nullptr || first > last || last >= fLength)
    throw ToolboxException(SInt32(FourCC("nilP")), "character view: no bytes");
  std::vector<UInt8> text(TextLengthForBytes(last + 1) - TextLengthForBytes(first));
  size_t at = 0;
  for (UInt32 i = first; i <= last; ++i) {
    text[at++] = IsPrinting(fBuffer[i]) ? fBuffer[i] : fSubstitute;
    if (i + 1 != fLength && (i + 1) % fBytesPerLine == 0) text[at++] = kReturn;
  }
  text.resize(at);
  return text;
}

UInt32 HQXAsciiView::ByteToChar(UInt32 b, Boolean start) const { return b + b / fBytesPerLine + (start ? 0 : 1); }

UInt32 HQXAsciiView::CharToByte(UInt32 c, Boolean start) const {
  if (fLength == 0) return 0;
  const std::vector<UInt8>& text = GetTextImage();
  c = std::min(c, UInt32(text.size()));
  // Takes out the returns before c: at 16 a line, start 17 gives 17 - 1 = 16. The return itself,
  // at 16, and an exclusive end step back by one.
  SInt64 b = SInt64(c) - c / (fBytesPerLine + 1);
  if (!start) --b;
  else if ((c < text.size() && text[c] == kReturn) || c == text.size()) --b;
  return UInt32(std::clamp<SInt64>(b, 0, fLength - 1));
}

UInt8 HQXAsciiView::FilterKey(const EventRecord& event) {
  const UInt8 c = UInt8(event.message & charCodeMask);
  if (const UInt8 kind = EditingKeyKind(c); kind != kKeyInput) return kind;
  return IsPrinting(c) ? kKeyInput : kKeyPassUp;
}

void HQXAsciiView::TypeChar(UInt8 key) {
  const UInt32 b = FirstSelectedByte();
  ReplaceBytes(b, &key, 1);
  // At the last byte the selection stays, and the next key overwrites that byte again.
  SetSelection(b + 1 < fLength ? b + 1 : b, b + 1 < fLength ? b + 1 : b, true, true);
}

Boolean HQXAsciiView::ObeyCommand(CommandT command, void* ioParam) {
  if (command == cmd_Paste) {
    std::vector<UInt8> bytes;
    if (!IsEditable() || fLength == 0) return true;
    if (!ScrapText(&bytes)) {
      SysBeep(1);
      return true;
    }
    PasteBytes(bytes);
    return true;
  }
  // Copies the bytes themselves, since the text has returns and substitutes in it.
  if (command == cmd_Copy) {
    if (fLength == 0) return true;
    const UInt32 first = FirstSelectedByte(), last = LastSelectedByte();
    PutScrapText(fBuffer + first, last - first + 1);
    return true;
  }
  return HQXTextView::ObeyCommand(command, ioParam);
}

// Offset view ------------------------------------------------------------------

HQXOffsetView::HQXOffsetView(LStream* stream) : HQXTextView(stream) {
  fTextTraitsID = kOffsetTraits;
  *stream >> fPrefix >> fSuffix;
}

HQXOffsetView::HQXOffsetView(const SPaneInfo& info, UInt32 bytesPerLine, UInt8 prefix, UInt8 suffix)
    : HQXTextView(info, bytesPerLine, false, false), fPrefix(prefix), fSuffix(suffix) {
  fTextTraitsID = kOffsetTraits;
}

void HQXOffsetView::SetData(UInt8* buffer, UInt32 length) {
  // Counted before the base call, which makes the text with it: 512 bytes end at 1FF, so 3 digits.
  fDigits = 1;
  for (UInt32 last = length > 0 ? length - 1 : 0; last >= 16; last >>= 4) ++fDigits;
  HQXTextView::SetData(buffer, length);
}

UInt32 HQXOffsetView::TextLengthForBytes(UInt32 k) const {
  if (k == 0) return 0;
  const UInt32 lines = (k + fBytesPerLine - 1) / fBytesPerLine;
  // Prefix, suffix and return make the 3 beside the digits, and the last line has no return: 32
  // lines of 3 digits give 32 * 6 - 1 = 191.
  return lines * (fDigits + 3) - (k == fLength ? 1 : 0);
}

// Ignores the range and reads no bytes, as the offsets depend only on the length.
std::vector<UInt8> HQXOffsetView::MakeText(UInt32, UInt32) const {
  static const char kDigits[] = "0123456789ABCDEF";
  std::vector<UInt8> text;
  const UInt32 lines = (fLength + fBytesPerLine - 1) / fBytesPerLine;
  text.reserve(size_t(lines) * (fDigits + 3));
  for (UInt32 line = 0; line < lines; ++line) {
    if (line > 0) text.push_back(kReturn);
    // A zero prefix or suffix becomes a blank, which keeps the width TextLengthForBytes counts on.
    text.push_back(fPrefix != 0 ? fPrefix : UInt8(' '));
    const UInt32 offset = line * fBytesPerLine;
    // From the highest digit down: offset 1F0 takes shifts of 8, 4 and 0.
    for (UInt32 d = fDigits; d-- > 0;) text.push_back(UInt8(kDigits[(offset >> (4 * d)) & 15]));
    text.push_back(fSuffix != 0 ? fSuffix : UInt8(' '));
  }
  return text;
}
