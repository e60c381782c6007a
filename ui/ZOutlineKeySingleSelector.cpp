/*
 * Narrows the outline key selector to a single selection by dropping the extend flag and disabling
 * Select All.
 */
#include "ui/ZOutlineKeySingleSelector.h"

ZOutlineKeySingleSelector::ZOutlineKeySingleSelector(LOutlineTable* table, MessageT message)
    : LOutlineKeySelector(table, message) {}

ZOutlineKeySingleSelector::ZOutlineKeySingleSelector(LStream* stream) : LOutlineKeySelector(stream) {}

void ZOutlineKeySingleSelector::ExecuteSelf(MessageT message, void* ioParam) {
  // Select All is disabled here; a caller that sends it anyway gets nothing.
  if (message == cmd_SelectAll) {
    // Keeps the host from acting on the command after this attachment has swallowed it.
    SetExecuteHost(false);
    return;
  }
  LOutlineKeySelector::ExecuteSelf(message, ioParam);
}

Boolean ZOutlineKeySingleSelector::SelectRowByArrow(Boolean up, Boolean /*extend*/) {
  return LOutlineKeySelector::SelectRowByArrow(up, false);
}

void ZOutlineKeySingleSelector::FindCommandStatus(SCommandStatus* status, Boolean& outHandled) {
  // Other commands leave outHandled as it was.
  if (status->command != cmd_SelectAll) return;
  // The pointer may be null, so it is tested before the write.
  if (status->enabled) *status->enabled = false;
  outHandled = true;
}
