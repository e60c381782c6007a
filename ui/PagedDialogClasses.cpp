#include "ui/PagedDialogClasses.h"

#include "platform/ui/core/URegistrar.h"
#include "ui/ZPagedDialog.h"

// The icon variants have no class ID: programs that lay them out register them.
void RegisterPagedDialogClasses() { URegistrar::RegisterClass<ZPagedDialog>(kZPagedDialogClassID); }
