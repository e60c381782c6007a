// The progress window of the editor's long commands: a caption (pane
// 4200), a Stop button (4201) whose message goes to a listener, and a
// progress bar (4202). Made hidden; deleted with this object.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/UModelTypes.h"

class LCommander;
class LListener;
class LProgressBar;
class LWindow;

enum : PaneIDT { kQXProgressCaptionPaneID = 4200, kQXProgressStopPaneID = 4201, kQXProgressBarPaneID = 4202 };

class QXProgressWindow {
 public:
  // Throws 'nilP' when the layout or one of its panes is missing.
  QXProgressWindow(ResIDT layout, LCommander* super, LListener* stopListener);
  ~QXProgressWindow();
  QXProgressWindow(const QXProgressWindow&) = delete;
  QXProgressWindow& operator=(const QXProgressWindow&) = delete;

  void SetCaption(ConstStr255Param caption);
  // Shown in front and drawn at once: the loop that follows draws nothing
  // until its next event step.
  void Show();
  void Hide();

  LWindow* GetWindow() const { return fWindow; }
  LProgressBar* GetBar() const { return fBar; }

 private:
  LWindow* fWindow = nullptr;
  LProgressBar* fBar = nullptr;
};
