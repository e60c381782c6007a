/*
 * Sorts a table's key presses into scrolling and typed text. HandleKeyPress sends navigation keys
 * to HandleNavigationKey, printable ones to HandleTypedChar and the rest to LCommander. Typed
 * characters gather in an LNavTableTypingTimeout, whose deadline moves with each one; when idle
 * time finds it passed, the text comes back through HandleTypedText. The navigator deletes the
 * timeout, which points back at it, but not the table or the focus pane.
 */
#include "ui/LNavigableTable.h"

#include <algorithm>

#include "platform/events/KeyCodes.h"
#include "platform/toolbox/Clock.h"
#include "platform/ui/core/LTableView.h"
#include "platform/ui/core/UModelTypes.h"

LNavTableTypingTimeout::LNavTableTypingTimeout(LNavigableTable* navigator, SInt32 timeoutTicks)
    : fNavigator(navigator), fTimeout(timeoutTicks) {}

LNavTableTypingTimeout::~LNavTableTypingTimeout() = default;

void LNavTableTypingTimeout::AddChar(char c) {
  // A character beyond the limit is dropped but still restarts the pause.
  if (fText.size() < kMaxText) fText.push_back(c);
  fDeadline = TickCount() + UInt32(std::max<SInt32>(fTimeout, 0));
  if (fDeadline == 0) fDeadline = 1;  // 0 means idle
  StartRepeating();
}

void LNavTableTypingTimeout::SpendTime(const EventRecord&) {
  // Signed difference, so that the tick count wrapping does not fire early.
  if (fDeadline == 0 || SInt32(TickCount() - fDeadline) < 0) return;
  // The text is copied and the state cleared before the call, so the handler may start new typing;
  // nothing of this object is touched afterwards.
  const std::string text = fText;
  fDeadline = 0;
  StopRepeating();
  fText.clear();
  if (fNavigator) fNavigator->HandleTypedText(text.data(), UInt32(text.size()));
}

UInt32 LNavTableTypingTimeout::TicksUntilDue() const {
  if (fDeadline == 0) return kNeverDue;
  const SInt32 left = SInt32(fDeadline - TickCount());
  return left > 0 ? UInt32(left) : 0;
}

LNavigableTable::LNavigableTable(LTableView* table)
    : LCommander(LCommander::GetDefaultCommander()), fNavTable(table) {}

LNavigableTable::~LNavigableTable() { delete fTypingTimeout; }

Boolean LNavigableTable::ObeyCommand(CommandT command, void* ioParam) {
  if (command == cmd_SelectAll) {
    if (fNavTable) fNavTable->SelectAllCells();
    return true;
  }
  if (command == msg_TabSelect) {
    // The answer goes out through `ioParam`; returning true only says that the command was
    // handled.
    if (ioParam) *static_cast<Boolean*>(ioParam) = fNavTable && fNavTable->IsEnabled();
    return true;
  }
  return LCommander::ObeyCommand(command, ioParam);
}

void LNavigableTable::FindCommandStatus(CommandT command, Boolean& outEnabled, Boolean& outUsesMark,
                                        UInt16& outMark, StringPtr outName) {
  // Select All stays as the caller set it; a subclass enables it.
  if (command == cmd_SelectAll) return;
  LCommander::FindCommandStatus(command, outEnabled, outUsesMark, outMark, outName);
}

Boolean LNavigableTable::HandleKeyPress(const EventRecord& keyEvent) {
  if (fNavTable) fNavTable->FocusDraw();
  const UInt8 code = UInt8(keyEvent.message & charCodeMask);
  if (IsTableNavigationKey(code)) {
    HandleNavigationKey(keyEvent);
    return true;
  }
  if (IsTableTypeAheadKey(keyEvent)) {
    HandleTypedChar(keyEvent);
    return true;
  }
  return LCommander::HandleKeyPress(keyEvent);
}

void LNavigableTable::HandleNavigationKey(const EventRecord& keyEvent) {
  if (!fNavTable) return;
  switch (UInt8(keyEvent.message & charCodeMask)) {
    case kHomeCharCode:
      fNavTable->ScrollCellIntoFrame(STableCell(1, 1));
      break;
    case kEndCharCode: {
      LTableStorage* storage = fNavTable->GetTableStorage();
      if (!storage) break;
      TableIndexT rows = 0, cols = 0;
      storage->GetStorageSize(rows, cols);
      if (rows > 0) fNavTable->ScrollCellIntoFrame(STableCell(rows, 1));
      break;
    }
    case kPageUpCharCode:
      PageTable(false);
      break;
    case kPageDownCharCode:
      PageTable(true);
      break;
    // The arrow keys end up here: HandleKeyPress reports them as handled, yet nothing moves unless
    // a subclass overrides this method.
    default:
      break;
  }
}

// Needs a table; HandleNavigationKey has checked for one.
void LNavigableTable::PageTable(bool down) {
  const SInt64 frameHeight = fNavTable->GetFrameSize().height;
  const SInt64 scrolled = SInt64(fNavTable->GetFrameLocation().v) - fNavTable->GetImageLocation().v;
  // The distance left to the bottom or the top. With an image of 1000, a frame of 200 and 700
  // scrolled, 100 remain downwards and 700 upwards.
  const SInt64 distance = down ? (SInt64(fNavTable->GetImageSize().height) - frameHeight) - scrolled : scrolled;
  if (distance <= 0) return;
  const SInt64 unit = std::max<SInt64>(fNavTable->GetScrollUnit().v, 1);
  // Taking one off the height keeps a strip of the old page in view: a frame of 198 with units of
  // 18 moves 10 units, not 11. A frame smaller than a unit still moves one.
  const SInt64 units = std::max<SInt64>((frameHeight - 1) / unit, 1);
  // The last page is cut to what is left, so it may not be a whole number of units.
  const SInt64 step = std::min(units * unit, distance);
  fNavTable->ScrollPinnedImageBy(0, SInt32(down ? step : -step), true);
}

void LNavigableTable::HandleTypedChar(const EventRecord& keyEvent) {
  // Created at the first typed character, then kept for reuse until the destructor.
  if (!fTypingTimeout) fTypingTimeout = new LNavTableTypingTimeout(this, kTypingTimeoutTicks);
  fTypingTimeout->AddChar(char(keyEvent.message & charCodeMask));
}

void LNavigableTable::HandleTypedText(const char*, UInt32) {
  if (!fNavTable) return;
  STableCell cell = fNavTable->GetFirstSelectedCell();
  // Without a selection the last row is shown; an empty table has none, so nothing scrolls.
  if (cell.IsNullCell()) {
    TableIndexT rows = 0, cols = 0;
    fNavTable->GetTableSize(rows, cols);
    if (rows == 0) return;
    cell = STableCell(rows, 1);
  }
  fNavTable->ScrollCellIntoFrame(cell);
}

void LNavigableTable::BeTarget() {
  if (fFocusPane && fNavTable && fNavTable->IsVisible()) fFocusPane->Show();
}

void LNavigableTable::DontBeTarget() {
  if (fFocusPane) fFocusPane->Hide();
}
