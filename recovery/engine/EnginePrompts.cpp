/*
 * Hands a prompt's texts to the recovery program and reduces the answer to two values.
 */
#include "recovery/engine/EnginePrompts.h"

SInt32 RunEnginePrompt(SInt16 windowID, std::initializer_list<PromptPaneText> texts) {
  SInt32 answer = GetRecoveryProgram().RunModalPrompt(windowID, texts.begin(), texts.size());
  return answer == kPromptOK ? kPromptOK : kPromptCancel;
}
