// Undoable changes of bytes made in a sector page's column. An action keeps
// the bytes of its range from before the change and, once undone, from
// after it; undo and redo write them back through the view, so the owner
// hears 1003 and 1001 as for any other change.
//
// The view keeps its current typing action; a new run starts when typing
// moves away from the bytes being typed. Loading other bytes into the view
// spoils its action: its positions would land in another block.
#pragma once

#include <vector>

#include "platform/ui/core/LTEStyleTextAction.h"

class HQXTextView;

enum : CommandT { cmd_ActionDeleted = 20 };  // ioParam: the action going away

class HQXTextAction : public LAction {
 public:
  // The action's undo text: item `description`, command `command`.
  HQXTextAction(HQXTextView* view, SInt16 description, CommandT command);
  ~HQXTextAction() override;

  Boolean CanUndo() const override;
  Boolean CanRedo() const override;
  SInt16 GetDescription() const { return fDescription; }
  CommandT GetCommand() const { return fCommand; }
  UInt32 GetFirst() const { return fFirst; }
  UInt32 GetLength() const { return UInt32(fOldBytes.size()); }
  UInt32 GetSelectionFirst() const { return fSelFirst; }
  UInt32 GetSelectionLast() const { return fSelLast; }
  OSErr GetError() const { return fError; }
  // The view is going away (its destructor), or its bytes were replaced.
  void ForgetView() { fView = nullptr; }
  void Spoil() { fError = kSpoiledErr; }

  static constexpr OSErr kSpoiledErr = -50;

 protected:
  void UndoSelf() override;
  void RedoSelf() override;
  // Writes `bytes` over the range and selects it.
  void PutBack(const std::vector<UInt8>& bytes);
  // The view's bytes of the range now; false when they are not there.
  Boolean TakeRange(std::vector<UInt8>* bytes) const;

  HQXTextView* fView;
  std::vector<UInt8> fNewBytes;
  std::vector<UInt8> fOldBytes;
  UInt32 fSelFirst = 0;
  UInt32 fSelLast = 0;
  UInt32 fFirst = 0;
  OSErr fError = 0;

 private:
  SInt16 fDescription;
  CommandT fCommand;
};

// The run of bytes typed one after another.
class HQXTypingAction : public HQXTextAction {
 public:
  explicit HQXTypingAction(HQXTextView* view);
  // Before byte `byte` is typed: a byte that is neither the run's last nor
  // the next starts a new run; a new byte's old value joins the run.
  void RecordByte(UInt32 byte);

 private:
  Boolean fHasLast = false;
  UInt32 fLast = 0;
};

// A paste or a clear of the view's selection, made just before the change
// and counted as done: `newBytes` from the first selected byte (a clear:
// zeros over the selection). The program makes none; the editor undoes
// whole blocks.
class HQXPasteAction : public HQXTextAction {
 public:
  HQXPasteAction(HQXTextView* view, const std::vector<UInt8>& newBytes);
};

class HQXClearAction : public HQXTextAction {
 public:
  explicit HQXClearAction(HQXTextView* view);
};
