// The suite's about box as every program shows it. Its layout and texts
// come from the suite resource file (type 'RSRC', creator 'Hqvb'), looked
// for in the two folders above the program's own folder and opened
// read-only only while the box is up; without it, from the program's own
// resources.
#pragma once

#include "platform/files/FilesTypes.h"
#include "platform/toolbox/ToolboxTypes.h"

constexpr OSType kSuiteResourceFileType = FourCC("RSRC");
constexpr OSType kSuiteResourceFileCreator = FourCC("Hqvb");

// Whether the suite resource file is known (cached) or found now, and where.
Boolean FindSuiteResourceFile(FSSpec* spec);
// The search itself, for the program file `program`: the first file in
// index order with the suite file's type and creator in the parent, then
// the grandparent, of the program's folder. Caches nothing.
Boolean FindSuiteResourceFileAbove(const FSSpec& program, FSSpec* spec);
// Caches the suite resource file's place; a spec of volume 0 forgets it.
void SetSuiteResourceFile(const FSSpec& spec);
// Shows the about box modally until its OK button ends it.
void ShowSuiteAboutBox();
