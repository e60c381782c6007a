// The block editor's small dialogs: the block range (two 64-bit fields,
// the maximum as a caption, a decimal/hexadecimal switch) and the large
// paste question.
#pragma once

#include "platform/ui/core/LBroadcaster.h"
#include "platform/ui/core/LCommander.h"

class LControl;
class LWindow;
class QX64SmartField;

constexpr ResIDT kQXBlockRangeDialogID = 132;
constexpr SInt16 kQXLargePasteAlertID = 3205;
// Panes of the block range dialog.
constexpr PaneIDT kQXRangeFirstPane = FourCC("FROM");
constexpr PaneIDT kQXRangeLastPane = FourCC("__TO");
constexpr PaneIDT kQXRangeTotalPane = FourCC("TOTL");
constexpr PaneIDT kQXRangeDecimalPane = FourCC("_DEC");
constexpr PaneIDT kQXRangeHexPane = FourCC("_HEX");
constexpr PaneIDT kQXRangeOKPane = 1;

class QXMiscDialogs {
 public:
  // Keeps the last block at or above the first as the user types, and OK
  // enabled only while it is.
  class QXSelectDialogUpdaterListener : public LListener {
   public:
    // Throws 'nilP' when the window lacks the two fields or OK.
    explicit QXSelectDialogUpdaterListener(LWindow* dialog);
    void ListenToMessage(MessageT message, void* ioParam) override;

   private:
    QX64SmartField* fFirst;
    QX64SmartField* fLast;
    LControl* fOK;
  };

  // Asks for first..last, each 0..maximum (both start at 0 with
  // startEmpty); true with both stored after OK, false after Cancel. OK
  // with the last block below the first beeps and stays.
  static Boolean AskBlockRange(LCommander* super, UInt64& first, UInt64& last, const UInt64& maximum,
                               Boolean startEmpty);
};

// Caution alert 3205; true for its second button.
Boolean ConfirmLargePaste();

// Stop alert 3213: `what` (the block, the record) could not be written,
// in words, with the error's number beside them.
constexpr SInt16 kQXWriteFailedAlert = 3213;
void ShowWriteFailedAlert(ConstStr255Param what, OSErr error);
// The error in words for an alert that shows its number beside them: an
// error without words of its own says that its cause is not known.
void GetErrorWords(OSErr error, Str255 words);
