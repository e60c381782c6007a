/*
 * Lets a layout list a dialog's pages as attachments that are used up on registering. Execute
 * catches the registering message, calls the virtual RegisterPage and deletes the attachment, so
 * the icon variant changes only how the page is added. An alias must therefore be allocated with
 * new, and nobody may touch it once that message is handled.
 */
#include "ui/ZDialogPageAlias.h"

#include <algorithm>
#include <cstring>

#include "platform/ui/core/LStream.h"
#include "ui/ZIconPagedDialog.h"
#include "ui/ZPagedDialog.h"

ZDialogPageAlias::ZDialogPageAlias(ResIDT pageLayoutID, MessageT message)
    : LAttachment(message, true), fPageLayoutID(pageLayoutID) {}

ZDialogPageAlias::ZDialogPageAlias(LStream* stream) : LAttachment(stream) { *stream >> fPageLayoutID; }

Boolean ZDialogPageAlias::Execute(MessageT message, void* ioParam) {
  if (message != msg_RegisterPages) return LAttachment::Execute(message, ioParam);
  // The cast is unchecked: the sender must pass a ZPagedDialog pointer or null, which RegisterPage
  // ignores.
  RegisterPage(static_cast<ZPagedDialog*>(ioParam));
  // No member may be used after this.
  delete this;
  return true;
}

void ZDialogPageAlias::RegisterPage(ZPagedDialog* dialog) {
  if (dialog) dialog->AddPage(fPageLayoutID);
}

ZDialogPageIconAlias::ZDialogPageIconAlias(ResIDT pageLayoutID, ResIDT iconID, ConstStringPtr title,
                                           MessageT message)
    : ZDialogPageAlias(pageLayoutID, message), fIconID(iconID) {
  if (!title) return;
  // The field's 64 bytes include the length byte, so a 70-character title is cut to 63.
  fTitle[0] = std::min<UInt8>(title[0], sizeof(fTitle) - 1);
  std::memcpy(fTitle + 1, title + 1, fTitle[0]);
}

ZDialogPageIconAlias::ZDialogPageIconAlias(LStream* stream) : ZDialogPageAlias(stream) {
  *stream >> fIconID;
  // A longer title is read whole and cut: the field holds 63 characters.
  stream->ReadPString(fTitle, sizeof(fTitle) - 1);
}

// A dialog without the icon column takes the page alone.
void ZDialogPageIconAlias::RegisterPage(ZPagedDialog* dialog) {
  // A null dialog fails this cast too and ends in the base version, which does nothing with it.
  if (auto* icons = dynamic_cast<ZIconPagedDialog*>(dialog))
    icons->AddIconPage(fIconID, GetPageLayoutID(), fTitle);
  else
    ZDialogPageAlias::RegisterPage(dialog);
}
