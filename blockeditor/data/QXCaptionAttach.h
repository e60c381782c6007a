// Help lines for a window's buttons: while the pointer rests on a node
// button or a history control (which send 'moME' on entering, 'moPS' when
// their state changes under the pointer and 'moML' on leaving, with the
// button as the parameter), the window's caption pane says what it does.
// A hidden or disabled control says nothing.
#pragma once

#include "platform/ui/core/LAttachment.h"

class LPane;
class LView;
class QXHistory;

enum : MessageT {
  msg_QXMouseEntered = FourCC("moME"),
  msg_QXMouseStateChanged = FourCC("moPS"),
  msg_QXMouseLeft = FourCC("moML"),
};

enum : ResIDT { kQXHistoryCaptionsID = 265, kQXTreeCaptionsID = 266 };

class QXCaptionAttachBase : public LAttachment {
 public:
  QXCaptionAttachBase(LView* window, LPane* caption);

  virtual void SetCaptionFromList(SInt16 listID, SInt16 index);
  virtual void SetCaption(ConstStr255Param text);
  virtual void SetFlag(Boolean flag) { fFlag = flag; }
  virtual void ShowCaptionFor(LPane* pane, PaneIDT paneID) = 0;
  LPane* GetCaptionPane() const { return fCaption; }
  LPane* GetPaneUnderPointer() const { return fPane; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  LView* fWindow;
  LPane* fCaption;
  LPane* fPane = nullptr;
  Boolean fFlag = false;
};

// The four node buttons: 'btUP', 'btDN', 'btBK', 'btFW' (STR# 266 items 1-4).
class QXTreeCaptionAttach : public QXCaptionAttachBase {
 public:
  using QXCaptionAttachBase::QXCaptionAttachBase;
  void ShowCaptionFor(LPane* pane, PaneIDT paneID) override;
};

// The history's Back and Forward buttons (with the sector they go to) and
// its menu (STR# 265 items 1-3). No entry to go to leaves the caption.
class QXHistoryCaptionAttach : public QXCaptionAttachBase {
 public:
  QXHistoryCaptionAttach(LView* window, LPane* caption, QXHistory* history);
  void ShowCaptionFor(LPane* pane, PaneIDT paneID) override;

 private:
  QXHistory* fHistory;
};
