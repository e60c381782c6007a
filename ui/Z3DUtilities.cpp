#include "ui/Z3DUtilities.h"

void Z3DUtilities::PenGray() {}
void Z3DUtilities::PenDarkGray() {}
void Z3DUtilities::PenLightGray() {}
void Z3DUtilities::PenBlack() {}
void Z3DUtilities::PenWhite() {}
void Z3DUtilities::BackGray() {}
void Z3DUtilities::BackDarkGray() {}
void Z3DUtilities::BackLightGray() {}
void Z3DUtilities::BackBlack() {}
void Z3DUtilities::BackWhite() {}
void Z3DUtilities::Draw3DLine(Point, Point, Boolean) {}
void Z3DUtilities::Draw3DFrame(const Rect&, Boolean) {}
OSErr Z3DUtilities::SetBevelButtonIconRef(LPane*, OSType, OSType, SInt16, const FSSpec*) { return paramErr; }
SInt16 Z3DUtilities::CurrentDeviceDepth() { return 32; }
Boolean Z3DUtilities::UseThemeDrawing() { return true; }
