// The engine's prompts as real dialogs of the class library, answered by
// scripted events: a headless session of the class library with an
// application (the prompts' commander) and the headless answer rule off, so
// that queued keys and clicks answer each dialog. Events are queued before
// the engine runs the prompt; a prompt no queued event answers waits.
// A test host hands its prompts to Run (TestRecoveryHost::promptRunner).
#pragma once

#include <cstddef>

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/tests/support/UiTestSession.h"
#include "recovery/engine/EnginePrompts.h"

namespace enginetest {

class PromptDialogs {
 public:
  // `resources`: a resource file holding the layouts, opened for the
  // session's life (null: the chain as it is).
  explicit PromptDialogs(const char* resources = nullptr);
  ~PromptDialogs();
  PromptDialogs(const PromptDialogs&) = delete;
  PromptDialogs& operator=(const PromptDialogs&) = delete;

  void Return();
  void Escape();
  // A click in the middle of pane `paneID` of layout `layoutID`, where the
  // dialog will show it.
  void Click(SInt16 layoutID, SInt32 paneID);
  // Where that is (global); {0, 0} when the layout or pane is missing.
  Point PaneCentre(SInt16 layoutID, SInt32 paneID);

  // Runs the prompt as the program's host does: the real dialog, with the
  // session's application as its commander.
  static SInt32 Run(SInt16 windowID, const PromptPaneText* texts, size_t textCount);

  uitest::Session session;

 private:
  SInt16 resources_ = 0;
};

}  // namespace enginetest
