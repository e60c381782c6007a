// A paged dialog whose pages are chosen from a column of icons with labels
// (a page icon list). Choosing a cell switches to its page; when the switch
// is refused the list goes back to the page shown, and every page change
// selects the page's cell without switching again.
//
// Stream data (no class ID of its own): the ZPagedDialog data, then the
// icon list's pane ID (32).
#pragma once

#include "platform/ui/canvas/IconServices.h"
#include "ui/ZPagedDialog.h"

class ZPageIconListBox;

class ZIconPagedDialog : public ZPagedDialog {
 public:
  ZIconPagedDialog(const SWindowInfo& info, Boolean rememberPage, PaneIDT defaultButtonID);
  ZIconPagedDialog(ResIDT windID, UInt32 attributes, LCommander* superCommander, Boolean rememberPage,
                   PaneIDT defaultButtonID);
  explicit ZIconPagedDialog(LStream* stream);

  void FinishCreateSelf() override;
  void ListenToMessage(MessageT message, void* ioParam) override;
  void PageChanged() override;

  // Keeps the list, takes its selection message and listens to it.
  void AttachIconList(ZPageIconListBox* list);
  // Each the first failure's error code; 0 when the page was added.
  OSErr AddIconPage(SInt16 iconResID, ResIDT pageLayoutID, ConstStringPtr title);
  OSErr AddIconPageView(SInt16 iconResID, ZDialogPage* page, ConstStringPtr title);
  OSErr AddIconRefPage(IconRef icon, ZDialogPage* page, ConstStringPtr title);

  ZPageIconListBox* GetIconList() const { return fIconList; }

 private:
  ZPageIconListBox* fIconList = nullptr;
  PaneIDT fIconListPaneID = 0;
  MessageT fListMessage = 0;
};
