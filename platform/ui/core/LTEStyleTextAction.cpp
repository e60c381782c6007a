/*
 * Undo and redo work by swapping whole snapshots of a text pane rather than by reversing single
 * edits. PostAction passes a new action up the commander chain until an attachment such as LUndoer
 * keeps it. LUndoer holds one action and answers the same Undo command with Undo or Redo, as the
 * action's done flag says. A text action must be built before its edit, since its constructor
 * takes the "before" snapshot.
 */
#include "platform/ui/core/LTEStyleTextAction.h"

#include <cstring>

#include "platform/toolbox/MemoryManager.h"

void LAction::Undo() {
  if (!CanUndo()) return;
  UndoSelf();
  fDone = false;
}

void LAction::Redo() {
  if (!CanRedo()) return;
  RedoSelf();
  fDone = true;
}

void PostAction(LCommander* poster, LAction* action) {
  for (LCommander* c = poster; c; c = c->GetSuperCommander()) {
    // The attachments may delete c itself, so the watch is asked before the loop reads c's super
    // commander.
    StDeletionWatch watch(c);
    const Boolean carryOn = c->ExecuteAttachments(msg_PostAction, action);
    if (!carryOn || watch.Gone()) return;  // taken
  }
  delete action;
}

LUndoer::~LUndoer() { delete fAction; }

void LUndoer::ExecuteSelf(MessageT message, void* ioParam) {
  SetExecuteHost(true);
  if (message == msg_PostAction) {
    // The new action is in place before the old one is deleted, because deleting a typing action
    // calls back into its host.
    LAction* old = fAction;
    fAction = static_cast<LAction*>(ioParam);
    delete old;
    SetExecuteHost(false);
  } else if (message == cmd_Undo) {
    if (fAction) {
      if (fAction->IsDone())
        fAction->Undo();
      else
        fAction->Redo();
    }
    // Undo is kept from the host even when there is no action to run.
    SetExecuteHost(false);
  } else if (message == msg_CommandStatus) {
    auto* status = static_cast<SCommandStatus*>(ioParam);
    if (status && status->command == cmd_Undo) {
      if (status->enabled)
        *status->enabled = fAction && (fAction->IsDone() ? fAction->CanUndo() : fAction->CanRedo());
      SetExecuteHost(false);
    }
  }
}

LTEStyleTextAction::LTEStyleTextAction(LTextActionHost* host, LDeletionWatched* watched, ETextActionKind kind)
    : fHost(host), fWatch(std::make_unique<StDeletionWatch>(watched)), fKind(kind) {
  if (host && host->GetTextHandle()) fBefore = Take(host->GetTextHandle());
}

LTEStyleTextAction::~LTEStyleTextAction() {
  if (HostAlive() && fKind == textAction_Typing) fHost->TypingActionDeleted(this);
}

Boolean LTEStyleTextAction::CanUndo() const { return fDone && HostAlive() && fHost->GetTextHandle(); }
Boolean LTEStyleTextAction::CanRedo() const { return !fDone && HostAlive() && fHost->GetTextHandle(); }

LTEStyleTextAction::Snapshot LTEStyleTextAction::Take(TEHandle te) {
  Snapshot s;
  TERec& r = **te;
  s.selStart = r.selStart;
  s.selEnd = r.selEnd;
  if (r.teLength > 0 && r.hText && *r.hText) s.text.assign(*r.hText, *r.hText + r.teLength);
  if (r.styled) {
    // The styles of the whole text, without drawing a selection change.
    r.selStart = 0;
    r.selEnd = r.teLength;
    StScrpHandle scrap = TEGetStyleScrapHandle(te);
    r.selStart = s.selStart;
    r.selEnd = s.selEnd;
    if (scrap) {
      const Size n = GetHandleSize(scrap);
      if (n > 0 && *scrap) s.styles.assign(*scrap, *scrap + n);
      DisposeHandle(scrap);
    }
  }
  return s;
}

void LTEStyleTextAction::Restore(const Snapshot& s, TEHandle te) {
  // Text goes first, so that the styles have characters to cover; the selection comes last because
  // setting the text moves it.
  TESetText(s.text.data(), static_cast<SInt32>(s.text.size()), te);
  if ((**te).styled && !s.styles.empty()) {
    Handle scrap = NewHandle(static_cast<Size>(s.styles.size()));
    if (scrap) {
      std::memcpy(*scrap, s.styles.data(), s.styles.size());
      TEUseStyleScrap(0, static_cast<SInt32>(s.text.size()), scrap, false, te);
      DisposeHandle(scrap);
    }
  }
  TESetSelect(s.selStart, s.selEnd, te);
}

void LTEStyleTextAction::UndoSelf() {
  TEHandle te = fHost->GetTextHandle();
  // Taken at undo time, so it also holds what was typed after the action was made.
  fAfter = Take(te);
  fHost->FocusText();
  Restore(fBefore, te);
  fHost->TextRestored();
}

void LTEStyleTextAction::RedoSelf() {
  fHost->FocusText();
  Restore(fAfter, fHost->GetTextHandle());
  fHost->TextRestored();
}
