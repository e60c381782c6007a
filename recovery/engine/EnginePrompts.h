// The one place the engine runs a modal prompt: a window resource number
// in, the dialog's answer out (kPromptOK or kPromptCancel).
#pragma once
#include <cstddef>
#include <initializer_list>

#include "recovery/engine/RecoveryHost.h"

class LCommander;

constexpr SInt32 kPromptOK = 900;
constexpr SInt32 kPromptCancel = 901;

// Texts put into panes of the prompt before it shows.
using PromptPaneText = RecoveryProgram::PaneText;

// Runs the prompt until it answers OK or Cancel; any other answer counts
// as Cancel, so that nothing goes on without a clear yes.
SInt32 RunEnginePrompt(SInt16 windowID, std::initializer_list<PromptPaneText> texts = {});

// The prompt as the class library's modal dialog: layout `windowID` from
// the resource chain under `super`, the texts put into their panes, run
// until a button answers 900 or 901 (other messages leave it up). With
// nobody to answer (no front end, the headless rule on) it answers at once
// as the Dialog Manager does: the cancel button's message where the dialog
// has one, else the default button's; its texts go to standard error.
// A layout that cannot be built answers Cancel.
SInt32 RunPromptDialog(SInt16 windowID, const PromptPaneText* texts, size_t textCount, LCommander* super);
