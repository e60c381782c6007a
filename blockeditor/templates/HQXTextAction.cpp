/*
 * Holds a range by its first byte and its old bytes, whose count is also the range's length, and
 * writes it back through the view. Undo takes a fresh copy of the range before restoring the old
 * bytes, and redo writes that copy. A typing action grows byte by byte, while paste and clear fix
 * their range in the constructor. The view must call ForgetView before it dies, since the
 * destructor and the writes go through the view pointer.
 */
#include "blockeditor/templates/HQXTextAction.h"

#include <algorithm>

#include "blockeditor/templates/HQXTextView.h"

namespace {

// The class library's action texts: undo typing, paste and clear.
constexpr SInt16 kTypingText = 7, kPasteText = 5, kClearText = 6;
constexpr CommandT kTypingCommand = 26, kPasteCommand = 24, kClearCommand = 25;

}  // namespace

HQXTextAction::HQXTextAction(HQXTextView* view, SInt16 description, CommandT command)
    : fView(view), fDescription(description), fCommand(command) {
  if (view != nullptr && view->GetBufferLength() > 0) {
    fSelFirst = view->FirstSelectedByte();
    fSelLast = view->LastSelectedByte();
  }
}

HQXTextAction::~HQXTextAction() {
  // The view drops its pointer to this action on this command; after ForgetView there is nobody to
  // tell.
  if (fView != nullptr) fView->ObeyCommand(cmd_ActionDeleted, this);
}

Boolean HQXTextAction::CanUndo() const { return LAction::CanUndo() && fView && !fOldBytes.empty() && fError == 0; }
Boolean HQXTextAction::CanRedo() const { return LAction::CanRedo() && fView && !fOldBytes.empty() && fError == 0; }

Boolean HQXTextAction::TakeRange(std::vector<UInt8>* bytes) const {
  const UInt32 count = GetLength();
  if (fView == nullptr || fView->GetBuffer() == nullptr || count == 0 || fFirst >= fView->GetBufferLength() ||
      count > fView->GetBufferLength() - fFirst)
    return false;
  bytes->assign(fView->GetBuffer() + fFirst, fView->GetBuffer() + fFirst + count);
  return true;
}

void HQXTextAction::PutBack(const std::vector<UInt8>& bytes) {
  std::vector<UInt8> now;
  // The range must still fit the view and have its old length, or the bytes would land elsewhere.
  // The copy in `now` serves only as that check.
  if (bytes.size() != fOldBytes.size() || !TakeRange(&now)) {
    fError = kSpoiledErr;
    return;
  }
  fView->ReplaceBytes(fFirst, bytes.data(), UInt32(bytes.size()));
  fView->SetSelection(fFirst, fFirst + UInt32(bytes.size()) - 1, true, true);
  fView->ScrollSelectionIntoView();
}

void HQXTextAction::UndoSelf() {
  // The bytes as they stand now are what redo puts back.
  if (!TakeRange(&fNewBytes)) {
    fError = kSpoiledErr;
    return;
  }
  PutBack(fOldBytes);
}

void HQXTextAction::RedoSelf() { PutBack(fNewBytes); }

HQXTypingAction::HQXTypingAction(HQXTextView* view) : HQXTextAction(view, kTypingText, kTypingCommand) {}

void HQXTypingAction::RecordByte(UInt32 byte) {
  if (fView == nullptr || fView->GetBuffer() == nullptr || byte >= fView->GetBufferLength()) return;
  // After an undo, a spoiled run, or a jump elsewhere: a new run.
  if (!IsDone() || fError != 0 || (fHasLast && byte != fLast && byte != fLast + 1)) {
    fOldBytes.clear();
    fNewBytes.clear();
    fHasLast = false;
    fError = 0;
    fDone = true;
  }
  if (!fHasLast) {
    fFirst = byte;
    fSelFirst = fView->FirstSelectedByte();
    fSelLast = fView->LastSelectedByte();
  }
  // A second key on the same byte, such as the low digit of a hex byte, adds nothing: typing 4, F,
  // A from byte 5 records the old values of bytes 5 and 6 only.
  if (!fHasLast || byte != fLast) {
    fOldBytes.push_back(fView->GetBuffer()[byte]);
    fLast = byte;
    fHasLast = true;
  }
}

HQXPasteAction::HQXPasteAction(HQXTextView* view, const std::vector<UInt8>& newBytes)
    : HQXTextAction(view, kPasteText, kPasteCommand) {
  if (view == nullptr || view->GetBuffer() == nullptr || view->GetBufferLength() == 0) return;
  fFirst = fSelFirst;
  // The range stops at the buffer's end: 4 bytes pasted at 510 of 512 keep 2.
  const size_t count = std::min<size_t>(newBytes.size(), view->GetBufferLength() - fFirst);
  fNewBytes.assign(newBytes.begin(), newBytes.begin() + long(count));
  fOldBytes.assign(view->GetBuffer() + fFirst, view->GetBuffer() + fFirst + count);
}

HQXClearAction::HQXClearAction(HQXTextView* view) : HQXTextAction(view, kClearText, kClearCommand) {
  if (view == nullptr || view->GetBuffer() == nullptr || view->GetBufferLength() == 0) return;
  fFirst = fSelFirst;
  fOldBytes.assign(view->GetBuffer() + fSelFirst, view->GetBuffer() + fSelLast + 1);
  fNewBytes.assign(fOldBytes.size(), 0);
}
