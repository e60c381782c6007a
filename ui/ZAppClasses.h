// The class registration every program of the suite makes in its
// application object's constructor, before it builds any window from a
// layout: the Appearance client, the class library's standard controls and
// their Appearance implementations, the class library's panes and
// attachments, then the suite's own classes, each list in a fixed order.
// Registering again replaces each creator with the same one.
#pragma once

#include <vector>

#include "platform/ui/core/URegistrar.h"

void RegisterAppClasses();

// The class library's panes and attachments RegisterAppClasses registers,
// in its order.
const std::vector<ClassIDT>& AppLibraryClassIDs();
// The suite's classes, in RegisterAppClasses' order. 'Zist' is the static
// text's implementation: it goes in the registrar's implementation table.
const std::vector<ClassIDT>& AppSuiteClassIDs();

// The classes only some programs lay out, registered by those programs
// after RegisterAppClasses: the block editor's divider line ('Dvdr'), the
// named disclosure button of recovery and wipe ('NDTr' with its
// implementation 'iNDT'), and wipe's static text resizer ('Zstr').
enum class SuiteProgram { kBlockEditor, kRecovery, kWipe };
void RegisterProgramClasses(SuiteProgram program);
