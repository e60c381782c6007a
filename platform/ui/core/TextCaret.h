// The insertion point of the text that has the keyboard focus, for a front
// end that shows it with a cursor of its own (a terminal's): TextEdit
// records and text objects that are active with no selection, in the front
// window. While such a front end shows it, text draws no caret bar of its
// own into the port (the bar would show as a line through the cell).
#pragma once

#include <vector>

#include "platform/toolbox/ToolboxTypes.h"
#include "platform/ui/canvas/Ports.h"

struct TextCaretSpot {
  GrafPtr port = nullptr;
  Point insertion{0, 0};  // local: the left edge of the character after it, the line's top
  SInt16 height = 0;      // the line's
};

// The focused insertion point in global coordinates; false when no text of
// the front window has the focus (or it shows a selection).
bool FindFocusedTextCaret(Point* globalInsertion, SInt16* height);

void SetTextCaretShownByFrontEnd(bool shown);
bool TextCaretShownByFrontEnd();

namespace text_caret {
// The candidates of each text engine (TextEdit.cpp, MLTE.cpp) and of the
// save dialog's name (NavigationWindow.cpp).
void AddTextEditCarets(std::vector<TextCaretSpot>* spots);
void AddTextObjectCarets(std::vector<TextCaretSpot>* spots);
void AddNavigationCarets(std::vector<TextCaretSpot>* spots);
}  // namespace text_caret
