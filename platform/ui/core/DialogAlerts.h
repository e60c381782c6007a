// Alerts: classic alerts from 'ALRT' and its 'DITL' (read from the resource
// chain at every call, so that edits made in memory show), and standard
// alerts laid out from their texts. Both are modal dialogs (Dialogs.h) and
// follow its rule for who answers them.
//
// Classic: the alert's items are any dialog items; its default item is the
// bold item of the first stage (item 1, or item 2 with bit 3 of the stage),
// and the other of items 1 and 2 is its cancel item when it is a push
// button; with three buttons or more, item 2 is the cancel item even when
// it is bold (as in a standard alert, item 2 is the button that changes
// nothing). An 'ALRT' with a position goes where alerts go (centred, a
// third down); one without keeps its bounds. A damaged or missing 'DITL'
// gives a plain alert: the parameter texts and an OK button.
//
// Standard: items 1 OK (the default text "OK"), 2 Cancel ("Cancel"), 3 the
// other button ("Don't Save"), 4 help, each present or a hidden place
// holder, then the message and the explanation as text shown as it is.
// Buttons stand at the bottom right, OK rightmost; the other button at the
// left.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/resources/LayoutResources.h"
#include "platform/text/CFString.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/Dialogs.h"

// The items Return and Escape answer in a classic alert of these stages
// and items (0: none), by the rule above.
struct ClassicAlertKeys {
  DialogItemIndex defaultItem = 0;
  DialogItemIndex cancelItem = 0;
};
ClassicAlertKeys ClassicAlertKeyItems(UInt16 stages, const DialogItemList& items);

// Classic alerts; each answers the item hit, or -1 when there is no
// 'ALRT' of that ID (and no handler for missing alerts).
DialogItemIndex Alert(SInt16 alertID, ModalFilterUPP modalFilter);
DialogItemIndex StopAlert(SInt16 alertID, ModalFilterUPP modalFilter);
DialogItemIndex NoteAlert(SInt16 alertID, ModalFilterUPP modalFilter);
DialogItemIndex CautionAlert(SInt16 alertID, ModalFilterUPP modalFilter);

typedef UInt32 OptionBits;
typedef SInt16 AlertType;
enum : AlertType { kAlertStopAlert = 0, kAlertNoteAlert = 1, kAlertCautionAlert = 2, kAlertPlainAlert = 3 };

enum : DialogItemIndex {
  kAlertStdAlertOKButton = 1,
  kAlertStdAlertCancelButton = 2,
  kAlertStdAlertOtherButton = 3,
  kAlertStdAlertHelpButton = 4,
};
enum : UInt32 { kStdCFStringAlertVersionOne = 1 };
enum : SInt32 { kAlertDefaultOKText = -1, kAlertDefaultCancelText = -1, kAlertDefaultOtherText = -1 };
// A button text of the system's choosing.
#define kAlertDefaultCFText (reinterpret_cast<CFStringRef>(intptr_t(-1)))

struct AlertStdCFStringAlertParamRec {
  UInt32 version;
  Boolean movable;
  Boolean helpButton;
  CFStringRef defaultText;  // null or kAlertDefaultCFText: "OK" (there is always one)
  CFStringRef cancelText;   // null: no Cancel button
  CFStringRef otherText;    // null: no other button
  SInt16 defaultButton;     // the item Return answers
  SInt16 cancelButton;      // the item Escape answers (0: none)
  UInt16 position;
  OptionBits flags;
};
typedef AlertStdCFStringAlertParamRec* AlertStdCFStringAlertParamPtr;

// Version 1: fixed, no help button, an OK button of the default text and no
// other, OK the default and no cancel button, the standard position.
// paramErr for another version or a null record.
OSStatus GetStandardAlertDefaultParams(AlertStdCFStringAlertParamPtr param, UInt32 version);
// Made hidden; a null param is version 1's defaults. The texts are copied.
OSStatus CreateStandardAlert(AlertType alertType, CFStringRef error, CFStringRef explanation,
                             const AlertStdCFStringAlertParamRec* param, DialogRef* outAlert);
// Shows and runs the alert, then disposes of it.
OSStatus RunStandardAlert(DialogRef inAlert, ModalFilterUPP filterProc, DialogItemIndex* outItemHit);

// Platform extras: a standard alert with a check box under its texts (its
// last item, off at first), and running it: a click on the box turns it on
// or off and the alert stays; the answer is the button and the box's state.
// The alert is disposed of. (Nobody to answer: the box stays off.)
OSStatus CreateStandardAlertWithCheckBox(AlertType alertType, CFStringRef error, CFStringRef explanation,
                                         CFStringRef checkBoxTitle, const AlertStdCFStringAlertParamRec* param,
                                         DialogRef* outAlert);
OSStatus RunStandardAlertWithCheckBox(DialogRef inAlert, ModalFilterUPP filterProc, DialogItemIndex* outItemHit,
                                      Boolean* outChecked);

// Help anchors: no help viewer here; they answer no error. A page shows
// what the front end shows for help (its list of keys), if it has a hook.
OSStatus AHGotoPage(CFStringRef bookname, CFStringRef path, CFStringRef anchor);
void SetHelpPageHook(std::function<void()> hook);
OSStatus AHLookupAnchor(CFStringRef bookname, CFStringRef anchor);

// Platform extra: called for a classic alert whose 'ALRT' is not in the
// chain, with the kind of the call; it answers the item. The layer above
// sets it for alerts whose texts come from elsewhere.
typedef DialogItemIndex (*MissingAlertHandler)(SInt16 alertID, AlertType type, ModalFilterUPP modalFilter);
void SetMissingAlertHandler(MissingAlertHandler handler);
