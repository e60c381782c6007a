/*
 * Lets layouts create ZPathPane through the class ID it defines.
 */
#include "platform/ui/core/URegistrar.h"
#include "ui/ZPathPane.h"

void RegisterPathPaneClasses() { URegistrar::RegisterClass<ZPathPane>(ZPathPane::class_ID); }
