// The paste filter of the number fields: a Paste goes through only when the
// scrap's text is a number (QXNumberText's rule); otherwise the beep sounds
// and nothing is pasted. Every other command goes to the host's own
// handling.
#pragma once

#include "platform/ui/core/LCommander.h"

class LEditField;

class QXIntegerScrapFixer {
 public:
  virtual ~QXIntegerScrapFixer() = default;

  // True when the command was handled (a refused Paste is).
  virtual Boolean FilterPaste(CommandT command, void* ioParam, Boolean hexAllowed);
  // The host's command handling, without this filter.
  virtual Boolean HostObeyCommand(CommandT command, void* ioParam) = 0;
  virtual Boolean AcceptScrapText(const void* text, size_t length, Boolean hexAllowed);

 protected:
  // The host field's Paste of text that passed the test, unchanged: the
  // field's key filter, made for typing, stands aside meanwhile.
  static Boolean PasteUnfiltered(LEditField* field, CommandT command, void* ioParam,
                                 Boolean (*obey)(LEditField*, CommandT, void*));
};
