// The engine's prompt as the class library's modal dialog: what a recovery
// program's host (RecoveryProgram::RunModalPrompt) runs for the engine.
#pragma once
#include <cstddef>

#include "recovery/engine/EnginePrompts.h"

class LCommander;

// The prompt as the class library's modal dialog: layout `windowID` from
// the resource chain under `super`, the texts put into their panes, run
// until a button answers 900 or 901 (other messages leave it up). With
// nobody to answer (no front end, the headless rule on) it answers at once
// as the Dialog Manager does: the cancel button's message where the dialog
// has one, else the default button's; its texts go to standard error.
// A layout that cannot be built answers Cancel.
SInt32 RunPromptDialog(SInt16 windowID, const PromptPaneText* texts, size_t textCount, LCommander* super);
// The same for a dialog of more answers: runs until a button answers one
// of `answers`; nobody to answer, or no layout, answers as above (a
// layout that cannot be built: 0).
SInt32 RunChoiceDialog(SInt16 windowID, const PromptPaneText* texts, size_t textCount, LCommander* super,
                       const SInt32* answers, size_t answerCount);
