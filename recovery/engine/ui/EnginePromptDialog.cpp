#include "recovery/engine/ui/EnginePromptDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/toolbox/ToolboxException.h"
#include "platform/ui/core/Dialogs.h"
#include "platform/ui/core/LControl.h"
#include "platform/ui/core/LDialogBox.h"
#include "platform/ui/core/LTextEditView.h"
#include "platform/ui/core/StDialogHandler.h"

namespace {

void SetPaneText(LPane* pane, const char* text) {
  Str255 pascal;
  const size_t length = std::min<size_t>(text ? std::strlen(text) : 0, 255);
  pascal[0] = UInt8(length);
  if (length != 0) std::memcpy(pascal + 1, text, length);
  pane->SetDescriptor(pascal);
}

void CollectCaptions(LPane* pane, std::string* out) {
  if (auto* caption = dynamic_cast<LCaption*>(pane)) {
    Str255 text;
    caption->GetDescriptor(text);
    if (text[0] != 0) {
      if (!out->empty()) *out += '\n';
      out->append(reinterpret_cast<const char*>(text + 1), text[0]);
    }
  }
  if (auto* view = dynamic_cast<LView*>(pane))
    for (LPane* sub : view->GetSubPanes()) CollectCaptions(sub, out);
}

// The Dialog Manager's rule for a dialog nobody answers: its cancel button,
// else its default button, so that no destructive default runs unasked.
SInt32 HeadlessAnswer(LWindow* dialog) {
  auto* box = dynamic_cast<LDialogBox*>(dialog);
  if (!box) return kPromptCancel;
  for (PaneIDT id : {box->GetCancelButtonID(), box->GetDefaultButtonID()}) {
    if (id == 0) continue;
    if (auto* button = dynamic_cast<LControl*>(box->FindPaneByID(id))) return SInt32(button->GetValueMessage());
  }
  return kPromptCancel;
}

}  // namespace

SInt32 RunPromptDialog(SInt16 windowID, const PromptPaneText* texts, size_t textCount, LCommander* super) {
  const SInt32 answers[] = {kPromptOK, kPromptCancel};
  const SInt32 answer = RunChoiceDialog(windowID, texts, textCount, super, answers, 2);
  return answer == kPromptOK ? kPromptOK : kPromptCancel;
}

SInt32 RunChoiceDialog(SInt16 windowID, const PromptPaneText* texts, size_t textCount, LCommander* super,
                       const SInt32* answers, size_t answerCount) {
  try {
    StDialogHandler handler(windowID, super);
    LWindow* dialog = handler.GetDialog();
    if (!dialog) return 0;
    for (size_t i = 0; i < textCount; ++i)
      if (texts[i].text != nullptr)
        if (LPane* pane = dialog->FindPaneByID(texts[i].paneID)) SetPaneText(pane, texts[i].text);
    // Layouts whose window is made hidden (filled in first) are shown here:
    // a prompt nobody sees would still take the next key.
    dialog->Show();
    if (DialogsAnswerAtOnce()) {
      if (DialogsEchoToStandardError()) {
        std::string text;
        CollectCaptions(dialog, &text);
        if (!text.empty()) std::fprintf(stderr, "%s\n", text.c_str());
      }
      return HeadlessAnswer(dialog);
    }
    for (;;) {
      const MessageT message = handler.DoDialog();
      for (size_t i = 0; i < answerCount; ++i)
        if (message == answers[i]) return SInt32(message);
      // The terminal went: every later step ends as Cancel, which may be
      // none of the answers.
      if (IsAnswererGone()) return HeadlessAnswer(dialog);
    }
  } catch (const ToolboxException&) {
    return 0;  // no layout, no dialog: nothing confirmed
  }
}
