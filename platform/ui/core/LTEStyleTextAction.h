// Undoable text edits. A text pane posts an action for each edit it makes
// (typing, cut, paste, clear) with msg_PostAction (816) up its commander
// chain; an undoer attachment on a commander above keeps the latest one and
// answers the Undo command with it. An action nobody takes is deleted.
//
// A text action keeps the whole text, styles and selection of its pane from
// before the edit (and, once undone, from after it), so that undo and redo
// give back exactly what was there, styles included. Texts are at most
// 32767 bytes, so a snapshot is small.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/core/LAttachment.h"
#include "platform/ui/core/LCommander.h"
#include "platform/ui/core/TextEdit.h"

class LAction {
 public:
  LAction() = default;
  virtual ~LAction() = default;
  LAction(const LAction&) = delete;
  LAction& operator=(const LAction&) = delete;

  // Done actions undo; undone ones redo. Nothing when it cannot.
  void Undo();
  void Redo();
  Boolean IsDone() const { return fDone; }
  virtual Boolean CanUndo() const { return fDone; }
  virtual Boolean CanRedo() const { return !fDone; }

 protected:
  virtual void UndoSelf() {}
  virtual void RedoSelf() {}
  Boolean fDone = true;
};

// Offers `action` to `poster` and its supers in turn (816 attachments);
// the first attachment that keeps it from its host owns it. Null is fine
// (it tells an undoer that the last action no longer applies).
void PostAction(LCommander* poster, LAction* action);

// Keeps the last posted action and obeys Undo (undo, or redo once undone);
// the Undo command is enabled while the action can go either way.
class LUndoer : public LAttachment {
 public:
  LUndoer() : LAttachment(msg_AnyMessage, true) {}
  ~LUndoer() override;
  LAction* GetAction() const { return fAction; }

 protected:
  void ExecuteSelf(MessageT message, void* ioParam) override;

 private:
  LAction* fAction = nullptr;
};

// What a text action edits: the pane that owns a TextEdit record.
class LTextActionHost {
 public:
  virtual ~LTextActionHost() = default;
  virtual TEHandle GetTextHandle() const = 0;
  // Makes the pane's port current for drawing the record; false without one.
  virtual Boolean FocusText() = 0;
  // The text was put back by undo or redo: redraw, resize, tell listeners.
  virtual void TextRestored() = 0;
  // The host's typing action is going away.
  virtual void TypingActionDeleted(class LTEStyleTextAction* action) = 0;
};

enum ETextActionKind : SInt16 { textAction_Typing, textAction_Cut, textAction_Paste, textAction_Clear };

class LTEStyleTextAction : public LAction {
 public:
  // Takes the snapshot of the host's text now, before the edit. `watched`
  // is the host as a deletion-watched object: a deleted host undoes nothing.
  LTEStyleTextAction(LTextActionHost* host, LDeletionWatched* watched, ETextActionKind kind);
  ~LTEStyleTextAction() override;
  ETextActionKind GetKind() const { return fKind; }
  Boolean CanUndo() const override;
  Boolean CanRedo() const override;

  struct Snapshot {
    std::vector<UInt8> text;
    std::vector<UInt8> styles;  // a style scrap; empty for a plain record
    SInt16 selStart = 0;
    SInt16 selEnd = 0;
  };
  static Snapshot Take(TEHandle te);
  static void Restore(const Snapshot& snapshot, TEHandle te);

 protected:
  void UndoSelf() override;
  void RedoSelf() override;

 private:
  Boolean HostAlive() const { return fHost && !fWatch->Gone(); }
  LTextActionHost* fHost;
  std::unique_ptr<StDeletionWatch> fWatch;
  ETextActionKind fKind;
  Snapshot fBefore;
  Snapshot fAfter;
};

// The current port (a helper for the text panes).
inline GrafPtr CurrentTextPort() {
  GrafPtr port = nullptr;
  GetPort(&port);
  return port;
}
