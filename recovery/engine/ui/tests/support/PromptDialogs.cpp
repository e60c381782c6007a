/*
 * Turns scripted keys and clicks into answers for real dialogs. The constructor opens the layouts,
 * makes the application and switches headless answers off; the destructor switches them on again.
 * Events are posted to the session, and Run then shows the dialog that consumes them. Run is
 * static and finds its commander through the current application, so a PromptDialogs object must
 * exist while it is used.
 */
#include "recovery/engine/ui/tests/support/PromptDialogs.h"

#include <memory>

#include "platform/resources/ResourceManager.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LApplication.h"
#include "platform/ui/core/LWindow.h"
#include "recovery/engine/ui/EnginePromptDialog.h"

namespace enginetest {

PromptDialogs::PromptDialogs(const char* resources) {
  if (resources) resources_ = OpenResFileAtPath(resources, kResFileDataFork, fsRdPerm);
  session.MakeApplication<LApplication>();
  SetDialogHeadlessAnswers(false);
}

PromptDialogs::~PromptDialogs() {
  SetDialogHeadlessAnswers(true);
  if (resources_ > 0) CloseResFile(resources_);
}

void PromptDialogs::Return() { session.Key(13, 0x24); }
void PromptDialogs::Escape() { session.Key(27, 0x35); }

Point PromptDialogs::PaneCentre(SInt16 layoutID, SInt32 paneID) {
  Point where{0, 0};
  // A throwaway copy of the window, built only to be measured and destroyed on return.
  std::unique_ptr<LWindow> window(LWindow::CreateWindow(layoutID, session.GetApplication()));
  LPane* pane = window ? window->FindPaneByID(paneID) : nullptr;
  if (!pane) return where;
  Rect frame, bounds;
  pane->CalcPortFrameRect(frame);
  // The pane's frame is relative to the window, so the window's global corner is added: a window
  // top of 100 and a frame from 20 to 40 give 130.
  window->GetGlobalBounds(bounds);
  where.v = SInt16(bounds.top + (frame.top + frame.bottom) / 2);
  where.h = SInt16(bounds.left + (frame.left + frame.right) / 2);
  return where;
}

SInt32 PromptDialogs::Run(SInt16 windowID, const PromptPaneText* texts, size_t textCount) {
  return RunPromptDialog(windowID, texts, textCount, LApplication::GetApplication());
}

void PromptDialogs::Click(SInt16 layoutID, SInt32 paneID) { session.Click(PaneCentre(layoutID, paneID)); }

}  // namespace enginetest
