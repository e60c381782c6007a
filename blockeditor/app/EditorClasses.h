// The layout classes of the block editor, in the order it registers them
// after the framework's own; an entry without a creator names a class that
// is not built yet and is left unregistered.
#pragma once

#include <vector>

#include "platform/ui/core/URegistrar.h"

struct EditorClassEntry {
  ClassIDT id;
  ClassCreatorFunc creator;  // null: not built yet
};

// The 52 entries, in registration order; the class library's and the
// framework's entries take the creators registered before them.
std::vector<EditorClassEntry> EditorClassTable();
// Registers every entry that has a creator.
void RegisterEditorClasses();
