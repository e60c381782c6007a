// Answers for a program run without a person (make run, tests of whole
// programs). Off unless HALVIK_ANSWERS names a file of answers; ignored in
// a program that runs with more rights than its caller (set-user or
// set-group ID).
//
// Each line: a window's, dialog's or alert's resource number and the
// message (or, for the Dialog Manager, the item) to answer, as a decimal
// number or a four-character code in single quotes; '#' starts a comment.
// Lines are taken in order. When a window made from that layout is shown,
// the platform clicks its control that sends the message, as a person
// would: in every modal loop (the Dialog Manager's, StDialogHandler's) and,
// at the event loop's steps, in modeless windows. A modal window the next
// line does not name answers by the headless rule (its cancel, else its
// default) and the miss goes to standard error. So does a modeless one,
// once each, when the program has nothing left to do but wait for input
// while the next line's window is not shown; when no window shown can be
// answered so, the road ends: the program quits and EndedEarly says so. A last line "quit"
// gives the program its Quit command once no modal loop runs. Every answer
// given is written to standard error. Once nobody answers (SetAnswererGone:
// a quit signal came), the script answers nothing more.
#pragma once

#include <string>

#include "platform/toolbox/ToolboxTypes.h"

class LWindow;

namespace scriptedanswers {

// Whether a script is loaded (read at the first call).
bool Active();
// Tests: the script from text (empty: off), as if read from the file.
void LoadText(const std::string& text);
// The Dialog Manager's modal dialogs and alerts: true with the item when
// the next line names `resID` (the line is taken); false when it does not
// (the caller answers headless; the miss is written).
bool TakeItem(SInt16 resID, const std::string& label, SInt16* item);
// One step of a modal loop over `window` made from `layoutID`: clicks the
// control the next line names, or, when the line names another window,
// answers by the headless rule. True when it clicked.
bool StepModal(LWindow* window, SInt16 layoutID);
// One step of the event loop: a modeless window the next line names gets
// its click; only "quit" left gives the Quit command. With nothing due and
// the line's window not shown, it answers or ends as above.
void StepEventLoop();
// Whether the road ended at a line whose window never came (the program's
// exit status then says it failed).
bool EndedEarly();
// Lines left (tests).
size_t LinesLeft();

}  // namespace scriptedanswers
