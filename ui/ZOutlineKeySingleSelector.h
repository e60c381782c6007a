// Keyboard selection for an outline table that keeps exactly one row
// selected: Up and Down move a single selection (Shift does not extend it)
// and Select All is disabled and refused.
#pragma once

#include "platform/ui/core/LOutlineKeySelector.h"

class ZOutlineKeySingleSelector : public LOutlineKeySelector {
 public:
  // Attaches itself to the table, which owns it.
  ZOutlineKeySingleSelector(LOutlineTable* table, MessageT message = msg_AnyMessage);
  explicit ZOutlineKeySingleSelector(LStream* stream);

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;
  Boolean SelectRowByArrow(Boolean up, Boolean extend) override;
  void FindCommandStatus(SCommandStatus* status, Boolean& outHandled) override;
};
