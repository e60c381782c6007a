/*
 * A plain view whose page hooks by default do nothing on installation and always allow leaving.
 */
#include "ui/ZDialogPage.h"

ZDialogPage::ZDialogPage(const SPaneInfo& paneInfo, const SViewInfo& viewInfo) : LView(paneInfo, viewInfo) {}

ZDialogPage::ZDialogPage(LStream* stream) : LView(stream) {}

void ZDialogPage::PageInstalled(ZPagedDialog*) {}

Boolean ZDialogPage::CanLeavePage() { return true; }
