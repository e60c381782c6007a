/*
 * Tests the scrap's text before a Paste reaches the host. FilterPaste is the entry: it asks
 * AcceptScrapText, which a subclass may override, then passes the command to HostObeyCommand. A
 * host can call PasteUnfiltered to insert the text with the typing filter set aside.
 */
#include "blockeditor/base/QXIntegerScrapFixer.h"

#include <vector>

#include "blockeditor/base/QXNumberText.h"
#include "platform/ui/canvas/Sound.h"
#include "platform/ui/core/LEditField.h"
#include "platform/ui/core/Scrap.h"

namespace {

constexpr SInt16 kBadPasteBeepTicks = 60;

// The scrap's text; false when there is none or it cannot be read.
bool ScrapText(std::vector<UInt8>* text) {
  ScrapRef scrap = nullptr;
  Size size = 0;
  if (GetCurrentScrap(&scrap) != noErr || GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size) != noErr ||
      size <= 0)
    return false;
  text->resize(size_t(size));
  if (GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, text->data()) != noErr || size <= 0) return false;
  // The buffer is cut to the size read back, as the second call may deliver less than the first
  // announced.
  text->resize(size_t(size));
  return true;
}

}  // namespace

Boolean QXIntegerScrapFixer::FilterPaste(CommandT command, void* ioParam, Boolean hexAllowed) {
  if (command != cmd_Paste) return HostObeyCommand(command, ioParam);
  std::vector<UInt8> text;
  if (!ScrapText(&text) || !AcceptScrapText(text.data(), text.size(), hexAllowed)) {
    SysBeep(kBadPasteBeepTicks);
    // True marks the command as handled, so the refused Paste is not tried elsewhere.
    return true;
  }
  return HostObeyCommand(command, ioParam);
}

Boolean QXIntegerScrapFixer::AcceptScrapText(const void* text, size_t length, Boolean hexAllowed) {
  return qxnumber::AcceptScrapText(text, length, hexAllowed);
}

Boolean QXIntegerScrapFixer::PasteUnfiltered(LEditField* field, CommandT command, void* ioParam,
                                             Boolean (*obey)(LEditField*, CommandT, void*)) {
  if (command != cmd_Paste) return obey(field, command, ioParam);
  const TEKeyFilterFunc filter = field->GetKeyFilter();
  field->SetKeyFilter(&UKeyFilters::PrintingCharField);
  // Puts the field's own filter back on leaving the scope, also when obey throws.
  struct Restore {
    LEditField* field;
    TEKeyFilterFunc filter;
    ~Restore() { field->SetKeyFilter(filter); }
  } restore{field, filter};
  return obey(field, command, ioParam);
}
