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
