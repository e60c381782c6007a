// Attachments in a paged dialog's layout that name its pages. When the
// dialog, finishing, executes its attachments with 'SPgs' (the dialog as
// parameter), each alias registers its page with the dialog and deletes
// itself; other messages get the ordinary attachment handling.
//
// Stream data ('DPgA'): the attachment's, then the page's layout ID (16).
// The icon alias (no class ID of its own) adds an icon resource ID (16)
// and a title (length byte and text; at most 63 characters are kept).
#pragma once

#include "platform/ui/core/LAttachment.h"

class ZPagedDialog;

constexpr MessageT msg_RegisterPages = FourCC("SPgs");

class ZDialogPageAlias : public LAttachment {
 public:
  ZDialogPageAlias(ResIDT pageLayoutID, MessageT message = msg_RegisterPages);
  explicit ZDialogPageAlias(LStream* stream);

  Boolean Execute(MessageT message, void* ioParam) override;
  // Adds the page to the dialog.
  virtual void RegisterPage(ZPagedDialog* dialog);

  ResIDT GetPageLayoutID() const { return fPageLayoutID; }

 private:
  ResIDT fPageLayoutID = 0;
};

class ZDialogPageIconAlias : public ZDialogPageAlias {
 public:
  ZDialogPageIconAlias(ResIDT pageLayoutID, ResIDT iconID, ConstStringPtr title,
                       MessageT message = msg_RegisterPages);
  explicit ZDialogPageIconAlias(LStream* stream);

  // Adds the page with its icon and title to the icon paged dialog.
  void RegisterPage(ZPagedDialog* dialog) override;

  ResIDT GetIconID() const { return fIconID; }
  ConstStringPtr GetTitle() const { return fTitle; }

 private:
  ResIDT fIconID = 0;
  Str63 fTitle = {0};
};
