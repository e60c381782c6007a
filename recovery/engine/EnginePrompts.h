// The one place the engine runs a modal prompt: a window resource number
// in, the dialog's answer out (kPromptOK or kPromptCancel). The program's
// host runs the dialog (recovery/engine/ui/EnginePromptDialog.h).
#pragma once
#include <cstddef>
#include <initializer_list>

#include "recovery/engine/RecoveryHost.h"

constexpr SInt32 kPromptOK = 900;
constexpr SInt32 kPromptCancel = 901;

// Texts put into panes of the prompt before it shows.
using PromptPaneText = RecoveryProgram::PaneText;

// Runs the prompt until it answers OK or Cancel; any other answer counts
// as Cancel, so that nothing goes on without a clear yes.
SInt32 RunEnginePrompt(SInt16 windowID, std::initializer_list<PromptPaneText> texts = {});
