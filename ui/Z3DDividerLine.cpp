#include "ui/Z3DDividerLine.h"

#include "platform/ui/core/URegistrar.h"
#include "ui/ToolkitClasses.h"

Z3DDividerLine::Z3DDividerLine(LStream* stream) : LPane(stream) {}
Z3DDividerLine::Z3DDividerLine(const SPaneInfo& info) : LPane(info) {}
void Z3DDividerLine::DrawSelf() {}
void Z3DDividerLine::ActivateSelf() {}
void Z3DDividerLine::DeactivateSelf() {}

void RegisterZ3DDividerLineClass() { URegistrar::RegisterClass<Z3DDividerLine>(kZ3DDividerLineClassID); }
