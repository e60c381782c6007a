/*
 * Builds a hidden window from a layout and checks its panes once, so that SetCaption can later use
 * the caption pane without a null test. The object owns the window; the bar pointer is borrowed
 * from it.
 */
#include "blockeditor/base/QXProgressWindow.h"

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/LButtons.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LWindow.h"

QXProgressWindow::QXProgressWindow(ResIDT layout, LCommander* super, LListener* stopListener) {
  fWindow = LWindow::CreateWindow(layout, super);
  if (fWindow == nullptr) ThrowOSErr(kErrNilPointer);
  fWindow->Hide();
  fBar = dynamic_cast<LProgressBar*>(fWindow->FindPaneByID(kQXProgressBarPaneID));
  auto* stop = dynamic_cast<LControl*>(fWindow->FindPaneByID(kQXProgressStopPaneID));
  // The window is deleted here because a constructor that throws never gets its destructor run.
  if (fBar == nullptr || stop == nullptr || fWindow->FindPaneByID(kQXProgressCaptionPaneID) == nullptr) {
    delete fWindow;
    ThrowOSErr(kErrNilPointer);
  }
  // A null listener is allowed; the Stop button then gets none from here.
  if (stopListener != nullptr) stop->AddListener(stopListener);
}

QXProgressWindow::~QXProgressWindow() { delete fWindow; }

void QXProgressWindow::SetCaption(ConstStr255Param caption) {
  fWindow->FindPaneByID(kQXProgressCaptionPaneID)->SetDescriptor(caption);
}

void QXProgressWindow::Show() {
  fWindow->Show();
  fWindow->Select();
  fWindow->UpdatePort();
}

void QXProgressWindow::Hide() { fWindow->Hide(); }
