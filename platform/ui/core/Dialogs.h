// The Dialog Manager: dialogs made from an item list ('DITL', read by the
// resources' checked reader), each a window of dialogKind with its items in
// the window's local coordinates.
//
// Items: buttons, check boxes and radio buttons become controls of the
// window (their item handle is the ControlRef); control items make theirs
// from 'CNTL'; static text shows its text with ^0 ... ^3 replaced by the
// ParamText texts; edit text items share the dialog's one TextEdit record,
// which holds the focused item's text (the others keep theirs in their item
// handle); icons come from 'ICON' / 'cicn' (the alert icons from the system
// icons), pictures from 'PICT'; user items call the procedure set as their
// handle to draw. A hidden item keeps its place but is not drawn and takes
// no clicks.
//
// Modal dialogs and alerts and who answers them: a person at the terminal
// front end (SetDialogFrontEnd), or a script of queued events (tests), or
// nobody. With nobody (no front end, headless answers on: the default) a
// modal dialog or alert never waits: it shows its window, writes its text to
// standard error and answers its cancel item where it has one, else its
// default item, so that no destructive default runs unasked. With headless
// answers off and no front end, queued events drive the dialog, and once
// they are spent it answers the same way.
#pragma once

#include <functional>
#include <string>

#include "platform/events/Events.h"
#include "platform/resources/LayoutResources.h"
#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/core/Controls.h"
#include "platform/ui/core/TextEdit.h"
#include "platform/ui/core/Windows.h"

struct OpaqueDialogPtr;
typedef OpaqueDialogPtr* DialogRef;
typedef DialogRef DialogPtr;
typedef SInt16 DialogItemIndex;
typedef SInt16 DialogItemType;

enum : DialogItemIndex { kStdOkItemIndex = 1, kStdCancelItemIndex = 2 };

// Answers whether it handled the event; when it did, itemHit is the answer.
typedef Boolean (*ModalFilterProcPtr)(DialogRef theDialog, EventRecord* theEvent, DialogItemIndex* itemHit);
typedef ModalFilterProcPtr ModalFilterUPP;
inline ModalFilterUPP NewModalFilterUPP(ModalFilterProcPtr proc) { return proc; }
inline void DisposeModalFilterUPP(ModalFilterUPP) {}
// Draws a user item (the window's port is current).
typedef void (*UserItemProcPtr)(DialogRef theDialog, DialogItemIndex itemNo);
typedef UserItemProcPtr UserItemUPP;
inline UserItemUPP NewUserItemUPP(UserItemProcPtr proc) { return proc; }
inline void DisposeUserItemUPP(UserItemUPP) {}

// Creation. From 'DLOG' `dialogID` and its 'DITL' (null when either is
// missing or damaged); from an item list handle (copied; the caller keeps
// it). Bounds are the content's, global.
DialogRef GetNewDialog(SInt16 dialogID, void* dStorage, WindowRef behind);
DialogRef NewDialog(void* dStorage, const Rect* boundsRect, ConstStr255Param title, Boolean visible, SInt16 procID,
                    WindowRef behind, Boolean goAwayFlag, SInt32 refCon, Handle items);
// Also disposes of the window, the controls, the TextEdit record and the
// item handles.
void DisposeDialog(DialogRef theDialog);

// The dialog's window, port and TextEdit record (null without edit items);
// the dialog of a window (null when it is not one).
WindowRef GetDialogWindow(DialogRef dialog);
CGrafPtr GetDialogPort(DialogRef dialog);
TEHandle GetDialogTextEditHandle(DialogRef dialog);
DialogRef GetDialogFromWindow(WindowRef window);
// The edit item with the keyboard focus (0 for none).
DialogItemIndex GetDialogKeyboardFocusItem(DialogRef dialog);
DialogItemIndex CountDITL(DialogRef theDialog);

// Items, numbered from 1. The type has itemDisable added for a disabled
// item. An item number outside the list answers type 0, a null handle and
// an empty rectangle, and setters do nothing.
void GetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType* itemType, Handle* item, Rect* box);
// A user item's handle is its UserItemUPP; another kind's is kept as given.
void SetDialogItem(DialogRef theDialog, DialogItemIndex itemNo, DialogItemType itemType, Handle item,
                   const Rect* box);
OSErr GetDialogItemAsControl(DialogRef inDialog, SInt16 inItemNo, ControlRef* outControl);
void ShowDialogItem(DialogRef theDialog, DialogItemIndex itemNo);
void HideDialogItem(DialogRef theDialog, DialogItemIndex itemNo);
// An item's text by its handle: a text item's text, or a control's title.
void GetDialogItemText(Handle item, Str255 text);
void SetDialogItemText(Handle item, ConstStr255Param text);
// Focuses an edit item and selects [strtSel, endSel) (pinned to its text).
void SelectDialogItemText(DialogRef theDialog, DialogItemIndex itemNo, SInt16 strtSel, SInt16 endSel);

// Return / Enter answer the default item, Escape / Command-period the cancel
// item, in ModalDialog, the alerts and the standard filter.
OSErr SetDialogDefaultItem(DialogRef theDialog, DialogItemIndex newItem);
OSErr SetDialogCancelItem(DialogRef theDialog, DialogItemIndex newItem);
OSErr GetStdFilterProc(ModalFilterUPP* theProc);
// The items Return and Escape answer (0: none set).
DialogItemIndex GetDialogDefaultItemIndex(DialogRef theDialog);
DialogItemIndex GetDialogCancelItemIndex(DialogRef theDialog);

// Events. IsDialogEvent: the event is for a dialog window. DialogSelect:
// handles it (updates, activation, clicks on items, keys into the edit
// item) and answers true with the dialog and item when an enabled item was
// hit.
Boolean IsDialogEvent(const EventRecord* theEvent);
Boolean DialogSelect(const EventRecord* theEvent, DialogRef* theDialog, DialogItemIndex* itemHit);
// Runs the front dialog until an item is hit (or a filter answers with an
// item; a filter that handles an event with no item number leaves the dialog
// up). Clicks outside it beep; other windows' updates are cleared.
void ModalDialog(ModalFilterUPP modalFilter, DialogItemIndex* itemHit);
void DrawDialog(DialogRef theDialog);
void UpdateDialog(DialogRef theDialog, RgnHandle updateRgn);

// The texts that replace ^0 ... ^3 in static text items; a null parameter
// leaves that text empty.
void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2, ConstStr255Param param3);

// Platform extras.

// `text` with ^0 ... ^3 replaced in one pass (a parameter holding "^1"
// stays as it is; a lone ^ at the end stays).
std::string SubstituteParamText(const std::string& text);
const std::string& ParamTextValue(int index);

// Set by the terminal front end while a person can answer dialogs (the
// Color Picker's too).
void SetDialogFrontEnd(bool present);
// The headless answer rule (default on); tests that drive dialogs by
// script switch it off.
void SetDialogHeadlessAnswers(bool on);
bool DialogsAnswerAtOnce();
// The person at the terminal is gone (it hung up, its input ended, a quit
// signal came): nobody will answer again. Modal dialogs and alerts end with
// the answer that changes nothing (HeadlessAnswer), dialogs run by a
// handler with msg_Cancel, and the application quits writing nothing.
void SetAnswererGone(bool gone);
bool IsAnswererGone();
// Whether the headless answer writes the dialog's text to standard error
// (default yes).
void SetDialogsEchoToStandardError(bool echo);
bool DialogsEchoToStandardError();
// The dialog's texts (static text, substituted, then edit text) joined by
// newlines: what the headless answer writes.
std::string DialogText(DialogRef dialog);
// The item the headless answer gives: the cancel item, else the default.
DialogItemIndex HeadlessAnswer(DialogRef dialog);
// Draws a window that is no dialog when its update comes while a modal
// dialog or alert runs (the class library draws its own windows); without
// one, or when it answers false, the update is cleared unanswered.
void SetModalUpdateHook(bool (*draw)(WindowRef window));
// Called for each modal dialog or alert once its window is shown and drawn,
// before anyone answers it (also headless): tests look at the window here.
void SetModalDialogShownHook(std::function<void(DialogRef)> hook);
// The dialogs alive, for leak checks in tests.
long LiveDialogs();
