// The block editor's resources as the program gets them: its own sources
// and the shared ones, as rez text for a test session.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fixtures/TestSupport.h"

namespace editortest {

inline std::string ProgramResourceText() { return testsupport::ProgramResourceText("blockeditor"); }

}  // namespace editortest
