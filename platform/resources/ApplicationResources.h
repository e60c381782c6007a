// A program's own resource file: `<program>.rsrc` beside its executable
// (a program of the suite is its executable in a folder of its own), built
// from resources/<program>/ and resources/shared/ by
// halvik_program_resources in cmake/Halvik.cmake.
#pragma once

#include "platform/toolbox/ToolboxTypes.h"

// Opens the program's resource file read-only, makes it current and records
// it with LMSetCurApRefNum; answers its reference number, or -1 with the
// error in ResError (fnfErr when the program has none). `executablePath`
// stands for the running executable (tests); null asks the system. A second
// call answers the file already recorded.
SInt16 OpenApplicationResourceFile(const char* executablePath = nullptr);
