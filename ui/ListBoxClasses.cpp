/*
 * Lets layouts create the button key attachment by its class ID.
 */
#include "ui/ListBoxClasses.h"

#include "platform/ui/core/URegistrar.h"
#include "ui/ZButtonKeyAttachment.h"

void RegisterListBoxClasses() { URegistrar::RegisterClass<ZButtonKeyAttachment>(ZButtonKeyAttachment::class_ID); }
